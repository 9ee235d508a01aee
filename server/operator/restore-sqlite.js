// The node part of restore-sqlite.sh (server/restore.sh on SQLite): a copy
// made by backup.sh put back in place of data.db in the data folder, the
// server running or not. One restore at a time: a second one started
// meanwhile is refused.
//
// The copy is copied beside data.db and checked first: whole, and this
// server's kind (operator/copy-check.js). Then a running server is stopped
// (stop.sh); the copy takes the live database's own tables (the token's
// row, the permissions, the framework's settings: a copy of another server
// would bring the token salted with that server's secret), its triggers and
// views, and any column the server added since the copy; the old database's
// WAL is taken in and dropped (left beside the copy it would be read into
// it), the copy takes data.db's name in one rename and the server is
// started again (run.sh) with the settings it ran with (recorded by run.sh
// beside its PID file; the secrets from settings.env, this environment or
// the token file), on its port.
// Players meet a closed port from the stop until it answers. The id mark
// (data.db.ids) is kept and raised to every id either database handed out
// (the copy's own mark given beside it as FILE.ids), so no id is handed out
// twice (src/lib/uploads/ids.js).
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { Refused, STATE, SERVER, STEP_BYTES, databaseSettings, checkSqliteCopy, createPrivate, putInPlace, partBeside, sqliteFiles, removeAll, removeOnSignal, parseArgs, seconds, main } = require('./backup');
const { readMark, writeMark, markFile } = require('../src/lib/uploads/ids');
const { CONTENT, COUNTS, BUILDS, copyFaults, sqliteTables } = require('./copy-check');
const { restartEnvironment, SettingsError } = require('./settings');

const USAGE = `usage: server/restore.sh FILE
Puts FILE, a copy made by server/backup.sh, back in place of data.db in
the data folder (LUMIVANE_DATA_DIR, server/.tmp by default); a running
server is stopped and started again.`;

// The server run.sh started here, when it runs: its PID.
function runningServer() {
  const pidFile = path.join(STATE, 'server.pid');
  const state = spawnSync('bash', ['-c', '. "$1/operator/pidfile.sh" && pid_state "$1" "$2"', '-', SERVER, pidFile], { encoding: 'utf8' });
  if (state.stdout.trim() !== 'ours') return null;
  return { pid: fs.readFileSync(pidFile, 'utf8').trim() };
}

// How it starts again alike, known before it is stopped. One a service
// manager runs (run.sh --foreground) is that manager's to stop and start:
// stopped here, it would stay stopped there while run.sh started another.
function restartSettings() {
  if (fs.existsSync(path.join(STATE, 'server.foreground')))
    throw new Refused('the server runs in the foreground (run.sh --foreground, under a service manager): stop it there (systemctl stop lumivane@PORT), restore, then start it there; nothing changed');
  let restart;
  try {
    restart = restartEnvironment(STATE, process.env);
  } catch (e) {
    if (e instanceof SettingsError) throw new Refused(`${e.message}: nothing changed`);
    throw e;
  }
  if (restart.missing.length)
    throw new Refused(`the running server's ${restart.missing.join(' and ')} is neither in ${path.join(STATE, 'settings.env')} nor in this environment, so the server could not start again with it: put it there, then restore again; nothing changed`);
  return restart.env;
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

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// Held from the start to the end: a second restore meanwhile is refused,
// nothing changed. SQLite's lock on a file of its own, which the system
// lets go of when the process ends, however it ends.
function holdRestoreLock(folder) {
  const Database = require('better-sqlite3');
  let lock;
  try {
    lock = new Database(path.join(folder, 'restore.lock'), { timeout: 0 });
    lock.pragma('locking_mode = EXCLUSIVE');
    lock.exec('BEGIN EXCLUSIVE');
    return lock;
  } catch (e) {
    if (lock) lock.close();
    if (e.code === 'SQLITE_BUSY') throw new Refused('another restore is at work here: nothing changed; try again once it has ended');
    throw new Refused(`the restore's lock ${path.join(folder, 'restore.lock')} cannot be taken: ${e.message}; nothing changed`);
  }
}

// The copy is this server's kind: checked against the live database's tables.
function checkAgainstLive(part, database) {
  if (!fs.existsSync(database)) throw new Refused(`no database at ${database} to know the server's tables by: start the server once (server/run.sh), then restore`);
  const Database = require('better-sqlite3');
  const copy = new Database(part, { readonly: true, fileMustExist: true });
  const live = new Database(database, { readonly: true, fileMustExist: true, timeout: 5000 });
  try {
    const faults = copyFaults(sqliteTables(copy), sqliteTables(live));
    if (faults.length) throw new Refused(`it is not a copy of this server's database: ${faults.join('; ')}`);
    // The highest id the copy's server handed out, as far as the copy tells.
    const { seq, top } = copy
      .prepare(`SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = '${BUILDS}'), 0) AS seq, coalesce((SELECT max(id) FROM ${BUILDS}), 0) AS top`)
      .get();
    return Math.max(Number(seq), Number(top));
  } finally {
    copy.close();
    live.close();
  }
}

// With the server stopped: the copy takes the live database's own tables
// whole, its triggers and views, the columns and indexes it added to the
// content since the copy was made, and the ids' sequence at the mark.
function takeServersOwn(part, database, mark) {
  const Database = require('better-sqlite3');
  const db = new Database(part, { fileMustExist: true });
  try {
    // Off, or a table dropped to be made again would empty the links that
    // point at it, in the copy and in tables already taken.
    db.pragma('foreign_keys = OFF');
    db.prepare('ATTACH DATABASE ? AS live').run(database);
    const live = sqliteTables(db, 'live');
    const copy = sqliteTables(db, 'main');
    const liveSql = (type, table) => db.prepare("SELECT name, sql FROM live.sqlite_master WHERE type = ? AND tbl_name = ? AND sql IS NOT NULL").all(type, table);
    db.transaction(() => {
      for (const { type, name } of db.prepare("SELECT type, name FROM main.sqlite_master WHERE type IN ('trigger', 'view')").all()) db.exec(`DROP ${type.toUpperCase()} main.${quote(name)}`);
      const content = [...CONTENT, COUNTS];
      for (const [table, columns] of live) {
        if (content.includes(table)) {
          if (!copy.has(table)) continue;
          const have = new Set(copy.get(table));
          for (const c of db.prepare('SELECT name, type, dflt_value FROM pragma_table_info(?, ?) ORDER BY cid').all(table, 'live')) {
            if (!have.has(c.name)) db.exec(`ALTER TABLE main.${quote(table)} ADD COLUMN ${quote(c.name)} ${c.type}${c.dflt_value === null ? '' : ` DEFAULT ${c.dflt_value}`}`);
          }
          for (const index of liveSql('index', table)) {
            if (!db.prepare("SELECT 1 FROM main.sqlite_master WHERE type = 'index' AND name = ?").get(index.name)) db.exec(index.sql);
          }
          continue;
        }
        db.exec(`DROP TABLE IF EXISTS main.${quote(table)}`);
        db.exec(liveSql('table', table)[0].sql);
        db.exec(`INSERT INTO main.${quote(table)} (${columns.map(quote).join(', ')}) SELECT ${columns.map(quote).join(', ')} FROM live.${quote(table)}`);
        for (const index of liveSql('index', table)) db.exec(index.sql);
        db.prepare('DELETE FROM main.sqlite_sequence WHERE name = ?').run(table);
        db.prepare('INSERT INTO main.sqlite_sequence (name, seq) SELECT name, seq FROM live.sqlite_sequence WHERE name = ?').run(table);
      }
      for (const { sql } of db.prepare("SELECT sql FROM live.sqlite_master WHERE type IN ('view', 'trigger') AND sql IS NOT NULL ORDER BY type = 'trigger'").all()) db.exec(sql);
      db.prepare('DELETE FROM main.sqlite_sequence WHERE name = ?').run(BUILDS);
      db.prepare('INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)').run(BUILDS, mark);
    })();
    db.exec('DETACH DATABASE live');
  } finally {
    db.close();
  }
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
  let copyMark;
  try {
    createPrivate(part);
    copyFlushed(copy, part);
    ({ builds } = checkSqliteCopy(part));
    copyMark = Math.max(checkAgainstLive(part, database), readMark(markFile(copy)));
  } catch (e) {
    removeAll(sqliteFiles(part));
    stopHandling();
    if (e instanceof Refused) throw new Refused(`${copy}: ${e.message}; nothing changed`);
    throw new Refused(`${copy} cannot be copied beside the database: ${e.message}; nothing changed`);
  }
  const server = runningServer();
  let closed;
  let restartEnv;
  if (server) {
    try {
      restartEnv = restartSettings();
    } catch (e) {
      removeAll(sqliteFiles(part));
      stopHandling();
      throw e;
    }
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
    mark = Math.max(keepMark(database), copyMark);
    takeServersOwn(part, database, mark);
    writeMark(markFile(database), mark);
    removeAll(sqliteFiles(database).slice(1));
    putInPlace(part, database);
  } catch (e) {
    swapError = e;
    removeAll(sqliteFiles(part));
  }
  const lines = [];
  if (!swapError) lines.push(`restored ${builds} builds from ${copy}; the next upload takes id ${mark + 1}`);
  if (server) {
    const start = spawnSync(path.join(SERVER, 'run.sh'), [], { env: restartEnv, stdio: ['ignore', 'inherit', 'inherit'] });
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
  const database = settings.connection.filename;
  const lock = holdRestoreLock(path.dirname(database));
  try {
    return restoreSqlite(database, file);
  } finally {
    lock.close();
  }
}

if (require.main === module) main(restore, process.argv.slice(2));
