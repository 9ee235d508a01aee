// The node part of copies.sh: the daily job's dated folders in a folder (the
// backup host's, fetched back), each with its day, its builds and its newest
// build id as read from the copy itself (never from a file sent beside it),
// or why it does not open. The one to restore is the newest that opens and
// holds no fewer builds than the one that opens before it: a copy sent by a
// key in an intruder's hands, or one of a data folder emptied by mistake,
// is passed over and said, and an emptier one is taken only when asked.
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { postgresProgram } = require('./libpq');

const BUILDS = 'dbuilds';

class Refused extends Error {
  constructor(message, status = 1) {
    super(message);
    this.status = status;
  }
}

function sqliteCopy(file) {
  const Database = require('better-sqlite3');
  const db = new Database(file, { readonly: true, fileMustExist: true });
  try {
    const problems = db.pragma('quick_check', { simple: false }).map((row) => Object.values(row)[0]);
    if (problems.length !== 1 || problems[0] !== 'ok') throw new Error(`fails SQLite's check: ${problems.slice(0, 3).join('; ')}`);
    if (!db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?").get(BUILDS)) throw new Error('holds no table of builds');
    return db.prepare(`SELECT count(*) AS builds, coalesce(max(id), 0) AS newest FROM ${BUILDS}`).get();
  } finally {
    db.close();
  }
}

// The dump's rows of builds as pg_restore writes them (COPY text, the id a
// column by its name).
function postgresCopy(file) {
  const pgRestore = postgresProgram('pg_restore', Refused);
  const out = spawnSync(pgRestore, ['--data-only', `--table=${BUILDS}`, '--file=-', file], { encoding: 'utf8', maxBuffer: 1 << 30 });
  if (out.error) throw out.error;
  if (out.status !== 0) throw new Error(`does not read as a dump: ${String(out.stderr).trim().split('\n')[0]}`);
  const lines = out.stdout.split('\n');
  const head = lines.findIndex((l) => new RegExp(`^COPY \\S*\\b${BUILDS} \\(`).test(l));
  if (head < 0) throw new Error('holds no table of builds');
  const column = /\(([^)]*)\)/.exec(lines[head])[1].split(', ').indexOf('id');
  let builds = 0;
  let newest = 0;
  for (let k = head + 1; k < lines.length && lines[k] !== '\\.'; k++) {
    builds += 1;
    newest = Math.max(newest, Number(lines[k].split('\t')[column]));
  }
  return { builds, newest };
}

function read(folder) {
  for (const [name, open] of [['lumivane.db', sqliteCopy], ['lumivane.dump', postgresCopy]]) {
    const file = path.join(folder, name);
    let stat;
    try {
      stat = fs.lstatSync(file);
    } catch (e) {
      continue;
    }
    if (!stat.isFile()) return { fault: `${name} is not a file` };
    try {
      return open(file);
    } catch (e) {
      if (e instanceof Refused) throw e;
      return { fault: `${name} ${e.message.replace(/^(SqliteError: )?/, '')}` };
    }
  }
  return { fault: 'holds no copy (lumivane.db or lumivane.dump)' };
}

const USAGE = `usage: server/copies.sh [--fewer-builds] FOLDER
Lists the daily copies in FOLDER (its DAY and DAY.N folders) with their
builds and newest build id, and prints the one to restore: the newest that
opens and holds no fewer builds than the one before it. With
--fewer-builds the newest that opens, whatever it holds.`;

function copies(argv) {
  const args = [...argv];
  const fewer = args[0] === '--fewer-builds';
  if (fewer) args.shift();
  if (args.length !== 1 || args[0].startsWith('-')) throw new Refused(USAGE, 2);
  const folder = path.resolve(args[0]);
  if (!fs.existsSync(folder)) throw new Refused(`no folder ${folder}`);
  const days = fs
    .readdirSync(folder)
    .filter((d) => /^\d{4}-\d\d-\d\d(\.\d+)?$/.test(d))
    .sort((a, b) => a.localeCompare(b, 'en', { numeric: true }));
  const found = days.map((day) => ({ day, ...read(path.join(folder, day)) }));
  for (const c of found) console.error(c.fault ? `${c.day}: does not open (${c.fault})` : `${c.day}: ${c.builds} builds, newest id ${c.newest}`);
  const opens = found.filter((c) => !c.fault);
  if (!opens.length) throw new Refused(`no copy in ${folder} opens`);
  const [newest, before] = opens.slice(-2).reverse();
  if (before && newest.builds < before.builds && !fewer) {
    throw new Refused(`the newest copy that opens, ${newest.day}, holds ${newest.builds} builds, fewer than the ${before.builds} of ${before.day} before it (a data folder emptied?): to restore ${newest.day} all the same, run again with --fewer-builds; to restore ${before.day}, move the folders after it aside`);
  }
  const passed = found.slice(found.indexOf(newest) + 1).map((c) => c.day);
  console.error(`taken: ${newest.day}${passed.length ? ` (newer, not opening: ${passed.join(', ')})` : ''}`);
  return path.join(folder, newest.day);
}

if (require.main === module) {
  try {
    console.log(copies(process.argv.slice(2)));
  } catch (e) {
    console.error(e instanceof Refused ? e.message : e.stack);
    process.exitCode = e instanceof Refused ? e.status : 1;
  }
}

module.exports = { copies };
