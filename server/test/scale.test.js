// node --test server/test: the database chosen from the environment and the
// client address behind proxies, without a running server.
const test = require('node:test');
const assert = require('node:assert');
const databaseConfig = require('../config/database.js');
const { proxyHops } = require('../src/lib/connections/proxy.js');

// Strapi's env() helper, as much of it as the config uses.
function envOf(vars) {
  const env = (name, fallback) => (name in vars ? vars[name] : fallback);
  env.int = (name, fallback) => (name in vars ? parseInt(vars[name], 10) : fallback);
  env.bool = (name, fallback) => (name in vars ? vars[name] === 'true' : fallback);
  return env;
}
const connectionFor = (vars) => databaseConfig({ env: envOf(vars) }).connection;

test('SQLite unless PostgreSQL is asked for', () => {
  const sqlite = connectionFor({ DATABASE_FILENAME: '/tmp/x.db' });
  assert.strictEqual(sqlite.client, 'sqlite');
  assert.strictEqual(sqlite.connection.filename, '/tmp/x.db');
  assert.throws(() => connectionFor({ DATABASE_CLIENT: 'mysql' }), /sqlite or postgres/);
});

test('PostgreSQL from a URL or from its parts, with SSL for a managed server', () => {
  const cases = [
    // [environment, expected connection (subset)]
    [{ DATABASE_URL: 'postgres://u:p@db.example:5432/d' }, { connectionString: 'postgres://u:p@db.example:5432/d', ssl: false }],
    [{ DATABASE_URL: 'postgres://u:p@db/d?sslmode=require', DATABASE_SSL: 'true' }, { connectionString: 'postgres://u:p@db/d?sslmode=require', ssl: undefined }],
    [
      { DATABASE_HOST: '/srv/pg/run', DATABASE_PORT: '5433', DATABASE_NAME: 'n', DATABASE_USERNAME: 'u', DATABASE_PASSWORD: 'p' },
      { host: '/srv/pg/run', port: 5433, database: 'n', user: 'u', password: 'p', ssl: false },
    ],
    [{ DATABASE_HOST: 'db.example', DATABASE_SSL: 'true' }, { host: 'db.example', ssl: { rejectUnauthorized: true, ca: undefined } }],
    [
      { DATABASE_HOST: 'db.example', DATABASE_SSL: 'true', DATABASE_SSL_REJECT_UNAUTHORIZED: 'false', DATABASE_SSL_CA: 'PEM' },
      { ssl: { rejectUnauthorized: false, ca: 'PEM' } },
    ],
  ];
  for (const [vars, expected] of cases) {
    const config = connectionFor({ DATABASE_CLIENT: 'postgres', ...vars });
    assert.strictEqual(config.client, 'postgres');
    assert.strictEqual(config.connection.schema, 'public');
    for (const [key, value] of Object.entries(expected)) assert.deepStrictEqual(config.connection[key], value, `${JSON.stringify(vars)}: ${key}`);
  }
});

test('the count of proxies in front is a small whole number', () => {
  for (const [raw, hops] of [[undefined, 0], ['', 0], ['0', 0], ['1', 1], ['3', 3]]) assert.strictEqual(proxyHops({ LUMIVANE_PROXY_HOPS: raw }), hops);
  for (const bad of ['x', '10', '-1', '1.5']) assert.throws(() => proxyHops({ LUMIVANE_PROXY_HOPS: bad }), /LUMIVANE_PROXY_HOPS/);
});
