// Loaded into every node a command runs (node -r, through NODE_OPTIONS) by
// a test: the LUMIVANE_TEST_KILL_NTH-th of them to start, counted in the
// folder LUMIVANE_TEST_KILL_COUNT, kills itself outright (SIGKILL) before
// it does anything, as the out-of-memory killer would. Each notes what it
// runs there (its number's folder, file "argv").
const fs = require('fs');
const path = require('path');

const nth = Number(process.env.LUMIVANE_TEST_KILL_NTH);
const count = process.env.LUMIVANE_TEST_KILL_COUNT;
if (nth && count) {
  let n = 1;
  for (;; n++) {
    try {
      fs.mkdirSync(path.join(count, String(n)));
      break;
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
    }
  }
  fs.writeFileSync(path.join(count, String(n), 'argv'), process.argv.slice(1).join(' '));
  if (n === nth) process.kill(process.pid, 'SIGKILL');
}
