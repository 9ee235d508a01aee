// node --test server/test: which failures of a query read as the database
// being gone or busy (a 503, a busy one after one more try) and which are
// the query's own (src/lib/data/database-down.js), with errors the database
// drivers really throw, without a server.
const test = require('node:test');
const assert = require('node:assert');
const EventEmitter = require('node:events');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { isUnreachable, isTransient, isGivenUp, watchDatabase, onceMore } = require('../src/lib/data/database-down.js');
const { installed } = require('./support/installed');
const { freePort } = require('./support/ports');

const driver = (name, t) => installed(t, () => require(name));

// What the server makes of a failure: the database gone, a failure another
// transaction's locks caused (tried once more), a wait given up, or the
// query's own fault.
const kindOf = (error) => [isUnreachable(error) && 'gone', isTransient(error) && 'transient', isGivenUp(error) && 'given up'].filter(Boolean).join(', ') || 'its own';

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
  // [what goes wrong, the error, what the server makes of it]
  const cases = [
    ['NOT NULL', thrownBy(() => db.exec('INSERT INTO builds (character) VALUES (NULL)')), 'its own'],
    ['UNIQUE', thrownBy(() => db.exec("INSERT INTO builds (character) VALUES ('hutao')")), 'its own'],
    ['CHECK', thrownBy(() => db.exec("INSERT INTO builds (character, stars) VALUES ('xiao', 0)")), 'its own'],
    ['a type the key cannot hold', thrownBy(() => db.exec("INSERT INTO builds (id, character) VALUES ('x', 'ganyu')")), 'its own'],
    ['no such table', thrownBy(() => db.prepare('SELECT * FROM nothing')), 'its own'],
  ];
  // Another connection holds the write lock and this one does not wait.
  const other = new Database(file, { timeout: 0 });
  t.after(() => other.close());
  db.exec('BEGIN IMMEDIATE');
  cases.push(['locked by another writer', thrownBy(() => other.exec("INSERT INTO builds (character) VALUES ('ayaka')")), 'gone, transient']);
  db.exec('ROLLBACK');
  // In WAL mode, a transaction that has read and then writes after another
  // connection's commit: its snapshot is old (SQLITE_BUSY_SNAPSHOT); a new
  // transaction goes through.
  db.pragma('journal_mode = WAL');
  other.exec('BEGIN');
  other.prepare('SELECT count(*) FROM builds').get();
  db.exec("INSERT INTO builds (character) VALUES ('keqing')");
  cases.push(['a snapshot a commit has passed', thrownBy(() => other.exec("INSERT INTO builds (character) VALUES ('nahida')")), 'gone, transient']);
  other.exec('ROLLBACK');
  // A table in use by a statement of the same connection (SQLITE_LOCKED),
  // and its kin of the shared cache, as SQLite names them.
  db.unsafeMode(true);
  const reading = db.prepare('SELECT id FROM builds').iterate();
  reading.next();
  cases.push(['a table in use by another statement', thrownBy(() => db.exec('DROP TABLE builds')), 'transient']);
  reading.return();
  db.unsafeMode(false);
  const named = (code) => Object.assign(new Error('database table is locked'), { code });
  cases.push(['a table locked in the shared cache', named('SQLITE_LOCKED_SHAREDCACHE'), 'transient']);
  assert.deepStrictEqual(cases.slice(-4, -1).map(([, error]) => error.code), ['SQLITE_BUSY', 'SQLITE_BUSY_SNAPSHOT', 'SQLITE_LOCKED']);
  for (const [what, error, kind] of cases) {
    assert.match(error.code, /^SQLITE_/, what);
    assert.strictEqual(kindOf(error), kind, `${what}: ${error.code} ${error.message}`);
  }
});

test('on PostgreSQL a refused or missing connection is the database gone; a constraint is not', async (t) => {
  const pg = driver('pg', t);
  if (!pg) return;
  const closed = await freePort();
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
    ['connection refused', refused, 'gone'],
    ['no socket', noSocket, 'gone'],
    ['unique violation', serverError('23505', 'duplicate key value violates unique constraint "dbuilds_pkey"'), 'its own'],
    ['not null violation', serverError('23502', 'null value in column "character" violates not-null constraint'), 'its own'],
    ['foreign key violation', serverError('23503', 'insert or update on table "dbuilds" violates foreign key constraint'), 'its own'],
    ['value out of range', serverError('22003', 'value "2147483648" is out of range for type integer'), 'its own'],
    ['no such table', serverError('42P01', 'relation "dbuilds" does not exist'), 'its own'],
    ['server shutting down', serverError('57P01', 'terminating connection due to administrator command'), 'gone'],
    ['connection failure', serverError('08006', 'connection failure'), 'gone'],
    ['too many connections', serverError('53300', 'sorry, too many clients already'), 'gone'],
    ['deadlock', serverError('40P01', 'deadlock detected'), 'transient'],
    ['serialization failure', serverError('40001', 'could not serialize access due to concurrent update'), 'transient'],
    ['lock timeout', serverError('55P03', 'canceling statement due to lock timeout'), 'given up'],
    ['statement timeout', serverError('57014', 'canceling statement due to statement timeout'), 'given up'],
  ];
  for (const [what, error, kind] of cases) assert.strictEqual(kindOf(error), kind, `${what}: ${error.code} ${error.message}`);
});

// A PostgreSQL server of a few bytes that lets every client in and then
// ends each session at its first statement, as pg_terminate_backend, a
// failover or a pooler's restart does: `end(socket)` says how.
async function endingServer(t, end) {
  const server = net.createServer((socket) => {
    let started = false;
    socket.on('error', () => {});
    socket.on('data', (data) => {
      if (!started) {
        started = true;
        // AuthenticationOk, then ReadyForQuery (idle).
        socket.write(Buffer.from([0x52, 0, 0, 0, 8, 0, 0, 0, 0, 0x5a, 0, 0, 0, 5, 0x49]));
      } else end(socket, data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  return server.address().port;
}

// An ErrorResponse of the given severity, code and message.
function errorResponse(severity, code, message) {
  const fields = Buffer.from(`S${severity}\0V${severity}\0C${code}\0M${message}\0\0`);
  const head = Buffer.alloc(5);
  head.write('E');
  head.writeInt32BE(fields.length + 4, 1);
  return Buffer.concat([head, fields]);
}

test('on PostgreSQL every error of a session the database ended, or of a client the driver has given up on, is the database gone', async (t) => {
  const pg = driver('pg', t);
  if (!pg) return;
  // The errors of one client: the statement in work when its session ends,
  // the next statement on it, and one after the client was closed.
  const errorsOf = async (end) => {
    const port = await endingServer(t, end);
    const client = new pg.Client({ host: '127.0.0.1', port, user: 'x', password: 'x', database: 'x' });
    client.on('error', () => {});
    await client.connect();
    const ended = new Promise((resolve) => client.once('end', resolve));
    const inWork = await client.query('select 1').then(() => assert.fail('answered'), (e) => e);
    await ended;
    const next = await client.query('select 1').then(() => assert.fail('answered'), (e) => e);
    await client.end().catch(() => {});
    const closed = await client.query('select 1').then(() => assert.fail('answered'), (e) => e);
    return [inWork, next, closed];
  };
  const [terminated, afterTerminated, closed] = await errorsOf((socket) => {
    socket.end(errorResponse('FATAL', '57P01', 'terminating connection due to administrator command'));
  });
  const [dropped, afterDropped] = await errorsOf((socket) => socket.destroy());
  const [crashed] = await errorsOf((socket) => socket.end(errorResponse('FATAL', 'XX000', 'the server process ended')));
  // The query builder puts the statement before the driver's message.
  const asThrown = (error) => Object.assign(error, { message: `select "t0".* from "public"."dbuilds" as "t0" limit $1 - ${error.message}` });
  const cases = [
    ['terminated by the operator', terminated, /administrator command/],
    ['the next statement on that client', afterTerminated, /not queryable/],
    ['a statement after the client was closed', closed, /not queryable/],
    ['the connection dropped under a statement', dropped, /Connection terminated unexpectedly/],
    ['the next statement on that client', afterDropped, /not queryable/],
    ['a fatal error of another code', crashed, /the server process ended/],
  ];
  for (const [what, error, message] of cases) {
    assert.match(error.message, message, what);
    assert.strictEqual(kindOf(error), 'gone', `${what}: ${error.code} ${error.message}`);
    assert.strictEqual(kindOf(asThrown(error)), 'gone', `${what}, as the query builder throws it: ${error.message}`);
  }
});

// What watchDatabase uses of the query builder: its error event, the taking
// of a pool connection, and the running of a statement outside a
// transaction, which fills the statement in as it runs it (PostgreSQL's $1
// for ?) and fails with the next of `failing`, if any. A transaction's
// statements run on a client of their own: inTransaction() stands for one
// attempt at a transaction of the request.
function queryBuilder() {
  const knex = new EventEmitter();
  Object.assign(knex, { acquireError: null, failing: [], ran: [] });
  const fail = () => {
    const error = knex.failing.shift();
    if (!error) return;
    knex.emit('query-error', error, {});
    throw error;
  };
  knex.client = {
    acquireConnection: async () => (knex.acquireError ? Promise.reject(knex.acquireError) : {}),
    query: async (connection, statement) => {
      knex.ran.push(statement.sql);
      statement.sql = statement.sql.replace('?', '$1');
      fail();
      return { rows: [{ n: statement.bindings[0] }] };
    },
  };
  knex.inTransaction = async () => {
    await knex.client.acquireConnection();
    knex.ran.push('transaction');
    fail();
    return 'stored';
  };
  return knex;
}

const failure = (code) => Object.assign(new Error(`failed with ${code}`), { code });

test('a request whose query fails on a constraint is not marked as meeting a database that is gone', async () => {
  const knex = queryBuilder();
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
  knex.acquireError = Object.assign(new Error('Knex: Timeout acquiring a connection. The pool is probably full.'), { name: 'KnexTimeoutError' });
  const starved = await run(failingQuery(constraint));
  assert.strictEqual(starved.error, knex.acquireError);
  // Requests that run at once each get their own outcome.
  knex.acquireError = null;
  const [a, b] = await Promise.all([run(failingQuery(constraint)), run(failingQuery(gone))]);
  assert.deepStrictEqual([a.error, a.thrown, b.error], [null, constraint, gone]);
});

test("a failure another transaction's locks caused is tried once more, a statement outside a transaction as it came, a transaction whole; the request is marked only when that fails too", async () => {
  const knex = queryBuilder();
  const run = watchDatabase(knex);
  const statement = () => knex.client.query({}, { sql: 'select ? as n', bindings: [7] });
  const transaction = () => onceMore(knex.inTransaction);
  // Something earlier in the request met the database gone: a transaction is not tried again.
  const afterGone = async () => {
    knex.emit('query-error', failure('ECONNRESET'), {});
    return transaction();
  };
  const ok = { rows: [{ n: 7 }] };
  // [what, the request's work, its statements' failures in turn, what it
  //  gives (a result, or the code thrown), the code credited to the database, what ran]
  const rows = [
    ['a statement, a deadlock once', statement, ['40P01'], ok, null, ['select ? as n', 'select ? as n']],
    ['a statement, SQLite busy once', statement, ['SQLITE_BUSY'], ok, null, ['select ? as n', 'select ? as n']],
    ['a statement, a deadlock twice', statement, ['40P01', '40P01'], '40P01', '40P01', ['select ? as n', 'select ? as n']],
    ['a statement, a serialization failure, then a lock timeout', statement, ['40001', '55P03'], '55P03', '55P03', ['select ? as n', 'select ? as n']],
    ['a statement, a lock timeout', statement, ['55P03'], '55P03', '55P03', ['select ? as n']],
    ['a statement, a constraint', statement, ['23505'], '23505', null, ['select ? as n']],
    ['a statement, the database gone', statement, ['ECONNRESET'], 'ECONNRESET', 'ECONNRESET', ['select ? as n']],
    ['a transaction, a deadlock once', transaction, ['40P01'], 'stored', null, ['transaction', 'transaction']],
    ['a transaction, a deadlock twice', transaction, ['40P01', '40P01'], '40P01', '40P01', ['transaction', 'transaction']],
    ['a transaction, SQLite busy, then the database gone', transaction, ['SQLITE_BUSY', 'ECONNRESET'], 'ECONNRESET', 'ECONNRESET', ['transaction', 'transaction']],
    ['a transaction, a constraint', transaction, ['23505'], '23505', null, ['transaction']],
    ['a transaction after the database was gone, a deadlock', afterGone, ['40P01'], '40P01', 'ECONNRESET', ['transaction']],
  ];
  for (const [what, work, failures, gives, credited, ran] of rows) {
    Object.assign(knex, { failing: failures.map(failure), ran: [] });
    const outcome = await run(work);
    assert.deepStrictEqual('thrown' in outcome ? outcome.thrown.code : outcome.result, gives, what);
    assert.strictEqual(outcome.error && outcome.error.code, credited, what);
    assert.deepStrictEqual(knex.ran, ran, what);
  }
  // Outside a request (the start) a statement is run once, as it always was.
  Object.assign(knex, { failing: [failure('40P01')], ran: [] });
  await assert.rejects(statement(), { code: '40P01' });
  assert.strictEqual(knex.ran.length, 1);
});
