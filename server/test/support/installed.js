// The server's packages come with server/run.sh's install. Without them (no
// server/node_modules at all) a test that needs one is skipped, except in
// CI, where their absence is a fault. Any other failure to load fails the
// test everywhere: a bad require or a missing package inside an install
// that is there is the code's fault (or the install's), not the developer's
// choice not to install.
const fs = require('node:fs');
const path = require('node:path');
require('./own-settings');

const SERVER = path.resolve(__dirname, '..', '..');

function installed(t, load) {
  try {
    return load();
  } catch (e) {
    const absent = ['MODULE_NOT_FOUND', 'ENOENT'].includes(e.code) && !fs.existsSync(path.join(SERVER, 'node_modules'));
    if (!absent || process.env.CI === 'true') throw e;
    t.skip("the server's packages are not installed (server/run.sh installs them)");
    return null;
  }
}

module.exports = { installed };
