// The move of a data folder's SQLite content into run.sh's cluster of that
// folder (restore.sh --postgres COPY.db), for operator/restore-postgres.js:
// once the content is in, the folder records that it serves PostgreSQL
// (STATE/database, read by data-dir.sh and data-dir.js, so every command
// acts as with --postgres) and its SQLite files are set aside under a name
// that says so. Left in place, a bare run.sh would serve them again, a bare
// backup.sh copy them, and a bare content.sh change them, while the
// players' builds go on in PostgreSQL. The restore compares the copy with
// that database before anything changes (restore-postgres.js ownLosses).
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { movedDatabase, MOVED_ASIDE } = require('./data-dir');
const { lockFree, lockHolders } = require('./folder-lock');
const { folderHolders, described } = require('./holders');
const { writeWhole, flush } = require('./whole');

const SERVER = path.join(__dirname, '..');
// data.db with its WAL, its index, a rollback journal and its ids mark.
const ENDINGS = ['', '-wal', '-shm', '-journal', '.ids'];

const isSqliteFile = (file) => {
  const fd = fs.openSync(file, 'r');
  try {
    const head = Buffer.alloc(16);
    return fs.readSync(fd, head, 0, 16, 0) === 16 && head.toString('latin1') === 'SQLite format 3\0';
  } finally {
    fs.closeSync(fd);
  }
};

// Why FILE may not be read or written as a copy: it is one of the files a
// move set aside (by its name, wherever it lies), or null.
function setAsideFault(file) {
  if (!path.basename(file).startsWith(MOVED_ASIDE)) return null;
  return `${file} is the SQLite database a data folder had before its content was moved into PostgreSQL, set aside so that it is never served, copied or changed again: the builds uploaded since are in PostgreSQL alone. Back up PostgreSQL (server/backup.sh FILE, in that data folder) and restore from such a copy`;
}

// The SQLite server run.sh started in STATE, when it runs, as its PIDs to
// name ('' when unknown), or null: its lock there held (whichever checkout
// started it, its PID file or not), a process with the folder's data.db or
// the lock open though their names were removed under it
// (operator/holders.js), or its PID file naming a server of a run.sh from
// before that lock.
function sqliteServer(state) {
  const lock = path.join(state, 'server.lock');
  try {
    if (!lockFree(lock)) return lockHolders(lock).map((pid) => `pid ${pid}`).join(', ');
  } catch (e) {
    // Not to be opened, it may be held: said as running.
    return '';
  }
  const open = folderHolders(state, ['sqlite']);
  if (open.length) return open.map(described).join(', ');
  const file = path.join(state, 'server.pid');
  if (!fs.existsSync(file)) return null;
  const said = spawnSync('bash', ['-c', '. "$1/operator/pidfile.sh" && pid_state "$1" "$2"', '-', SERVER, file], { encoding: 'utf8' });
  return said.stdout.trim() === 'ours' ? `pid ${fs.readFileSync(file, 'utf8').trim()}` : null;
}
const named = (pids) => (pids ? ` (${pids})` : '');

// Before the restore, nothing changed yet: throws (through refuse) why the
// copy may not be restored. Returns what to call once it is in: a move
// (an SQLite copy into the folder's cluster) is recorded there and then,
// saying so.
function beforeRestore(state, file, localCluster, refuse) {
  const fault = setAsideFault(file);
  if (fault) throw refuse(`${fault}; nothing changed`);
  let intoCluster = localCluster;
  try {
    intoCluster = intoCluster || Boolean(movedDatabase(state));
  } catch (e) {
    throw refuse(e.message);
  }
  if (!intoCluster || !isSqliteFile(file)) return { done: () => {} };
  // Its data.db would be set aside while the server writes to it, and the
  // uploads it takes from now on would be lost to the move.
  const server = sqliteServer(state);
  if (server !== null) {
    throw refuse(`the SQLite server of this data folder (${state}) still runs${named(server)}: stop it first (server/stop.sh --sqlite), so that no upload reaches it after its copy; nothing changed`);
  }
  // The folder's own SQLite database, which the move sets aside: the copy
  // is compared with it (and its mark taken), not with the cluster's tables
  // alone, which hold nothing yet at a first move.
  const own = path.join(state, 'data.db');
  return {
    own: fs.existsSync(own) ? own : null,
    done: () => {
      try {
        console.log(recordMove(state));
      } catch (e) {
        console.error(`the content is in PostgreSQL, but the data folder could not record the move (${e.message}): put the line postgres into ${path.join(state, 'database')} and rename data.db and its -wal, -shm and .ids files to ${MOVED_ASIDE}... before any other command there`);
        process.exitCode = 1;
      }
    },
  };
}

function recordMove(state) {
  const record = path.join(state, 'database');
  // On the disk before data.db is set aside: after a power cut in between,
  // an empty record beside no data.db would be a folder serving nothing.
  writeWhole(record, 'postgres\n');
  // A server started meanwhile keeps its file: the record alone is written.
  const server = sqliteServer(state);
  if (server !== null) {
    return `this data folder serves PostgreSQL from now on (${record}); its SQLite server was started meanwhile and still runs on data.db${named(server)}: stop it (server/stop.sh --sqlite), then rename data.db and its -wal, -shm and .ids files to ${MOVED_ASIDE}...`;
  }
  // Files an earlier move set aside are kept: these take a name of their own.
  const present = ENDINGS.filter((ending) => fs.existsSync(path.join(state, `data.db${ending}`)));
  let aside = MOVED_ASIDE;
  if (ENDINGS.some((ending) => fs.existsSync(path.join(state, `${MOVED_ASIDE}${ending}`)))) aside = `${MOVED_ASIDE}-${new Date().toISOString().replace(/[-:]|\..*/g, '')}`;
  for (const ending of present) fs.renameSync(path.join(state, `data.db${ending}`), path.join(state, `${aside}${ending}`));
  const moved = present.map((ending) => `data.db${ending}`);
  flush(state);
  const setAside = moved.length ? `; its SQLite files (${moved.join(', ')}) are set aside as ${aside}..., never served, copied or changed again` : '';
  return `this data folder serves PostgreSQL from now on (${record}): run.sh, stop.sh, backup.sh, content.sh and restore.sh act on it without --postgres${setAside}`;
}

module.exports = { beforeRestore, setAsideFault };
