// node server/tools/free-ports.js PORT [COUNT] — prints PORT when it and the
// COUNT-1 ports after it are free (nothing listens on them, on any
// address), else the first of COUNT free ports in a row found below the
// system's ephemeral range (test/support/ports.js' range). dev.sh's test
// servers take one so: beside another program on LUMIVANE_TEST_PORT's port
// (an operator's own server on 1337) their start failed and every
// integration test was skipped.
const { bindable, ephemeralLow, LOWEST } = require('../test/support/ports');

async function allFree(port, count) {
  for (let i = 0; i < count; i++) if (port + i > 65535 || !(await bindable(port + i))) return false;
  return true;
}

async function freeFrom(port, count) {
  if (await allFree(port, count)) return port;
  const high = ephemeralLow() - count;
  const span = high - LOWEST + 1;
  const start = Math.floor(Math.random() * span);
  for (let i = 0; i < span; i++) {
    const at = LOWEST + ((start + i) % span);
    if (await allFree(at, count)) return at;
  }
  throw new Error(`no ${count} free ports in a row between ${LOWEST} and ${high + count - 1}`);
}

if (require.main === module) {
  const [given, count = 1] = process.argv.slice(2);
  const port = Number(given);
  if (!/^[0-9]+$/.test(given || '') || port < 1 || port > 65535 || !/^[1-9][0-9]?$/.test(String(count))) {
    console.error(`${given === undefined ? 'no port' : `not a port: ${given}`} (usage: node server/tools/free-ports.js PORT [COUNT])`);
    process.exit(2);
  }
  freeFrom(port, Number(count)).then(
    (at) => console.log(at),
    (e) => {
      console.error(e.message);
      process.exit(1);
    },
  );
}

module.exports = { freeFrom };
