// node --test server/test/copies.test.js: copies.sh, which picks the copy a
// lost machine is restored from among those fetched back from the backup
// host: read from each copy itself, the newest that opens and holds no
// fewer builds than the one before it.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { SERVER } = require('./support/strapi');

// A copy of `builds` builds whose ids run from 1 with a gap (the newest id
// is builds + 10), junk bytes, a symlink to another copy's database, or a
// folder without one.
function folderOf(Database, copies) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-copies-'));
  for (const [day, what] of Object.entries(copies)) {
    const at = path.join(dir, day);
    fs.mkdirSync(at);
    const file = path.join(at, 'lumivane.db');
    if (what === 'junk') fs.writeFileSync(file, 'sent by a key in the wrong hands');
    else if (what === 'link') fs.symlinkSync(path.join(dir, Object.keys(copies)[0], 'lumivane.db'), file);
    else if (what === 'none') fs.writeFileSync(path.join(at, 'settings.env'), '');
    else {
      const db = new Database(file);
      db.exec('CREATE TABLE dbuilds (id INTEGER PRIMARY KEY AUTOINCREMENT, buildinfo TEXT)');
      const insert = db.prepare('INSERT INTO dbuilds (id, buildinfo) VALUES (?, ?)');
      for (let id = 1; id <= what; id++) insert.run(id === what ? id + 10 : id, `{"n":${id}}`);
      db.close();
    }
  }
  return dir;
}

const copiesSh = (args) => spawnSync('bash', [path.join(SERVER, 'copies.sh'), ...args], { encoding: 'utf8' });

test('the copy a lost machine is restored from: the newest that opens and holds no fewer builds than the one before it, each copy said', (t) => {
  const Database = installed(t, () => require(path.join(SERVER, 'node_modules/better-sqlite3')));
  if (!Database) return;
  // [what, the copies, flags, the one taken (null: refused), what is said]
  const cases = [
    ['the newest holds more', { '2026-03-01': 40, '2026-03-02': 41 }, [], '2026-03-02', /^2026-03-01: 40 builds, newest id 50\n2026-03-02: 41 builds, newest id 51\ntaken: 2026-03-02\n$/],
    ['the same count', { '2026-03-01': 40, '2026-03-02': 40 }, [], '2026-03-02', /taken: 2026-03-02\n$/],
    ['a second of the day after the first', { '2026-03-01': 40, '2026-03-01.2': 42, '2026-03-01.3': 'junk' }, [], '2026-03-01.2', /2026-03-01\.3: does not open \(lumivane\.db .*\)\ntaken: 2026-03-01\.2 \(newer, not opening: 2026-03-01\.3\)\n$/],
    ['the newest junk', { '2026-03-01': 40, '2026-03-02': 41, '2026-03-03': 'junk' }, [], '2026-03-02', /2026-03-03: does not open/],
    ['the newest a symlink', { '2026-03-01': 40, '2026-03-02': 'link' }, [], '2026-03-01', /2026-03-02: does not open \(lumivane\.db is not a file\)/],
    ['the newest holds no copy', { '2026-03-01': 40, '2026-03-02': 'none' }, [], '2026-03-01', /2026-03-02: does not open \(holds no copy/],
    ['the newest emptier', { '2026-03-01': 40, '2026-03-02': 39, '2026-03-03': 'junk' }, [], null, /the newest copy that opens, 2026-03-02, holds 39 builds, fewer than the 40 of 2026-03-01 before it .*--fewer-builds/],
    ['the newest emptier, taken when asked', { '2026-03-01': 40, '2026-03-02': 0 }, ['--fewer-builds'], '2026-03-02', /2026-03-02: 0 builds, newest id 0\n/],
    ['none opens', { '2026-03-01': 'junk' }, [], null, /no copy in .* opens/],
  ];
  for (const [what, copies, flags, taken, said] of cases) {
    const dir = folderOf(Database, copies);
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const res = copiesSh([...flags, dir]);
    assert.strictEqual(res.status, taken ? 0 : 1, `${what}: ${res.stderr}`);
    assert.strictEqual(res.stdout, taken ? `${path.join(dir, taken)}\n` : '', what);
    assert.match(res.stderr, said, what);
  }
});
