// node --test server/test: what backup.sh and restore.sh hand PostgreSQL's
// programs for the server's connection (operator/libpq.js). The password goes
// only into their environment: a command line is open to every user of the
// machine.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { libpqSettings, postgresProgram } = require('../operator/libpq');
const { serverDatabase } = require('../operator/cluster');

test("the server's connection reaches pg_dump and psql as libpq's environment, the password never in their -d argument", (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-libpq-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const shell = {
    PGHOST: 'shell.example',
    PGPORT: '7777',
    PGUSER: 'shell-user',
    PGDATABASE: 'shell-db',
    PGPASSWORD: 'the-shell-s',
    PGSSLMODE: 'allow',
    PGSSLROOTCERT: '/home/shell/root.crt',
    PGSERVICE: 'other',
    PGOPTIONS: '-c default_transaction_read_only=on',
  };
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
    // The password as a parameter: only where it stands, the others kept in their order.
    [
      { connectionString: 'postgres://maker@db.example/lumi?sslmode=require&password=s%26cr%3Dt+1&application_name=x' },
      'postgres://maker@db.example/lumi?sslmode=require&application_name=x',
      { PGPASSWORD: 's&cr=t+1' },
    ],
    // The key percent-encoded, as libpq reads it too; a scheme in capitals.
    [
      { connectionString: 'postgres://maker@db.example/lumi?pass%77ord=s%26cr%3Dt+1&%70%61ssword%3d=x&sslmode=require' },
      'postgres://maker@db.example/lumi?%70%61ssword%3d=x&sslmode=require',
      { PGPASSWORD: 's&cr=t+1' },
    ],
    // No query; a password libpq cannot decode, as it is; the short scheme in capitals.
    [
      { connectionString: 'postgres://maker:100%zz@db.example:6432/lumi' },
      'postgres://maker@db.example:6432/lumi',
      { PGPASSWORD: '100%zz', PGCONNECT_TIMEOUT: '10' },
    ],
    [
      { connectionString: 'Postgres://maker:pw%2F2@db.example/lumi' },
      'postgres://maker@db.example/lumi',
      { PGPASSWORD: 'pw/2' },
    ],
    [
      { connectionString: 'POSTGRESQL://maker:s%26cr%3Dt+1@db.example/lumi?PASSWORD=x' },
      'postgresql://maker@db.example/lumi?PASSWORD=x',
      { PGPASSWORD: 's&cr=t+1' },
    ],
    [
      { connectionString: 'postgresql://maker:first@db.example/lumi?password=second' },
      'postgresql://maker@db.example/lumi',
      { PGPASSWORD: 'second' },
    ],
    [
      { connectionString: 'postgresql://maker@/lumi?host=/run/pg', ssl: false },
      'postgresql://maker@/lumi?host=/run/pg',
      { PGPASSWORD: undefined, PGHOST: undefined, PGSSLMODE: 'disable' },
    ],
    [
      { host: '/tmp/cluster/run', port: 5433, user: 'lumivane', password: 'c1uster-pw', database: 'builds', ssl: { rejectUnauthorized: false }, options: '-c client_connection_check_interval=1000' },
      'builds',
      { PGHOST: '/tmp/cluster/run', PGPORT: '5433', PGUSER: 'lumivane', PGPASSWORD: 'c1uster-pw', PGSSLMODE: 'require', PGOPTIONS: '-c client_connection_check_interval=1000' },
    ],
    [
      { host: 'db.example', port: 5432, user: 'u', password: 'x', database: 'd', ssl: { rejectUnauthorized: true, ca: '-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----' } },
      'd',
      { PGSSLMODE: 'verify-full', PGSSLROOTCERT: path.join(scratch, 'ca.pem') },
    ],
    // No CA of its own: the machine's authorities, where it has them (libpq has none).
    [
      { host: 'db.example', port: 5432, user: 'u', password: 'x', database: 'd', ssl: {} },
      'd',
      { PGSSLMODE: 'verify-full', PGSSLROOTCERT: fs.existsSync('/etc/ssl/certs/ca-certificates.crt') ? '/etc/ssl/certs/ca-certificates.crt' : undefined },
    ],
  ];
  for (const [connection, dbname, expected] of rows) {
    const got = libpqSettings(connection, scratch, 'lumivane-test');
    const name = connection.connectionString || connection.host;
    assert.strictEqual(got.dbname, dbname, name);
    for (const [key, value] of Object.entries(expected)) assert.strictEqual(got.env[key], value, `${name}: ${key}`);
    // None of the shell's own settings reaches the programs.
    for (const [key, value] of Object.entries(shell)) assert.notStrictEqual(got.env[key], value, `${name}: the shell's ${key}`);
    assert.doesNotMatch(got.dbname, /password|s%26cr|first|second|100%|pw/, name);
    assert.strictEqual(got.env.PGAPPNAME, 'lumivane-test', name);
  }
  assert.strictEqual(fs.statSync(path.join(scratch, 'ca.pem')).mode & 0o777, 0o600);
});

test('the programs of the newest PostgreSQL installed are used, by version number, each from the newest that has it', (t) => {
  const installed = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-pg-versions-'));
  t.after(() => fs.rmSync(installed, { recursive: true, force: true }));
  // [version folder, programs in its bin]: 9 sorts after 16 as text, 10 before 15.
  const layout = [
    ['9', ['pg_dump', 'pg_restore', 'psql']],
    ['10', ['pg_dump', 'pg_restore']],
    ['15', ['pg_dump', 'psql']],
    ['16', ['pg_restore']],
    ['17beta', ['pg_dump', 'pg_restore', 'psql', 'pg_nothing']],
    ['rc18', ['pg_nothing']],
  ];
  for (const [version, programs] of layout) {
    fs.mkdirSync(path.join(installed, version, 'bin'), { recursive: true });
    for (const program of programs) fs.writeFileSync(path.join(installed, version, 'bin', program), '#!/bin/sh\n', { mode: 0o755 });
  }
  // Not runnable: passed over.
  fs.writeFileSync(path.join(installed, '16', 'bin', 'psql'), '', { mode: 0o644 });
  const chosen = Object.fromEntries(['pg_dump', 'pg_restore', 'psql'].map((name) => [name, path.relative(installed, postgresProgram(name, Error, installed))]));
  assert.deepStrictEqual(chosen, { pg_dump: '15/bin/pg_dump', pg_restore: '16/bin/pg_restore', psql: '15/bin/psql' });
  // Neither in a version's folder nor on the PATH: said, naming the package.
  assert.throws(() => postgresProgram('pg_nothing', Error, installed), /^Error: pg_nothing is missing: install Debian's postgresql-client package/);
  // Not installed by Debian's layout: the PATH's.
  const elsewhere = path.join(installed, 'elsewhere');
  fs.mkdirSync(elsewhere);
  fs.writeFileSync(path.join(elsewhere, 'pg_only_here'), '#!/bin/sh\n', { mode: 0o755 });
  const saved = process.env.PATH;
  t.after(() => (process.env.PATH = saved));
  process.env.PATH = `${elsewhere}:${saved}`;
  assert.strictEqual(postgresProgram('pg_only_here', Error, installed), path.join(elsewhere, 'pg_only_here'));
  process.env.PATH = saved;
  // Without a folder named, Debian's own, where it has the program.
  const debian = '/usr/lib/postgresql';
  const newest = fs.existsSync(debian) ? fs.readdirSync(debian).filter((v) => /^[0-9]+$/.test(v) && fs.existsSync(path.join(debian, v, 'bin', 'psql'))).sort((a, b) => b - a)[0] : undefined;
  if (newest) assert.strictEqual(postgresProgram('psql'), path.join(debian, newest, 'bin', 'psql'));
});

test("--postgres reaches run.sh's cluster whatever the shell exports for another database", (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-state-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  fs.mkdirSync(path.join(state, 'pg'));
  fs.writeFileSync(path.join(state, 'pg', 'password'), 'cluster-pw-7\n');
  fs.writeFileSync(path.join(state, 'pg', 'cluster-home'), '/srv/lumivane-pg\n');
  const shell = { DATABASE_CLIENT: 'postgres', DATABASE_URL: 'postgres://other:elsewhere@other.example:6432/otherdb', DATABASE_SSL: 'true', DATABASE_NAME: 'otherdb', DATABASE_PASSWORD: 'not-ours' };
  const saved = { ...process.env };
  Object.assign(process.env, shell);
  t.after(() => {
    for (const name of Object.keys(process.env)) if (!(name in saved)) delete process.env[name];
    Object.assign(process.env, saved);
  });
  const settings = serverDatabase(state, true);
  assert.strictEqual(settings.client, 'postgres');
  const { host, port, database, user, password, connectionString, ssl } = settings.connection;
  assert.deepStrictEqual(
    { host, port, database, user, password, connectionString, ssl },
    { host: '/srv/lumivane-pg/run', port: 5432, database: 'lumivane', user: 'lumivane', password: 'cluster-pw-7', connectionString: undefined, ssl: false },
  );
  assert.deepStrictEqual(libpqSettings(settings.connection, state, 'lumivane-test').dbname, 'lumivane');
});
