// node --test server/test/moved.test.js: a data folder whose SQLite content
// was moved into run.sh's cluster (restore.sh --postgres COPY.db) records
// it (DATA/database), and every command then acts on PostgreSQL without
// --postgres. First the record as the shell (operator/data-dir.sh) and the
// node parts (operator/data-dir.js, operator/cluster.js) read it, alike;
// then, in dev.sh's PostgreSQL pass, the guide's move in a data folder and
// cluster of its own, and the bare commands after it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { movedDatabase } = require('../operator/data-dir');
const { serverDatabase } = require('../operator/cluster');
const { setAsideFault } = require('../operator/moved');

const SERVER = path.join(__dirname, '..');

// As moved_database prints it: { said, refused } (the reason, or null).
function shellReads(state, client) {
  const env = { ...process.env };
  delete env.DATABASE_CLIENT;
  if (client) env.DATABASE_CLIENT = client;
  const run = spawnSync('bash', ['-c', '. "$1/operator/data-dir.sh" && moved_database "$2"', '-', SERVER, state], { env, encoding: 'utf8' });
  assert.strictEqual(run.status === 0 ? '' : run.stdout, '', 'a refusal prints nothing on its output');
  return { said: run.stdout.trim() || null, refused: run.status === 0 ? null : `${run.status} ${run.stderr.trim()}` };
}

function nodeReads(state, client) {
  try {
    return { said: movedDatabase(state, client ? { DATABASE_CLIENT: client } : {}), refused: null };
  } catch (e) {
    return { said: null, refused: `2 ${e.message}` };
  }
}

// [the folder's record (null: none, a function: made so), DATABASE_CLIENT,
// what both read: 'postgres', null (not moved) or the refusal's words].
const RECORDS = [
  [null, undefined, null],
  [null, 'sqlite', null],
  ['postgres\n', undefined, 'postgres'],
  ['postgres', undefined, 'postgres'],
  ['postgres\n', 'postgres', 'postgres'],
  ['postgres\n', 'sqlite', /serves PostgreSQL since its SQLite content was moved there .*: remove DATABASE_CLIENT=sqlite/],
  ['sqlite\n', undefined, /names no database this server knows/],
  ['postgres \n', undefined, /names no database this server knows/],
  ['Postgres\n', undefined, /names no database this server knows/],
  ['', undefined, /names no database this server knows/],
  [`postgres\n${'#'.repeat(80)}`, undefined, /names no database this server knows/],
  [(file) => fs.mkdirSync(file), undefined, /^2 cannot read .*database, which names the data folder's database$/],
];

test('the data folder names its database alike to the shell and the node parts: postgres once moved, an unreadable record or DATABASE_CLIENT=sqlite beside it refused', (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-moved-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  RECORDS.forEach(([record, client, expected], n) => {
    const state = path.join(work, `data-${n}`);
    fs.mkdirSync(state);
    const file = path.join(state, 'database');
    if (typeof record === 'function') record(file);
    else if (record !== null) fs.writeFileSync(file, record);
    const what = `${JSON.stringify(typeof record === 'function' ? 'a folder' : record)} with DATABASE_CLIENT=${client}`;
    const shell = shellReads(state, client);
    assert.deepStrictEqual(nodeReads(state, client), shell, `${what}: the node parts read what the shell reads`);
    if (expected instanceof RegExp) {
      assert.strictEqual(shell.said, null, what);
      assert.match(shell.refused, /^2 /, what);
      assert.match(shell.refused, expected, what);
    } else {
      assert.deepStrictEqual(shell, { said: expected, refused: null }, what);
    }
  });
});

test("a moved folder's commands reach its cluster without --postgres, whatever the shell exports for another database; a set-aside SQLite file is no copy to read or write", (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-moved-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  fs.mkdirSync(path.join(state, 'pg'));
  fs.writeFileSync(path.join(state, 'pg', 'password'), 'cluster-pw-9\n');
  const saved = { ...process.env };
  Object.assign(process.env, { DATABASE_CLIENT: 'postgres', DATABASE_URL: 'postgres://other:elsewhere@other.example:6432/otherdb', DATABASE_PASSWORD: 'not-ours' });
  t.after(() => {
    for (const name of Object.keys(process.env)) if (!(name in saved)) delete process.env[name];
    Object.assign(process.env, saved);
  });
  const reached = () => {
    const { client, connection } = serverDatabase(state, false);
    return { client, host: connection.host, password: connection.password, url: connection.connectionString };
  };
  // Not moved: the database the shell names.
  assert.deepStrictEqual(reached(), { client: 'postgres', host: undefined, password: undefined, url: 'postgres://other:elsewhere@other.example:6432/otherdb' });
  fs.writeFileSync(path.join(state, 'database'), 'postgres\n');
  assert.deepStrictEqual(reached(), { client: 'postgres', host: path.join(state, 'pg', 'run'), password: 'cluster-pw-9', url: undefined });
  process.env.DATABASE_CLIENT = 'sqlite';
  assert.throws(reached, /serves PostgreSQL since its SQLite content was moved there/);

  // [a file named to backup.sh or restore.sh, refused]
  const names = [
    [path.join(state, 'data.db.moved-to-postgres'), true],
    [path.join(state, 'data.db.moved-to-postgres-wal'), true],
    [path.join(state, 'data.db.moved-to-postgres-20260101T000000.ids'), true],
    ['/backups/data.db.moved-to-postgres', true],
    [path.join(state, 'data.db'), false],
    ['/backups/lumivane.db', false],
    ['/backups/moved-to-postgres.db', false],
  ];
  for (const [file, refused] of names) {
    const fault = setAsideFault(file);
    if (refused) assert.match(fault || '', /set aside so that it is never served, copied or changed again/, file);
    else assert.strictEqual(fault, null, file);
  }
});
