// node --test server/test: which failures of a query read as the database
// being gone (a 503) and which are the query's own (src/lib/data/database-down.js),
// with errors the database drivers really throw, without a server.
const test = require('node:test');
const assert = require('node:assert');
const EventEmitter = require('node:events');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { isUnreachable, watchDatabase } = require('../src/lib/data/database-down.js');
const { installed } = require('./support/installed');

const driver = (name, t) => installed(t, () => require(name));

const thrownBy = (fn) => {
  try {
    fn();
  } catch (e) {
    return e;
  }
  assert.fail(`no error from ${fn}`);
};

test('on SQLite a constraint or a bad query is the query\'s failure; a locked database is the database\'s', (t) => {
  const Database = driver('better-sqlite3', t);
  if (!Database) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-errors-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'data.db');
  const db = new Database(file);
  t.after(() => db.close());
  db.exec('CREATE TABLE builds (id integer PRIMARY KEY, character varchar(255) NOT NULL UNIQUE, stars integer CHECK (stars > 0))');
  db.exec("INSERT INTO builds (character, stars) VALUES ('hutao', 5)");
  // [what goes wrong, the error, reads as the database gone]
  const cases = [
    ['NOT NULL', thrownBy(() => db.exec('INSERT INTO builds (character) VALUES (NULL)')), false],
    ['UNIQUE', thrownBy(() => db.exec("INSERT INTO builds (character) VALUES ('hutao')")), false],
    ['CHECK', thrownBy(() => db.exec("INSERT INTO builds (character, stars) VALUES ('xiao', 0)")), false],
    ['a type the key cannot hold', thrownBy(() => db.exec("INSERT INTO builds (id, character) VALUES ('x', 'ganyu')")), false],
    ['no such table', thrownBy(() => db.prepare('SELECT * FROM nothing')), false],
  ];
  // Another connection holds the write lock and this one does not wait.
  const other = new Database(file, { timeout: 0 });
  t.after(() => other.close());
  db.exec('BEGIN IMMEDIATE');
  cases.push(['locked by another writer', thrownBy(() => other.exec("INSERT INTO builds (character) VALUES ('ayaka')")), true]);
  db.exec('ROLLBACK');
  for (const [what, error, down] of cases) {
    assert.match(error.code, /^SQLITE_/, what);
    assert.strictEqual(isUnreachable(error), down, `${what}: ${error.code} ${error.message}`);
  }
});

test('on PostgreSQL a refused or missing connection is the database gone; a constraint is not', async (t) => {
  const pg = driver('pg', t);
  if (!pg) return;
  const closed = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
  const connectError = async (config) => {
    const client = new pg.Client({ ...config, user: 'x', password: 'x', database: 'x', connectionTimeoutMillis: 5000 });
    client.on('error', () => {});
    return client.connect().then(() => assert.fail('connected'), (e) => e);
  };
  // The driver's errors as it throws them: a port nobody listens on, a
  // socket folder with no cluster in it.
  const refused = await connectError({ host: '127.0.0.1', port: closed });
  const noSocket = await connectError({ host: path.join(os.tmpdir(), 'lumivane-no-cluster'), port: 5432 });
  // What the server sends back for a query of its own (SQLSTATE codes).
  const serverError = (code, message) => Object.assign(new pg.DatabaseError(message, 0, 'error'), { code });
  const cases = [
    ['connection refused', refused, true],
    ['no socket', noSocket, true],
    ['unique violation', serverError('23505', 'duplicate key value violates unique constraint "dbuilds_pkey"'), false],
    ['not null violation', serverError('23502', 'null value in column "character" violates not-null constraint'), false],
    ['foreign key violation', serverError('23503', 'insert or update on table "dbuilds" violates foreign key constraint'), false],
    ['value out of range', serverError('22003', 'value "2147483648" is out of range for type integer'), false],
    ['no such table', serverError('42P01', 'relation "dbuilds" does not exist'), false],
    ['server shutting down', serverError('57P01', 'terminating connection due to administrator command'), true],
    ['connection failure', serverError('08006', 'connection failure'), true],
    ['too many connections', serverError('53300', 'sorry, too many clients already'), true],
  ];
  for (const [what, error, down] of cases) assert.strictEqual(isUnreachable(error), down, `${what}: ${error.code} ${error.message}`);
});

test('a request whose query fails on a constraint is not marked as meeting a database that is gone', async () => {
  // What watchDatabase uses of the query builder: its error event and the
  // taking of a pool connection.
  const knex = new EventEmitter();
  let acquireError = null;
  knex.client = { acquireConnection: async () => (acquireError ? Promise.reject(acquireError) : {}) };
  const run = watchDatabase(knex);
  const constraint = Object.assign(new Error('duplicate key value violates unique constraint'), { code: '23505' });
  const gone = Object.assign(new Error('connect ECONNREFUSED 127.0.0.1:5432'), { code: 'ECONNREFUSED' });
  const failingQuery = (error) => async () => {
    await knex.client.acquireConnection();
    knex.emit('query-error', error, {});
    throw error;
  };
  // [the request's work, the failure credited to the database]
  const cases = [
    [failingQuery(constraint), null],
    [failingQuery(gone), gone],
    [async () => 'page', null],
  ];
  for (const [work, expected] of cases) {
    const outcome = await run(work);
    assert.strictEqual(outcome.error, expected, String(work));
  }
  acquireError = Object.assign(new Error('Knex: Timeout acquiring a connection. The pool is probably full.'), { name: 'KnexTimeoutError' });
  const starved = await run(failingQuery(constraint));
  assert.strictEqual(starved.error, acquireError);
  // Requests that run at once each get their own outcome.
  acquireError = null;
  const [a, b] = await Promise.all([run(failingQuery(constraint)), run(failingQuery(gone))]);
  assert.deepStrictEqual([a.error, a.thrown, b.error], [null, constraint, gone]);
});
