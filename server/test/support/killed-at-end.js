// Loaded into an operator command by a test (node -r, through NODE_OPTIONS):
// when the command ends a child program's input with text that holds
// LUMIVANE_TEST_KILLED_AT, it kills itself outright (SIGKILL) instead, once
// all it wrote there before has left its hands. The child has everything but
// that last part, and the end of its input; the ids of the command's
// children, which go on without it, are written first into
// LUMIVANE_TEST_KILLED_CHILDREN, a line each.
const fs = require('fs');
const net = require('net');

const mark = process.env.LUMIVANE_TEST_KILLED_AT;
if (mark) {
  const children = () =>
    fs
      .readdirSync('/proc/self/task')
      .flatMap((task) => fs.readFileSync(`/proc/self/task/${task}/children`, 'utf8').trim().split(/\s+/))
      .filter(Boolean);
  const end = net.Socket.prototype.end;
  net.Socket.prototype.end = function endOrDie(chunk, ...rest) {
    if (chunk == null || !String(chunk).includes(mark)) return end.call(this, chunk, ...rest);
    const die = () => {
      if (this.writableLength !== 0) return setImmediate(die);
      fs.writeFileSync(process.env.LUMIVANE_TEST_KILLED_CHILDREN, children().map((pid) => `${pid}\n`).join(''));
      return process.kill(process.pid, 'SIGKILL');
    };
    die();
    return this;
  };
}
