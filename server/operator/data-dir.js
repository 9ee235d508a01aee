// Where the server's data lives, for the node parts of the operator's
// commands; operator/data-dir.sh decides the same for the shell parts (the
// reasons are there): LUMIVANE_DATA_DIR, an absolute path, else server/.tmp.
const fs = require('fs');
const path = require('path');

function dataDir() {
  const dir = process.env.LUMIVANE_DATA_DIR;
  if (!dir) return path.join(__dirname, '..', '.tmp');
  if (!path.isAbsolute(dir)) throw new Error(`LUMIVANE_DATA_DIR must be an absolute path, not ${dir} (as in LUMIVANE_DATA_DIR=/var/lib/lumivane)`);
  return path.resolve(dir);
}

const MOVED_ASIDE = 'data.db.moved-to-postgres';

// As serves_postgres in operator/data-dir.sh.
function servesPostgres(state) {
  if (fs.readdirSync(state).some((name) => name.startsWith(MOVED_ASIDE))) return `its SQLite files were set aside (${MOVED_ASIDE}...) once its content was moved into the cluster`;
  if (fs.statSync(path.join(state, 'pg'), { throwIfNoEntry: false })?.isDirectory() && !fs.existsSync(path.join(state, 'data.db'))) return `its cluster is in ${path.join(state, 'pg')}, with no SQLite database beside it`;
  return null;
}

// 'postgres' when the folder serves run.sh's cluster (STATE/database,
// written by a move or by run.sh --postgres), else null; throws with the reason for a record
// it cannot read or DATABASE_CLIENT=sqlite beside it. moved_database in
// operator/data-dir.sh reads it the same way (the reasons are there).
function movedDatabase(state, env = process.env) {
  const file = path.join(state, 'database');
  let record;
  try {
    const fd = fs.openSync(file, 'r');
    try {
      const head = Buffer.alloc(64);
      record = head.subarray(0, fs.readSync(fd, head, 0, 64, 0)).toString('utf8');
    } finally {
      fs.closeSync(fd);
    }
  } catch (e) {
    if (e.code === 'ENOENT') return null;
    throw new Error(`cannot read ${file}, which names the data folder's database`);
  }
  if (record.replace(/\n+$/, '') !== 'postgres') {
    const serves = servesPostgres(state);
    if (serves) throw new Error(`${file} names no database this server knows (it holds postgres once the folder serves run.sh's PostgreSQL cluster), and this folder serves PostgreSQL: ${serves}. Put postgres in it (echo postgres > ${file}); removed, a start would serve a new, empty SQLite database`);
    throw new Error(`${file} names no database this server knows (it holds postgres once the folder serves run.sh's PostgreSQL cluster): put postgres in it, or remove it if the folder serves SQLite`);
  }
  if (env.DATABASE_CLIENT === 'sqlite') {
    throw new Error(`this data folder serves PostgreSQL (${file}, written by run.sh --postgres or the move of its SQLite content there); its SQLite files, if any, are set aside as ${MOVED_ASIDE} and are never used again: remove DATABASE_CLIENT=sqlite (from settings.env or the environment)`);
  }
  return 'postgres';
}

module.exports = { dataDir, movedDatabase, MOVED_ASIDE };
