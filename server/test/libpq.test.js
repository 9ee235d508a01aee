// node --test server/test: what backup.sh and restore.sh hand PostgreSQL's
// programs for the server's connection (operator/libpq.js). The password goes
// only into their environment: a command line is open to every user of the
// machine.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { libpqSettings } = require('../operator/libpq');

test("the server's connection reaches pg_dump and psql as libpq's environment, the password never in their -d argument", (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-libpq-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const shell = { PGHOST: 'shell.example', PGPASSWORD: 'the-shell-s', PGSERVICE: 'other' };
  const saved = { ...process.env };
  Object.assign(process.env, shell);
  t.after(() => {
    for (const name of Object.keys(shell)) delete process.env[name];
    Object.assign(process.env, saved);
  });
  // [connection, dbname, environment expected (undefined: not set)]
  const rows = [
    [
      { connectionString: 'postgres://maker:p%40ss%2Fw0rd@db.example:6432/lumi?sslmode=verify-full' },
      'postgres://maker@db.example:6432/lumi?sslmode=verify-full',
      { PGPASSWORD: 'p@ss/w0rd', PGHOST: undefined, PGSSLMODE: undefined, PGSERVICE: undefined },
    ],
    [
      { connectionString: 'postgresql://maker@/lumi?host=/run/pg', ssl: false },
      'postgresql://maker@/lumi?host=/run/pg',
      { PGPASSWORD: undefined, PGHOST: undefined, PGSSLMODE: 'disable' },
    ],
    [
      { host: '/tmp/cluster/run', port: 5433, user: 'lumivane', password: 'c1uster-pw', database: 'builds', ssl: { rejectUnauthorized: false } },
      'builds',
      { PGHOST: '/tmp/cluster/run', PGPORT: '5433', PGUSER: 'lumivane', PGPASSWORD: 'c1uster-pw', PGSSLMODE: 'require' },
    ],
    [
      { host: 'db.example', port: 5432, user: 'u', password: 'x', database: 'd', ssl: { rejectUnauthorized: true, ca: '-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----' } },
      'd',
      { PGSSLMODE: 'verify-full', PGSSLROOTCERT: path.join(scratch, 'ca.pem') },
    ],
  ];
  for (const [connection, dbname, expected] of rows) {
    const got = libpqSettings(connection, scratch, 'lumivane-test');
    const name = connection.connectionString || connection.host;
    assert.strictEqual(got.dbname, dbname, name);
    for (const [key, value] of Object.entries(expected)) assert.strictEqual(got.env[key], value, `${name}: ${key}`);
    assert.strictEqual(got.env.PGAPPNAME, 'lumivane-test', name);
  }
  assert.strictEqual(fs.statSync(path.join(scratch, 'ca.pem')).mode & 0o777, 0o600);
});
