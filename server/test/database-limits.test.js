// node --test server/test: how long a request may wait on the database
// before it is told 503 (lib/database-down.js), without a server.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { limitQueryTime, isUnreachable, throttledNote, DATABASE_TIMEOUTS } = require('../src/lib/database-down.js');
const { TIMEOUTS } = require('../src/lib/connections.js');
const databaseConfig = require('../config/database.js');

function envOf(vars) {
  const env = (name, fallback) => (name in vars ? vars[name] : fallback);
  env.int = (name, fallback) => (name in vars ? parseInt(vars[name], 10) : fallback);
  env.bool = (name, fallback) => (name in vars ? vars[name] === 'true' : fallback);
  return env;
}

test('every wait on the database ends well before a waiting client is cut off', () => {
  const { acquire, connect, query, sqliteBusy } = DATABASE_TIMEOUTS;
  // A request waits for a connection, then for its statement.
  assert.ok(acquire + query < TIMEOUTS.idleTimeout, `${acquire} + ${query} ms`);
  // A sign-in to a hung database gives up within the wait for a connection.
  assert.ok(connect <= acquire, `${connect} > ${acquire} ms`);
  assert.ok(sqliteBusy < query, `${sqliteBusy} ms`);
  const pg = databaseConfig({ env: envOf({ DATABASE_CLIENT: 'postgres', DATABASE_HOST: '/run/pg' }) }).connection;
  assert.strictEqual(pg.acquireConnectionTimeout, acquire);
  assert.strictEqual(pg.connection.connectionTimeoutMillis, connect);
  // SQLite's wait for another process's lock, set on each connection made.
  const sqlite = databaseConfig({ env: envOf({ DATABASE_FILENAME: '/tmp/x.db' }) }).connection;
  const pragmas = [];
  let made = null;
  sqlite.pool.afterCreate({ pragma: (text) => pragmas.push(text) }, (error, db) => (made = { error, db }));
  assert.deepStrictEqual(pragmas, [`busy_timeout = ${sqliteBusy}`]);
  assert.strictEqual(made.error, null);
});

// A knex client as much as limitQueryTime sees of it: statements answer
// after `ms` (null: never) with `result`, or fail with `error`.
function fakeClient() {
  return {
    client: {
      _query: (connection, { ms, result, error }) =>
        new Promise((resolve, reject) => {
          if (ms !== null) setTimeout(() => (error ? reject(error) : resolve(result)), ms);
        }),
    },
  };
}
const connection = () => {
  const stream = { destroyed: false, destroy() { this.destroyed = true; } };
  return { connection: { stream } };
};

test('a statement that outlives its time fails as the database being away, and its connection is dropped', async () => {
  const knex = fakeClient();
  limitQueryTime(knex, 80);
  const constraint = Object.assign(new Error('duplicate key value'), { code: '23505' });
  // [statement, what it gives: a result, or the code of its error]
  const rows = [
    [{ ms: 5, result: 'rows' }, 'rows'],
    [{ ms: 5, error: constraint }, '23505'],
    [{ ms: null }, 'ETIMEDOUT'],
    [{ ms: 400, result: 'late' }, 'ETIMEDOUT'],
  ];
  const dropped = [];
  for (const [statement, expected] of rows) {
    const conn = connection();
    dropped.push([conn, expected === 'ETIMEDOUT']);
    const started = Date.now();
    const outcome = await knex.client._query(conn, statement).then((r) => r, (e) => e);
    const late = expected === 'ETIMEDOUT';
    if (late) {
      assert.ok(outcome instanceof Error && isUnreachable(outcome), `${JSON.stringify(statement)}: ${outcome}`);
      assert.strictEqual(outcome.code, 'ETIMEDOUT');
      assert.ok(Date.now() - started < 300, `${Date.now() - started} ms`);
    } else {
      assert.strictEqual(outcome instanceof Error ? outcome.code : outcome, expected, JSON.stringify(statement));
      if (outcome instanceof Error) assert.ok(!isUnreachable(outcome));
    }
  }
  // Checked once every limit has passed: a statement that answered in time
  // leaves its connection to the next.
  await new Promise((resolve) => setTimeout(resolve, 200));
  for (const [conn, late] of dropped) {
    assert.strictEqual(conn.connection.stream.destroyed, late, 'connection dropped');
    assert.strictEqual(Boolean(conn.__knex__disposed), late, 'connection left out of the pool');
  }
});

test('a note comes at most once a minute, and then says how many were left out', () => {
  let clock = 1000000;
  const lines = [];
  const note = throttledNote((line) => lines.push(line), { now: () => clock });
  const at = (ms, line) => {
    clock = 1000000 + ms;
    note(line);
  };
  at(0, 'a');
  at(1, 'b');
  at(59999, 'c');
  at(60000, 'd');
  at(60001, 'e');
  at(130000, 'f');
  assert.deepStrictEqual(lines, ['a', 'd (and 2 more like it before)', 'f (and 1 more like it before)']);
});

test("SQLite gives up waiting for another process's lock after its busy time, as the database being away", async (t) => {
  let Database;
  try {
    Database = require(require.resolve('better-sqlite3', { paths: [path.join(__dirname, '..')] }));
  } catch (e) {
    if (process.env.CI === 'true') throw e;
    return t.skip("the server's packages are not installed (server/run.sh installs them)");
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-busy-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'data.db');
  const holder = new Database(file);
  holder.exec('CREATE TABLE t (a)');
  const config = databaseConfig({ env: envOf({ DATABASE_FILENAME: file }) }).connection;
  const server = new Database(file);
  t.after(() => {
    server.close();
    holder.close();
  });
  await new Promise((resolve) => config.pool.afterCreate(server, resolve));
  holder.exec('BEGIN EXCLUSIVE');
  const started = Date.now();
  let error = null;
  try {
    server.prepare('SELECT count(*) FROM t').get();
  } catch (e) {
    error = e;
  }
  const waited = Date.now() - started;
  assert.ok(error && isUnreachable(error), String(error));
  assert.ok(waited >= DATABASE_TIMEOUTS.sqliteBusy - 100 && waited < DATABASE_TIMEOUTS.sqliteBusy + 1500, `${waited} ms`);
  holder.exec('COMMIT');
  assert.strictEqual(server.prepare('SELECT count(*) AS n FROM t').get().n, 0);
});
