// The node part of restore-sqlite.sh (server/restore.sh on SQLite): a copy
// made by backup.sh put back in place of data.db in the data folder, the server running
// or not.
//
// The copy is copied beside data.db and checked first; then a running
// server is stopped (stop.sh), the old database's WAL is taken in and
// dropped (left beside the copy it would be read into it), the copy takes
// data.db's name in one rename and the server is started again (run.sh)
// with the environment it ran with, on its port. Players meet a closed port
// from the stop until it answers. The id mark (data.db.ids) is kept and
// raised to the old database's ids, so no id is handed out twice
// (src/lib/uploads/ids.js).
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { Refused, STATE, SERVER, STEP_BYTES, databaseSettings, checkSqliteCopy, createPrivate, putInPlace, partBeside, sqliteFiles, removeAll, removeOnSignal, parseArgs, seconds, main } = require('./backup');
const { readMark, writeMark, markFile } = require('../src/lib/uploads/ids');

const USAGE = `usage: server/restore.sh FILE
Puts FILE, a copy made by server/backup.sh, back in place of data.db in
the data folder (LUMIVANE_DATA_DIR, server/.tmp by default); a running
server is stopped and started again.`;

// The server run.sh started here, when it runs: its PID and environment.
function runningServer() {
  const pidFile = path.join(STATE, 'server.pid');
  const state = spawnSync('bash', ['-c', '. "$1/operator/pidfile.sh" && pid_state "$1" "$2"', '-', SERVER, pidFile], { encoding: 'utf8' });
  if (state.stdout.trim() !== 'ours') return null;
  const pid = fs.readFileSync(pidFile, 'utf8').trim();
  const environ = fs.readFileSync(`/proc/${pid}/environ`);
  const env = {};
  for (const entry of environ.toString('utf8').split('\0')) {
    const at = entry.indexOf('=');
    if (at > 0) env[entry.slice(0, at)] = entry.slice(at + 1);
  }
  return { pid, env };
}

// The old database's highest id, taken into the mark; opening it takes in
// its WAL, and closing it (the last connection) writes it back and removes it.
function keepMark(database) {
  const mark = markFile(database);
  let top = readMark(mark);
  if (fs.existsSync(database)) {
    const Database = require('better-sqlite3');
    const db = new Database(database, { fileMustExist: true, timeout: 5000 });
    try {
      const { seq, highest } = db
        .prepare("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'dbuilds'), 0) AS seq, coalesce((SELECT max(id) FROM dbuilds), 0) AS highest")
        .get();
      top = Math.max(top, Number(seq), Number(highest));
    } catch (e) {
      // a database without builds holds no id
      if (!/no such table/.test(e.message)) throw e;
    } finally {
      db.close();
    }
  }
  writeMark(mark, top);
  return top;
}

// In steps each flushed to the disk, as backup.sh writes its copy: the
// copy of 2,000,000 builds (8.5 GB) in one go kept the server's uploads
// waiting up to 3 s behind its flush.
function copyFlushed(from, to) {
  const input = fs.openSync(from, 'r');
  const output = fs.openSync(to, 'r+');
  const buffer = Buffer.allocUnsafe(STEP_BYTES);
  try {
    let at = 0;
    for (;;) {
      const read = fs.readSync(input, buffer, 0, buffer.length, at);
      if (read === 0) break;
      for (let written = 0; written < read; ) written += fs.writeSync(output, buffer, written, read - written, at + written);
      at += read;
      fs.fdatasyncSync(output);
    }
    fs.ftruncateSync(output, at);
  } finally {
    fs.closeSync(input);
    fs.closeSync(output);
  }
}

function restoreSqlite(database, file) {
  const copy = path.resolve(file);
  if (!fs.existsSync(copy) || !fs.statSync(copy).isFile()) throw new Refused(`no file ${copy}`);
  if (sqliteFiles(database).concat(markFile(database)).some((f) => fs.existsSync(f) && fs.realpathSync(f) === fs.realpathSync(copy))) throw new Refused(`${copy} is the live database's own file`);
  const started = Date.now();
  // Checked beside the database before the server is touched.
  const part = partBeside(database, 'restore');
  const stopHandling = removeOnSignal(sqliteFiles(part));
  let builds;
  try {
    createPrivate(part);
    copyFlushed(copy, part);
    ({ builds } = checkSqliteCopy(part));
  } catch (e) {
    removeAll(sqliteFiles(part));
    stopHandling();
    if (e instanceof Refused) throw new Refused(`${copy}: ${e.message}; nothing changed`);
    throw new Refused(`${copy} cannot be copied beside the database: ${e.message}; nothing changed`);
  }
  const server = runningServer();
  let closed;
  if (server) {
    closed = Date.now();
    const stopped = spawnSync(path.join(SERVER, 'stop.sh'), ['--sqlite'], { stdio: ['ignore', 'inherit', 'inherit'] });
    if (stopped.status !== 0 || runningServer()) {
      removeAll(sqliteFiles(part));
      stopHandling();
      throw new Refused('the server did not stop: nothing changed');
    }
  }
  // From here the database is replaced whole or not at all; a signal waits for it.
  stopHandling();
  const ignore = () => console.error('restoring: the signal is taken once the server runs again');
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, ignore);
  let mark;
  let swapError = null;
  try {
    mark = keepMark(database);
    removeAll(sqliteFiles(database).slice(1));
    putInPlace(part, database);
  } catch (e) {
    swapError = e;
    removeAll(sqliteFiles(part));
  }
  const lines = [];
  if (!swapError) lines.push(`restored ${builds} builds from ${copy} (ids go on above ${mark})`);
  if (server) {
    const env = { ...server.env, LUMIVANE_SERVER_PORT: server.env.PORT || '1337' };
    const start = spawnSync(path.join(SERVER, 'run.sh'), [], { env, stdio: ['ignore', 'inherit', 'inherit'] });
    if (start.status !== 0) throw new Refused(`${lines.concat(swapError ? [`the database was not replaced: ${swapError.message}`] : []).join('\n')}\nthe server did not start again: see above, then server/run.sh`);
    lines.push(`the port was closed for ${seconds(closed)} (all of it ${seconds(started)})`);
  } else {
    lines.push('no server was running: start it with server/run.sh');
  }
  if (swapError) throw new Refused(`the database was not replaced, the old one goes on: ${swapError.message}\n${lines.join('\n')}`);
  return lines.join('\n');
}

function restore(argv) {
  const { help, localCluster, file } = parseArgs(argv, USAGE);
  if (help) return USAGE;
  if (localCluster) throw new Refused('restore-sqlite.sh restores SQLite: server/restore.sh --postgres restores PostgreSQL', 2);
  const settings = databaseSettings(false);
  if (settings.client !== 'sqlite') throw new Refused(`DATABASE_CLIENT must be sqlite or postgres, not ${settings.client}`);
  return restoreSqlite(settings.connection.filename, file);
}

if (require.main === module) main(restore, process.argv.slice(2));
