// Before anything reads or writes a date: every process keeps UTC (src/lib/data/clock.js).
require('../src/lib/data/clock').useUtc();
const path = require('path');
const { dataDir } = require('../operator/data-dir');
const { DATABASE_TIMEOUTS, knexLog, limitStatementTime, limitBusyWait } = require('../src/lib/data/database-down');
const { databaseSettings } = require('../src/lib/settings');
const { durableSqlite } = require('../src/lib/data/durable');

// SQLite in the data folder by default (data.db, operator/data-dir.js): one
// machine, one process. With
// DATABASE_CLIENT=postgres every server process shares one PostgreSQL
// database, named by DATABASE_URL or by the DATABASE_HOST/PORT/NAME/USERNAME/
// PASSWORD settings (DATABASE_HOST may be the directory of a Unix socket).
function postgresConnection(env, checked) {
  const ssl = checked.ssl
    ? {
        // A managed server's certificate is checked unless told otherwise.
        rejectUnauthorized: checked.rejectUnauthorized,
        ca: env('DATABASE_SSL_CA', undefined),
      }
    : false;
  const url = env('DATABASE_URL', '');
  const connection = url
    ? { connectionString: url }
    : {
        host: env('DATABASE_HOST', '127.0.0.1'),
        port: checked.port,
        database: env('DATABASE_NAME', 'lumivane'),
        user: env('DATABASE_USERNAME', 'lumivane'),
        password: env('DATABASE_PASSWORD', ''),
      };
  // An sslmode in the URL decides for itself; otherwise the settings above do.
  if (!(url && /[?&]sslmode=/.test(url))) connection.ssl = ssl;
  return {
    client: 'postgres',
    // A hung database is a 503 within seconds (lib/data/database-down.js).
    // A statement given up on closes its connection under it, but the
    // session would go on waiting for a lock (a restore's) until it got it,
    // while the pool opens others: behind a long restore they piled up
    // towards the cluster's cap. The session checks every second that its
    // client is still there, and ends when it is not (PostgreSQL 14).
    connection: {
      ...connection,
      schema: env('DATABASE_SCHEMA', 'public'),
      connectionTimeoutMillis: DATABASE_TIMEOUTS.connect,
      options: '-c client_connection_check_interval=1000',
    },
    pool: {
      min: checked.poolMin,
      max: checked.poolMax,
      afterCreate(client, done) {
        done(null, limitStatementTime(client));
      },
    },
    acquireConnectionTimeout: DATABASE_TIMEOUTS.acquire,
    log: knexLog(),
  };
}

const CHECKED = ['DATABASE_CLIENT', 'DATABASE_PORT', 'DATABASE_SSL', 'DATABASE_SSL_REJECT_UNAUTHORIZED', 'DATABASE_POOL_MIN', 'DATABASE_POOL_MAX'];

module.exports = ({ env }) => {
  // Read through the framework's env(), the one source of the other settings.
  const checked = databaseSettings(Object.fromEntries(CHECKED.map((name) => [name, env(name, undefined)])));
  if (checked.client === 'postgres') return { connection: postgresConnection(env, checked) };
  return {
    connection: {
      client: 'sqlite',
      connection: {
        filename: path.resolve(env('DATABASE_FILENAME', path.join(dataDir(), 'data.db'))),
      },
      useNullAsDefault: true,
      log: knexLog(),
      // SQLite waits for another process's lock on the event loop itself:
      // briefly, then the request is a 503 (the driver's own wait is 5 s).
      // In WAL mode a reader (backup.sh's copy) and the writer go on side by
      // side; kept in the file, so this changes it once (server/DEVELOPING.md,
      // Data and backup). The WAL keeps every write made while a copy reads
      // and its file keeps that size: cut back to 64 MiB once written back.
      // Each commit flushed before it is answered (src/lib/data/durable.js),
      // on every connection the pool makes, now or later.
      pool: {
        afterCreate(db, done) {
          try {
            db.pragma('journal_mode = WAL');
            db.pragma(`journal_size_limit = ${64 * 1048576}`);
            durableSqlite(db);
          } catch (e) {
            return done(e);
          }
          return done(null, limitBusyWait(db));
        },
      },
    },
  };
};
