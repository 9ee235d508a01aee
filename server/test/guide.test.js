// node --test server/test: the operator's guide's procedures (server/README.md,
// each code block after a line `<!-- guide: NAME -->`) run as written, so a
// command changed there that no longer works fails here. Each "machine" is a
// scratch folder standing for / (its /var/lib/lumivane, /srv/lumivane, /etc,
// ...): the test puts those paths, its ports and the players' address into
// the blocks, and small programs on PATH stand in for what would touch this
// machine or what it lacks (sudo, useradd, apt-get, systemctl, nginx,
// certbot, git clone, rsync and scp to other hosts); systemd-analyze is the
// real one, on the units as the scratch machine has them. The SQLite
// procedures run here; the move to PostgreSQL in dev.sh's PostgreSQL pass
// (LUMIVANE_TEST_GUIDE_POSTGRES=1), skipped elsewhere.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, uploadNote, SERVER } = require('./support/strapi');
const { SHIMS, onMachine, alive } = require('./support/guide-machine');

const GUIDE = path.join(SERVER, 'README.md');
const POSTGRES = process.env.LUMIVANE_TEST_GUIDE_POSTGRES === '1';
// The guide's ports on a machine of the test's: the players' port and the
// next one, the backup check's and the move's ports no player reaches; from
// the test's own range, four for each machine that serves at once.
const ports = (first) => ({ 1337: first, 1338: first + 1, 1399: first + 2, 1400: first + 3 });

// The guide's blocks by name: the fenced block after each marker line.
function guideBlocks() {
  const blocks = new Map();
  for (const m of fs.readFileSync(GUIDE, 'utf8').matchAll(/^<!-- guide: ([a-z-]+) -->\n```sh\n([^]*?)^```$/gm)) {
    assert.ok(!blocks.has(m[1]), `one block named ${m[1]}`);
    blocks.set(m[1], m[2]);
  }
  return blocks;
}

// A scratch machine: / under /tmp/guide-*, the packages this checkout
// installed standing in the cache's place (the unit's cache), and a shell.
function machine(work, name, PORTS, { modules, source, bin, machines }) {
  const root = path.join(work, name);
  for (const d of ['etc/systemd/system', 'etc/nginx/sites-available', 'etc/nginx/sites-enabled', 'usr/local/bin', 'root', 'var/lib', 'var/backups', 'var/cache/lumivane-server', 'srv', 'tmp'])
    fs.mkdirSync(path.join(root, d), { recursive: true });
  // The postgres user reaches run.sh's cluster in the data folder.
  for (const d of ['', 'var', 'var/lib']) fs.chmodSync(path.join(root, d), 0o711);
  const cache = path.dirname(modules);
  fs.symlinkSync(cache, path.join(root, 'var/cache/lumivane-server', path.basename(cache)));
  const env = { ...process.env };
  for (const key of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_|PG)/.test(key)) delete env[key];
  Object.assign(env, {
    PATH: `${bin}:${process.env.PATH}`,
    HOME: path.join(root, 'root'),
    TMPDIR: path.join(root, 'tmp'),
    LUMIVANE_SERVER_CACHE: path.join(root, 'var/cache/lumivane-server'),
    GUIDE_ROOT: root,
    GUIDE_SOURCE: source,
    GUIDE_MACHINE: require.resolve('./support/guide-machine'),
    GUIDE_PORTS: JSON.stringify(PORTS),
  });
  const m = { root, env, data: path.join(root, 'var/lib/lumivane'), base: `http://127.0.0.1:${PORTS[1337]}`, unit: `lumivane@${PORTS[1337]}.service` };
  // A block after the guide's two lines of every shell, stopped at the
  // first command that fails: { status, output }.
  m.run = (name, { other, blocks }) =>
    new Promise((resolve) => {
      const script = onMachine(`set -eo pipefail\n${blocks.get('shell')}\n${blocks.get(name)}`, root, PORTS, other && other.root);
      const child = spawn('bash', ['-c', script], { cwd: path.join(root, 'root'), env, stdio: ['ignore', 'pipe', 'pipe'] });
      let output = '';
      child.stdout.on('data', (c) => (output += c));
      child.stderr.on('data', (c) => (output += c));
      const timer = setTimeout(() => child.kill('SIGKILL'), 240000);
      child.on('close', (status) => {
        clearTimeout(timer);
        resolve({ status, output });
      });
    });
  m.must = async (t, name, options) => {
    const began = Date.now();
    const res = await m.run(name, options);
    t.diagnostic(`${path.basename(root)}: ${name} in ${((Date.now() - began) / 1000).toFixed(1)} s`);
    assert.strictEqual(res.status, 0, `the guide's block "${name}" failed on ${path.basename(root)}:\n${res.output}`);
    return res.output;
  };
  m.enabled = (unit) => fs.existsSync(path.join(root, 'run', `${unit}.enabled`));
  m.active = (unit) => {
    const file = path.join(root, 'run', `${unit}.pid`);
    return fs.existsSync(file) && alive(Number(fs.readFileSync(file, 'utf8')));
  };
  m.token = () => fs.readFileSync(path.join(m.data, 'access-token'), 'utf8').trim();
  // Whatever the outcome, before the folder goes: the units' processes
  // (ended as systemd would), then anything run.sh started on a data folder
  // of this machine (the cluster too).
  m.end = () => {
    const run = path.join(root, 'run');
    // A cluster's unit is left to stop.sh below: a fast shutdown after its servers.
    for (const f of fs.existsSync(run) ? fs.readdirSync(run).filter((n) => n.endsWith('.pid') && !n.includes('cluster')) : []) {
      const pid = Number(fs.readFileSync(path.join(run, f), 'utf8'));
      if (!alive(pid)) continue;
      process.kill(pid, 'SIGTERM');
      const end = Date.now() + 30000;
      while (alive(pid) && Date.now() < end) spawnSync('sleep', ['0.1']);
      if (alive(pid)) process.kill(pid, 'SIGKILL');
    }
    const dataDirs = [m.data, ...fs.readdirSync(path.join(root, 'tmp')).map((d) => path.join(root, 'tmp', d))];
    for (const dir of dataDirs.filter((d) => fs.existsSync(d)))
      spawnSync('bash', [path.join(root, 'srv/lumivane/server/stop.sh')], { env: { ...env, LUMIVANE_DATA_DIR: dir }, stdio: 'ignore' });
  };
  machines.push(m);
  return m;
}

function setUp(t) {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'guide-'));
  fs.chmodSync(work, 0o711);
  const source = path.join(work, 'checkout');
  copyServer(path.join(source, 'server'));
  const bin = path.join(work, 'bin');
  fs.mkdirSync(bin);
  for (const [name, text] of Object.entries(SHIMS)) fs.writeFileSync(path.join(bin, name), `${text}\n`, { mode: 0o755 });
  const machines = [];
  t.after(() => {
    for (const m of machines) m.end();
    fs.rmSync(work, { recursive: true, force: true });
  });
  return { work, modules, source, bin, machines, blocks: guideBlocks() };
}

const build = async (base, id) => {
  const res = await fetch(`${base}/api/dbuilds/${id}`);
  return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
};

// Day one on a scratch machine, and a player's upload: { m, upload }.
async function dayOne(t, ctx, name, first, note) {
  const m = machine(ctx.work, name, ports(first), ctx);
  await m.must(t, 'machine', ctx);
  const out = await m.must(t, 'service', ctx);
  assert.match(out, /"status":"up"/);
  assert.match(out, /^400$/m);
  assert.ok(m.enabled(m.unit) && m.active(m.unit), 'the unit enabled and running');
  assert.strictEqual(fs.statSync(path.join(m.data, 'settings.env')).mode & 0o777, 0o600);
  assert.ok(fs.existsSync(path.join(m.root, 'var/backups/lumivane/first.db')));
  const upload = await uploadNote(m.base, m.token(), note);
  assert.strictEqual(upload.status, 200, upload.text);
  return { m, upload };
}

test("the guide's day one, daily backup and its check, upgrade, and move to a new machine, as written", { skip: POSTGRES && 'run by the pass without PostgreSQL', concurrency: true }, async (t) => {
  const ctx = setUp(t);
  if (!ctx) return;
  const year = t.test('day one, the daily backup, its check and the upgrade', async (t) => {
    const { m, upload } = await dayOne(t, ctx, 'one', 2610, 'kept across the year');
    // The daily job: a dated folder with what a restore needs, off the machine too.
    await m.must(t, 'backup-job', ctx);
    const [day] = fs.readdirSync(path.join(m.root, 'var/backups/lumivane')).filter((d) => /^\d{4}-\d\d-\d\d$/.test(d));
    assert.ok(day, 'a dated folder');
    for (const f of ['lumivane.db', 'lumivane.db.ids', 'access-token', 'settings.env']) {
      assert.ok(fs.existsSync(path.join(m.root, 'var/backups/lumivane', day, f)), `${f} in the day's folder`);
      assert.ok(fs.existsSync(path.join(m.root, 'offsite/lumivane', day, f)), `${f} off the machine`);
    }
    // Its check: the copy restored into a scratch folder answers the upload.
    const check = await m.must(t, 'backup-check', ctx);
    assert.match(check, new RegExp(`"id":${upload.id},`));
    assert.deepStrictEqual(fs.readdirSync(path.join(m.root, 'tmp')), [], 'the scratch folder removed');
    // The upgrade: the same builds after the restart.
    await m.must(t, 'upgrade', ctx);
    assert.strictEqual(await build(m.base, upload.id), 'kept across the year');
  });
  // To a new machine: its day-one machine block, the old one's unit stopped
  // for good, the copy, token and settings carried; the build and token answer.
  const move = t.test('to a new machine', async (t) => {
    const fresh = machine(ctx.work, 'new', ports(2614), ctx);
    const [{ m: old, upload }] = await Promise.all([dayOne(t, ctx, 'old', 2614, 'carried to the new machine'), fresh.must(t, 'machine', ctx)]);
    await old.must(t, 'old-machine', { ...ctx, other: fresh });
    assert.ok(!old.enabled(old.unit) && !old.active(old.unit), "the old machine's unit stopped and disabled");
    const blocks = new Map(ctx.blocks).set('new-machine', ctx.blocks.get('new-machine').replace(/\/api\/dbuilds\/32\b/g, `/api/dbuilds/${upload.id}`));
    const moved = await fresh.must(t, 'new-machine', { blocks });
    assert.match(moved, /carried to the new machine/);
    assert.match(moved, /^400$/m);
    assert.strictEqual(fresh.token(), old.token());
    const next = await uploadNote(fresh.base, fresh.token(), 'on the new machine');
    assert.ok(next.id > upload.id, `the next id ${next.id} is above the old machine's ${upload.id}`);
  });
  await Promise.all([year, move]);
});

test("the guide's move to PostgreSQL, as written", { skip: !POSTGRES && "needs PostgreSQL: dev.sh's PostgreSQL pass runs it (LUMIVANE_TEST_GUIDE_POSTGRES=1)" }, async (t) => {
  const ctx = setUp(t);
  if (!ctx) return;
  const { m, upload } = await dayOne(t, ctx, 'pg', 2620, 'moved to PostgreSQL');
  const out = await m.must(t, 'to-postgres', ctx);
  assert.match(out, /"status":"up"/);
  const second = `http://127.0.0.1:2621`;
  for (const base of [m.base, second]) assert.strictEqual(await build(base, upload.id), 'moved to PostgreSQL', base);
  const next = await uploadNote(second, m.token(), 'after the move');
  assert.ok(next.id > upload.id, `the next id ${next.id} is above the SQLite server's ${upload.id}`);
  // The daily job as day to day has it goes on: a dump of the cluster, its secrets beside it.
  await m.must(t, 'backup-job', ctx);
  const day = path.join(m.root, 'var/backups/lumivane', fs.readdirSync(path.join(m.root, 'var/backups/lumivane')).find((d) => /^\d{4}-/.test(d)));
  assert.strictEqual(fs.readFileSync(path.join(day, 'lumivane.dump')).subarray(0, 5).toString(), 'PGDMP', 'a pg_dump archive');
  assert.ok(fs.existsSync(path.join(day, 'secrets.env')), 'secrets.env beside it');
});

// The guide's four ports on a machine, from the system, all at once.
async function systemPorts() {
  const held = await Promise.all([0, 1, 2, 3].map(() => new Promise((resolve, reject) => {
    const probe = net.createServer().on('error', reject);
    probe.listen(0, '127.0.0.1', () => resolve(probe));
  })));
  const [a, b, c, d] = held.map((probe) => probe.address().port);
  await Promise.all(held.map((probe) => new Promise((resolve) => probe.close(resolve))));
  return { 1337: a, 1338: b, 1399: c, 1400: d };
}

// A lost machine: the daily job's copy off the machine is all that is left;
// a new machine (its day-one machine block, the same far side) is restored
// from it by the guide's blocks. The builds, the token and the ids come back.
async function lostMachine(t, ctx, { postgres }) {
  const lostPorts = await systemPorts();
  const lost = machine(ctx.work, 'lost', lostPorts, ctx);
  const found = machine(ctx.work, 'found', await systemPorts(), ctx);
  const [upload] = await Promise.all([
    (async () => {
      await lost.must(t, 'machine', ctx);
      await lost.must(t, 'service', ctx);
      return uploadNote(lost.base, lost.token(), 'kept by the daily copy');
    })(),
    found.must(t, 'machine', ctx),
  ]);
  assert.strictEqual(upload.status, 200, upload.text);
  const builds = [upload];
  if (postgres) {
    await lost.must(t, 'to-postgres', ctx);
    builds.push(await uploadNote(lost.base, lost.token(), 'kept on PostgreSQL by the daily copy'));
    assert.strictEqual(builds[1].status, 200, builds[1].text);
  }
  await lost.must(t, 'backup-job', ctx);
  const [day] = fs.readdirSync(path.join(lost.root, 'offsite/lumivane')).filter((d) => /^\d{4}-\d\d-\d\d$/.test(d));
  const carried = fs.readdirSync(path.join(lost.root, 'offsite/lumivane', day)).sort();
  assert.deepStrictEqual(carried, postgres ? ['access-token', 'database', 'lumivane.dump', 'secrets.env', 'settings.env'] : ['access-token', 'lumivane.db', 'lumivane.db.ids', 'settings.env']);
  if (postgres) {
    // Its check, in a scratch folder with a cluster of its own, then nothing of it left running.
    const check = await lost.must(t, 'backup-check-postgres', ctx);
    assert.match(check, new RegExp(`^"id":${builds[1].id},$`, 'm'));
    assert.match(check, new RegExp(`^"total":${builds.length}$`, 'm'));
    assert.deepStrictEqual(fs.readdirSync(path.join(lost.root, 'tmp')), [], 'the scratch folder removed');
    const scratchPort = lostPorts[1399];
    assert.ok(await fetch(`http://127.0.0.1:${scratchPort}/api/health`).then(() => false, () => true), `the scratch server on ${scratchPort} stopped`);
  }
  const token = lost.token();
  lost.end();
  fs.symlinkSync(path.join(lost.root, 'offsite'), path.join(found.root, 'offsite'));
  const said = await found.must(t, 'lost-machine', ctx);
  assert.match(said, new RegExp(`restoring .*/${day}$`, 'm'));
  await found.must(t, postgres ? 'lost-machine-postgres' : 'lost-machine-sqlite', ctx);
  for (const [n, b] of builds.entries()) assert.strictEqual(await build(found.base, b.id), n ? 'kept on PostgreSQL by the daily copy' : 'kept by the daily copy');
  assert.strictEqual(found.token(), token);
  const next = await uploadNote(found.base, token, 'on the machine restored');
  assert.strictEqual(next.status, 200, next.text);
  assert.ok(next.id > builds.at(-1).id, `the next id ${next.id} is above the lost machine's ${builds.at(-1).id}`);
}

test("the guide's lost machine on SQLite: its daily copy off the machine restored onto a new one, as written", { skip: POSTGRES && 'run by the pass without PostgreSQL' }, async (t) => {
  const ctx = setUp(t);
  if (!ctx) return;
  await lostMachine(t, ctx, {});
});

test("the guide's lost machine on PostgreSQL: its daily dump checked, then restored onto a new one, as written", { skip: !POSTGRES && "needs PostgreSQL: dev.sh's PostgreSQL pass runs it (LUMIVANE_TEST_GUIDE_POSTGRES=1)" }, async (t) => {
  const ctx = setUp(t);
  if (!ctx) return;
  await lostMachine(t, ctx, { postgres: true });
});
