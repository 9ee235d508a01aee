// Tells a failure to reach the database from every other failure. The
// framework swallows some of them on the way (the permission check then
// answers 401 as though the client had no right), so they are caught where
// the connection is taken and where a query fails, and credited to the
// request being served at that moment.
const { AsyncLocalStorage } = require('async_hooks');
const { inspect } = require('util');

// How long a request waits on the database before it is told 503. A hung
// database (stopped, not gone) answers nothing and cannot enforce a
// statement timeout of its own, so the limits are kept here, on the server's
// side: together they stay well inside the time a client that has sent its
// request is kept waiting (lib/connections/connections.js: idleTimeout, no byte either
// way), so the 503 reaches it before it is cut off.
const DATABASE_TIMEOUTS = {
  acquire: 3000, // a connection from the pool (PostgreSQL)
  connect: 3000, // a new connection's sign-in (PostgreSQL)
  query: 5000, // one statement (PostgreSQL)
  sqliteBusy: 2000, // SQLite waiting for another process's lock
  sqliteCool: 10000, // then no wait at all for this long (limitBusyWait)
};

// The error of a statement that outlived its time; reads as unreachable.
function queryTimeout(ms) {
  const error = new Error(`the database did not answer within ${ms} ms`);
  error.code = 'ETIMEDOUT';
  return error;
}

// PostgreSQL: a statement that has not answered in time fails, and its
// connection is closed under it, failing whatever waits behind it there too
// (the driver runs one statement at a time per connection) and leaving the
// pool to drop it. Set on each connection as it is made, so it holds for
// every user of the pool, the framework's queries and the upload counts
// alike; it takes effect once the start is over (an index on a large table
// may take minutes to build then): limitStatements().
const statementLimit = { ms: 0 };
function limitStatements(ms = DATABASE_TIMEOUTS.query) {
  statementLimit.ms = ms;
}
function limitStatementTime(connection, limit = statementLimit) {
  const query = connection.query.bind(connection);
  connection.query = (...args) => {
    const ms = limit.ms;
    if (!ms) return query(...args);
    const timer = setTimeout(() => connection.connection.stream.destroy(queryTimeout(ms)), ms);
    const done = () => clearTimeout(timer);
    const last = args.length - 1;
    if (typeof args[last] === 'function') {
      const callback = args[last];
      args[last] = (...results) => {
        done();
        callback(...results);
      };
      return query(...args);
    }
    const result = query(...args);
    if (result && typeof result.then === 'function') result.then(done, done);
    else done(); // a stream of rows: none is used here
    return result;
  };
  return connection;
}

// SQLite waits for another process's lock on the event loop itself, so
// every request waiting in turn would keep the process from answering
// anything for as many waits. Once a wait has run out, statements fail at
// once while the lock is still held, for coolMs; then one may wait again.
// Only a wait that ran out: SQLite also answers busy at once where waiting
// could deadlock (a transaction that has read and then would write while
// another process holds the write lock), which says nothing of how long the
// lock is held; the busy wait sleeps its whole time before it gives up.
// A COMMIT that fails (in rollback-journal mode another process reads, so
// the write cannot go in; in the WAL mode the server keeps, a reader no
// longer keeps it out) leaves SQLite's transaction open, and the query
// builder hands the connection back as it is: every later statement would
// run inside it and every later transaction fail. It is rolled back there
// and then.
const isBusy = (error) => Boolean(error && /^SQLITE_BUSY/.test(String(error.code)));
function limitBusyWait(db, { busyMs = DATABASE_TIMEOUTS.sqliteBusy, coolMs = DATABASE_TIMEOUTS.sqliteCool, now = Date.now } = {}) {
  let quickUntil = -Infinity;
  let current = null;
  const watch = (run, sql = '') => (...args) => {
    const started = performance.now();
    try {
      return run(...args);
    } catch (e) {
      if (isBusy(e) && current > 0 && performance.now() - started >= current) quickUntil = now() + coolMs;
      if (/^\s*COMMIT\b/i.test(sql) && db.inTransaction) db.exec('ROLLBACK');
      throw e;
    }
  };
  const prepare = db.prepare.bind(db);
  db.prepare = watch((...args) => {
    const wait = now() < quickUntil ? 0 : busyMs;
    if (wait !== current) {
      db.pragma(`busy_timeout = ${wait}`);
      current = wait;
    }
    const statement = prepare(...args);
    for (const name of ['run', 'get', 'all', 'iterate']) statement[name] = watch(statement[name].bind(statement), statement.source);
    return statement;
  });
  return db;
}

// A query that failed because the database went away, not because of the query.
const NODE_CODES = new Set(['ECONNREFUSED', 'ECONNRESET', 'ENOENT', 'EPIPE', 'ETIMEDOUT', 'EHOSTUNREACH', 'ENOTCONN']);
// The PostgreSQL driver's own errors for a connection it has given up on
// carry no code: its session was ended under it (a failover, an idle-session
// limit, a pooler's restart, an operator's pg_terminate_backend), and every
// statement sent on it after that fails at once with one of these.
const GIVEN_UP_CLIENT = /Connection terminated|is not queryable|Timeout acquiring a connection|(^| - )timeout expired$/i;
function isUnreachable(error) {
  const code = error && typeof error.code === 'string' ? error.code : '';
  return (
    NODE_CODES.has(code) ||
    /^08/.test(code) || // PostgreSQL: connection exception
    ['57P01', '57P02', '57P03', '53300'].includes(code) || // shut down, starting, out of connections
    // PostgreSQL ends the session after any error of these severities.
    (Boolean(error) && ['FATAL', 'PANIC'].includes(error.severity)) ||
    /^SQLITE_(BUSY|CANTOPEN|IOERR)/.test(code) ||
    GIVEN_UP_CLIENT.test(String(error && error.message))
  );
}

// A failure another transaction's locks caused, gone once they are: tried
// once more (onceMore), then a 503. PostgreSQL's deadlock victim (40P01)
// and serialization failure (40001); SQLite's busy or locked file (a
// SQLite wait that ran out comes back at once, limitBusyWait).
function isTransient(error) {
  const code = error && typeof error.code === 'string' ? error.code : '';
  return code === '40P01' || code === '40001' || /^SQLITE_(BUSY|LOCKED)/.test(code);
}

// A statement PostgreSQL gave up on after a wait: its lock not granted
// within a lock_timeout (55P03), or cancelled (57014: a statement_timeout
// set on the database, an operator's pg_cancel_backend). Tried again it
// would wait as long: a 503 at once.
function isGivenUp(error) {
  const code = error && typeof error.code === 'string' ? error.code : '';
  return code === '55P03' || code === '57014';
}

// What a client told 503 by the database is asked to wait before it tries
// again, as the work shares' 503 (lib/connections/work-shares.js).
const RETRY_AFTER_S = 1;

// A note logged at most once per everyMs, not once per request while the
// database is away; the next one says how many were left out.
const NOTE_EVERY_MS = 60000;
function throttledNote(log, { everyMs = NOTE_EVERY_MS, now = Date.now } = {}) {
  let last = -Infinity;
  let skipped = 0;
  return (line) => {
    const at = now();
    if (at - last < everyMs) {
      skipped += 1;
      return;
    }
    last = at;
    log(skipped ? `${line} (and ${skipped} more like it before)` : line);
    skipped = 0;
  };
}

// knex's own warnings and errors, into the server's log; the line it writes
// for each pooled connection it drops ("Connection Error: ..."), many while
// the database hangs, throttled like the notes above.
function knexLog(write = (level, line) => (global.strapi ? global.strapi.log[level](line) : console.error(line)), options) {
  const dropped = throttledNote((line) => write('warn', line), options);
  const to = (level) => (message) => {
    const line = typeof message === 'string' ? message : inspect(message, { depth: 2 });
    if (line.startsWith('Connection Error')) dropped(line);
    else write(level, line);
  };
  return { warn: to('warn'), error: to('error'), deprecate: to('warn') };
}

// The request being served: { error } once its work met a failure of the
// database (watchDatabase).
const requests = new AsyncLocalStorage();

// Whether a failed attempt at a request's work is made once more: the
// failure is transient and the request met nothing worse before it. Its
// mark is taken back, so a second attempt that succeeds answers as usual.
function tryAgain(error) {
  if (!isTransient(error)) return false;
  const seen = requests.getStore();
  if (seen && seen.error && !isTransient(seen.error)) return false;
  if (seen) seen.error = null;
  return true;
}

// A piece of a request's work that holds together, a transaction above all:
// tried whole once more when it failed on a transient error. A transaction
// that failed was rolled back, so the second attempt starts from nothing;
// where the first committed after all, the same-record rule answers its
// build (lib/uploads/same-upload.js).
async function onceMore(work) {
  try {
    return await work();
  } catch (e) {
    if (!tryAgain(e)) throw e;
    return work();
  }
}

// Every failure of the database is credited to the request it happened in,
// whatever the framework makes of it. A statement of a request outside a
// transaction is its own transaction: one that failed on a transient error
// is run once more there and then (reads above all; the framework's own
// too). A statement inside a transaction is not (on PostgreSQL the
// transaction is spoilt by then): the transaction is, by onceMore.
function watchDatabase(knex) {
  const mark = (error) => {
    const seen = requests.getStore();
    if (seen && !seen.error) seen.error = error;
  };
  const acquire = knex.client.acquireConnection.bind(knex.client);
  knex.client.acquireConnection = async (...args) => {
    try {
      return await acquire(...args);
    } catch (e) {
      mark(e);
      throw e;
    }
  };
  // A transaction's statements go through a client of its own, made from
  // the query builder's classes: this one runs only statements outside one.
  const query = knex.client.query.bind(knex.client);
  knex.client.query = async (connection, statement) => {
    // The query builder fills the statement in as it runs it (PostgreSQL's
    // $1 for ?): the second attempt gets it as it came.
    const asCame = statement && typeof statement === 'object' ? { ...statement } : statement;
    try {
      return await query(connection, statement);
    } catch (e) {
      if (!requests.getStore() || !tryAgain(e)) throw e;
      return query(connection, asCame);
    }
  };
  knex.on('query-error', (error) => {
    if (isUnreachable(error) || isTransient(error) || isGivenUp(error) || require('./disk').isDiskFault(error)) mark(error);
  });
  // run(fn) → { error: the database's failure, or null; result or thrown }
  return async (fn) => {
    const seen = { error: null };
    try {
      const result = await requests.run(seen, fn);
      return { error: seen.error, result };
    } catch (thrown) {
      return { error: seen.error, thrown };
    }
  };
}

// Work of the server's own done while a request is served (the health
// check's try of the database): its failures are its own, not the request's.
const outsideRequest = (fn) => requests.exit(fn);

// The framework runs jobs of its own on a schedule (a daily count of its
// admin users, at midnight). A job whose query failed, as one does while
// another process holds SQLite's lock or PostgreSQL is away, emitted an
// error that nothing listened for, and the process died with it (seen while
// a large insert held SQLite at midnight). Its failure is a log line now.
function keepJobsAlive(strapi) {
  for (const { job } of strapi.cron.jobs)
    if (job.listenerCount('error') === 0) job.on('error', (error) => strapi.log.warn(`a scheduled job of the framework failed: ${error.message}`));
}

module.exports = { keepJobsAlive, watchDatabase, outsideRequest, onceMore, knexLog, isUnreachable, isTransient, isGivenUp, RETRY_AFTER_S, limitStatementTime, limitStatements, limitBusyWait, queryTimeout, throttledNote, DATABASE_TIMEOUTS, NOTE_EVERY_MS };
