// node --test server/test: an upload answered 200 is on the disk
// (src/lib/data/durable.js). On SQLite a power cut keeps every one and the
// ids mark at least the highest id handed out (config/database.js,
// src/lib/uploads/ids.js): the data folder is on ext4 over a loop device of
// the test's own (as root); the disk is copied, the server still running,
// with O_DIRECT from the device: what the device holds, without what the
// page cache has not written to it yet, which a power cut takes away. The
// copy is mounted (ext4 replays its journal, as a start after the cut) and
// opened by SQLite. The same cut right after run.sh's first start, run.sh
// --postgres's first start and the move into PostgreSQL finds every file a
// later start reads whole (operator/whole.sh). On PostgreSQL the server
// refuses to start on a cluster that turns the flushes off (a cluster of
// run.sh's own, in a copy).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { startServer, copyServer, freePort, runCommand, uploadNote, SERVER } = require('./support/strapi');
const { endedAtEnd } = require('./support/child');
const { powerCutDisk } = require('./support/power-cut');

const UPLOADS = 24;

test('a power cut keeps every upload answered 200, and the ids mark at least the highest id handed out', async (t) => {
  const Database = installed(t, () => require('better-sqlite3'));
  if (!Database) return;
  const { readMark, markFile } = require('../src/lib/uploads/ids');
  let server = null;
  t.after(async () => {
    if (server) await server.stop();
  });
  const disk = powerCutDisk(t, { megabytes: 96 });
  if (!disk) return;
  const live = disk.dir;
  const database = path.join(live, 'data.db');
  server = await startServer(t, { DATABASE_FILENAME: database });
  if (!server) return;

  const acknowledged = new Map();
  for (let n = 1; n <= UPLOADS; n += 1) {
    const note = `before the cut ${n}`;
    acknowledged.set(await server.upload('ayaka', JSON.stringify({ character: 'ayaka', weaponref: n, note })), note);
  }
  // The cut: the device as it is this instant, the server running, nothing flushed first.
  const after = disk.cut();
  await server.stop();
  const copy = path.join(after, 'data.db');
  assert.ok(fs.existsSync(copy), 'the database file itself was lost');
  const db = new Database(copy);
  let found;
  try {
    found = new Map(db.prepare('SELECT id, buildinfo FROM dbuilds').all().map((row) => [row.id, JSON.parse(row.buildinfo).note]));
  } finally {
    db.close();
  }
  const lost = [...acknowledged].filter(([id, note]) => found.get(id) !== note).map(([id]) => id);
  assert.deepStrictEqual(lost, [], `${lost.length} of ${acknowledged.size} builds answered 200 are not on the disk after the cut`);
  const highest = Math.max(...acknowledged.keys());
  const mark = readMark(markFile(copy));
  assert.ok(mark >= highest, `the ids mark on the disk is ${mark}, below ${highest} handed out: a start after the cut hands those ids out again`);
});

// Each file (relative to the data folder) as it is live and on the disk
// after the cut: { file: [live, after] }, absent as null.
function asCut(live, after, files) {
  const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file).toString('latin1') : null);
  return Object.fromEntries(files.map((file) => [file, [read(path.join(live, file)), read(path.join(after, file))]]));
}

function assertWhole(cut, what) {
  const torn = Object.entries(cut)
    .filter(([, [live, after]]) => live !== after)
    .map(([file, [live, after]]) => `${file}: ${after === null ? 'missing' : after === '' ? 'empty' : `${JSON.stringify(after.slice(-40))} at its end`}, live ${live === null ? 'missing' : `${live.length} bytes`}`);
  assert.deepStrictEqual(torn, [], `${what}: files a later start reads are not whole on the disk a power cut leaves`);
  for (const [file, [live]] of Object.entries(cut)) assert.ok(live, `${what}: ${file} was not written`);
}

test("the disk a power cut leaves right after run.sh's first start, run.sh --postgres's first start and the move into PostgreSQL holds every file a later start reads, whole", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite: clusters of its own');
  const bin = (spawnSync('sh', ['-c', 'ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1'], { encoding: 'utf8' }).stdout || '').trim();
  if (!bin || !fs.existsSync(path.join(bin, 'pg_ctl'))) return t.skip("no PostgreSQL server programs (Debian's postgresql package)");
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  let sqliteFolder = null;
  let postgresFolder = null;
  const [port, pgPort] = [await freePort(), await freePort()];
  let run = null;
  // Before the disk's own clean-up: what runs on it stopped first.
  t.after(async () => {
    for (const folder of [sqliteFolder, postgresFolder]) if (folder && fs.existsSync(folder)) await run(folder, 'stop.sh', [], pgPort);
  });
  // The postgres user passes through to the clusters on the disk.
  const disk = powerCutDisk(t, { megabytes: 384, open: true });
  if (!disk) return;
  const { work } = disk;
  const live = disk.dir;
  const dir = path.join(work, 'server');
  copyServer(dir);
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  sqliteFolder = path.join(live, 'sqlite');
  postgresFolder = path.join(live, 'postgres');
  run = async (folder, name, args, at = port) => runCommand(dir, name, args, { ...env, LUMIVANE_DATA_DIR: folder, LUMIVANE_SERVER_PORT: String(at) }, { ms: 300000 });
  endedAtEnd(t, work);
  const ran = (done, what) => assert.strictEqual(done.status, 0, `${what}: ${done.stderr}${done.stdout}`);

  ran(await run(sqliteFolder, 'run.sh', []), 'run.sh');
  let after = disk.cut();
  assertWhole(asCut(sqliteFolder, path.join(after, 'sqlite'), ['access-token', 'server.settings']), "run.sh's first start");

  ran(await run(postgresFolder, 'run.sh', ['--postgres'], pgPort), 'run.sh --postgres');
  after = disk.cut();
  // On the disk under test, not in the postgres user's home.
  assert.ok(!fs.existsSync(path.join(postgresFolder, 'pg', 'cluster-home')), 'the cluster went to the postgres user\'s home');
  const cluster = ['postgresql.conf', 'pg_hba.conf', 'lumivane.conf'].map((name) => `pg/data/${name}`);
  assertWhole(asCut(postgresFolder, path.join(after, 'postgres'), ['access-token', 'database', 'secrets.env', 'servers.settings', 'pg/password', ...cluster]), "run.sh --postgres's first start");
  ran(await run(postgresFolder, 'stop.sh', [], pgPort), 'stop.sh');

  // The move, as the guide does it: the cluster beside the SQLite server,
  // the stopped database copied, and restored into the cluster.
  ran(await run(sqliteFolder, 'run.sh', ['--postgres'], pgPort), 'run.sh --postgres beside SQLite');
  ran(await run(sqliteFolder, 'stop.sh', ['--sqlite']), 'stop.sh --sqlite');
  const copy = path.join(work, 'move.db');
  ran(await run(sqliteFolder, 'backup.sh', [copy]), 'backup.sh');
  ran(await run(sqliteFolder, 'restore.sh', ['--postgres', copy], pgPort), 'the move');
  after = disk.cut();
  const names = (folder) => fs.readdirSync(folder).filter((name) => name === 'database' || name.startsWith('data.db')).sort();
  assert.deepStrictEqual(names(path.join(after, 'sqlite')), names(sqliteFolder), 'the move: its renames on the disk');
  assertWhole(asCut(sqliteFolder, path.join(after, 'sqlite'), ['database', 'data.db.moved-to-postgres', ...cluster]), 'the move');
});

// settings.env rewritten in place, as a shell's > or an editor writes it:
// run.sh --restart puts it on the disk before it records what the server
// runs on (without that flush, the record's own flush committed the
// journal with the file truncated and its new bytes not yet written: empty
// after the cut). Rewritten again and lost so (a commit of the journal, the
// server's next upload, before its bytes reached the disk), the next start
// refuses, naming the file, the record and each setting that would differ.
test('settings.env rewritten and run.sh --restart are on the disk a power cut leaves; a rewrite a cut lost stops the next start, naming the file, the record and the settings', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  let folder = null;
  let env = null;
  t.after(async () => {
    if (folder && fs.existsSync(folder)) await runCommand(SERVER, 'stop.sh', [], env, { ms: 120000 });
  });
  const disk = powerCutDisk(t);
  if (!disk) return;
  endedAtEnd(t, disk.work);
  folder = path.join(disk.dir, 'data');
  const port = await freePort();
  env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_DATA_DIR: folder };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE|DATA_DIR|TEST_RUN))/.test(name)) delete env[name];
  // The port from the environment, the token run.sh's own: only the file's settings can be lost.
  env.LUMIVANE_SERVER_PORT = String(port);
  const run = (args = [], more = {}) => runCommand(SERVER, 'run.sh', args, { ...env, ...more }, { cwd: disk.work, ms: 300000 });
  const settings = path.join(folder, 'settings.env');
  const rewrite = (hops, url) => {
    const done = spawnSync('sh', ['-c', 'printf "%s\\n" "$@" > "$0"', settings, `LUMIVANE_PROXY_HOPS=${hops}`, `LUMIVANE_PUBLIC_URL=${url}`], { encoding: 'utf8' });
    assert.strictEqual(done.status, 0, done.stderr);
  };
  fs.mkdirSync(folder, { mode: 0o700 });
  rewrite(1, 'https://first.example.org');
  const started = await run();
  assert.strictEqual(started.status, 0, started.stderr);

  rewrite(2, 'https://second.example.org');
  const restarted = await run(['--restart']);
  assert.strictEqual(restarted.status, 0, restarted.stderr);
  let after = path.join(disk.cut(), 'data');
  assertWhole(asCut(folder, after, ['settings.env', 'server.settings']), 'run.sh --restart after a rewrite of settings.env');

  rewrite(3, 'https://third.example.org');
  const token = fs.readFileSync(path.join(folder, 'access-token'), 'utf8');
  assert.strictEqual((await uploadNote(`http://127.0.0.1:${port}`, token, 'commits the journal')).status, 200);
  after = path.join(disk.cut(), 'data');
  assert.strictEqual(fs.readFileSync(path.join(after, 'settings.env'), 'utf8'), '', 'the rewrite was not lost: the cut tries nothing');
  const record = fs.readFileSync(path.join(after, 'server.settings'), 'utf8');
  // On the cut disk, the live server stopped first so that nothing but the
  // lost settings can stop the start (nor the server meant for it answer).
  await runCommand(SERVER, 'stop.sh', [], env, { ms: 120000 });
  const refused = await run([], { LUMIVANE_DATA_DIR: after });
  assert.strictEqual(refused.status, 1, `${refused.stdout}${refused.stderr}`);
  const file = path.join(after, 'settings.env');
  assert.strictEqual(
    refused.stderr,
    [
      `${file} is empty, while the last start took settings from it (${path.join(after, 'server.settings')} records what it ran on): a change to it lost by a power cut or a full disk? Started now, these would differ:`,
      '  LUMIVANE_PROXY_HOPS is unset (its default) here, "2" in the last start',
      '  LUMIVANE_PUBLIC_URL is unset (its default) here, "https://second.example.org" in the last start',
      `put them back in ${file} (secrets are recorded as digests only); to start without them, write a comment line into it (echo '# defaults' > ${file}). Not starting the server`,
      '',
    ].join('\n'),
  );
  assert.strictEqual(fs.readFileSync(path.join(after, 'server.settings'), 'utf8'), record, 'the refused start wrote over the record');
});

// Each setting off alone is the case an operator meets (one line of
// postgresql.conf, one ALTER SYSTEM), each read as SHOW gives it.
test('the durability check on PostgreSQL refuses each of fsync, synchronous_commit and full_page_writes off alone, naming it alone; a commit waiting on the local flush or more passes', async () => {
  const { postgresDurabilityFault } = require('../src/lib/data/durable');
  const DURABLE = { fsync: 'on', synchronous_commit: 'on', full_page_writes: 'on' };
  // [settings changed from durable, the names the refusal gives, or null]
  const rows = [
    [{}, null],
    [{ fsync: 'off' }, ['fsync off']],
    [{ synchronous_commit: 'off' }, ['synchronous_commit off']],
    [{ full_page_writes: 'off' }, ['full_page_writes off']],
    [{ synchronous_commit: 'local' }, null],
    [{ synchronous_commit: 'remote_write' }, null],
    [{ synchronous_commit: 'remote_apply' }, null],
    [{ fsync: 'off', full_page_writes: 'off' }, ['fsync off', 'full_page_writes off']],
  ];
  for (const [changed, refused] of rows) {
    const settings = { ...DURABLE, ...changed };
    const asked = [];
    const fault = await postgresDurabilityFault(async (sql) => {
      asked.push(sql);
      const name = /^SHOW ([a-z_]+)$/.exec(sql)[1];
      return [{ [name]: settings[name] }];
    });
    const label = JSON.stringify(changed);
    assert.deepStrictEqual(asked.sort(), ['SHOW fsync', 'SHOW full_page_writes', 'SHOW synchronous_commit'], label);
    if (!refused) {
      assert.strictEqual(fault, null, label);
      continue;
    }
    assert.ok(fault, `${label}: not refused`);
    assert.ok(fault.startsWith(`PostgreSQL runs with ${refused.join(', ')}: an upload answered 200 could be lost at a power cut, so the server does not start on it. Turn ${refused.map((r) => r.split(' ')[0]).join(', ')} on again `), `${label}: ${fault}`);
  }
});

test('a start on PostgreSQL refuses a cluster or a role that turns fsync or synchronous_commit off, naming them; run.sh keeps them on over postgresql.conf', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite: a cluster of its own');
  if (process.getuid() !== 0) return t.skip("runs as root (run.sh runs its cluster as the postgres user then): ./dev.sh test as root, as in CI");
  const bin = (spawnSync('sh', ['-c', 'ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1'], { encoding: 'utf8' }).stdout || '').trim();
  if (!bin || !fs.existsSync(path.join(bin, 'pg_ctl'))) return t.skip("no PostgreSQL server programs (Debian's postgresql package)");
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-durable-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  endedAtEnd(t, work);
  const state = path.join(dir, '.tmp');
  fs.mkdirSync(state, { mode: 0o700 });
  const port = await freePort();
  fs.writeFileSync(path.join(state, 'settings.env'), `LUMIVANE_ACCESS_TOKEN=${crypto.randomBytes(32).toString('hex')}\nLUMIVANE_SERVER_PORT=${port}\n`, { mode: 0o600 });
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  const run = (name, args) => runCommand(dir, name, args, env, { ms: 300000 });

  // In the postgres user's home when that user cannot reach the copy's folder.
  const home = path.join(state, 'pg', 'cluster-home');
  const clusterOf = () => (fs.existsSync(home) ? fs.readFileSync(home, 'utf8').trim() : path.join(state, 'pg'));
  try {
    await refusesAndKeeps(run, clusterOf, bin);
  } finally {
    const cluster = clusterOf();
    await run('stop.sh', ['--postgres']);
    if (!cluster.startsWith(work)) fs.rmSync(cluster, { recursive: true, force: true });
  }
});

async function refusesAndKeeps(run, clusterOf, bin) {
  const made = await run('run.sh', ['--postgres', '--cluster-only']);
  assert.strictEqual(made.status, 0, made.stderr);
  const cluster = clusterOf();
  const sql = (...statements) => {
    const done = spawnSync('runuser', ['-u', 'postgres', '--', path.join(bin, 'psql'), '-h', path.join(cluster, 'run'), '-p', '5432', '-d', 'lumivane', '-qAt', '-v', 'ON_ERROR_STOP=1', ...statements.flatMap((s) => ['-c', s])], { cwd: '/', encoding: 'utf8' });
    assert.strictEqual(done.status, 0, done.stderr);
    return done.stdout.trim();
  };

  sql('ALTER SYSTEM SET fsync = off', 'ALTER ROLE lumivane IN DATABASE lumivane SET synchronous_commit = off', 'SELECT pg_reload_conf()');
  const refused = await run('run.sh', ['--postgres']);
  assert.notStrictEqual(refused.status, 0, refused.stdout);
  assert.match(refused.stderr + refused.stdout, /PostgreSQL runs with fsync off, synchronous_commit off: /);
  assert.doesNotMatch(refused.stderr + refused.stdout, /full_page_writes off/);

  // The cluster's own file turning them off, as an operator's edit would: run.sh's settings come after it.
  const conf = path.join(cluster, 'data', 'postgresql.conf');
  fs.writeFileSync(conf, `fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n${fs.readFileSync(conf, 'utf8')}`);
  sql('ALTER SYSTEM RESET fsync', 'ALTER ROLE lumivane IN DATABASE lumivane RESET synchronous_commit', 'SELECT pg_reload_conf()');
  const started = await run('run.sh', ['--postgres']);
  assert.strictEqual(started.status, 0, started.stderr + started.stdout);
  assert.strictEqual(sql('SHOW fsync', 'SHOW synchronous_commit', 'SHOW full_page_writes'), 'on\non\non');
}
