// run.sh --fresh on a database that holds builds: refused unless
// --replace-links, naming how many and which; with it, said what it removed.
// A fresh database hands ids out from 1 again, so the removed builds' share
// links would open nothing, then the demo's or new uploads' builds.
//
//   fresh.js sqlite MODULES FILE REPLACE   the builds of run.sh's SQLite
//                                          database FILE (better-sqlite3 of
//                                          the install MODULES, which may not
//                                          be linked yet)
//   fresh.js ids REPLACE                   the builds' ids on the input, one
//                                          a line (the cluster's, by psql)
// REPLACE is 1 for --replace-links. Exits 1 with the refusal on stderr;
// otherwise prints what the start removes, or nothing for no builds.
const fs = require('fs');
const path = require('path');
const { idRanges } = require('./copy-rows');

const FLAG = '--replace-links';

function sqliteIds(modules, file) {
  if (!fs.existsSync(file)) return [];
  const Database = require(path.join(modules, 'better-sqlite3'));
  const db = new Database(file, { readonly: true, fileMustExist: true, timeout: 5000 });
  try {
    if (!db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'dbuilds'").get()) return [];
    return db.prepare('SELECT id FROM dbuilds ORDER BY id').pluck().all();
  } finally {
    db.close();
  }
}

function said(ids, replace) {
  if (!ids.length) return { status: 0, text: '' };
  const builds = `${ids.length} build${ids.length === 1 ? '' : 's'} (${idRanges(ids)})`;
  if (!replace) {
    return {
      status: 1,
      text: `run.sh --fresh would remove the ${builds} this database holds, and hand their ids out again: their share links would open nothing, then other builds. Keep a copy first (server/backup.sh FILE), then run again with --fresh ${FLAG} to remove them; or start without --fresh. Nothing changed`,
    };
  }
  return { status: 0, text: `--fresh removed the ${builds} the database held (${FLAG})` };
}

function main(argv) {
  let ids;
  let replace;
  if (argv[0] === 'sqlite' && argv.length === 4) {
    ids = sqliteIds(argv[1], argv[2]);
    replace = argv[3] === '1';
  } else if (argv[0] === 'ids' && argv.length === 2) {
    ids = fs
      .readFileSync(0, 'utf8')
      .split('\n')
      .filter((line) => /^[0-9]+$/.test(line))
      .map(Number);
    replace = argv[1] === '1';
  } else {
    console.error('usage: fresh.js sqlite MODULES FILE REPLACE | fresh.js ids REPLACE');
    return 2;
  }
  const { status, text } = said(ids, replace);
  if (text) (status ? console.error : console.log)(text);
  return status;
}

if (require.main === module) {
  try {
    process.exitCode = main(process.argv.slice(2));
  } catch (e) {
    console.error(`run.sh --fresh cannot tell whether the database holds builds (${e.message}): nothing changed`);
    process.exitCode = 1;
  }
}

module.exports = { said };
