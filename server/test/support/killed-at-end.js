// Loaded into an operator command by a test (node -r, through NODE_OPTIONS):
// when the command is about to send the database (through the pg driver) a
// statement that holds LUMIVANE_TEST_KILLED_AT, it kills itself outright
// (SIGKILL) instead. Everything it sent before has been answered; the
// statement never leaves.
const path = require('path');

const mark = process.env.LUMIVANE_TEST_KILLED_AT;
if (mark) {
  // The server's own pg, the one the command loads.
  const pg = require(require.resolve('pg', { paths: [path.join(__dirname, '..', '..')] }));
  const query = pg.Client.prototype.query;
  pg.Client.prototype.query = function queryOrDie(config, ...rest) {
    const text = typeof config === 'string' ? config : config && config.text;
    if (typeof text === 'string' && text.includes(mark)) process.kill(process.pid, 'SIGKILL');
    return query.call(this, config, ...rest);
  };
}
