// node --test server/test/whole.test.js: the files a start or a restore reads
// (operator/whole.sh, operator/whole.js). A start that finds one empty or
// torn, as a power cut or a full disk leaves it, refuses naming it and what
// to do, and changes nothing: the token (never made anew for a folder that
// holds a database), the shared secrets, the cluster's password; a folder's
// database record that names nothing says whether the folder serves
// PostgreSQL. Their writes on a disk a power cut leaves: test/durable.test.js.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand, SERVER } = require('./support/strapi');
const { movedDatabase } = require('../operator/data-dir');
const { writeWhole } = require('../operator/whole');

// The commands' environment: none of the shell's database or server settings.
function ownEnv(modules) {
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  return env;
}

const listing = (dir) =>
  Object.fromEntries(
    fs
      .readdirSync(dir, { recursive: true })
      .sort()
      .map((name) => [name, fs.statSync(path.join(dir, name)).isDirectory() ? 'folder' : fs.readFileSync(path.join(dir, name)).toString('latin1')]),
  );

const TOKEN = 'c0ffee'.repeat(12);
const SECRETS = 'APP_KEYS=a2V5MQ==,a2V5Mg==\nAPI_TOKEN_SALT=c2FsdA==\nADMIN_JWT_SECRET=YWRtaW4=\nTRANSFER_TOKEN_SALT=dHJhbnNmZXI=\nJWT_SECRET=and0\n';

// [what the folder holds, the setting the start takes the database from
// (none: SQLite), what run.sh says on stderr]
const TORN = [
  [{ 'access-token': '' }, null, /^\S*\/access-token is empty \(a start cut short by a power cut or a full disk\?\): put the apps' token back in it .*openssl rand -hex 32 > \S*\/access-token\. Not starting the server$/],
  [{ 'access-token': `${TOKEN.slice(0, 40)}${'\0'.repeat(32)}` }, null, /\/access-token holds NUL bytes \(/],
  [{ 'access-token': 'abc\n' }, null, /\/access-token holds no token the server takes \(its token is not usable: 3 characters /],
  [{ 'data.db': 'SQLite format 3\0' }, null, /^\S*\/access-token is missing, and this data folder already holds a database \(\S*\/data\.db\): a new token would answer every app's uploads 401\. Not made; put the apps' token back/],
  [{ 'secrets.env': 'JWT_SECRET=x\n' }, null, /access-token is missing, and this data folder already holds a database \(\S*\/secrets\.env\)/],
  [{ pg: null }, null, /access-token is missing, and this data folder already holds a database \(\S*\/pg\)/],
  [{ 'access-token': TOKEN, 'secrets.env': '' }, 'postgres', /^\S*\/secrets\.env is empty \(a start cut short by a power cut or a full disk\?\): with every server process of this folder stopped \(server\/stop\.sh --servers\), remove it, and the next start makes new secrets/],
  [{ 'access-token': TOKEN, 'secrets.env': SECRETS.replace(/JWT_SECRET=.*\n$/, '') }, 'postgres', /\/secrets\.env lacks JWT_SECRET \(/],
  [{ 'access-token': TOKEN, 'secrets.env': SECRETS.replace(/JWT_SECRET=.*\n$/, 'JWT_SECRET=\n') }, 'postgres', /\/secrets\.env lacks JWT_SECRET \(/],
  [{ 'access-token': TOKEN, 'secrets.env': `${SECRETS.slice(0, 60)}${'\0'.repeat(60)}` }, 'postgres', /\/secrets\.env holds NUL bytes \(/],
];

test('a start that finds the token or the shared secrets empty or torn, or no token beside a database, refuses naming the file and what to do, and changes none of them', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite: no server is started');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-whole-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  const env = ownEnv(modules);
  const port = await freePort();
  for (const [n, [holds, client, said]] of TORN.entries()) {
    const state = path.join(work, `data-${n}`);
    fs.mkdirSync(state, { mode: 0o700 });
    for (const [name, text] of Object.entries(holds)) {
      if (text === null) fs.mkdirSync(path.join(state, name));
      else fs.writeFileSync(path.join(state, name), text, { mode: 0o600 });
    }
    const before = listing(state);
    const database = client ? { DATABASE_CLIENT: client, DATABASE_URL: 'postgres://lumivane:pw@127.0.0.1:9/lumivane' } : {};
    const run = await runCommand(dir, 'run.sh', [], { ...env, ...database, LUMIVANE_DATA_DIR: state, LUMIVANE_SERVER_PORT: String(port) }, { ms: 150000 });
    const what = `${JSON.stringify(holds)} ${client || 'sqlite'}`;
    assert.strictEqual(run.status, 1, `${what}: ${run.stdout}${run.stderr}`);
    assert.match(run.stderr.trim().split('\n').pop(), said, what);
    assert.doesNotMatch(run.stdout, /server up|waiting for the server/, what);
    // The start's record of its settings aside, nothing changed or made.
    const after = listing(state);
    delete after['servers.settings'];
    assert.deepStrictEqual(after, before, what);
  }
});

test("a start of run.sh's cluster that finds its password empty or torn refuses before the cluster starts, naming the file; removed, the next start makes a new one", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite: a cluster of its own');
  if (process.getuid() !== 0) return t.skip('runs as root (run.sh runs its cluster as the postgres user then), as in CI');
  const bin = (spawnSync('sh', ['-c', 'ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1'], { encoding: 'utf8' }).stdout || '').trim();
  if (!bin || !fs.existsSync(path.join(bin, 'pg_ctl'))) return t.skip("no PostgreSQL server programs (Debian's postgresql package)");
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-whole-'));
  // The postgres user reaches the cluster's folder here.
  fs.chmodSync(work, 0o711);
  const dir = path.join(work, 'server');
  copyServer(dir);
  const state = path.join(work, 'data');
  const env = { ...ownEnv(modules), LUMIVANE_DATA_DIR: state, LUMIVANE_SERVER_PORT: String(await freePort()) };
  const run = (args) => runCommand(dir, 'run.sh', args, env, { ms: 300000 });
  t.after(async () => {
    await runCommand(dir, 'stop.sh', [], env, { ms: 120000 });
    fs.rmSync(work, { recursive: true, force: true });
  });
  const password = path.join(state, 'pg', 'password');
  for (const torn of ['', `${'ab'.repeat(10)}${'\0'.repeat(28)}`]) {
    fs.mkdirSync(path.dirname(password), { recursive: true });
    fs.writeFileSync(password, torn, { mode: 0o600 });
    const refused = await run(['--cluster-only']);
    assert.strictEqual(refused.status, 1, refused.stdout + refused.stderr);
    assert.match(refused.stderr, new RegExp(`^${password.replace(/[.]/g, '\\.')} (is empty|holds NUL bytes) \\(a start cut short by a power cut or a full disk\\?\\): remove it, and the next start gives the cluster's role lumivane a new password\\. Not starting$`, 'm'));
    assert.doesNotMatch(refused.stdout, /PostgreSQL up/);
    assert.strictEqual(fs.readFileSync(password, 'latin1'), torn);
    assert.ok(!fs.existsSync(path.join(state, 'pg', 'cluster.pid')), 'the cluster was started');
  }
  fs.rmSync(password);
  const started = await run(['--cluster-only']);
  assert.strictEqual(started.status, 0, started.stderr);
  assert.match(fs.readFileSync(password, 'utf8'), /^[0-9a-f]{48}$/);
  const signIn = spawnSync(path.join(bin, 'psql'), ['-h', path.join(state, 'pg', 'run'), '-p', '5432', '-U', 'lumivane', '-d', 'lumivane', '-qAtc', 'SELECT current_user'], {
    env: { ...process.env, PGPASSWORD: fs.readFileSync(password, 'utf8') },
    encoding: 'utf8',
  });
  assert.strictEqual(signIn.stdout.trim(), 'lumivane', signIn.stderr);
});

// [what the folder holds beside a database record a power cut left empty, what both say]
const SERVES = [
  [['data.db.moved-to-postgres', 'data.db.moved-to-postgres.ids'], /names no database this server knows .*, and this folder serves PostgreSQL: its SQLite files were set aside \(data\.db\.moved-to-postgres\.\.\.\) once its content was moved into the cluster\. Put postgres in it \(echo postgres > \S*\/database\); removed, a start would serve a new, empty SQLite database$/],
  [['pg/'], /, and this folder serves PostgreSQL: its cluster is in \S*\/pg, with no SQLite database beside it\. Put postgres in it/],
  [['pg/', 'data.db'], /names no database this server knows .*: put postgres in it, or remove it if the folder serves SQLite$/],
  [['pg'], /: put postgres in it, or remove it if the folder serves SQLite$/],
  [[], /: put postgres in it, or remove it if the folder serves SQLite$/],
];

test('a database record that names nothing says the folder serves PostgreSQL where its SQLite files were set aside or its cluster stands alone, the shell and the node parts alike', (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-whole-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  SERVES.forEach(([holds, said], n) => {
    const state = path.join(work, `data-${n}`);
    fs.mkdirSync(state);
    fs.writeFileSync(path.join(state, 'database'), '');
    for (const name of holds) {
      if (name.endsWith('/')) fs.mkdirSync(path.join(state, name));
      else fs.writeFileSync(path.join(state, name), name);
    }
    const shell = spawnSync('bash', ['-c', '. "$1/operator/data-dir.sh" && moved_database "$2"', '-', SERVER, state], { encoding: 'utf8', env: { ...process.env, DATABASE_CLIENT: '' } });
    assert.strictEqual(shell.status, 2, JSON.stringify(holds));
    assert.match(shell.stderr.trim(), said, JSON.stringify(holds));
    assert.throws(() => movedDatabase(state, {}), (e) => e.message === shell.stderr.trim(), JSON.stringify(holds));
  });
});

test('a file written whole replaces the old one only once all of it is written: nothing to write, or a folder it cannot write in, leaves the old file and no part', (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-whole-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const file = path.join(work, 'access-token');
  const shell = (script, input) => spawnSync('bash', ['-c', `umask 077 && . "$1/operator/whole.sh" && ${script}`, '-', SERVER, file], { input, encoding: 'utf8' });

  assert.strictEqual(shell('write_whole "$2"', 'first\n').status, 0);
  writeWhole(path.join(work, 'database'), 'postgres\n');
  assert.deepStrictEqual(listing(work), { 'access-token': 'first\n', database: 'postgres\n' });
  assert.strictEqual(fs.statSync(file).mode & 0o777, 0o600);
  assert.strictEqual(fs.statSync(path.join(work, 'database')).mode & 0o777, 0o600);

  // What should have made it failed before writing anything.
  assert.notStrictEqual(shell('false | write_whole "$2"', '').status, 0);
  assert.notStrictEqual(shell('write_whole "$2"', '').status, 0);
  assert.deepStrictEqual(listing(work), { 'access-token': 'first\n', database: 'postgres\n' });
  assert.throws(() => writeWhole(path.join(work, 'gone', 'database'), 'postgres\n'), { code: 'ENOENT' });
  assert.deepStrictEqual(listing(work), { 'access-token': 'first\n', database: 'postgres\n' });

  // Read back: empty and NUL bytes are said, a whole file is not.
  assert.strictEqual(shell('torn_fault "$2"').stdout, '');
  for (const [text, said] of [
    ['', 'is empty\n'],
    ['abc\0\0\0', 'holds NUL bytes\n'],
    ['\0', 'holds NUL bytes\n'],
  ]) {
    fs.writeFileSync(file, text);
    assert.strictEqual(shell('torn_fault "$2"').stdout, said, JSON.stringify(text));
  }
});
