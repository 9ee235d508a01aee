// node --test server/test/restore-sqlite-stopped.test.js: restore.sh on
// SQLite with no server running (operator/restore-sqlite.js), on small
// databases made as the framework makes its tables: what the copy gives (its
// content, read and stored as the server keeps it) and what the live
// database keeps (its own tables, every id it handed out), and the refusals
// that change nothing. Seconds, not a server's start: the restores with a
// running server are in restore-sqlite.test.js.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { tableOf } = require('./support/tables');
const { SERVER, freePort } = require('./support/strapi');
const { sqliteStatements } = require('../src/lib/lists/build-lists');

const RESTORE = path.join(SERVER, 'operator', 'restore-sqlite.js');
const TOKENS = 'CREATE TABLE `strapi_api_tokens` (`id` integer PRIMARY KEY AUTOINCREMENT NOT NULL, `name` varchar(255) NULL, `access_key` varchar(255) NULL)';

// A database as the server's: its content tables, the lists' totals with
// their triggers, a table of its own; `rows` SQL run in it after.
function database(file, rows = '', { userVersion = 0 } = {}) {
  const Database = require('better-sqlite3');
  const db = new Database(file);
  try {
    const lists = sqliteStatements();
    for (const statement of [...tableOf('dbuild'), ...tableOf('d-video'), ...tableOf('version'), TOKENS, lists.table, ...lists.triggers]) db.exec(statement);
    db.pragma(`user_version = ${userVersion}`);
    db.exec(rows);
  } finally {
    db.close();
  }
}

function read(file, sql) {
  const Database = require('better-sqlite3');
  const db = new Database(file, { readonly: true });
  try {
    return db.prepare(sql).all();
  } finally {
    db.close();
  }
}

// A data folder of its own with its live database.
function dataFolder(t, rows, options) {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-stopped-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  database(path.join(state, 'data.db'), rows, options);
  return state;
}

// restore.sh as an operator runs it, or (args starting with --leftovers)
// its node part as run.sh runs it before a start.
function restore(state, args) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^(DATABASE_|LUMIVANE_)/.test(name)));
  const program = args[0] === '--leftovers' ? [process.execPath, RESTORE] : ['bash', path.join(SERVER, 'restore.sh')];
  const run = spawnSync(program[0], [...program.slice(1), ...args], { env: { ...env, LUMIVANE_DATA_DIR: state }, cwd: os.tmpdir(), encoding: 'utf8', timeout: 120000 });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

const build = (id, character, info, verified, extra = '') => `INSERT INTO dbuilds (id, character, buildinfo, verified${extra ? ', created_at, created_by_id' : ''}) VALUES (${id}, '${character}', '{"n":"${info}"}', ${verified}${extra});`;

test("a copy's content is put in with no server running, stored as the server keeps it; the live database's own rows, sequences and user version stay", (t) => {
  if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
  // Live: builds 1 to 3 (4 to 6 handed out and deleted), a video whose
  // successors were deleted (its sequence at 20), the server's token.
  const state = dataFolder(
    t,
    `${build(1, 'keqing', 'live one', 1)}${build(2, 'hutao', 'live two', 0)}${build(3, 'ayaka', 'live three', 0)}
     UPDATE sqlite_sequence SET seq = 6 WHERE name = 'dbuilds';
     INSERT INTO d_videos (id, title) VALUES (20, 'live video'); DELETE FROM d_videos;
     INSERT INTO strapi_api_tokens (id, name, access_key) VALUES (4, 'live token', 'live-key');
     INSERT INTO versions (id, version) VALUES (1, '1.0.0');`,
    { userVersion: 7 },
  );
  const copy = `${state}-copy.db`;
  t.after(() => fs.rmSync(copy, { force: true }));
  // The copy: the live builds 1 and 2 as they are, two of its own (a
  // creator of another server's, a time in milliseconds), its videos, its
  // version and another server's token.
  database(
    copy,
    `${build(1, 'keqing', 'live one', 1)}${build(2, 'hutao', 'live two', 0)}
     ${build(8, 'xiao', 'copy eight', 1, ', 1797432430517, 9')}${build(9, 'xiao', 'copy nine', 0, ', 1700000000123, 9')}
     INSERT INTO d_videos (id, title, videolink, created_by_id) VALUES (3, 'copy video', 'https://v.example/3', 9), (5, 'second video', NULL, NULL);
     INSERT INTO versions (id, version) VALUES (3, '2.4.0');
     INSERT INTO strapi_api_tokens (id, name, access_key) VALUES (11, 'their token', 'their-key');`,
    { userVersion: 3 },
  );
  // In WAL mode, as a server's database is: read, it gets a -wal and -shm.
  const Database = require('better-sqlite3');
  const wal = new Database(copy);
  wal.pragma('journal_mode = WAL');
  wal.close();

  const restored = restore(state, ['--replace-links', copy]);
  assert.strictEqual(restored.status, 0, restored.stderr);
  assert.strictEqual(
    restored.stdout,
    `restored 4 builds from ${copy}; the next upload takes id 10\nremoved 1 live build the copy does not hold (id 3) (--replace-links)\nthe copy's ids raised the highest id handed out from 6 to 9 for good, which leaves 2147483638 ids below the bound 2147483647 for uploads\nno server was running: start it with server/run.sh\n`,
  );
  const live = path.join(state, 'data.db');
  assert.deepStrictEqual(read(live, 'SELECT id, character, buildinfo, verified, created_at, created_by_id FROM dbuilds ORDER BY id'), [
    { id: 1, character: 'keqing', buildinfo: '{"n":"live one"}', verified: 1, created_at: null, created_by_id: null },
    { id: 2, character: 'hutao', buildinfo: '{"n":"live two"}', verified: 0, created_at: null, created_by_id: null },
    { id: 8, character: 'xiao', buildinfo: '{"n":"copy eight"}', verified: 1, created_at: 1797432430517, created_by_id: null },
    { id: 9, character: 'xiao', buildinfo: '{"n":"copy nine"}', verified: 0, created_at: 1700000000123, created_by_id: null },
  ]);
  assert.deepStrictEqual(read(live, 'SELECT id, title, videolink, created_by_id FROM d_videos ORDER BY id'), [
    { id: 3, title: 'copy video', videolink: 'https://v.example/3', created_by_id: null },
    { id: 5, title: 'second video', videolink: null, created_by_id: null },
  ]);
  assert.deepStrictEqual(read(live, 'SELECT id, version FROM versions'), [{ id: 3, version: '2.4.0' }]);
  assert.deepStrictEqual(read(live, 'SELECT id, name, access_key FROM strapi_api_tokens'), [{ id: 4, name: 'live token', access_key: 'live-key' }]);
  // The totals of the copy's builds, kept by the triggers from here on.
  assert.deepStrictEqual(read(live, 'SELECT character, verified, n FROM dbuild_counts ORDER BY character, verified'), [
    { character: 'hutao', verified: 0, n: 1 },
    { character: 'keqing', verified: 1, n: 1 },
    { character: 'xiao', verified: 0, n: 1 },
    { character: 'xiao', verified: 1, n: 1 },
  ]);
  assert.deepStrictEqual(read(live, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name").map((r) => r.name), ['dbuild_counts_delete', 'dbuild_counts_insert', 'dbuild_counts_update']);
  // No id handed out again: the builds' at the mark, the videos' past the
  // live deleted ones, the version's past the copy's.
  assert.deepStrictEqual(read(live, 'SELECT name, seq FROM sqlite_sequence ORDER BY name'), [
    { name: 'd_videos', seq: 20 },
    { name: 'dbuilds', seq: 9 },
    { name: 'strapi_api_tokens', seq: 4 },
    { name: 'versions', seq: 3 },
  ]);
  assert.strictEqual(fs.readFileSync(`${live}.ids`, 'utf8'), '9\n');
  assert.deepStrictEqual(read(live, 'PRAGMA user_version'), [{ user_version: 7 }]);
  assert.deepStrictEqual(fs.readdirSync(state).sort(), ['data.db', 'data.db.ids', 'restore.lock', 'server.lock']);
  assert.deepStrictEqual([`${copy}-wal`, `${copy}-shm`].filter((f) => fs.existsSync(f)), [], 'the copy left as it was found');
});

test('the next id after a restore is above every id either database handed out: its builds, its sequence, its mark', (t) => {
  if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
  // [the live: highest build, sequence, mark; the copy's: highest build, sequence, mark; the next id]
  const cases = [
    [[3, 3, 0], [2, 2, 0], 4],
    [[3, 12, 0], [2, 2, 0], 13],
    [[3, 3, 14], [2, 2, 0], 15],
    [[3, 3, 0], [16, 2, 0], 17],
    [[3, 3, 0], [2, 18, 0], 19],
    [[3, 3, 0], [2, 2, 21], 22],
    // A sequence at 0 (its table emptied, or a server that never took an
    // upload) is a copy all the same: its builds give the ids.
    [[3, 3, 0], [2, 0, 0], 4],
    [[3, 3, 0], [5, 0, 0], 6],
    // A copy at the edge: a million ids left, said so.
    [[3, 3, 0], [2, 2, 2146483647], 2146483648],
  ];
  for (const [[liveTop, liveSeq, liveMark], [copyTop, copySeq, copyMark], next] of cases) {
    const what = JSON.stringify([liveTop, liveSeq, liveMark, copyTop, copySeq, copyMark]);
    const builds = (top, seq) => `${build(top, 'keqing', `build ${top}`, 0)} UPDATE sqlite_sequence SET seq = ${seq} WHERE name = 'dbuilds';`;
    const state = dataFolder(t, `${build(1, 'hutao', 'first', 0)}${builds(liveTop, liveSeq)}`);
    if (liveMark) fs.writeFileSync(path.join(state, 'data.db.ids'), `${liveMark}\n`);
    const copy = path.join(state, 'copy.db');
    database(copy, `${build(1, 'hutao', 'first', 0)}${builds(copyTop, copySeq)}`);
    if (copyMark) fs.writeFileSync(`${copy}.ids`, `${copyMark}\n`);
    const restored = restore(state, ['--replace-links', copy]);
    assert.strictEqual(restored.status, 0, `${what}: ${restored.stderr}`);
    assert.match(restored.stdout, new RegExp(`^restored 2 builds from .*; the next upload takes id ${next}\\n`), what);
    assert.strictEqual(fs.readFileSync(path.join(state, 'data.db.ids'), 'utf8'), `${next - 1}\n`, what);
    // The live server's own ids left behind for good, said with what remains.
    const own = Math.max(liveTop, liveSeq, liveMark);
    if (next - 1 > own) assert.match(restored.stdout, new RegExp(`\\nthe copy's ids raised the highest id handed out from ${own} to ${next - 1} for good, which leaves ${2147483648 - next} ids below the bound 2147483647 for uploads\\n`), what);
    else assert.doesNotMatch(restored.stdout, /raised/, what);
    assert.deepStrictEqual(read(path.join(state, 'data.db'), "SELECT seq FROM sqlite_sequence WHERE name = 'dbuilds'"), [{ seq: next - 1 }], what);
  }
});

const HOUR = 3600000;

// A copy whose builds were uploaded in batches: [count, hours before now]
// each, a second apart from there; ids from 1. Returns the highest.
function uploadedIn(file, batches, now = Date.now()) {
  const Database = require('better-sqlite3');
  database(file);
  const db = new Database(file);
  try {
    const insert = db.prepare("INSERT INTO dbuilds (id, character, buildinfo, verified, created_at, updated_at) VALUES (?, 'keqing', ?, 0, ?, ?)");
    let id = 0;
    db.transaction(() => {
      for (const [count, ago] of batches)
        for (let k = 0; k < count; k++) {
          id += 1;
          const at = now - ago * HOUR + k * 1000;
          // Changed since (made verified, say): the upload's time is its creation's.
          insert.run(id, `{"n":${id}}`, at, now - HOUR + id);
        }
    })();
    return id;
  } finally {
    db.close();
  }
}

test("a lost machine's copy: the next id skips ten million past the copy's, whatever its history, never into the bound's room; a restore without --lost-machine skips none, and the same one again no more", (t) => {
  if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
  // [what, the copy's batches, the flags, the ids skipped, its mark beside it]
  const LOST = ['--lost-machine'];
  const cases = [
    // A quiet history says nothing of a burst after the copy.
    ['a few uploads a day', [[40, 30], [25, 3]], LOST, 10000000],
    ['a busy day, the newest build 60 hours old', [[1700, 90], [1200, 60]], LOST, 10000000],
    ['an ordinary restore', [[1300, 58], [1700, 30], [1100, 2]], [], 0],
    // The bound's room is kept: only the ids up to it skipped.
    ['a mark 3,000,000 ids from the room below the bound', [[10, 3]], LOST, 3000000, 2143483647],
    ['a mark 500 ids from the room below the bound', [[10, 3]], LOST, 500, 2146483147],
  ];
  for (const [what, batches, flags, skipped, mark] of cases) {
    const state = dataFolder(t, '');
    const copy = path.join(state, 'copy.db');
    const count = uploadedIn(copy, batches);
    const top = mark || count;
    if (mark) fs.writeFileSync(`${copy}.ids`, `${mark}\n`);
    const next = top + skipped + 1;
    const restored = restore(state, [...flags, copy]);
    assert.strictEqual(restored.status, 0, `${what}: ${restored.stderr}`);
    assert.match(restored.stdout, new RegExp(`^restored ${count} builds from .*; the next upload takes id ${next}\n`), what);
    if (skipped) assert.match(restored.stdout, new RegExp(`\nnext id ${next}: ids ${top + 1}-${top + skipped} skipped, as the lost machine may have handed them out\n`), what);
    else assert.doesNotMatch(restored.stdout, /skipped|lost machine/, what);
    assert.strictEqual(fs.readFileSync(path.join(state, 'data.db.ids'), 'utf8'), `${next - 1}\n`, what);
    assert.deepStrictEqual(read(path.join(state, 'data.db'), "SELECT seq FROM sqlite_sequence WHERE name = 'dbuilds'"), [{ seq: next - 1 }], what);
    if (!skipped) continue;
    // Run again (a block pasted twice): the ids stay skipped, none more.
    const again = restore(state, [...flags, copy]);
    assert.strictEqual(again.status, 0, `${what}, again: ${again.stderr}`);
    assert.match(again.stdout, new RegExp(`the next upload takes id ${next}\nnext id ${next}: past every id the lost machine may have handed out \\(up to ${next - 1}\\)\n`), what);
  }
});

// Live: builds 1 to 3, then 4 to 8 uploaded after the server's own backup.
const builds = (ids, change = {}) => ids.map((id) => (change[id] || build)(id, ['keqing', 'hutao', 'ayaka'][id % 3], `build ${id}`, 0)).join('');

test('a copy that would remove a live build, change what its share link opens or what its page shows is refused unless asked, naming how many and which ids; then it says what it removed and changed', (t) => {
  if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
  const other = (record) => (id, character, info, verified) => build(id, character, record, verified);
  const xiao = (id, character, info, verified) => build(id, 'xiao', info, verified);
  const flagged = (id, character, info) => build(id, character, info, 1);
  // The build as builds() makes it, then the fields a reader sees beside its record set.
  const shown = (set) => (id, character, info, verified) => `${build(id, character, info, verified)} UPDATE dbuilds SET ${set} WHERE id = ${id};`;
  // [what, the live builds, the copy's, the refusal (null: none asked for), what it says it did]
  const cases = [
    ["the server's own older copy", builds([1, 2, 3, 4, 5, 6, 7, 8]), builds([1, 2, 3]), /^5 live builds \(ids 4-8\) would be removed: the copy does not hold them, so their share links would open nothing\. To restore it all the same, run again with --replace-links; nothing changed$/, /^removed 5 live builds the copy does not hold \(ids 4-8\) \(--replace-links\)$/],
    ['a record changed', builds([1, 2, 3]), builds([1, 2, 3], { 2: other('other') }), /^1 live share link \(id 2\) would open another build: the copy holds that id with another record\. To restore/, /^1 live share link \(id 2\) now opens the copy's build \(--replace-links\)$/],
    ['a character changed, a record, builds missing', builds([1, 2, 3, 4, 5, 6]), builds([1, 2, 3, 5], { 2: xiao, 3: other('III') }), /^2 live builds \(ids 4, 6\) would be removed: .*; 2 live share links \(ids 2-3\) would open another build/, /^removed 2 live builds the copy does not hold \(ids 4, 6\); 2 live share links \(ids 2-3\) now open the copy's builds/],
    ['a verified flag', builds([1, 2, 3]), builds([1, 2, 3], { 1: flagged, 3: flagged }), /^the verified flag of 2 live builds \(ids 1, 3\) would change: the copy holds them with another\. To restore it all the same, run again with --replace-links; nothing changed$/, /^changed the verified flag of 2 live builds \(ids 1, 3\) to the copy's \(--replace-links\)$/],
    ['an official flag', builds([1, 2, 3]), builds([1, 2, 3], { 2: shown("official = 1") }), /^the official flag of 1 live build \(id 2\) would change: the copy holds it with another\. To restore/, /^changed the official flag of 1 live build \(id 2\) to the copy's \(--replace-links\)$/],
    ['a title given', builds([1, 2, 3]), builds([1, 2, 3], { 3: shown("c_ntitle = 'Freeze team'") }), /^the title of 1 live build \(id 3\) would change: /, /^changed the title of 1 live build \(id 3\) to the copy's/],
    ['a title and a text changed, a flag kept', builds([1, 2, 3], { 1: shown("c_ntitle = 'Burst', c_ninfo = 'low ER', official = 0"), 2: shown("c_ninfo = 'one'") }), builds([1, 2, 3], { 1: shown("c_ntitle = 'Burst ', c_ninfo = 'low ER'"), 2: shown("c_ninfo = 'One'") }), /^the title of 1 live build \(id 1\) would change: .*; the text of 1 live build \(id 2\) would change: /, /^changed the title of 1 live build \(id 1\) to the copy's; changed the text of 1 live build \(id 2\) to the copy's \(--replace-links\)$/],
    ['flags alike as the server keeps them', builds([1, 2], { 1: shown('official = NULL'), 2: flagged }), builds([1, 2], { 1: shown('official = 0'), 2: flagged }), null, null],
    // The times as the API shows them: a millisecond is a change.
    ['a date of upload a millisecond later, a date of change earlier', builds([1, 2, 3], { 1: shown('created_at = 1765000000123'), 3: shown('updated_at = 1765000000123') }), builds([1, 2, 3], { 1: shown('created_at = 1765000000124'), 3: shown('updated_at = 1764000000123') }), /^the createdAt of 1 live build \(id 1\) would change: the copy holds it with another; the updatedAt of 1 live build \(id 3\) would change: /, /^changed the createdAt of 1 live build \(id 1\) to the copy's; changed the updatedAt of 1 live build \(id 3\) to the copy's \(--replace-links\)$/],
    ['a date given where the live build has none', builds([1, 2]), builds([1, 2], { 2: shown('created_at = 1765000000123') }), /^the createdAt of 1 live build \(id 2\) would change: /, /^changed the createdAt of 1 live build \(id 2\)/],
    ['times alike, one written as text in another zone', builds([1, 2], { 2: shown('created_at = 1765000000123, updated_at = 1765000000123') }), builds([1, 2], { 2: shown("created_at = '2025-12-06 06:46:40.123+01:00', updated_at = 1765000000123") }), null, null],
    ['an empty server', '', builds([1, 2, 3]), null, null],
  ];
  for (const [what, live, rows, refusal, done] of cases) {
    const state = dataFolder(t, live);
    const copy = path.join(state, 'copy.db');
    database(copy, rows);
    const before = read(path.join(state, 'data.db'), 'SELECT * FROM dbuilds ORDER BY id');
    const unasked = restore(state, [copy]);
    if (!refusal) {
      assert.strictEqual(unasked.status, 0, `${what}: ${unasked.stderr}`);
      assert.match(unasked.stdout, /^restored [0-9]+ builds from .*\nno server was running/, what);
      continue;
    }
    assert.strictEqual(unasked.status, 1, `${what}: ${unasked.stdout}`);
    assert.match(unasked.stderr.slice(copy.length + 2).trimEnd(), refusal, what);
    assert.deepStrictEqual(read(path.join(state, 'data.db'), 'SELECT * FROM dbuilds ORDER BY id'), before, what);
    const asked = restore(state, ['--replace-links', copy]);
    assert.strictEqual(asked.status, 0, `${what}: ${asked.stderr}`);
    assert.match(asked.stdout.split('\n')[1], done, what);
    assert.deepStrictEqual(read(path.join(state, 'data.db'), 'SELECT * FROM dbuilds ORDER BY id'), read(copy, 'SELECT * FROM dbuilds ORDER BY id'), what);
  }
});

test('restore.sh on SQLite refuses, changing nothing: no such file, the live database or its mark, no live database, a copy holding an id twice or a sequence or mark that is no id, a live column of a type it cannot take, a second restore at work', (t) => {
  if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
  const Database = require('better-sqlite3');
  const live = `${build(1, 'keqing', 'one', 0)} INSERT INTO d_videos (id, title) VALUES (1, 'live');`;
  // [the refusal, its status, the copy's rows, a change to the data folder
  // before it (given the folder and the copy)]
  const cases = [
    [/^no file .*missing\.db$/, 1, null, null, (state) => path.join(state, 'missing.db')],
    [/data\.db\.ids is the live database's own file$/, 1, null, (state) => fs.writeFileSync(path.join(state, 'data.db.ids'), '5\n'), (state) => path.join(state, 'data.db.ids')],
    [/data\.db is the live database's own file$/, 1, null, null, (state) => path.join(state, 'data.db')],
    [/: no database at .*data\.db to know the server's tables by: start the server once/, 1, '', (state) => fs.renameSync(path.join(state, 'data.db'), path.join(state, 'kept.db'))],
    [/: the copy holds id 7 twice in d_videos; nothing changed$/, 1, "DROP TABLE d_videos; CREATE TABLE d_videos (id integer, title varchar(255)); INSERT INTO d_videos VALUES (7, 'a'), (7, 'b');"],
    [/: its sequence of build ids \(sqlite_sequence\) holds "-4", no id; nothing changed$/, 1, "UPDATE sqlite_sequence SET seq = -4 WHERE name = 'dbuilds';"],
    [/: .*copy\.db\.ids should hold the highest build id handed out, and holds "4x\\n"; nothing changed$/, 1, '', (state, copy) => fs.writeFileSync(`${copy}.ids`, '4x\n')],
    [
      /: the server's column d_videos\.description is of a type no restore takes \(json\); nothing changed$/,
      1,
      '',
      (state) => {
        const db = new Database(path.join(state, 'data.db'));
        db.exec('ALTER TABLE d_videos DROP COLUMN description; ALTER TABLE d_videos ADD COLUMN description json');
        db.close();
      },
    ],
    [/^name the file\n/, 2, '', null, () => []],
    [/^unknown arguments: a b\n/, 2, '', null, () => ['a', 'b']],
  ];
  for (const [reason, status, rows, change, args] of cases) {
    const state = dataFolder(t, live);
    const copy = path.join(state, 'copy.db');
    if (rows !== null) database(copy, `${build(1, 'keqing', 'one', 0)}${rows}`);
    if (change) change(state, copy);
    const listing = () => Object.fromEntries(fs.readdirSync(state).sort().map((f) => [f, fs.readFileSync(path.join(state, f)).toString('base64')]));
    const before = listing();
    const given = args ? args(state, copy) : [copy];
    const refused = restore(state, Array.isArray(given) ? given : [given]);
    assert.strictEqual(refused.status, status, `${reason}: ${refused.stdout}${refused.stderr}`);
    assert.match(refused.stderr.replace(/\n$/, ''), reason);
    const after = listing();
    delete after['restore.lock'];
    assert.deepStrictEqual(after, before, reason);
  }

  // A second restore while one holds the lock: refused; run.sh's look for
  // leftovers leaves them to that restore.
  const state = dataFolder(t, live);
  const copy = path.join(state, 'copy.db');
  database(copy, build(1, 'keqing', 'one', 0));
  const leftover = path.join(state, '.data.db.restore-123456');
  fs.writeFileSync(leftover, 'a killed restore\'s');
  const lock = new Database(path.join(state, 'restore.lock'));
  try {
    lock.pragma('locking_mode = EXCLUSIVE');
    lock.exec('BEGIN EXCLUSIVE');
    const second = restore(state, [copy]);
    assert.strictEqual(second.status, 1, second.stdout);
    assert.strictEqual(second.stderr, 'another restore is at work here: nothing changed; try again once it has ended\n');
    const look = restore(state, ['--leftovers']);
    assert.deepStrictEqual([look.status, look.stdout, look.stderr], [0, '', '']);
    assert.ok(fs.existsSync(leftover));
  } finally {
    lock.close();
  }
});

test("what a killed restore left beside the database is removed by the next start's look or restore, saying so; nothing else is; one that cannot be removed stops both, saying why", async (t) => {
  if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
  const state = dataFolder(t, build(1, 'keqing', 'one', 0));
  const left = ['.data.db.restore-4242', '.data.db.restore-4242-journal', '.data.db.restore-77-wal', '.data.db.restore-77-shm'];
  const kept = ['.data.db.restore-x1', '.data.db.restore-4242-old', '.data.db.part-4242', 'data.db.restore-4242', '.other.db.restore-4242'];
  const make = () => [...left, ...kept].forEach((f) => fs.writeFileSync(path.join(state, f), f));
  const remaining = () => fs.readdirSync(state).filter((f) => f.includes('.restore-') || f.includes('.part-')).sort();
  make();
  const look = restore(state, ['--leftovers']);
  assert.strictEqual(look.status, 0, look.stderr);
  assert.strictEqual(look.stdout, '');
  assert.deepStrictEqual(remaining(), [...kept].sort());
  const said = look.stderr.replace(/\n$/, '').replace(/^removed what a restore killed earlier left: /, '').split(', ').sort();
  assert.deepStrictEqual(said, [...left].sort());

  make();
  const copy = path.join(state, 'copy.db');
  database(copy, build(1, 'keqing', 'one', 0));
  const restored = restore(state, [copy]);
  assert.strictEqual(restored.status, 0, restored.stderr);
  assert.match(restored.stderr, /^removed what a restore killed earlier left: /);
  assert.deepStrictEqual(remaining(), [...kept].sort());

  // A folder of that name, not empty: run.sh does not start beside it, nor
  // does a restore go on.
  const stuck = path.join(state, '.data.db.restore-5151');
  fs.mkdirSync(stuck);
  fs.writeFileSync(path.join(stuck, 'inside'), 'an operator\'s file');
  // The apps' token beside the database, as an operator's folder has it.
  fs.writeFileSync(path.join(state, 'access-token'), 'be'.repeat(32), { mode: 0o600 });
  const env = { ...Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^(DATABASE_|LUMIVANE_)/.test(name))), LUMIVANE_DATA_DIR: state, LUMIVANE_SERVER_PORT: String(await freePort()) };
  const why = /\.data\.db\.restore-5151, which a restore killed earlier left beside the database, cannot be removed \(ERR_FS_EISDIR\): remove it by hand, then try again; nothing changed$/m;
  const start = spawnSync('bash', [path.join(SERVER, 'run.sh')], { env, cwd: os.tmpdir(), encoding: 'utf8', timeout: 300000 });
  // A server it started all the same is stopped before its folder goes.
  if (start.status !== 1) spawnSync('bash', [path.join(SERVER, 'stop.sh'), '--sqlite'], { env, cwd: os.tmpdir() });
  assert.strictEqual(start.status, 1, `${start.stdout}${start.stderr}`);
  assert.match(start.stderr, why);
  assert.ok(!fs.existsSync(path.join(state, 'server.pid')), 'no server started');
  const refused = restore(state, [copy]);
  assert.strictEqual(refused.status, 1, refused.stdout);
  assert.match(refused.stderr, why);
  assert.ok(fs.existsSync(path.join(stuck, 'inside')));
});

test('with the server its unit ran stopped, the restore names the unit to start it again, not run.sh', (t) => {
  if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
  const state = dataFolder(t, build(1, 'keqing', 'live one', 1));
  // What run.sh --foreground under lumivane@1341 left behind once stopped.
  fs.writeFileSync(path.join(state, 'server.foreground'), '');
  fs.writeFileSync(path.join(state, 'server.port'), '1341\n');
  const copy = `${state}-copy.db`;
  t.after(() => fs.rmSync(copy, { force: true }));
  // The copy holds the live build as it is, so nothing is refused.
  database(copy, build(1, 'keqing', 'live one', 1) + build(2, 'xiao', 'copy two', 0));
  const restored = restore(state, [copy]);
  assert.strictEqual(restored.status, 0, restored.stderr);
  assert.strictEqual(restored.stdout.split('\n').at(-2), 'no server was running: start it with systemctl start lumivane@1341');
});
