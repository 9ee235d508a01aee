// The node part of restore-sqlite.sh (server/restore.sh on SQLite): a copy
// made by backup.sh put back in place of data.db in the data folder, the
// server running or not. One restore at a time: a second one started
// meanwhile is refused.
//
// The copy gives rows only. A new database is made beside data.db from the
// live database's own definitions (its tables, columns, types, keys,
// indexes, triggers and views, as sqlite_master holds them), and the
// copy's content (builds, videos, version) is read into it column by name,
// each row read and checked as an upload is (operator/copy-rows.js), the
// creator links left empty. The copy's own definitions never reach the
// server: a copy's extra UNIQUE index, CHECK, builds without AUTOINCREMENT
// or a TEXT id, made its database, broke uploads afterwards (500s, ids
// handed out twice, "id":null) and refused the server's own backup later.
// All of that, and the refusals below (a copy not of this server's kind, a
// row that is no upload's, ids too near the bound, live builds the copy
// would remove or whose share links would open another build unless
// --replace-links), happens before the server is touched: refused, nothing
// changed.
//
// Then a running server is stopped (stop.sh), the new database takes the
// live database's own tables' rows (the token's row, the permissions, the
// framework's settings: a copy of another server would bring the token
// salted with that server's secret), the builds uploaded meanwhile are
// looked at too, the old database's WAL is taken in and dropped (left
// beside the new file it would be read into it), the new database takes
// data.db's name in one rename and the server is started again (run.sh)
// with the settings it ran with (recorded by run.sh beside its PID file;
// the secrets from settings.env, this environment or the token file), on
// its port. Players meet a closed port from the stop until it answers.
// The builds uploaded meanwhile are compared with the copy's again once the
// server is stopped: a restore that would remove them unasked is refused
// there, the old database left as it was.
// The id mark (data.db.ids) is kept and raised to every id either database
// handed out (the copy's own mark given beside it as FILE.ids), and the
// builds' sequence set to it, so no id is handed out twice
// (src/lib/uploads/ids.js). With --lost-machine the copy is all that is left
// of a machine that went on taking uploads: the mark goes past the ids it
// may have handed out since (copy-rows.js lostIds).
//
// A restore killed outright leaves its new database (.data.db.restore-PID)
// beside data.db; the next restore, or the next start (run.sh, by
// --leftovers), removes it. Killed once it has stopped the server (the
// out-of-memory killer, kill -9), it would leave the server down until
// someone ran run.sh: a watcher started before the stop starts it again
// (--restart-after, below).
const fs = require('fs');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { Refused, STATE, SERVER, STEP_BYTES, databaseSettings, createPrivate, putInPlace, partBeside, sqliteFiles, removeAll, removeOnSignal, parseArgs, seconds, main } = require('./backup');
const { readMark, writeMark, markFile } = require('../src/lib/uploads/ids');
const { sqliteStatements } = require('../src/lib/lists/build-lists');
const { CONTENT, COUNTS, BUILDS, CREATORS, asFound, copyFaults, sqliteTables, said } = require('./copy-check');
const { CopyFault, idBoundFault, markRaised, lostIds, lostSaid, columnOf, fromSqlite, checkRow, timeMs, faceOf, faceDiff, liveLosses } = require('./copy-rows');
const { restartEnvironment, SettingsError } = require('./settings');
const { takeLock, lockHolders } = require('./folder-lock');
const { folderHolders, described } = require('./holders');

const REPLACE_LINKS = '--replace-links';
const LOST_MACHINE = '--lost-machine';
const USAGE = `usage: server/restore.sh [${REPLACE_LINKS}] [${LOST_MACHINE}] FILE
Puts the content of FILE, a copy made by server/backup.sh, in place of the
content of data.db in the data folder (LUMIVANE_DATA_DIR, server/.tmp by
default); a running server is stopped and started again. A copy that would
remove a live build (one it does not hold) or hold a live build's id with
another record is refused unless ${REPLACE_LINKS} is given: that build's
share link then opens nothing, or the copy's build. ${LOST_MACHINE}: FILE is
all that is left of a machine that took uploads after it; the ids it may
have handed out since are skipped, so their share links open nothing here.`;

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// The data folder's server, when it runs, whichever checkout started it:
// its PID and that checkout.
function runningServer() {
  const pidFile = path.join(STATE, 'server.pid');
  const state = spawnSync('bash', ['-c', '. "$1/operator/pidfile.sh" && pid_state "$1" "$2"', '-', SERVER, pidFile], { encoding: 'utf8' });
  if (state.stdout.trim() !== 'ours') return null;
  const pid = fs.readFileSync(pidFile, 'utf8').trim();
  let checkout = null;
  try {
    checkout = fs.readlinkSync(`/proc/${pid}/cwd`);
  } catch (e) {
    // ended meanwhile
  }
  return { pid, checkout };
}

// The folder's own word that no server holds its database: its lock
// (operator/folder-lock.js) taken alone and held across the swap, so no
// server starts meanwhile, or null when a process holds it.
const SERVER_LOCK = path.join(STATE, 'server.lock');
function folderFree() {
  try {
    return takeLock(SERVER_LOCK);
  } catch (e) {
    throw new Refused(`${e.message}; nothing changed`);
  }
}
const holders = () => lockHolders(SERVER_LOCK).join(', ') || 'unknown';

// With the lock held, what still has data.db open: a server whose PID and
// lock files were removed under it (it holds the lock's old file, which no
// take of the new one meets), or any process writing there. Swapped under
// it, it would go on acknowledging uploads into the removed file.
function unnamedHolders() {
  const found = folderHolders(STATE, ['sqlite']);
  if (!found.length) return null;
  const servers = found.filter(({ kind }) => kind === 'server');
  if (servers.length) return new Refused(`a server of this data folder runs, though no PID file here names it: ${servers.map(described).join(', ')}; it may write data.db still: stop it (server/stop.sh stops it), then restore; nothing changed`);
  return new Refused(`a process has the data folder's database open: ${found.map(described).join(', ')}; it may write data.db still: let it end, then restore; nothing changed`);
}

// The command that starts the server a unit ran here (run.sh --foreground
// leaves server.foreground and its port behind), or null.
function underUnit() {
  if (!fs.existsSync(path.join(STATE, 'server.foreground'))) return null;
  let port = 'PORT';
  try {
    port = fs.readFileSync(path.join(STATE, 'server.port'), 'utf8').trim() || port;
  } catch (e) {
    // the unit's port unknown: the operator's
  }
  return `systemctl start lumivane@${port}`;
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

// What a restore killed outright left beside the database: its new
// database and that file's journal. Called with the restore's lock held,
// so no restore at work owns one.
function clearLeftovers(database, quiet = false) {
  const folder = path.dirname(database);
  const start = `.${path.basename(database)}.restore-`;
  const removed = [];
  for (const name of fs.readdirSync(folder)) {
    const m = name.startsWith(start) && /^([0-9]+)(-journal|-wal|-shm)?$/.exec(name.slice(start.length));
    if (!m || Number(m[1]) === process.pid) continue;
    try {
      fs.rmSync(path.join(folder, name), { force: true });
    } catch (e) {
      // Left there, a file of a copy's size fills the disk a little more at each kill.
      throw new Refused(`${path.join(folder, name)}, which a restore killed earlier left beside the database, cannot be removed (${e.code || e.message}): remove it by hand, then try again; nothing changed`);
    }
    removed.push(name);
  }
  const said = removed.length ? `removed what a restore killed earlier left: ${removed.join(', ')}` : '';
  if (said && !quiet) console.error(said);
  return said;
}

// ---- the server's own definitions ----

// Every definition of the database's, in an order they can be made in: the
// tables, then the indexes, views and triggers on them. SQLite's own
// (sqlite_sequence, the indexes of a key) come with the tables.
function definitionsOf(db, schema = 'main') {
  return db
    .prepare(
      `SELECT type, name, sql FROM ${schema}.sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'
       ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 WHEN 'view' THEN 2 ELSE 3 END, rowid`,
    )
    .all();
}

const FILE_SETTINGS = ['page_size', 'auto_vacuum', 'user_version', 'application_id'];

// ---- the copy's rows ----

// The copy's highest build id as its server kept it, each checked against
// the bound: its sequence and its mark beside it (FILE.ids).
function copyMarks(copyDb, copy) {
  let mark = 0;
  const sequence = copyDb.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'").get()
    ? copyDb.prepare('SELECT seq FROM sqlite_sequence WHERE name = ?').get(BUILDS)
    : undefined;
  if (sequence && sequence.seq !== null) {
    const seq = typeof sequence.seq === 'bigint' ? sequence.seq : Number(sequence.seq);
    if (typeof seq === 'number' && !(Number.isSafeInteger(seq) && seq >= 0)) throw new Refused(`its sequence of build ids (sqlite_sequence) holds ${said(sequence.seq)}, no id`);
    const fault = idBoundFault(seq, 'its sequence of build ids (sqlite_sequence)');
    if (fault) throw new Refused(fault);
    mark = Number(seq);
  }
  let given;
  try {
    given = readMark(markFile(copy));
  } catch (e) {
    throw new Refused(e.message);
  }
  const fault = idBoundFault(given, `its mark ${markFile(copy)}`);
  if (fault) throw new Refused(fault);
  return Math.max(mark, given);
}

// A value read by copy-rows.js as the framework keeps it on SQLite.
const stored = (column, value) => {
  if (value === null) return null;
  if (column.kind === 'boolean') return value ? 1 : 0;
  if (column.kind === 'time') return timeMs(value);
  return value;
};

// The copy's content tables into db (made with the live definitions), each
// row checked; the files flushed in steps as backup.sh writes its copy, so
// the server's own commits meanwhile do not wait behind one large flush.
// Returns the copy's count of builds and its highest build id.
function readContent(db, copyDb, copyTables, fd) {
  const live = sqliteTables(db);
  let builds = 0;
  let top = 0;
  let bytes = 0;
  const step = () => {
    db.exec('COMMIT');
    fs.fdatasyncSync(fd);
    db.exec('BEGIN');
    bytes = 0;
  };
  db.exec('BEGIN');
  for (const table of CONTENT.filter((t) => copyTables.has(t))) {
    const types = new Map(db.prepare('SELECT name, type FROM pragma_table_info(?)').all(table).map((c) => [c.name, c.type]));
    // The creator links point at the copy's server's admin users: left empty.
    const names = copyTables.get(table).filter((c) => live.get(table).includes(c) && !CREATORS.includes(c));
    const columns = names.map((name) => {
      const column = columnOf(name, types.get(name));
      if (!column) throw new Refused(`the server's column ${table}.${name} is of a type no restore takes (${types.get(name)})`);
      return column;
    });
    const id = names.indexOf('id');
    const insert = db.prepare(`INSERT INTO main.${quote(table)} (${names.map(quote).join(', ')}) VALUES (${names.map(() => '?').join(', ')})`);
    const rows = copyDb.prepare(`SELECT ${names.map(quote).join(', ')} FROM ${quote(table)}`).raw(true);
    for (const raw of rows.iterate()) {
      let values;
      try {
        values = checkRow(table, columns, raw, fromSqlite);
      } catch (e) {
        if (e instanceof CopyFault) throw new Refused(e.message);
        throw e;
      }
      if (table === BUILDS) {
        const fault = idBoundFault(values[id], 'the copy');
        if (fault) throw new Refused(fault);
        top = Math.max(top, values[id]);
        builds += 1;
      }
      try {
        insert.run(values.map((v, k) => stored(columns[k], v)));
      } catch (e) {
        if (e.code === 'SQLITE_CONSTRAINT_PRIMARYKEY') throw new Refused(`the copy holds id ${values[id]} twice in ${table}`);
        throw e;
      }
      for (const v of values) bytes += typeof v === 'string' ? v.length : 8;
      if (bytes > STEP_BYTES) step();
    }
  }
  db.exec('COMMIT');
  return { builds, top };
}

// The columns of a build a reader sees (copy-rows.js buildFace).
const FACE = ['character', 'buildinfo', 'verified', 'official', 'c_ntitle', 'c_ninfo', 'created_at', 'updated_at'];

// What the new database (main) would take from the live one: the live
// builds above `from` it does not hold and those it holds with another
// record or other fields a reader sees (equal values are the same build
// whatever the key: only the others are read out; reading every record
// twice took 14 s of 200,000 builds). Those above `seen` were uploaded
// since the first look. `top` and `count`: the live builds' highest id and
// number. The move (operator/moved.js) reads the folder's own database as
// live and the copy as main.
function lossesIn(db, schema, { from = 0, seen = Infinity } = {}) {
  const builds = quote(BUILDS);
  const { top } = db.prepare(`SELECT coalesce(max(id), 0) AS top FROM ${schema}.${builds}`).get();
  const count = liveCount(db, schema);
  const removed = db.prepare(`SELECT l.id FROM ${schema}.${builds} l WHERE l.id > ? AND NOT EXISTS (SELECT 1 FROM main.${builds} m WHERE m.id = l.id) ORDER BY l.id`).pluck().all(from);
  // A column the copy's table lacks (main is the copy itself in a move) reads as NULL.
  const mainColumns = new Set(db.prepare('SELECT name FROM pragma_table_info(?, ?)').pluck().all(BUILDS, 'main'));
  const liveColumns = new Set(db.prepare('SELECT name FROM pragma_table_info(?, ?)').pluck().all(BUILDS, schema));
  const face = FACE.filter((c) => mainColumns.has(c) || liveColumns.has(c));
  const of = (side, columns, c) => (columns.has(c) ? `${side}.${quote(c)}` : 'NULL');
  const pairs = db.prepare(
    `SELECT l.id, ${face.map((c) => `${of('l', liveColumns, c)} AS ${quote(`l_${c}`)}, ${of('m', mainColumns, c)} AS ${quote(`m_${c}`)}`).join(', ')}
     FROM ${schema}.${builds} l JOIN main.${builds} m ON m.id = l.id
     WHERE l.id > ? AND (${face.map((c) => `${of('l', liveColumns, c)} IS NOT ${of('m', mainColumns, c)}`).join(' OR ')})
     ORDER BY l.id`,
  );
  const changed = [];
  const altered = {};
  const side = (p, prefix) => Object.fromEntries(face.map((c) => [c, p[`${prefix}_${c}`]]));
  for (const p of pairs.iterate(from)) {
    const diff = faceDiff(faceOf(side(p, 'l')), faceOf(side(p, 'm')));
    if (diff === 'record') changed.push(p.id);
    else if (diff) for (const name of diff) (altered[name] = altered[name] || []).push(p.id);
  }
  const late = new Set(removed.concat(changed, ...Object.values(altered)).filter((id) => id > seen)).size;
  return { losses: liveLosses(removed, changed, late, altered), top, count };
}

// The number of live builds: the lists' totals, kept by triggers, where
// the server has them (counting the table reads all of it, a second at
// 200,000 builds).
function liveCount(db, schema) {
  if (db.prepare(`SELECT 1 FROM ${schema}.sqlite_master WHERE type = 'table' AND name = ?`).get(COUNTS)) return db.prepare(`SELECT coalesce(sum(n), 0) AS n FROM ${schema}.${quote(COUNTS)}`).get().n;
  return db.prepare(`SELECT count(*) AS n FROM ${schema}.${quote(BUILDS)}`).get().n;
}

// The same once the server is stopped, the port closed: one writer hands
// out SQLite's ids in the order it commits them, and no request changes a
// build, so the builds the first look did not see are those above its
// highest id, looked at alone (the whole table again took 5 s of 200,000
// builds), unless builds were deleted meanwhile (content.sh demo remove):
// then the count of those at or below it says so, and every build is
// looked at again.
function lossesSince(db, schema, first) {
  const { above } = db.prepare(`SELECT count(*) AS above FROM ${schema}.${quote(BUILDS)} WHERE id > ?`).get(first.top);
  if (liveCount(db, schema) - above !== first.count) return lossesIn(db, schema, { seen: first.top }).losses;
  const since = lossesIn(db, schema, { from: first.top, seen: first.top }).losses;
  const altered = { ...first.losses.altered };
  for (const [name, ids] of Object.entries(since.altered)) altered[name] = (altered[name] || []).concat(ids);
  return liveLosses(first.losses.removed.concat(since.removed), first.losses.changed.concat(since.changed), since.late, altered);
}

// Before the server is touched: the new database at part, the live
// definitions, the copy's rows, the lists' totals counted from its builds.
// Refused, with the part removed by the caller, at the first fault.
function makeFromCopy(part, copy, database, replaceLinks, lostMachine) {
  if (!fs.existsSync(database)) throw new Refused(`no database at ${database} to know the server's tables by: start the server once (server/run.sh), then restore`);
  const Database = require('better-sqlite3');
  let copyDb;
  try {
    copyDb = new Database(copy, { readonly: true, fileMustExist: true });
    copyDb.prepare('SELECT count(*) FROM sqlite_master').get();
  } catch (e) {
    if (copyDb) copyDb.close();
    throw new Refused(`the copy cannot be read as a database: ${e.message}`);
  }
  const db = new Database(part, { fileMustExist: true });
  const fd = fs.openSync(part, 'r');
  try {
    db.pragma('foreign_keys = OFF');
    db.prepare('ATTACH DATABASE ? AS live').run(database);
    const definitions = definitionsOf(db, 'live');
    const copyTables = sqliteTables(copyDb);
    const faults = copyFaults(copyTables, sqliteTables(db, 'live'));
    if (faults.length) throw new Refused(`it is not a copy of this server's database: ${faults.join('; ')}`);
    const marked = copyMarks(copyDb, copy);
    for (const name of FILE_SETTINGS) db.pragma(`main.${name} = ${Number(db.pragma(`live.${name}`, { simple: true }))}`);
    // The new file is nobody's until it is whole: no journal, the flushes ours.
    db.pragma('main.journal_mode = OFF');
    db.pragma('main.synchronous = OFF');
    db.transaction(() => {
      for (const { sql } of definitions.filter((d) => d.type === 'table')) db.exec(sql);
    })();
    let read;
    try {
      read = readContent(db, copyDb, copyTables, fd);
    } catch (e) {
      if (db.inTransaction) db.exec('ROLLBACK');
      if (e instanceof Refused || !/^SQLITE_(CORRUPT|NOTADB|IOERR)/.test(e.code || '')) throw e;
      throw new Refused(`the copy cannot be read as a database: ${e.message}`);
    }
    // Counted here, its triggers made after the rows: one count, not one a row.
    db.transaction(() => {
      if (definitions.some((d) => d.type === 'table' && d.name === COUNTS)) for (const statement of sqliteStatements().rebuild) db.exec(statement);
      for (const { sql } of definitions.filter((d) => d.type !== 'table')) db.exec(sql);
    })();
    fs.fdatasyncSync(fd);
    const first = lossesIn(db, 'live');
    if (first.losses.count && !replaceLinks) throw new Refused(first.losses.fault(REPLACE_LINKS));
    const copyMark = Math.max(marked, read.top);
    return { builds: read.builds, copyMark, lostTop: lostMachine ? lostIds(copyMark) : 0, definitions, first };
  } finally {
    fs.closeSync(fd);
    db.close();
    copyDb.close();
  }
}

// The server still running, just before it is stopped: the builds
// uploaded since the first look (reading the copy takes seconds to minutes)
// compared, so a restore they refuse leaves the port open. Only those
// answered while the server stops are left to the look after the stop.
function lookBeforeStop(part, database, made, replaceLinks) {
  const Database = require('better-sqlite3');
  const db = new Database(part, { fileMustExist: true });
  try {
    db.prepare('ATTACH DATABASE ? AS live').run(database);
    const losses = lossesSince(db, 'live', made.first);
    if (losses.count && !replaceLinks) throw new Refused(losses.fault(REPLACE_LINKS));
  } finally {
    db.close();
  }
}

// With the server stopped: the live builds compared again (with those
// uploaded since the first look), the live database's own tables' rows,
// and the sequences, every table's
// past either database's and the builds' at the mark.
function takeServersOwn(part, database, made, mark, replaceLinks) {
  const Database = require('better-sqlite3');
  const db = new Database(part, { fileMustExist: true });
  try {
    db.pragma('foreign_keys = OFF');
    db.prepare('ATTACH DATABASE ? AS live').run(database);
    if (JSON.stringify(definitionsOf(db, 'live')) !== JSON.stringify(made.definitions)) throw new Refused("the server's tables changed while the copy was read (another version started?): restore again");
    const losses = lossesSince(db, 'live', made.first);
    if (losses.count && !replaceLinks) throw new Refused(`${losses.fault(REPLACE_LINKS)}\nthe look just before the stop found none of them: answered while the server stopped, they keep the old database, and the server is started again on it`);
    const content = [...CONTENT, COUNTS];
    db.transaction(() => {
      for (const [table, columns] of sqliteTables(db, 'live')) {
        if (content.includes(table)) continue;
        const list = columns.map(quote).join(', ');
        db.exec(`INSERT INTO main.${quote(table)} (${list}) SELECT ${list} FROM live.${quote(table)}`);
      }
      const sequences = db.prepare('SELECT name, seq FROM live.sqlite_sequence').all();
      for (const { name, seq } of sequences.concat([{ name: BUILDS, seq: mark }])) {
        db.prepare('UPDATE main.sqlite_sequence SET seq = max(seq, ?) WHERE name = ?').run(seq, name);
        db.prepare('INSERT INTO main.sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = ?)').run(name, seq, name);
      }
    })();
    db.exec('DETACH DATABASE live');
    return losses;
  } finally {
    db.close();
  }
}

function restoreSqlite(database, file, replaceLinks, lostMachine) {
  const copy = path.resolve(file);
  if (!fs.existsSync(copy) || !fs.statSync(copy).isFile()) throw new Refused(`no file ${copy}`);
  if (sqliteFiles(database).concat(markFile(database)).some((f) => fs.existsSync(f) && fs.realpathSync(f) === fs.realpathSync(copy))) throw new Refused(`${copy} is the live database's own file`);
  const started = Date.now();
  clearLeftovers(database);
  // Made and checked beside the database before the server is touched.
  const part = partBeside(database, 'restore');
  const stopHandling = removeOnSignal(sqliteFiles(part));
  let made;
  const leaveCopy = asFound(copy);
  try {
    createPrivate(part);
    made = makeFromCopy(part, copy, database, replaceLinks, lostMachine);
  } catch (e) {
    leaveCopy();
    removeAll(sqliteFiles(part));
    stopHandling();
    if (e instanceof Refused) throw new Refused(`${copy}: ${e.message}; nothing changed`);
    throw new Refused(`${copy} cannot be restored beside the database: ${e.message}; nothing changed`);
  }
  leaveCopy();
  const server = runningServer();
  let closed;
  let restartEnv;
  // Started again by this checkout's run.sh, it would serve this code, not its own.
  if (server && server.checkout !== fs.realpathSync(SERVER)) {
    removeAll(sqliteFiles(part));
    stopHandling();
    throw new Refused(`the data folder's server (pid ${server.pid}) was started from ${server.checkout || 'a checkout since gone'}, not ${fs.realpathSync(SERVER)}: run restore.sh there, or stop the server first; nothing changed`);
  }
  if (server) {
    try {
      restartEnv = restartSettings();
      lookBeforeStop(part, database, made, replaceLinks);
    } catch (e) {
      removeAll(sqliteFiles(part));
      stopHandling();
      if (e instanceof Refused && !/nothing changed$/.test(e.message)) throw new Refused(`${copy}: ${e.message}; nothing changed, the server left running`);
      throw e;
    }
    closed = Date.now();
    watchRestart(database, server.pid, restartEnv);
    const stopped = spawnSync(path.join(SERVER, 'stop.sh'), ['--sqlite'], { stdio: ['ignore', 'inherit', 'inherit'] });
    if (stopped.status !== 0 || runningServer()) {
      removeAll(sqliteFiles(part));
      stopHandling();
      restartWatched(database);
      throw new Refused('the server did not stop: nothing changed');
    }
  }
  // Stopped or none running, as the folder says: no process holds its lock.
  let free;
  try {
    free = folderFree() || new Refused(server ? `the server stopped, but a process still holds the data folder's lock ${SERVER_LOCK} (pid ${holders()}): it may write data.db still; nothing changed` : `a server process holds the data folder's lock ${SERVER_LOCK} (pid ${holders()}), though no PID file here names it: it may write data.db still; stop it, then restore; nothing changed`);
  } catch (e) {
    free = e;
  }
  if (!(free instanceof Error)) {
    const held = unnamedHolders();
    if (held) {
      free.release();
      free = held;
    }
  }
  if (free instanceof Error) {
    removeAll(sqliteFiles(part));
    stopHandling();
    if (server) restartWatched(database);
    throw free;
  }
  // From here the database is replaced whole or not at all; a signal waits for it.
  stopHandling();
  const ignore = () => console.error('restoring: the signal is taken once the server runs again');
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, ignore);
  let mark;
  let before;
  let liveMark = 0;
  let losses;
  let swapError = null;
  try {
    liveMark = keepMark(database);
    before = Math.max(liveMark, made.copyMark);
    mark = Math.max(before, made.lostTop);
    losses = takeServersOwn(part, database, made, mark, replaceLinks);
    writeMark(markFile(database), mark);
    removeAll(sqliteFiles(database).slice(1));
    putInPlace(part, database);
  } catch (e) {
    swapError = e;
    removeAll(sqliteFiles(part));
  }
  // run.sh takes it for the server it starts.
  free.release();
  const lines = [];
  if (!swapError) {
    lines.push(`restored ${made.builds} builds from ${copy}; the next upload takes id ${mark + 1}`);
    if (losses.count) lines.push(losses.done(REPLACE_LINKS));
    // Said only past the live server's own ids: a first restore into an empty one starts where the copy left off.
    if (liveMark > 0 && markRaised(mark, liveMark)) lines.push(markRaised(mark, liveMark));
    if (lostMachine) lines.push(lostSaid(mark + 1, before + 1, made.lostTop));
  }
  if (server) {
    restartWatched(database);
    const start = spawnSync(path.join(SERVER, 'run.sh'), [], { env: restartEnv, stdio: ['ignore', 'inherit', 'inherit'] });
    if (start.status !== 0) throw new Refused(`${lines.concat(swapError ? [`the database was not replaced: ${swapError.message}`] : []).join('\n')}\nthe server did not start again: see above, then server/run.sh`);
    lines.push(`the port was closed for ${seconds(closed)} (all of it ${seconds(started)})`);
  } else {
    lines.push(`no server was running: start it with ${underUnit() || 'server/run.sh'}`);
  }
  if (swapError) throw new Refused(`the database was not replaced, the old one goes on: ${swapError.message}\n${lines.join('\n')}`);
  return lines.join('\n');
}

// ---- a restore killed between the stop and the start ----

// What the watcher goes by: this file in the data folder, holding the
// restore's PID from before the stop until the restore starts the server
// itself (or gives up before the swap, the server left running).
const restartFile = (database) => path.join(path.dirname(database), 'restore.restart');

// In a session of its own, so a signal to the restore's process group
// does not end it too; with the environment the server is to start with.
function watchRestart(database, serverPid, env) {
  fs.writeFileSync(restartFile(database), `${process.pid}\n`, { mode: 0o600 });
  const watcher = spawn(process.execPath, [__filename, '--restart-after', String(process.pid), String(serverPid), database], { env, detached: true, stdio: 'ignore' });
  watcher.unref();
}

function restartWatched(database) {
  fs.rmSync(restartFile(database), { force: true });
}

const pause = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
// Alive and not a zombie (its state after the command's name in /proc).
function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat[stat.lastIndexOf(')') + 2] !== 'Z';
  } catch (e) {
    return false;
  }
}

// The watcher: the restore's lock is free once the restore has ended,
// however it ended. If its file still names it, the restore died before it
// started the server: once the stopped server's process is gone, its
// leftovers are removed and run.sh starts the server, the lock held
// meanwhile so that no other restore is at work beside the start. Said in
// restore-restart.log in the data folder.
function restartAfter(restorePid, serverPid, database) {
  const folder = path.dirname(database);
  const ours = () => {
    try {
      return fs.readFileSync(restartFile(database), 'utf8').trim() === restorePid;
    } catch (e) {
      return false;
    }
  };
  let lock;
  while (!lock) {
    if (!ours()) return '';
    try {
      lock = holdRestoreLock(folder);
    } catch (e) {
      if (!(e instanceof Refused)) throw e;
      pause(200);
    }
  }
  const log = fs.openSync(path.join(folder, 'restore-restart.log'), 'a', 0o600);
  const say = (text) => fs.writeSync(log, `${new Date().toISOString()} ${text}\n`);
  try {
    if (!ours()) return '';
    // stop.sh may still be ending it: it gives a process 20 s, then kills it.
    for (let waited = 0; alive(serverPid) && waited < 120000; waited += 200) pause(200);
    restartWatched(database);
    if (runningServer()) return '';
    say(`the restore (pid ${restorePid}) ended before it started the server again: starting it`);
    try {
      const removed = clearLeftovers(database, true);
      if (removed) say(removed);
    } catch (e) {
      say(e.message);
      return '';
    }
    const start = spawnSync(path.join(SERVER, 'run.sh'), [], { stdio: ['ignore', log, log] });
    say(start.status === 0 ? 'started' : `run.sh failed (status ${start.status}): see above`);
    return '';
  } finally {
    lock.close();
    fs.closeSync(log);
  }
}

function restore(argv) {
  const replaceLinks = argv.includes(REPLACE_LINKS);
  const lostMachine = argv.includes(LOST_MACHINE);
  if (argv[0] === '--leftovers' && argv.length === 1) return leftovers();
  if (argv[0] === '--restart-after' && argv.length === 4) return restartAfter(argv[1], Number(argv[2]), argv[3]);
  const { help, localCluster, file } = parseArgs(
    argv.filter((a) => a !== REPLACE_LINKS && a !== LOST_MACHINE),
    USAGE,
  );
  if (help) return USAGE;
  if (localCluster) throw new Refused('restore-sqlite.sh restores SQLite: server/restore.sh --postgres restores PostgreSQL', 2);
  const database = sqliteDatabase();
  const lock = holdRestoreLock(path.dirname(database));
  try {
    return restoreSqlite(database, file, replaceLinks, lostMachine);
  } finally {
    lock.close();
  }
}

function sqliteDatabase() {
  const settings = databaseSettings(false);
  if (settings.client !== 'sqlite') throw new Refused(`DATABASE_CLIENT must be sqlite or postgres, not ${settings.client}`);
  return settings.connection.filename;
}

// run.sh before a start: a killed restore's leftovers removed, unless a
// restore at work holds the lock (it clears them itself, and may be the
// one starting the server).
function leftovers() {
  const database = sqliteDatabase();
  let lock;
  try {
    lock = holdRestoreLock(path.dirname(database));
  } catch (e) {
    if (e instanceof Refused) return '';
    throw e;
  }
  try {
    clearLeftovers(database);
  } finally {
    lock.close();
  }
  return '';
}

if (require.main === module) main(restore, process.argv.slice(2));
