// How many uploads one client address may make: LUMIVANE_UPLOAD_LIMIT (10)
// within LUMIVANE_UPLOAD_WINDOW seconds (60). A player shares a build now and
// then; a script posting copies of the app's token meets 429 at once.
const { RateLimiterMemory, RateLimiterPostgres, RateLimiterRes } = require('rate-limiter-flexible');
const { wholeSetting } = require('../settings');

const DEFAULT_LIMITS = { points: 10, duration: 60 };

function uploadLimits(env = process.env) {
  const read = (name, fallback) => wholeSetting(env, name, fallback, { min: 1, max: 9999999 });
  return {
    points: read('LUMIVANE_UPLOAD_LIMIT', DEFAULT_LIMITS.points),
    duration: read('LUMIVANE_UPLOAD_WINDOW', DEFAULT_LIMITS.duration),
  };
}

// Where the counts live. A store is (options) => a rate-limiter-flexible
// limiter, or a promise of one; the options are keyPrefix, points and
// duration. In memory the counts hold for this one process.
const memoryStore = (options) => new RateLimiterMemory(options);

// On PostgreSQL every server process counts in one table, so N processes
// behind a load balancer still allow LIMIT uploads per address, not N times
// that. The table lives in a schema of its own: Strapi drops tables it does
// not know from its schema at start-up. It is made on first use, one process
// at a time (creating it at once, two processes collide on its type).
const LIMITS_SCHEMA = 'lumivane_limits';
const LIMITS_TABLE = 'upload_counts';
const LIMITS_LOCK = 4612;
const postgresStore = (knex) => async (options) => {
  await knex.transaction(async (trx) => {
    await trx.raw('SELECT pg_advisory_xact_lock(?)', [LIMITS_LOCK]);
    await trx.raw(`CREATE SCHEMA IF NOT EXISTS ${LIMITS_SCHEMA}`);
    // The columns rate-limiter-flexible's Postgres store reads and writes.
    await trx.raw(
      `CREATE TABLE IF NOT EXISTS ${LIMITS_SCHEMA}.${LIMITS_TABLE} (key varchar(255) PRIMARY KEY, points integer NOT NULL DEFAULT 0, expire bigint)`,
    );
  });
  const limiter = new RateLimiterPostgres({
    ...options,
    storeClient: knex,
    storeType: 'knex',
    schemaName: LIMITS_SCHEMA,
    tableName: LIMITS_TABLE,
    tableCreated: true,
    // The store's own sweep keeps a count an hour past its window.
    clearExpiredByTimeout: false,
  });
  // A count goes at most a window after its own has ended: one key a client
  // address, and a client that reaches a process directly past the proxy
  // can name a new address in every upload (lib/connections/proxy.js).
  const sweep = setInterval(() => limiter.clearExpired(Date.now()), options.duration * 1000);
  sweep.unref();
  return limiter;
};

// The store this server uses: several processes sharing one database need a
// store they all see; one process on SQLite keeps its counts in memory.
function storeFor(strapi) {
  const client = strapi.config.get('database.connection.client');
  return client === 'postgres' ? postgresStore(strapi.db.connection) : memoryStore;
}

// take(key) → { allowed: true } or { allowed: false, retryAfter } (seconds).
// A failing store throws: the caller decides what an unknown count means.
async function createUploadLimiter({ limits = uploadLimits(), store = memoryStore } = {}) {
  const limiter = await store({ keyPrefix: 'lumivane-upload', points: limits.points, duration: limits.duration });
  return {
    limits,
    async take(key) {
      try {
        await limiter.consume(key);
        return { allowed: true };
      } catch (e) {
        if (e instanceof RateLimiterRes) return { allowed: false, retryAfter: Math.max(1, Math.ceil(e.msBeforeNext / 1000)) };
        throw e;
      }
    },
  };
}

module.exports = { uploadLimits, createUploadLimiter, memoryStore, postgresStore, storeFor, DEFAULT_LIMITS };
