// Tells a failure to reach the database from every other failure. The
// framework swallows some of them on the way (the permission check then
// answers 401 as though the client had no right), so they are caught where
// the connection is taken and where a query fails, and credited to the
// request being served at that moment.
const { AsyncLocalStorage } = require('async_hooks');

// A query that failed because the database went away, not because of the query.
const NODE_CODES = new Set(['ECONNREFUSED', 'ECONNRESET', 'ENOENT', 'EPIPE', 'ETIMEDOUT', 'EHOSTUNREACH', 'ENOTCONN']);
function isUnreachable(error) {
  const code = error && typeof error.code === 'string' ? error.code : '';
  return (
    NODE_CODES.has(code) ||
    /^08/.test(code) || // PostgreSQL: connection exception
    ['57P01', '57P02', '57P03', '53300'].includes(code) || // shut down, starting, out of connections
    /^SQLITE_(BUSY|CANTOPEN|IOERR)/.test(code) ||
    /Connection terminated|Timeout acquiring a connection/i.test(String(error && error.message))
  );
}

function watchDatabase(knex) {
  const requests = new AsyncLocalStorage();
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
  knex.on('query-error', (error) => {
    if (isUnreachable(error)) mark(error);
  });
  // run(fn) → { error: the failure to reach the database, or null; result or thrown }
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

module.exports = { watchDatabase, isUnreachable };
