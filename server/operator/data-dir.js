// Where the server's data lives, for the node parts of the operator's
// commands; operator/data-dir.sh decides the same for the shell parts (the
// reasons are there): LUMIVANE_DATA_DIR, an absolute path, else server/.tmp.
const path = require('path');

function dataDir() {
  const dir = process.env.LUMIVANE_DATA_DIR;
  if (!dir) return path.join(__dirname, '..', '.tmp');
  if (!path.isAbsolute(dir)) throw new Error(`LUMIVANE_DATA_DIR must be an absolute path, not ${dir} (as in LUMIVANE_DATA_DIR=/var/lib/lumivane)`);
  return path.resolve(dir);
}

module.exports = { dataDir };
