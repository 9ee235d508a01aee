// node --test server/test: how long a request may wait on the database
// before it is told 503 (lib/data/database-down.js), without a server.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { EventEmitter } = require('node:events');
const { limitStatementTime, limitBusyWait, isUnreachable, throttledNote, keepJobsAlive, DATABASE_TIMEOUTS } = require('../src/lib/data/database-down.js');
const { TIMEOUTS } = require('../src/lib/connections/connections.js');
const databaseConfig = require('../config/database.js');
const { installed } = require('./support/installed');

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
  let made = null;
  const pg = databaseConfig({ env: envOf({ DATABASE_CLIENT: 'postgres', DATABASE_HOST: '/run/pg' }) }).connection;
  assert.strictEqual(pg.acquireConnectionTimeout, acquire);
  assert.strictEqual(pg.connection.connectionTimeoutMillis, connect);
  // Each PostgreSQL connection gets the statement limit as it is made.
  const plain = fakeClient();
  const unlimited = plain.query;
  pg.pool.afterCreate(plain, (error, client) => (made = { error, client }));
  assert.strictEqual(made.error, null);
  assert.strictEqual(made.client, plain);
  assert.notStrictEqual(plain.query, unlimited);
  // SQLite's WAL mode and its wait for another process's lock, set on each connection made.
  const sqlite = databaseConfig({ env: envOf({ DATABASE_FILENAME: '/tmp/x.db' }) }).connection;
  // A setting read back answers as SQLite does: FULL is 2 once set.
  const pragmas = [];
  const levels = { NORMAL: 1, FULL: 2 };
  let synchronous = 1;
  const pragma = (text) => {
    pragmas.push(text);
    const set = /^synchronous = (\w+)$/.exec(text);
    if (set) synchronous = levels[set[1]];
    return text === 'synchronous' ? synchronous : [];
  };
  const statement = { run() {}, get() {}, all() {}, iterate() {} };
  sqlite.pool.afterCreate({ pragma, prepare: () => statement }, (error, db) => (made = { error, db }));
  assert.strictEqual(made.error, null);
  made.db.prepare('SELECT 1');
  assert.deepStrictEqual(pragmas, ['journal_mode = WAL', `journal_size_limit = ${64 * 1048576}`, 'synchronous = FULL', 'synchronous', `busy_timeout = ${sqliteBusy}`]);
  // A connection that does not take FULL is refused, not served.
  sqlite.pool.afterCreate({ pragma: (text) => (text === 'synchronous' ? 1 : []), prepare: () => statement }, (error, db) => (made = { error, db }));
  assert.match(String(made.error), /synchronous = 1/);
});

// A PostgreSQL client as much as the limit sees of it: a statement answers
// after `ms` (null: never) with `result` or fails with `error`, by callback
// when given one, else by promise; closing its socket fails whatever waits.
function fakeClient() {
  const waiting = new Set();
  const client = {
    connection: {
      stream: {
        destroyed: false,
        destroy(error) {
          this.destroyed = true;
          for (const fail of waiting) fail(error);
        },
      },
    },
    query({ ms, result, error }, callback) {
      const answer = new Promise((resolve, reject) => {
        waiting.add(reject);
        if (ms !== null) setTimeout(() => (error ? reject(error) : resolve(result)), ms);
      });
      if (!callback) return answer;
      answer.then((r) => callback(null, r), (e) => callback(e));
      return undefined;
    },
  };
  return client;
}

test('a statement that outlives its time fails as the database being away, and its connection is closed', async () => {
  const constraint = Object.assign(new Error('duplicate key value'), { code: '23505' });
  const limit = { ms: 80 };
  // [statement, by callback, the limit, what it gives: a result, or the code of its error]
  const rows = [
    [{ ms: 5, result: 'rows' }, false, 80, 'rows'],
    [{ ms: 5, result: 'rows' }, true, 80, 'rows'],
    [{ ms: 5, error: constraint }, false, 80, '23505'],
    [{ ms: 5, error: constraint }, true, 80, '23505'],
    [{ ms: null }, false, 80, 'ETIMEDOUT'],
    [{ ms: null }, true, 80, 'ETIMEDOUT'],
    [{ ms: 400, result: 'late' }, false, 80, 'ETIMEDOUT'],
    // During the start there is no limit.
    [{ ms: 150, result: 'slow' }, false, 0, 'slow'],
  ];
  const closed = [];
  for (const [statement, byCallback, ms, expected] of rows) {
    limit.ms = ms;
    const client = limitStatementTime(fakeClient(), limit);
    closed.push([client, expected === 'ETIMEDOUT', JSON.stringify(statement)]);
    const outcome = await (byCallback
      ? new Promise((resolve) => client.query(statement, (e, r) => resolve(e || r)))
      : client.query(statement).then((r) => r, (e) => e));
    const name = `${JSON.stringify(statement)}${byCallback ? ' by callback' : ''}`;
    if (expected === 'ETIMEDOUT') {
      assert.ok(outcome instanceof Error && isUnreachable(outcome), `${name}: ${outcome}`);
      assert.strictEqual(outcome.code, 'ETIMEDOUT', name);
      // Failed by the limit's own timer, not by the statement's late answer.
      assert.match(outcome.message, new RegExp(`within ${ms} ms`), name);
    } else {
      assert.strictEqual(outcome instanceof Error ? outcome.code : outcome, expected, name);
      if (outcome instanceof Error) assert.ok(!isUnreachable(outcome), name);
    }
  }
  // Checked once every limit has passed: a statement that answered in time
  // leaves its connection to the next.
  await new Promise((resolve) => setTimeout(resolve, 200));
  for (const [client, late, name] of closed) assert.strictEqual(client.connection.stream.destroyed, late, `${name}: connection closed`);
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

test("SQLite waits for another process's lock a while, then fails at once while it is held, as the database being away", async (t) => {
  const Database = installed(t, () => require(require.resolve('better-sqlite3', { paths: [path.join(__dirname, '..')] })));
  if (!Database) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-busy-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'data.db');
  const holder = new Database(file);
  holder.exec('CREATE TABLE t (a)');
  let clock = 0;
  const server = limitBusyWait(new Database(file), { busyMs: 400, coolMs: 10000, now: () => clock });
  t.after(() => {
    server.close();
    holder.close();
  });
  // [the other process holds the lock, the clock (ms), what a read gives,
  // the wait SQLite was given for it (ms)]
  const rows = [
    [false, 0, 'ok', 400],
    [true, 0, 'busy', 400],
    [true, 5000, 'busy', 0],
    [true, 9999, 'busy', 0],
    [true, 10000, 'busy', 400],
    [true, 15000, 'busy', 0],
    [false, 16000, 'ok', 0],
    [false, 30000, 'ok', 400],
    [true, 30000, 'busy', 400],
  ];
  let held = false;
  for (const [hold, at, expected, given] of rows) {
    if (hold !== held) holder.exec(hold ? 'BEGIN EXCLUSIVE' : 'COMMIT');
    held = hold;
    clock = at;
    const started = Date.now();
    let outcome = 'ok';
    try {
      server.prepare('SELECT count(*) AS n FROM t').get();
    } catch (e) {
      assert.ok(isUnreachable(e), String(e));
      outcome = 'busy';
    }
    const waited = Date.now() - started;
    const name = `at ${at} ms, ${hold ? 'held' : 'free'}`;
    assert.strictEqual(outcome, expected, name);
    // What SQLite was told, read back: a busy machine only makes a wait
    // longer, so time is checked only where one was given and ran out.
    assert.strictEqual(server.pragma('busy_timeout', { simple: true }), given, name);
    if (given && outcome === 'busy') assert.ok(waited >= 350, `${name}: ${waited} ms`);
  }
  holder.exec('COMMIT');
});

test('on SQLite a busy answered at once, no wait run out, leaves the next statement its wait', (t) => {
  const Database = installed(t, () => require('better-sqlite3'));
  if (!Database) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-busy-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'data.db');
  const holder = new Database(file);
  holder.exec('CREATE TABLE t (a)');
  // A wait long enough that a refusal at once, however late a busy machine
  // runs it, is not taken for one run out.
  const busyMs = 1500;
  const server = limitBusyWait(new Database(file), { busyMs, coolMs: 10000, now: () => 0 });
  t.after(() => {
    server.close();
    holder.close();
  });
  // { ms, code, given: the wait SQLite was given (read back) }
  const timed = (sql) => {
    const started = Date.now();
    const given = () => server.pragma('busy_timeout', { simple: true });
    try {
      server.prepare(sql).run();
      return { ms: Date.now() - started, given: given() };
    } catch (e) {
      return { ms: Date.now() - started, code: e.code, given: given() };
    }
  };
  // The server's transaction has read; another process takes the write
  // lock; the server's write is refused at once, SQLite's rule against a
  // deadlock (waiting, neither would go on).
  timed('BEGIN');
  timed('SELECT count(*) FROM t');
  holder.exec('BEGIN IMMEDIATE');
  const refused = timed("INSERT INTO t VALUES ('kept out')");
  timed('ROLLBACK');
  holder.exec('COMMIT');
  assert.strictEqual(refused.code, 'SQLITE_BUSY');
  // Another process then holds the lock a while: the next statement waits
  // its time (and only then fails), as if the refusal had not been.
  holder.exec('BEGIN EXCLUSIVE');
  const next = timed('SELECT count(*) FROM t');
  holder.exec('COMMIT');
  assert.strictEqual(next.code, 'SQLITE_BUSY');
  assert.strictEqual(next.given, busyMs);
  assert.ok(next.ms >= busyMs - 50, `${next.ms} ms`);
});

test('on SQLite a commit another process keeps out is rolled back, and the connection takes the next transaction', (t) => {
  const Database = installed(t, () => require('better-sqlite3'));
  if (!Database) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-commit-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'data.db');
  const reader = new Database(file);
  reader.exec('CREATE TABLE t (a)');
  const server = limitBusyWait(new Database(file), { busyMs: 100, coolMs: 0 });
  t.after(() => {
    server.close();
    reader.close();
  });
  // As the query builder runs a transaction: each statement prepared, then run.
  const run = (sql) => server.prepare(sql).run();
  // Another process reads, and holds its read open: the write cannot go in.
  reader.exec('BEGIN');
  reader.prepare('SELECT count(*) FROM t').get();
  run('BEGIN');
  run("INSERT INTO t VALUES ('kept out')");
  assert.throws(() => run('COMMIT;'), (e) => isUnreachable(e));
  assert.strictEqual(server.inTransaction, false);
  reader.exec('COMMIT');
  run('BEGIN');
  run("INSERT INTO t VALUES ('stored')");
  run('COMMIT;');
  assert.deepStrictEqual(reader.prepare('SELECT a FROM t').pluck().all(), ['stored']);
});

test("a framework job whose query fails is a log line, not the process's end", () => {
  // node-schedule emits a failed run's error on its job.
  const jobs = [new EventEmitter(), new EventEmitter()];
  const lines = [];
  const strapi = { cron: { jobs: jobs.map((job) => ({ job, name: null })) }, log: { warn: (line) => lines.push(line) } };
  assert.throws(() => jobs[0].emit('error', new Error('SQLITE_BUSY: database is locked')), /locked/, 'unheard, the error ends the process');
  keepJobsAlive(strapi);
  keepJobsAlive(strapi); // once a job however often it runs
  jobs[0].emit('error', new Error('SQLITE_BUSY: database is locked'));
  jobs[1].emit('error', new Error('connect ECONNREFUSED'));
  assert.deepStrictEqual(lines, ['a scheduled job of the framework failed: SQLITE_BUSY: database is locked', 'a scheduled job of the framework failed: connect ECONNREFUSED']);
});
