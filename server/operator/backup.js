// The node part of backup.sh and restore.sh: a copy of the database run.sh
// uses, found as content.sh finds it (data.db in the data folder; --postgres run.sh's
// cluster; DATABASE_CLIENT=postgres with DATABASE_URL or DATABASE_HOST/...
// one elsewhere), made while the server runs, and on SQLite put back.
//
// A copy is written beside its name, private from its first byte, and takes
// the name only once it is whole and checked: a copy that fails half-way (a
// full disk) leaves the name as it was. SQLite: SQLite's backup of the
// database in WAL mode, one read the server's writes go on beside
// (config/database.js), then an integrity check of the copy. PostgreSQL:
// pg_dump, whose locks no upload or read waits for, then pg_restore --list.
const fs = require('fs');
const path = require('path');
const { flush: sync } = require('./whole');
const { spawn, spawnSync } = require('child_process');
const { pipeline } = require('stream/promises');
const { serverDatabase } = require('./cluster');
const { dataDir } = require('./data-dir');
const { setAsideFault } = require('./moved');
const { postgresProgram, libpqSettings } = require('./libpq');

const SERVER = path.join(__dirname, '..');
const STATE = dataDir();

// What stops the command: said alone, status 1 (2 for a mistake in the command).
class Refused extends Error {
  constructor(message, status = 1) {
    super(message);
    this.status = status;
  }
}

// ---- the database, as the server finds it ----

function databaseSettings(localCluster) {
  try {
    return serverDatabase(STATE, localCluster);
  } catch (e) {
    throw new Refused(e.message);
  }
}

// ---- a file put in place whole ----

const partBeside = (target, what = 'part') => path.join(path.dirname(target), `.${path.basename(target)}.${what}-${process.pid}`);
const sqliteFiles = (file) => [file, `${file}-journal`, `${file}-wal`, `${file}-shm`];
const removeAll = (files) => files.forEach((f) => fs.rmSync(f, { force: true }));

// Made by this process alone (never one already there) and private.
function createPrivate(file) {
  fs.closeSync(fs.openSync(file, 'wx', 0o600));
}

function putInPlace(part, target) {
  fs.chmodSync(part, 0o600);
  sync(part, 'r+');
  fs.renameSync(part, target);
  sync(path.dirname(target));
}

// The name given on the command line: a file (new or to be replaced) in a
// folder that exists, and none of the live database's own files.
function targetOf(file, live = []) {
  if (!file) throw new Refused('name the file', 2);
  const target = path.resolve(file);
  const dir = path.dirname(target);
  if (!fs.existsSync(dir) || !fs.statSync(dir).isDirectory()) throw new Refused(`no folder ${dir}`);
  if (fs.existsSync(target) && !fs.statSync(target).isFile()) throw new Refused(`${target} is not a file`);
  const real = path.join(fs.realpathSync(dir), path.basename(target));
  for (const f of live) if (fs.existsSync(path.dirname(f)) && real === path.join(fs.realpathSync(path.dirname(f)), path.basename(f))) throw new Refused(`${target} is the live database's own file`);
  return target;
}

// What a backup killed outright (kill -9) left beside the name: its part
// (`.NAME.part-PID`) and, on SQLite, that part's journal. Removed once PID
// is no backup running (a backup to the same name at this moment keeps its own).
function backupRunning(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').some((arg) => arg.endsWith(path.join('operator', 'backup.js')));
  } catch (e) {
    if (fs.existsSync('/proc/self/cmdline')) return false;
    // No /proc to ask: any process of that id may be one.
    try {
      process.kill(pid, 0);
      return true;
    } catch (k) {
      return k.code === 'EPERM';
    }
  }
}

function clearLeftovers(target) {
  const folder = path.dirname(target);
  const start = `.${path.basename(target)}.part-`;
  const removed = [];
  for (const name of fs.readdirSync(folder)) {
    const m = name.startsWith(start) && /^([0-9]+)(-journal|-wal|-shm)?$/.exec(name.slice(start.length));
    if (!m || Number(m[1]) === process.pid || backupRunning(Number(m[1]))) continue;
    fs.rmSync(path.join(folder, name), { force: true });
    removed.push(name);
  }
  if (removed.length) console.error(`removed what a backup killed earlier left: ${removed.join(', ')}`);
}

const size = (file) => `${(fs.statSync(file).size / 1048576).toFixed(1)} MB`;
const seconds = (since) => `${((Date.now() - since) / 1000).toFixed(1)} s`;

// A part left behind by a signal would be a copy nobody removes.
function removeOnSignal(files) {
  const handlers = {};
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    handlers[signal] = () => {
      removeAll(files);
      console.error(`stopped by ${signal}: nothing written`);
      process.exit(130);
    };
    process.on(signal, handlers[signal]);
  }
  return () => Object.entries(handlers).forEach(([signal, handler]) => process.off(signal, handler));
}

// ---- SQLite ----

const BUILDS = 'dbuilds';

// The copy is whole (SQLite's integrity check finds nothing) and is the
// server's; it is left in rollback-journal mode, a file complete in itself.
// Returns its count of builds and highest id.
function checkSqliteCopy(file) {
  const Database = require('better-sqlite3');
  let db;
  try {
    db = new Database(file, { fileMustExist: true });
    if (db.pragma('journal_mode', { simple: true }) !== 'delete') db.pragma('journal_mode = DELETE');
    const problems = db.pragma('integrity_check', { simple: false }).map((row) => Object.values(row)[0]);
    if (problems.length !== 1 || problems[0] !== 'ok') throw new Refused(`the copy fails SQLite's integrity check: ${problems.slice(0, 5).join('; ')}`);
    const table = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?").get(BUILDS);
    if (!table) throw new Refused(`the copy holds no table of builds (${BUILDS}): not the server's database`);
    return db.prepare(`SELECT count(*) AS builds, coalesce(max(id), 0) AS top FROM ${BUILDS}`).get();
  } catch (e) {
    if (e instanceof Refused) throw e;
    throw new Refused(`the copy cannot be read as a database: ${e.message}`);
  } finally {
    if (db) db.close();
  }
}

// One read of the database, from its first page to its last (the copy is as
// of its start), written in steps each flushed to the disk before the next:
// written in one go (VACUUM INTO), hundreds of MB waited to be flushed at
// once and the server's commits waited behind them (a write and fsync of
// 4 KB beside the copy of 200,000 builds took up to 0.75 to 1.5 s, against
// 0.2 s so). What the server writes meanwhile waits in the WAL until the
// read ends; written into the database here then, not in an upload's commit.
const STEP_BYTES = 8 * 1048576;
async function copySqlite(db, part) {
  db.exec('BEGIN');
  db.prepare('SELECT count(*) FROM sqlite_master').get();
  const fd = fs.openSync(part, 'r');
  try {
    const pages = Math.max(1, Math.floor(STEP_BYTES / db.pragma('page_size', { simple: true })));
    await db.backup(part, {
      progress: () => {
        fs.fdatasyncSync(fd);
        return pages;
      },
    });
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
    db.exec('COMMIT');
  }
  db.pragma('wal_checkpoint(PASSIVE)');
}

async function backupSqlite(source, file) {
  const target = targetOf(file, sqliteFiles(source).concat(`${source}.ids`));
  if (!fs.existsSync(source)) throw new Refused(`no database at ${source}: start the server once (server/run.sh), or add --postgres for run.sh's cluster`);
  const started = Date.now();
  clearLeftovers(target);
  const part = partBeside(target);
  const stopHandling = removeOnSignal(sqliteFiles(part));
  const Database = require('better-sqlite3');
  let db;
  try {
    db = new Database(source, { fileMustExist: true, timeout: 2000 });
    // A database of a server from before WAL mode, which the copy's read
    // would keep uploads out of, takes it now (once, kept in the file).
    db.pragma('journal_mode = WAL');
    createPrivate(part);
    await copySqlite(db, part);
    db.close();
    db = null;
    const { builds } = checkSqliteCopy(part);
    putInPlace(part, target);
    return `backed up ${builds} builds into ${target} (${size(target)}, ${seconds(started)})`;
  } catch (e) {
    if (db) db.close();
    removeAll(sqliteFiles(part));
    if (e instanceof Refused) throw e;
    throw new Refused(`the copy failed, nothing written under ${target}: ${e.message}${e.code ? ` (${e.code})` : ''}`);
  } finally {
    stopHandling();
  }
}

// ---- PostgreSQL ----

// pg_dump ends with this process, however it ends: killed outright, it
// would go on to write a whole dump nobody removes, holding the tables it
// has read (a restore waits for them). Its output comes through this
// process, so it meets a closed pipe at its next write; and where the
// system can (setpriv --pdeathsig), it is killed with this process, even
// while it waits for a lock and writes nothing.
let deathSignal;
function endingWithUs(program, args) {
  if (deathSignal === undefined) deathSignal = spawnSync('setpriv', ['--pdeathsig', 'KILL', '--', 'true'], { stdio: 'ignore' }).status === 0;
  return deathSignal ? ['setpriv', ['--pdeathsig', 'KILL', '--', program, ...args]] : [program, args];
}

async function dumpInto(pgDump, args, env, part) {
  const [command, argv] = endingWithUs(pgDump, args);
  const dump = spawn(command, argv, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const ended = new Promise((resolve) => {
    dump.on('error', (error) => resolve({ error }));
    dump.on('close', (status, signal) => resolve({ status, signal }));
  });
  try {
    await pipeline(dump.stdout, fs.createWriteStream(part, { flags: 'r+' }));
  } catch (e) {
    // The part could not be written (a full disk): the dump is of no use.
    dump.kill('SIGKILL');
    await ended;
    throw e;
  }
  return ended;
}

// The builds a dump holds, counted in the snapshot pg_dump then reads: one
// a session of ours exports and keeps until the dump has ended. null when
// the server's tables are not there (the dump's check says so).
async function snapshotOf(connection) {
  const pg = require('pg');
  const settings = { ...connection, application_name: 'lumivane-backup' };
  delete settings.schema;
  const client = new pg.Client(settings);
  client.on('error', () => {});
  await client.connect();
  const table = `"${(connection.schema || 'public').replace(/"/g, '""')}".${BUILDS}`;
  try {
    await client.query('BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY');
    const { rows } = await client.query('SELECT pg_export_snapshot() AS snapshot, to_regclass($1) IS NOT NULL AS there', [table]);
    const builds = rows[0].there ? (await client.query(`SELECT count(*) AS n FROM ${table}`)).rows[0].n : null;
    return { client, snapshot: rows[0].snapshot, builds };
  } catch (e) {
    await client.end().catch(() => {});
    throw e;
  }
}

async function backupPostgres(connection, file) {
  const target = targetOf(file);
  const pgDump = postgresProgram('pg_dump', Refused);
  const pgRestore = postgresProgram('pg_restore', Refused);
  const started = Date.now();
  clearLeftovers(target);
  const part = partBeside(target);
  const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'lumivane-backup-'));
  const stopHandling = removeOnSignal([part]);
  let snapshot = null;
  try {
    const { env: childEnv, dbname } = libpqSettings(connection, scratch, 'lumivane-backup');
    createPrivate(part);
    try {
      snapshot = await snapshotOf(connection);
    } catch (e) {
      throw new Refused(`the database cannot be read, nothing written under ${target}: ${e.message}`);
    }
    // The id mark stays out (src/lib/uploads/ids.js): a restore never takes it back.
    const dump = await dumpInto(pgDump, ['--format=custom', '--exclude-schema=lumivane_ids', `--snapshot=${snapshot.snapshot}`, '--no-password', '--dbname', dbname], childEnv, part);
    if (dump.error) throw dump.error;
    if (dump.status !== 0) throw new Refused(`pg_dump failed (${dump.signal || `exit ${dump.status}`}), nothing written under ${target}`);
    const list = spawnSync(pgRestore, ['--list', part], { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 * 1048576 });
    if (list.error) throw list.error;
    if (list.status !== 0) throw new Refused(`the dump does not read back (pg_restore --list: ${String(list.stderr).trim()}), nothing written under ${target}`);
    if (!/ TABLE DATA \S+ dbuilds /.test(String(list.stdout))) throw new Refused(`the dump holds no table of builds (${BUILDS}): not the server's database, nothing written under ${target}`);
    putInPlace(part, target);
    // The guide's daily SQLite line, kept after a move, names a dump *.db.
    const named = /\.(db|sqlite3?)$/i.test(target) ? '; a PostgreSQL dump whatever its name ends in (restore.sh knows a copy by its content, not its name)' : '';
    return `backed up ${snapshot.builds} builds into ${target} (${size(target)}, ${seconds(started)})${named}`;
  } catch (e) {
    removeAll([part]);
    if (e instanceof Refused) throw e;
    throw new Refused(`the copy failed, nothing written under ${target}: ${e.message}`);
  } finally {
    if (snapshot) await snapshot.client.end().catch(() => {});
    stopHandling();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// ---- the command ----

const USAGE = `usage: server/backup.sh [--postgres] FILE
Copies the database run.sh uses into FILE (private), the server running or
not: data.db in the data folder (LUMIVANE_DATA_DIR, server/.tmp by
default), with --postgres run.sh's own cluster, or with
DATABASE_CLIENT=postgres the one DATABASE_URL or DATABASE_HOST/... name.`;

function parseArgs(argv, usage) {
  const args = [...argv];
  const localCluster = args[0] === '--postgres';
  if (localCluster) args.shift();
  if (args.length === 1 && ['help', '--help', '-h'].includes(args[0])) return { help: true };
  if (args.length !== 1 || args[0].startsWith('-')) throw new Refused(args.length ? `unknown arguments: ${args.join(' ')}\n\n${usage}` : `name the file\n\n${usage}`, 2);
  const fault = setAsideFault(path.resolve(args[0]));
  if (fault) throw new Refused(`${fault}; nothing changed`);
  return { localCluster, file: args[0] };
}

function backup(argv) {
  const { help, localCluster, file } = parseArgs(argv, USAGE);
  if (help) return USAGE;
  const settings = databaseSettings(localCluster);
  if (settings.client === 'sqlite') return backupSqlite(settings.connection.filename, file);
  return backupPostgres(settings.connection, file);
}

function main(run, argv) {
  // Private whatever the shell's umask, the copy's journal too. A file size
  // limit (ulimit -f) is then a failed write, not the end of the process.
  process.umask(0o077);
  process.on('SIGXFSZ', () => {});
  Promise.resolve()
    .then(() => run(argv))
    .then(
      (text) => text && console.log(text),
      (e) => {
        console.error(e instanceof Refused ? e.message : e.stack);
        process.exitCode = e instanceof Refused ? e.status : 1;
      },
    );
}

if (require.main === module) main(backup, process.argv.slice(2));

module.exports = { Refused, STATE, SERVER, STEP_BYTES, databaseSettings, checkSqliteCopy, createPrivate, putInPlace, partBeside, sqliteFiles, removeAll, removeOnSignal, parseArgs, seconds, main };
