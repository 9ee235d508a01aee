// node --test server/test: the operator's guide's procedures (server/README.md,
// each code block after a line `<!-- guide: NAME -->`) run as written, so a
// command changed there that no longer works fails here. Each "machine" is a
// scratch folder standing for / (its /var/lib/lumivane, /srv/lumivane, /etc,
// ...): the test puts those paths, ports the system gives and the players'
// address into the blocks, and small programs on PATH stand in for what
// would touch this machine or what it lacks (test/support/guide-machine.js).
// Run as root, the machines' user lumivane is a real account made for the
// run, and sudo, runuser, install -o, chown and the units switch to it for
// real; their backup host's account is another one, which its ssh reaches
// through an sshd of root's; not root, the test says which parts it cannot
// show. The SQLite procedures run here; the PostgreSQL ones in dev.sh's
// PostgreSQL pass (LUMIVANE_TEST_GUIDE_POSTGRES=1), skipped elsewhere.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, uploadNote, SERVER } = require('./support/strapi');
const { onMachine, alive, freePorts, accountName, account, packages, writeShims, guard, hasRsync, startSshd } = require('./support/guide-machine');

const GUIDE = path.join(SERVER, 'README.md');
const POSTGRES = process.env.LUMIVANE_TEST_GUIDE_POSTGRES === '1';
// Blocks only the PostgreSQL pass runs; every other marked block the SQLite
// pass runs; the shared ones both passes run.
const POSTGRES_BLOCKS = ['to-postgres', 'nginx-upstream', 'backup-check-postgres', 'lost-machine-postgres', 'old-machine-postgres'];
const SHARED_BLOCKS = ['shell', 'lost-machine', 'new-machine-check', 'backup-host', 'backup-host-key'];
// One path of a pass alone, for trying a slip of the guide quickly
// (LUMIVANE_TEST_GUIDE_ONLY=year, move or lost, comma-separated): the
// skip reason of any other path.
const only = (name) => {
  const paths = process.env.LUMIVANE_TEST_GUIDE_ONLY;
  return paths && !paths.split(',').includes(name) ? `LUMIVANE_TEST_GUIDE_ONLY=${paths}` : false;
};
// The blocks run in this process, and whether its tests ran at all.
const ran = new Set();
const completed = new Set();

// The guide's blocks by name: the fenced block after each marker line.
function guideBlocks() {
  const blocks = new Map();
  for (const m of fs.readFileSync(GUIDE, 'utf8').matchAll(/^<!-- guide: ([a-z-]+) -->\n```sh\n([^]*?)^```$/gm)) {
    assert.ok(!blocks.has(m[1]), `one block named ${m[1]}`);
    blocks.set(m[1], m[2]);
  }
  return blocks;
}

// What a clone of this checkout holds: its files, not what runs of it left
// (the framework's database/migrations, made private by whoever ran it,
// which the service user could not read back). Without git, the copy
// the other tests use.
function cloneOf(to) {
  const listed = spawnSync('git', ['ls-files', '-z', '--cached', '--others', '--exclude-standard'], { cwd: SERVER, encoding: 'utf8' });
  if (listed.status !== 0) return copyServer(to);
  for (const file of listed.stdout.split('\0').filter(Boolean)) {
    const from = path.join(SERVER, file);
    if (!fs.existsSync(from)) continue;
    fs.mkdirSync(path.dirname(path.join(to, file)), { recursive: true });
    fs.cpSync(from, path.join(to, file), { preserveTimestamps: true });
  }
}

// The test's part of the pasted shell's start: no prompts in the output,
// pipefail, and the first failed command and every later one said.
const PASTE_RC = `. ~/.bashrc
PS1= PS2=
set -o pipefail
guide_failed=
guide_err() { [ -n "$guide_failed" ] || { guide_failed=$1; echo "GUIDE-FAILED $1: $BASH_COMMAND" >&2; }; }
guide_debug() { [ -z "$guide_failed" ] || [ "$BASH_COMMAND" = 'guide_err $?' ] || echo "GUIDE-WENT-ON $BASH_COMMAND" >&2; }
trap 'guide_err $?' ERR
trap guide_debug DEBUG
`;

// A scratch machine: / under /tmp/guide-*, the packages this checkout
// installed standing in the cache's place (the unit's cache), and a shell.
// Its ports, the guide's 1337, 1338, 1399 and 1400, and the proxy's 443
// where the players' address leads, are the system's.
function machine(name, ctx) {
  const { work, installs, source, bin, machines, who } = ctx;
  const [players, second, check, aside, proxy] = ctx.ports.splice(0, 5);
  const PORTS = { 443: proxy, 1337: players, 1338: second, 1399: check, 1400: aside };
  const root = path.join(work, name);
  for (const d of ['etc/systemd/system', 'etc/nginx/sites-available', 'etc/nginx/sites-enabled', 'usr/local/bin', 'root', 'home', 'var/lib', 'var/backups', 'var/cache/lumivane-server', 'srv', 'tmp'])
    fs.mkdirSync(path.join(root, d), { recursive: true });
  // The postgres user reaches run.sh's cluster in the data folder.
  for (const d of ['', 'var', 'var/lib']) fs.chmodSync(path.join(root, d), 0o711);
  fs.chmodSync(path.join(root, 'root'), 0o700);
  fs.chmodSync(path.join(root, 'tmp'), 0o1777);
  // backup.example.net, a scratch / of its own (the backup-host block sets
  // it up); offsite is its account lumivane's home.
  const far = path.join(root, 'far');
  for (const d of ['etc', 'usr/local/bin', 'root', 'home', 'run', 'tmp']) fs.mkdirSync(path.join(far, d), { recursive: true });
  for (const d of ['', 'home']) fs.chmodSync(path.join(far, d), 0o755);
  fs.chmodSync(path.join(far, 'tmp'), 0o1777);
  fs.symlinkSync('far/home/lumivane', path.join(root, 'offsite'));
  fs.symlinkSync(installs, path.join(root, 'var/cache/lumivane-server', path.basename(installs)));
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
    GUIDE_USER: who.name,
    GUIDE_BIN: bin,
  });
  const m = { root, env, ports: PORTS, data: path.join(root, 'var/lib/lumivane'), base: `http://127.0.0.1:${PORTS[1337]}`, public: `http://127.0.0.1:${PORTS[443]}`, unit: `lumivane@${PORTS[1337]}.service` };
  // A shell's text as root on the machine (on its backup host with
  // { far: true }), to its end or 240 s (then its whole group killed):
  // { status, output }.
  const shells = new Set();
  m.shells = () => [...shells];
  const on = (far) => (far ? fs.realpathSync(path.join(root, 'far')) : root);
  m.sh = (text, pasted, { far } = {}) =>
    new Promise((resolve) => {
      const at = on(far);
      const args = pasted ? ['--noediting', '--rcfile', path.join(at, 'run/paste.rc'), '-i'] : ['-c', text];
      const where = far ? { ...env, GUIDE_ROOT: at, HOME: path.join(at, 'root'), TMPDIR: path.join(at, 'tmp'), GUIDE_USER: who.far.name } : env;
      const child = spawn('bash', args, { cwd: path.join(at, 'root'), env: where, stdio: [pasted ? 'pipe' : 'ignore', 'pipe', 'pipe'], detached: true });
      if (pasted) child.stdin.end(text);
      shells.add(child.pid);
      let output = '';
      child.stdout.on('data', (c) => (output += c));
      child.stderr.on('data', (c) => (output += c));
      const timer = setTimeout(() => process.kill(-child.pid, 'SIGKILL'), 240000);
      child.on('close', (status) => {
        clearTimeout(timer);
        shells.delete(child.pid);
        resolve({ status, output });
      });
    });
  // A block as an operator pastes it into a root shell: an interactive bash
  // that began with the guide's two lines (root's ~/.bashrc), reading the
  // block a line at a time, a failure not ending it (history expansion and
  // aliases as there). Its first command that fails is the block's failure,
  // as under set -e (and pipefail: a pipe hiding a failure is one too);
  // every top-level command after it is one the block went on to:
  // { status, output, failed, wentOn }.
  m.run = async (name, { blocks, far }) => {
    ran.add(name).add('shell');
    const at = on(far);
    fs.mkdirSync(path.join(at, 'run'), { recursive: true });
    fs.writeFileSync(path.join(at, 'root/.bashrc'), onMachine(blocks.get('shell'), at, PORTS));
    fs.writeFileSync(path.join(at, 'run/paste.rc'), PASTE_RC);
    const res = await m.sh(onMachine(blocks.get(name), at, PORTS), true, { far });
    const failed = (/^GUIDE-FAILED (.*)$/m.exec(res.output) || [])[1] || null;
    const wentOn = [...new Set([...res.output.matchAll(/^GUIDE-WENT-ON (.*)$/gm)].map((w) => w[1]))];
    // Killed (its time out), it failed too.
    return { ...res, status: failed || res.status !== 0 ? 1 : 0, failed, wentOn };
  };
  // A block that must fail as pasted: it stops at its failure, running
  // nothing after it.
  m.fails = async (name, options) => {
    const res = await m.run(name, options);
    assert.ok(res.failed, `the block "${name}" must fail:\n${res.output}`);
    assert.deepStrictEqual(res.wentOn, [], `pasted, the block "${name}" went on past its failure (${res.failed}):\n${res.output}`);
    return res;
  };
  m.must = async (t, name, options) => {
    const began = Date.now();
    const res = await m.run(name, options);
    t.diagnostic(`${path.basename(root)}: ${name} in ${((Date.now() - began) / 1000).toFixed(1)} s`);
    if (res.status !== 0 || res.wentOn.length) {
      // What the units printed: why one that was started did not answer.
      const run = path.join(root, 'run');
      const journals = fs.existsSync(run) ? fs.readdirSync(run).filter((f) => f.endsWith('.journal')) : [];
      const tails = journals.map((f) => `--- ${f}:\n${fs.readFileSync(path.join(run, f), 'utf8').split('\n').slice(-15).join('\n')}`);
      assert.fail(`the guide's block "${name}" failed on ${path.basename(root)}:\n${res.output}\n${tails.join('\n')}`);
    }
    return res.output;
  };
  m.enabled = (unit) => fs.existsSync(path.join(root, 'run', `${unit}.enabled`));
  m.active = (unit) => {
    const file = path.join(root, 'run', `${unit}.pid`);
    if (!fs.existsSync(file)) return false;
    return unit.endsWith('.timer') || alive(Number(fs.readFileSync(file, 'utf8')));
  };
  m.token = () => fs.readFileSync(path.join(m.data, 'access-token'), 'utf8').trim();
  // The writes the units' processes were refused (EACCES): the framework
  // says so at each start when the service user's home is not its own.
  m.refused = () => {
    const run = path.join(root, 'run');
    const journals = fs.existsSync(run) ? fs.readdirSync(run).filter((f) => f.endsWith('.service.journal')) : [];
    return journals.flatMap((f) => fs.readFileSync(path.join(run, f), 'utf8').split('\n').filter((l) => l.includes('EACCES')).map((l) => `${f}: ${l}`));
  };
  m.journal = (name = 'journal') => {
    const file = path.join(root, 'run', name);
    return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  };
  // Whatever the outcome, before the folder goes: the units' processes
  // (ended as systemd would), then anything run.sh started on a data folder
  // of this machine (the cluster too), by stop.sh as the folder's owner.
  m.end = () => {
    // A block still at work (the test ended before it) starts nothing more.
    for (const pid of shells) {
      try {
        process.kill(-pid, 'SIGKILL');
      } catch (e) {
        // ended meanwhile
      }
    }
    const run = path.join(root, 'run');
    // A cluster's unit is left to stop.sh below: a fast shutdown after its servers.
    for (const f of fs.existsSync(run) ? fs.readdirSync(run).filter((n) => n.endsWith('.service.pid') && !n.includes('cluster')) : []) {
      const pid = Number(fs.readFileSync(path.join(run, f), 'utf8'));
      if (!alive(pid)) continue;
      process.kill(pid, 'SIGTERM');
      const end = Date.now() + 30000;
      while (alive(pid) && Date.now() < end) spawnSync('sleep', ['0.1']);
      if (alive(pid)) process.kill(pid, 'SIGKILL');
    }
    const dataDirs = [m.data, ...fs.readdirSync(path.join(root, 'tmp')).map((d) => path.join(root, 'tmp', d))];
    for (const dir of dataDirs.filter((d) => fs.existsSync(d))) {
      const { uid, gid } = fs.statSync(dir);
      const as = uid === process.getuid() ? [] : ['setpriv', `--reuid=${uid}`, `--regid=${gid}`, '--clear-groups'];
      const [program, ...args] = [...as, 'bash', path.join(root, 'srv/lumivane/server/stop.sh')];
      spawnSync(program, args, { env: { ...env, LUMIVANE_DATA_DIR: dir }, cwd: '/', stdio: 'ignore' });
    }
  };
  // The machine's clock and its backup host's on to the day (days from
  // today), its running timers running what elapsed meanwhile.
  m.day = (days) => {
    for (const at of [root, on(true)]) fs.writeFileSync(path.join(at, 'run', 'days'), String(days));
    return m.sh('systemctl elapse');
  };
  // The backup host of another machine this one's too (the same account there).
  m.shareFar = (other) => {
    fs.rmSync(path.join(root, 'far'), { recursive: true });
    fs.symlinkSync(path.join(other.root, 'far'), path.join(root, 'far'));
  };
  machines.push(m);
  return m;
}

async function setUp(t, count) {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  // The backup host's key runs rrsync and nothing else: the real one, or nothing shown.
  if (!hasRsync()) {
    if (process.env.CI === 'true') assert.fail('rsync and rrsync (Debian\'s rsync) and python3 are needed: dev.sh installs them');
    t.skip('needs rsync, its rrsync and python3 (dev.sh installs them)');
    return null;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'guide-'));
  fs.chmodSync(work, 0o711);
  // However the run ends, interrupted too, a process of its own ends what
  // it left, the account too once made (guide-machine.js); on the test's
  // end, first the stops a machine would make.
  const name = accountName();
  guard({ work, name });
  const who = account(name);
  const machines = [];
  let sshd = null;
  t.after(() => {
    try {
      for (const m of machines) m.end();
    } finally {
      if (sshd) sshd.stop();
      who.remove();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
  // Said loudly: what a run that is not root does not show.
  for (const line of who.skipped) {
    t.diagnostic(line);
    process.stderr.write(`SKIPPED: ${line}\n`);
  }
  const source = path.join(work, 'checkout');
  cloneOf(path.join(source, 'server'));
  const bin = path.join(work, 'bin');
  for (const line of writeShims(bin)) {
    t.diagnostic(line);
    process.stderr.write(`SKIPPED: ${line}\n`);
  }
  // The backup hosts' account is another one: an sshd of root's runs its
  // sessions as it, whoever calls.
  if (who.switches) sshd = startSshd(work, who.far);
  const installs = packages(path.dirname(modules), who);
  return { work, installs, source, bin, machines, who, ports: await freePorts(5 * count), blocks: guideBlocks() };
}

const build = async (base, id) => {
  const res = await fetch(`${base}/api/dbuilds/${id}`);
  return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
};
// Whether nothing listens on host:port.
const closed = (host, port) =>
  new Promise((resolve) => {
    const socket = net.connect({ host, port }, () => (socket.destroy(), resolve(false)));
    socket.on('error', () => resolve(true));
  });
const health = (base) => fetch(`${base}/api/health`).then((res) => res.status, () => 'no answer');
// An upload as a player's app sends it, from a loopback address of its own,
// so that through the machine's proxy each player is a client of its own
// (the upload limit counts per client); forwardedFor, an X-Forwarded-For
// of the client's own: { status, id, text, note }.
function uploadFrom(base, token, note, address, forwardedFor) {
  const body = JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ note }) } });
  return new Promise((resolve, reject) => {
    const headers = { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body), authorization: `Bearer ${token}` };
    if (forwardedFor) headers['x-forwarded-for'] = forwardedFor;
    const req = http.request(`${base}/api/dbuilds/`, { method: 'POST', localAddress: address, agent: false, headers }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (c) => (text += c));
      res.on('end', () => resolve({ status: res.statusCode, id: res.statusCode === 200 ? JSON.parse(text).data.id : null, text, note }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}
// Polled until it holds or ms have passed: whether it held.
async function until(check, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 250))) if (await check()) return true;
  return check();
}
// The copy checks' scratch folders (mktemp's) left in the machine's /tmp;
// what the packages keep there of their own (swc's) is no matter.
const scratchLeft = (m) => fs.readdirSync(path.join(m.root, 'tmp')).filter((d) => d.startsWith('tmp.'));
const owner = (file) => fs.statSync(file).uid;
const processUid = (pid) => Number(/^Uid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

// The content block's placeholders filled as an operator would: the first
// video of a bare database is 1, the build is the player's.
function contentBlocks(blocks, buildId) {
  const text = blocks
    .get('content')
    .replace('[--build URL]', `--build https://builds.example.org/build.html?id=${buildId}`)
    .replace('[--description TEXT]', "--description 'A full clear'")
    .replace('[--title T]', "--title 'Verified build'")
    .replace('[--info TEXT]', "--info 'Checked by hand'")
    .replaceAll('--title T', "--title 'Abyss run'")
    .replace('--user U', "--user 'a player'")
    .replace('--link URL', '--link https://videos.example.org/watch/1')
    .replace('--image URL', '--image https://videos.example.org/1.jpg')
    .replace(/(video (?:change|remove)) ID\b/g, '$1 1')
    .replace(/(build (?:verify|official|unofficial|unverify)) ID\b/g, `$1 ${buildId}`);
  assert.doesNotMatch(text.replace(/#.*$/gm, ''), /\b(T|U|URL|ID|TEXT)\b|\[/, 'every placeholder of the content block filled');
  return new Map(blocks).set('content', text);
}
const version = (base) => fetch(`${base}/api/version`).then((res) => res.text());

// Day one's second block on a machine the players' name does not lead to
// yet: pasted, it stops at certbot, the server checked and its first backup
// taken before that, nothing of nginx's changed (a site naming certificates
// certbot never made keeps nginx from starting); once the name leads
// there, the block again, the first backup kept.
async function service(t, ctx, m) {
  const early = await m.fails('service', ctx);
  assert.match(early.output, /NXDOMAIN/, 'it stopped at certbot');
  assert.match(early.output, /"status":"up"/, 'the health check before certbot');
  assert.match(early.output, /^400$/m, 'the token taken before certbot');
  const first = path.join(m.root, 'var/backups/lumivane/first.db');
  assert.ok(fs.existsSync(first), 'the first backup before certbot');
  const sites = ['sites-available', 'sites-enabled'].flatMap((d) => fs.readdirSync(path.join(m.root, 'etc/nginx', d)));
  assert.deepStrictEqual(sites, [], 'no site of nginx written before certbot');
  assert.ok(!m.active('nginx.service'), 'nginx not started');
  // A copy taken again would hold the same rows: the file itself is kept.
  const firstCopy = fs.statSync(first);
  pointName(m);
  await proxied(t, ctx, m);
  const kept = fs.statSync(first);
  assert.deepStrictEqual([kept.ino, kept.mtimeMs], [firstCopy.ino, firstCopy.mtimeMs], 'the first backup kept');
}
// Day one's second block on a machine the name leads to, the server there
// already: the proxy answers by the players' address, nginx -t passes.
async function proxied(t, ctx, m) {
  await m.must(t, 'service', ctx);
  assert.strictEqual(await health(m.public), 200, 'through the proxy');
  const test = await m.sh('nginx -t');
  assert.strictEqual(test.status, 0, test.output);
}
// The players' name leads to the machine from now on.
const pointName = (m) => fs.writeFileSync(path.join(m.root, 'run', 'named'), '');

// The new machine's check on a build the old one held, on one of its ports.
function movedCheck(blocks, id, port = 1337) {
  const text = blocks.get('new-machine-check').replace(/\/api\/dbuilds\/32\b/g, `/api/dbuilds/${id}`).replace(/\b1337\b/g, String(port));
  assert.match(text, new RegExp(`/api/dbuilds/${id}\\b`), 'the check asks for the build');
  return new Map(blocks).set('new-machine-check', text);
}

// Day one on a scratch machine, and a player's upload: { m, upload }.
async function dayOne(t, ctx, name, note) {
  const m = machine(name, ctx);
  await m.must(t, 'machine', ctx);
  await service(t, ctx, m);
  assert.ok(m.enabled(m.unit) && m.active(m.unit), 'the unit enabled and running');
  // The service's user, not root, holds what it runs on, and runs the unit.
  const { uid } = ctx.who;
  assert.strictEqual(processUid(Number(fs.readFileSync(path.join(m.root, 'run', `${m.unit}.pid`), 'utf8'))), uid, "the unit's process runs as the service's user");
  for (const f of [m.data, path.join(m.data, 'settings.env'), path.join(m.data, 'access-token'), path.join(m.root, 'var/cache/lumivane-server')])
    assert.strictEqual(owner(f), uid, `${f} is the service user's`);
  assert.strictEqual(fs.statSync(path.join(m.data, 'settings.env')).mode & 0o777, 0o600);
  for (const d of [m.data, path.join(m.root, 'var/backups/lumivane')]) assert.strictEqual(fs.statSync(d).mode & 0o777, 0o700, `${d} private`);
  assert.ok(fs.existsSync(path.join(m.root, 'var/backups/lumivane/first.db')));
  // The server behind the proxy only: on loopback, closed to the machine's
  // other addresses (127.0.0.2 stands for them).
  assert.ok(await closed('127.0.0.2', m.ports[1337]), 'the server listens on loopback only');
  // The players' address is the one origin whose pages may read the API.
  const cors = await fetch(`${m.public}/api/version`, { headers: { origin: m.public } });
  assert.strictEqual(cors.headers.get('access-control-allow-origin'), m.public, 'the website at the players\' address reads the API');
  assert.deepStrictEqual(m.refused(), [], "no write refused to the units (the service user's home its own)");
  // A player's upload through the proxy at the players' address, with an
  // address of his choosing in a header of his own: the proxy's hop is the
  // one the server takes.
  const upload = await uploadFrom(m.public, m.token(), note, '127.3.0.1', '10.6.6.6');
  assert.strictEqual(upload.status, 200, upload.text);
  return { m, upload };
}

// The daily job on `days` days from today, as its timer starts it (the
// guide's block runs it on the first; then the machine's clock moves on a
// day at a time and the timer runs what its schedule says), a player's
// upload through the proxy before each day's copy, so that each copy's
// newest build is another one. On the day `off` the machine is off at the
// timer's hour and starts after it: the timer catches up. The last days
// fail, one for each of `fails` (what it does to the machine, and what
// undoes it): the job fails, no folder of that day is made and every
// earlier copy is left as it was, here and off the machine. The days whose
// copy was taken, the dated folders kept, and the uploads, each with its
// day and whether a copy holds it.
async function dailyJob(t, ctx, m, days, fails = [], { off } = {}) {
  const uploads = [];
  const dated = (dir) => (fs.existsSync(dir) ? fs.readdirSync(dir).filter((d) => /^\d{4}-\d\d-\d\d$/.test(d)).sort() : []);
  const backups = path.join(m.root, 'var/backups/lumivane');
  const offsite = path.join(m.root, 'offsite/lumivane');
  const ran = [];
  const began = Date.now();
  for (let day = 0; day < days; day++) {
    const upload = await uploadFrom(m.public, m.token(), `before the copy of day ${day}`, `127.4.${day}.1`);
    assert.strictEqual(upload.status, 200, upload.text);
    const date = new Date(Date.now() + day * 86400000).toISOString().slice(0, 10);
    const fails1 = fails[day - (days - fails.length)];
    uploads.push({ ...upload, day, copied: !fails1, unsent: fails1 === transferFails });
    if (day === 0) {
      await backupKey(t, ctx, m);
      await m.must(t, 'backup-job', ctx);
      assert.ok(m.enabled('lumivane-backup.timer') && m.active('lumivane-backup.timer'), 'the timer enabled and started');
    } else if (fails1) {
      const [here, there] = [dated(backups), dated(offsite)];
      const undo = await fails1(m);
      const res = await m.day(day);
      if (undo) undo();
      assert.notStrictEqual(res.status, 0, `the daily job on day ${day}, its copy failing (${fails1.name}), must fail:\n${res.output}`);
      assert.deepStrictEqual([dated(backups), dated(offsite)], [here, there], `after the failed day ${date} (${fails1.name}), every earlier copy and no new one, here and off the machine`);
      // A copy the backup host did not take stays here, marked so.
      assert.strictEqual(fs.existsSync(path.join(backups, `${date}.unsent`)), fails1 === transferFails, `${date}.unsent here after ${fails1.name}`);
      continue;
    } else if (day === off) {
      // Off over the timer's hour: the timer, started again at the boot, runs the job it missed.
      for (const step of [() => m.sh('systemctl stop lumivane-backup.timer'), () => m.day(day), () => m.sh('systemctl start lumivane-backup.timer')]) {
        const res = await step();
        assert.strictEqual(res.status, 0, res.output);
      }
    } else {
      const res = await m.day(day);
      assert.strictEqual(res.status, 0, `the daily job on day ${day}:\n${res.output}`);
    }
    assert.ok(dated(backups).includes(date) && dated(offsite).includes(date), `the copy of day ${day} (${date}${day === off ? ', the machine off at the timer\'s hour' : ''}), here and off the machine, as the timer runs the job`);
    ran.push(date);
  }
  if (days > 1) t.diagnostic(`${path.basename(m.root)}: the daily job on ${days - 1} more days in ${((Date.now() - began) / 1000).toFixed(1)} s`);
  return { kept: dated(backups), offsite: dated(offsite), ran, backups, uploads };
}

// The daily job's SSH key as the guide's block makes it, and the line it
// prints put in the backup account's authorized_keys, as that account's
// owner would; the backup host set up first by its block, where it was not.
async function backupKey(t, ctx, m) {
  if (!fs.existsSync(path.join(m.root, 'far/usr/local/bin/lumivane-offsite'))) await m.must(t, 'backup-host', { ...ctx, far: true });
  const out = await m.must(t, 'backup-key', ctx);
  // Asked for one, an operator types it, and the job run by its timer cannot.
  assert.doesNotMatch(out, /passphrase/i, 'the key made without asking for a passphrase');
  const [line] = /^.*\bssh-ed25519 .*$/m.exec(out) || [];
  assert.ok(line, `the key's line printed:\n${out}`);
  // Pasted on the backup host with the printed line in place of the guide's.
  const block = ctx.blocks.get('backup-host-key');
  const [, placeholder] = /^(command=.*)$/m.exec(block) || [];
  assert.ok(placeholder, "the key's line in the backup host's block");
  await m.must(t, 'backup-host-key', { blocks: new Map(ctx.blocks).set('backup-host-key', block.replace(placeholder, () => line)), far: true });
  const keys = path.join(m.root, 'offsite/.ssh/authorized_keys');
  assert.deepStrictEqual(fs.readFileSync(keys, 'utf8'), `${line}\n`, 'the key the only one of the account');
  assert.deepStrictEqual([owner(keys), fs.statSync(keys).mode & 0o777], [ctx.who.far.uid, 0o600]);
}

// The copies off the machine are the backup host's: a local loss never
// takes one, and the job's key can neither remove nor change one nor run a
// shell there. The three oldest local days removed by hand (as for a full
// disk), the next day's job leaves the backup host its newest 14 by its own
// days; then, with the job's key, what an intruder on the server would try,
// each refused, every copy there as it was and nothing else there touched;
// the copies the backup account's alone, the server's user reading none of
// them; and both sides' days as the guide lists them.
async function offsiteKept(t, m, { kept, offsite, who }) {
  const backups = path.join(m.root, 'var/backups/lumivane');
  const far = path.join(m.root, 'offsite/lumivane');
  const dated = (dir) => fs.readdirSync(dir).filter((d) => /^\d{4}-\d\d-\d\d$/.test(d)).sort();
  for (const day of kept.slice(0, 3)) fs.rmSync(path.join(backups, day), { recursive: true });
  const res = await m.day(17);
  assert.strictEqual(res.status, 0, res.output);
  const next = new Date(Date.now() + 17 * 86400000).toISOString().slice(0, 10);
  assert.deepStrictEqual(dated(backups), [...kept.slice(3), next], 'here: what was left, and the new day');
  const sent = [...offsite, next];
  const there = dated(far);
  assert.deepStrictEqual(there.filter((d) => !sent.includes(d)), [], 'off the machine: only the days sent');
  assert.deepStrictEqual(sent.slice(-14).filter((d) => !there.includes(d)), [], "off the machine: its own newest 14, the days lost here kept");
  assert.ok(there.includes(sent[0]), `off the machine: the first of its week and month kept (${there})`);
  // Every file of the copies there, with its bytes.
  const copies = () => {
    const files = {};
    for (const day of dated(far)) for (const f of fs.readdirSync(path.join(far, day))) files[`${day}/${f}`] = crypto.createHash('sha256').update(fs.readFileSync(path.join(far, day, f))).digest('hex');
    return files;
  };
  // Every file of the backup host but the copies and what the offsite
  // command keeps beside them: its programs, root's, and the account's key.
  const farRoot = fs.realpathSync(path.join(m.root, 'far'));
  const home = fs.realpathSync(path.join(m.root, 'offsite'));
  const untouched = () => {
    const files = {};
    const walk = (dir) => {
      for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, e.name);
        if (dir === home && (e.name === 'lumivane' || e.name.startsWith('.lumivane-'))) continue;
        const st = fs.lstatSync(p);
        if (e.isDirectory()) walk(p);
        else files[path.relative(farRoot, p)] = `${st.uid} ${(st.mode & 0o7777).toString(8)} ${e.isFile() ? crypto.createHash('sha256').update(fs.readFileSync(p)).digest('hex') : ''}`;
      }
    };
    walk(farRoot);
    return files;
  };
  const before = copies();
  const elsewhere = untouched();
  const oldest = dated(far)[0];
  const as = 'sudo -u lumivane';
  const host = 'lumivane@backup.example.net';
  const tries = [
    `${as} ssh ${host} 'rm -rf ~/lumivane'`,
    `${as} ssh ${host} 'sh -c "echo > ~/lumivane/${oldest}/lumivane.db"'`,
    `${as} ssh ${host} 'rsync --server -logDtpre.iLsfxCIvu --delete . lumivane/'`,
    `empty=$(${as} mktemp -d) && ${as} rsync -a --delete "$empty/" ${host}:`,
    `${as} rsync -a /etc/hostname ${host}:../${oldest}/lumivane.db`,
    `${as} rsync -a /etc/hostname ${host}:/home/lumivane/lumivane/${oldest}/lumivane.db`,
    `${as} rsync -a /etc/hostname ${host}:../.ssh/authorized_keys`,
    `${as} rsync -a /etc/hostname ${host}:../../../usr/local/bin/lumivane-offsite`,
  ];
  const said = [];
  for (const command of tries) said.push(`${command}: ${(await m.sh(command)).output}`);
  // Nor a way through the host to another machine (the key's restrict).
  const through = await m.sh(`${as} ssh -W 127.0.0.1:22 ${host}`);
  assert.match(through.output, /administratively prohibited/, `a forwarding through the backup host: ${through.output}`);
  assert.deepStrictEqual(copies(), before, `every copy on the backup host as it was after:\n${said.join('\n')}`);
  assert.deepStrictEqual(untouched(), elsewhere, `nothing else on the backup host touched:\n${said.join('\n')}`);
  // The copies are the backup account's, another than the server's user,
  // who reads none of them.
  if (who.switches) {
    const notTheirs = [];
    const walk = (dir) => {
      for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, e.name);
        if (fs.lstatSync(p).uid !== who.far.uid) notTheirs.push(p);
        if (e.isDirectory()) walk(p);
      }
    };
    walk(far);
    assert.deepStrictEqual(notTheirs, [], "every copy the backup account's own");
    const files = Object.keys(before).map((f) => path.join(far, f));
    const reads = `for f in ${files.join(' ')}; do head -c 1 "$f" >/dev/null 2>&1 && echo "read: $f"; done; ls ${far} >/dev/null 2>&1 && echo "listed: ${far}"; true`;
    const read = await m.sh(`sudo -u lumivane bash -c '${reads}'`);
    assert.strictEqual(read.status, 0, read.output);
    assert.strictEqual(read.output, '', "the server's user reads nothing of the copies");
  } else {
    t.diagnostic("not root: the backup host's copies as the server's user reads them are not seen");
  }
  // Both sides' days, as the guide says to list them.
  const listed = await m.sh(`ls ${backups}; ${as} ssh ${host} days`);
  assert.strictEqual(listed.status, 0, listed.output);
  const here = fs.readdirSync(backups).filter((f) => !f.startsWith('.')).sort();
  assert.deepStrictEqual(listed.output.trim().split('\n'), [...here, ...dated(far).map((d) => `${d}/`)], listed.output);
  // The job run again on that day (by hand, or a move's last copy): kept
  // beside the first there and here, which stays as it was.
  const first = copies();
  const upload = await uploadFrom(m.public, m.token(), 'between two copies of a day', '127.5.0.1');
  assert.strictEqual(upload.status, 200, upload.text);
  const again = await m.sh('systemctl start lumivane-backup');
  assert.strictEqual(again.status, 0, again.output);
  assert.deepStrictEqual(copies(), first, 'every copy there as it was');
  for (const dir of [far, backups]) assert.deepStrictEqual(fs.readdirSync(dir).filter((d) => d.startsWith(next)).sort(), [next, `${next}.2`], `the day's two copies in ${dir}`);
  const Database = require('better-sqlite3');
  const db = new Database(path.join(far, `${next}.2`, 'lumivane.db'), { readonly: true });
  assert.deepStrictEqual(db.prepare('SELECT max(id) AS id FROM dbuilds').get(), { id: upload.id }, 'the second copy holds the upload between them');
  db.close();
}

// What makes a day's copy fail: on SQLite the database unreadable to the
// job (its mode given back after), on PostgreSQL the cluster stopped.
const copyFails = (postgres) => async function copyFails(m) {
  if (postgres) {
    const res = await m.sh('systemctl stop lumivane-cluster');
    assert.strictEqual(res.status, 0, res.output);
    return;
  }
  const db = path.join(m.data, 'data.db');
  const mode = fs.statSync(db).mode & 0o777;
  fs.chmodSync(db, 0);
  return () => fs.chmodSync(db, mode);
};
// The backup host out of reach for the day's run: the copy is whole, its
// transfer fails.
async function transferFails(m) {
  const flag = path.join(m.root, 'run/unreachable');
  fs.writeFileSync(flag, '');
  return () => fs.rmSync(flag);
}

test("the guide's procedures on SQLite, as written: day one, day to day, what goes wrong, the upgrade and the move to a new machine", { skip: (POSTGRES && 'run by the pass without PostgreSQL') || (process.env.LUMIVANE_TEST_PG_STATE && 'tried in the pass on SQLite'), concurrency: true }, async (t) => {
  const ctx = await setUp(t, 5);
  if (!ctx) return;
  const { uid } = ctx.who;
  const year = t.test('day one, day to day and the daily backup over 17 days with its check', { skip: only('year') }, async (t) => {
    const { m, upload } = await dayOne(t, ctx, 'one', 'kept across the year');
    // Its check of the token fails on one the server does not take (401, not 400).
    const tokenFile = path.join(m.data, 'access-token');
    const token = fs.readFileSync(tokenFile, 'utf8');
    fs.writeFileSync(tokenFile, `${crypto.randomBytes(32).toString('hex')}\n`);
    const refused = await m.fails('service', ctx);
    fs.writeFileSync(tokenFile, token);
    assert.match(refused.output, /"status":"up"/, 'it failed past the health check');
    // One player's upload: its log line in the unit's journal, the build as players see it.
    // Behind the proxy, its line names the player's own address (dayOne's
    // 127.3.0.1), as the upload limit counts it.
    const blocks = new Map(ctx.blocks).set('player-upload', ctx.blocks.get('player-upload').replace(/\b1234\b/g, String(upload.id)));
    const said = await m.must(t, 'player-upload', { blocks });
    assert.match(said, /kept across the year/);
    assert.match(said, new RegExp(` 127\\.3\\.0\\.1 POST /api/dbuilds/ build ${upload.id} `), `the player's address in the log, not the one his header said:\n${said}`);
    // Day one's second block pasted once more (the first stopped at certbot):
    // the certificate asked for once.
    await proxied(t, ctx, m);
    assert.strictEqual(fs.readFileSync(path.join(m.root, 'run/certificates'), 'utf8'), 'builds.example.org\n', 'the certificate issued once');
    // The monitor says nothing of a server that answers, and is loud when
    // its health check answers 503 (the data folder not the server's own:
    // it cannot write), the process running.
    await m.must(t, 'monitor', ctx);
    assert.doesNotMatch(m.journal(), /unhealthy/);
    if (ctx.who.switches) {
      spawnSync('chown', ['-R', `${process.getuid()}:${process.getgid()}`, m.data]);
      assert.ok(await until(async () => (await health(m.base)) === 503, 120000), 'health answers 503 on a data folder not its own');
      await m.must(t, 'monitor', ctx);
      assert.match(m.journal(), new RegExp(`${m.ports[1337]} unhealthy`), 'the monitor loud on a 503');
      spawnSync('chown', ['-R', `${uid}:${ctx.who.gid}`, m.data]);
      assert.ok(await until(async () => (await health(m.base)) === 200, 120000), 'the server answers again');
    }
    // The daily job on 17 days, the backup host out of reach on the
    // 16th and the copy of the last one failing: the last 14 copies taken
    // kept, each with what a restore needs, the service user's and
    // private, off the machine too.
    const { kept, offsite, ran, backups, uploads } = await dailyJob(t, ctx, m, 17, [transferFails, copyFails(false)], { off: 6 });
    // Two days without a copy on the backup host: its monitor is loud.
    const quiet = (await m.must(t, 'monitor-backup', ctx), m.journal());
    assert.match(quiet, /no copy on the backup host in 26 hours/, 'the monitor loud on the second day without a copy off the machine');
    assert.strictEqual(ran.length, 15);
    assert.deepStrictEqual(kept, ran.slice(-14), 'the last 14 days kept');
    assert.deepStrictEqual(offsite, ran, 'every day sent kept off the machine (the oldest the first of its week)');
    for (const day of kept) {
      assert.strictEqual(owner(path.join(backups, day)), uid, `${day} is the service user's`);
      assert.strictEqual(fs.statSync(path.join(backups, day)).mode & 0o077, 0, `${day} is private`);
      for (const f of ['lumivane.db', 'lumivane.db.ids', 'access-token', 'settings.env'])
        assert.ok(fs.existsSync(path.join(backups, day, f)) && fs.existsSync(path.join(m.root, 'offsite/lumivane', day, f)), `${f} in ${day}, here and off the machine`);
    }
    // Its check, on the newest copy (the last days' failed): restored into a
    // scratch folder, its newest build and total as they were at that copy.
    const check = await m.must(t, 'backup-check', ctx);
    // The newest copy here is the one the backup host did not take.
    const copied = uploads.filter((u) => u.copied || u.unsent);
    const newest = copied.at(-1);
    assert.match(check, new RegExp(`^"id":${newest.id},$`, 'm'), `the newest copy's newest build, of day ${newest.day}:\n${check}`);
    assert.match(check, new RegExp(`^"total":${copied.length + 1}$`, 'm'), `the day-one upload and ${copied.length} daily ones:\n${check}`);
    assert.strictEqual(await build(m.base, upload.id), 'kept across the year');
    assert.deepStrictEqual(scratchLeft(m), [], 'the scratch folder removed');
    await offsiteKept(t, m, { kept, offsite, who: ctx.who });
    await m.must(t, 'monitor-backup', ctx);
    assert.strictEqual(m.journal(), quiet, "the monitor quiet once the day's copy is there");
    // The step for an older guide's machine does nothing here: the unit not stopped.
    const pid = fs.readFileSync(path.join(m.root, 'run', `${m.unit}.pid`), 'utf8');
    assert.match(await m.must(t, 'home-apart', ctx), new RegExp(`^${m.root}/home/lumivane$`, 'm'));
    assert.strictEqual(fs.readFileSync(path.join(m.root, 'run', `${m.unit}.pid`), 'utf8'), pid);
    completed.add('year');
  });
  // To a new machine: its day-one machine block, the old one's unit and
  // daily job stopped for good, the copy, token and settings carried; the
  // build and token answer. Then, there, a fault mended and the upgrade.
  const move = t.test('to a new machine with players uploading, permission denied there and the upgrade', { skip: only('move') }, async (t) => {
    const fresh = machine('new', ctx);
    // Its day one stopped part way (the packages' install cut off, as by a
    // network fault) runs again from its first line to its end, and keeps
    // the settings it finds (a line added by hand meanwhile).
    const cut = ctx.blocks.get('machine').replace(/^lumivane run\.sh --install-only.*$/m, 'false');
    assert.notStrictEqual(cut, ctx.blocks.get('machine'), "day one's block cut at the packages' install");
    const partWay = async () => {
      await fresh.fails('machine', { blocks: new Map(ctx.blocks).set('machine', cut) });
      const settings = path.join(fresh.data, 'settings.env');
      fs.appendFileSync(settings, '# the upload limit as it was agreed, added by hand\nLUMIVANE_UPLOAD_LIMIT=12\n');
      await fresh.must(t, 'machine', ctx);
      assert.match(fs.readFileSync(settings, 'utf8'), /^LUMIVANE_UPLOAD_LIMIT=12$/m, 'the line added by hand kept by the rerun');
      assert.strictEqual(owner(settings), uid);
    };
    const [{ m: old, upload }] = await Promise.all([dayOne(t, ctx, 'old', 'carried to the new machine'), partWay()]);
    const { uploads } = await dailyJob(t, ctx, old, 1);
    // Content: a video added, changed and removed, the build's marks set
    // and taken off, the version set; the move carries it.
    const content = await old.must(t, 'content', { blocks: contentBlocks(ctx.blocks, upload.id) });
    for (const done of ['video 1 added', 'video 1 changed', 'video 1 removed']) assert.match(content, new RegExp(done));
    assert.match(await version(old.base), /"2\.2"/);
    // The old machine's block while players upload through its proxy:
    // every upload answered before the stop comes across.
    const players = playersUploading([old.public, old.public], old.token(), true);
    assert.ok(await until(() => players.acknowledged.length >= 4, 60000), 'players upload before the move');
    // Its last copy first fails, the backup host out of reach: the block
    // stops there and the copy off the machine stays the day's earlier one;
    // started again as the guide says once the host answers, it is whole.
    const offsite = path.join(old.root, 'offsite/lumivane', new Date().toISOString().slice(0, 10));
    const earlier = fs.readFileSync(path.join(offsite, 'lumivane.db'));
    const undo = await transferFails(old);
    const failed = await old.fails('old-machine', ctx);
    undo();
    assert.match(failed.output, /lumivane-backup/, failed.output);
    assert.ok(fs.readFileSync(path.join(offsite, 'lumivane.db')).equals(earlier), "the day's earlier copy off the machine, as it was");
    const again = await old.sh('systemctl start lumivane-backup');
    assert.strictEqual(again.status, 0, again.output);
    await players.done;
    t.diagnostic(`${players.acknowledged.length} uploads acknowledged beside the move`);
    assert.ok(!old.enabled(old.unit) && !old.active(old.unit), "the old machine's unit stopped and disabled");
    assert.ok(!old.enabled('lumivane-backup.timer') && !old.active('lumivane-backup.timer'), "the old machine's daily job stopped and disabled");
    // The far side is the old machine's: the new machine's account there.
    fresh.shareFar(old);
    await backupKey(t, ctx, fresh);
    await fresh.must(t, 'lost-machine', ctx);
    await fresh.must(t, 'lost-machine-sqlite', ctx);
    pointName(fresh);
    await proxied(t, ctx, fresh);
    const builds = [upload, ...uploads, ...players.acknowledged];
    const newest = builds.reduce((a, b) => (b.id > a.id ? b : a));
    const moved = await fresh.must(t, 'new-machine-check', { blocks: movedCheck(ctx.blocks, newest.id) });
    assert.ok(moved.includes(newest.note), `the newest upload:\n${moved}`);
    assert.match(moved, /^400$/m);
    // A token the server does not take (401) fails the check.
    const tokenFile = path.join(fresh.data, 'access-token');
    const token = fs.readFileSync(tokenFile, 'utf8');
    fs.writeFileSync(tokenFile, `${crypto.randomBytes(32).toString('hex')}\n`);
    await fresh.fails('new-machine-check', { blocks: movedCheck(ctx.blocks, newest.id) });
    fs.writeFileSync(tokenFile, token);
    const lost = [];
    for (const b of builds) if ((await build(fresh.base, b.id)) !== b.note) lost.push(b.id);
    assert.deepStrictEqual(lost, [], 'every upload answered before the move is on the new machine');
    assert.strictEqual(fresh.token(), old.token());
    assert.match(await version(fresh.base), /"2\.2"/, 'the version set on the old machine');
    for (const f of [path.join(fresh.data, 'settings.env'), path.join(fresh.data, 'access-token'), path.join(fresh.data, 'data.db')]) assert.strictEqual(owner(f), uid, `${f} is the service user's`);
    for (const f of ['settings.env', 'access-token']) assert.strictEqual(fs.statSync(path.join(fresh.data, f)).mode & 0o777, 0o600, `${f} private`);
    const next = await uploadNote(fresh.base, fresh.token(), 'on the new machine');
    assert.ok(next.id > newest.id, `the next id ${next.id} is above the old machine's ${newest.id}`);
    // Permission denied: root's files wherever a command run as root leaves
    // them (the data folder, the checkout, the package cache, the backups),
    // the unit stops at its start and the monitor says so; the guide's
    // lines give them all back.
    const mended = ['var/lib/lumivane', 'srv/lumivane', 'var/cache/lumivane-server', 'var/backups/lumivane'].map((d) => path.join(fresh.root, d));
    for (const dir of mended) spawnSync('chown', ['-R', `${process.getuid()}:${process.getgid()}`, dir]);
    const restart = await fresh.sh(`systemctl restart ${fresh.unit}`);
    assert.strictEqual(restart.status, 0, restart.output);
    if (ctx.who.switches) {
      assert.ok(await until(() => !fresh.active(fresh.unit), 60000), 'the unit stopped on a data folder not its own');
      await fresh.must(t, 'monitor', ctx);
      assert.match(fresh.journal(), new RegExp(`${fresh.ports[1337]} unhealthy`));
    }
    await fresh.must(t, 'permission-denied', ctx);
    assert.ok(await until(async () => (await health(fresh.base)) === 200, 120000), 'the server answers again');
    if (ctx.who.switches) {
      const left = spawnSync('find', [...mended, '-user', String(process.getuid()), '!', '-type', 'l'], { encoding: 'utf8' }).stdout.trim();
      assert.strictEqual(left, '', "no file left root's where a command run as root leaves them");
    }
    // The upgrade, its repository out of reach: it stops at the pull, the
    // old version serving on as it was.
    const before = (await (await fetch(`${fresh.base}/api/health`)).json()).data.commit;
    const pid = fs.readFileSync(path.join(fresh.root, 'run', `${fresh.unit}.pid`), 'utf8');
    fs.writeFileSync(path.join(fresh.root, 'run/git-unreachable'), '');
    const unreachable = await fresh.fails('upgrade', ctx);
    fs.rmSync(path.join(fresh.root, 'run/git-unreachable'));
    assert.match(unreachable.failed, /\bgit\b.*\bpull\b/, unreachable.output);
    assert.strictEqual(fs.readFileSync(path.join(fresh.root, 'run', `${fresh.unit}.pid`), 'utf8'), pid, 'the unit not restarted');
    assert.strictEqual((await (await fetch(`${fresh.base}/api/health`)).json()).data.commit, before);
    // Then as written: a newer commit serves, the same builds after the restart.
    const latest = JSON.parse(await (await fetch(`${fresh.base}/api/dbuilds?sort[0]=updatedAt%3Adesc&pagination[page]=1&pagination[pageSize]=1`)).text());
    await upgrade(t, ctx, fresh);
    const after = (await (await fetch(`${fresh.base}/api/health`)).json()).data.commit;
    assert.notStrictEqual(after, before, 'the commit the upgrade pulled serves');
    assert.strictEqual(after, fs.readFileSync(path.join(fresh.root, 'srv/lumivane/server/.commit'), 'utf8').trim());
    assert.strictEqual(await build(fresh.base, upload.id), 'carried to the new machine');
    // The copy the upgrade took first is the way back: restored as a copy is
    // checked, it holds the builds as they were before it.
    const back = ctx.blocks
      .get('backup-check')
      .replace(/^day=.*$/m, 'day=$LUMIVANE_DATA_DIR')
      .replace('"$day/lumivane.db"', '/var/backups/lumivane/before-upgrade.db');
    assert.match(back, /before-upgrade\.db/, "the check's restore line found");
    const restored = await fresh.must(t, 'backup-check', { blocks: new Map(ctx.blocks).set('backup-check', back) });
    assert.match(restored, new RegExp(`^"id":${latest.data[0].id},$`, 'm'), restored);
    assert.match(restored, new RegExp(`^"total":${latest.meta.pagination.total}$`, 'm'), restored);
    completed.add('move');
  });
  // The lost machine was set up by an older guide: its home moved apart first.
  const lost = t.test("a lost machine, set up by an older guide and its service user's home moved apart: its daily copy off the machine restored onto a new one", { skip: only('lost') }, async (t) => {
    await lostMachine(t, ctx, { older: true });
    completed.add('lost');
  });
  await Promise.all([year, move, lost]);
});

test("the guide's procedures on PostgreSQL, as written: the move to it, the daily dump, its check, the move to a new machine and a lost machine", { skip: !POSTGRES && "needs PostgreSQL: dev.sh's PostgreSQL pass runs it (LUMIVANE_TEST_GUIDE_POSTGRES=1)", concurrency: true }, async (t) => {
  const ctx = await setUp(t, 5);
  if (!ctx) return;
  const move = t.test('the move to PostgreSQL, the daily dump, and the move to a new machine with players uploading', { skip: only('move') }, async (t) => {
    const fresh = machine('pgnew', ctx);
    const [{ m, upload }] = await Promise.all([dayOne(t, ctx, 'pg', 'moved to PostgreSQL'), fresh.must(t, 'machine', ctx)]);
    const out = await m.must(t, 'to-postgres', ctx);
    assert.match(out, /"status":"up"/);
    // nginx's site for both processes: players' uploads through it reach each.
    await m.must(t, 'nginx-upstream', ctx);
    for (let i = 1; i <= 4; i++) {
      const through = await uploadFrom(m.public, m.token(), `through the proxy ${i}`, `127.6.0.${i}`);
      assert.strictEqual(through.status, 200, through.text);
    }
    for (const port of [m.ports[1337], m.ports[1338]])
      assert.match(m.journal(`lumivane@${port}.service.journal`), / 127\.6\.0\.\d POST \/api\/dbuilds\/ build /, `uploads through the proxy reach the process on ${port}`);
    const second = `http://127.0.0.1:${m.ports[1338]}`;
    for (const base of [m.base, second]) assert.strictEqual(await build(base, upload.id), 'moved to PostgreSQL', base);
    const next = await uploadNote(second, m.token(), 'after the move');
    assert.ok(next.id > upload.id, `the next id ${next.id} is above the SQLite server's ${upload.id}`);
    // The upgrade with two processes: one left on the old commit (its
    // stop and start dropped) fails the check, named; then as written both serve the new one.
    const slipped = ctx.blocks.get('upgrade').replace(/^systemctl stop \$units\nsystemctl start \$units$/m, "first=$(echo $units | cut -d' ' -f1)\nsystemctl stop $first\nsystemctl start $first");
    assert.notStrictEqual(slipped, ctx.blocks.get('upgrade'), "the upgrade's restart found");
    const half = await m.fails('upgrade', { blocks: new Map(ctx.blocks).set('upgrade', slipped) });
    assert.match(half.output, new RegExp(`^lumivane@${m.ports[1338]}\\.service does not answer from [0-9a-f]{40}$`, 'm'));
    await upgrade(t, ctx, m);
    const commit = fs.readFileSync(path.join(m.root, 'srv/lumivane/server/.commit'), 'utf8').trim();
    for (const base of [m.base, second]) assert.strictEqual((await (await fetch(`${base}/api/health`)).json()).data.commit, commit, base);
    // The daily job as day to day has it goes on: a dump of the cluster, its secrets beside it.
    await backupKey(t, ctx, m);
    await m.must(t, 'backup-job', ctx);
    const day = path.join(m.root, 'var/backups/lumivane', fs.readdirSync(path.join(m.root, 'var/backups/lumivane')).find((d) => /^\d{4}-/.test(d)));
    assert.strictEqual(fs.readFileSync(path.join(day, 'lumivane.dump')).subarray(0, 5).toString(), 'PGDMP', 'a pg_dump archive');
    assert.ok(fs.existsSync(path.join(day, 'secrets.env')), 'secrets.env beside it');
    await toNewMachine(t, ctx, m, fresh, [
      { ...upload, note: 'moved to PostgreSQL' },
      { ...next, note: 'after the move' },
    ]);
    completed.add('postgres');
  });
  const lost = t.test('a lost machine: its daily dump checked, then restored onto a new one', { skip: only('lost') }, async (t) => {
    await lostMachine(t, ctx, { postgres: true });
    completed.add('lost');
  });
  await Promise.all([move, lost]);
});

// Players uploading to each of bases, every upload from an address of its
// own (the upload limit counts per player): through the proxy from a
// loopback address of its own, else straight to a process with the address
// a proxy would forward; until their process's port closes, or the proxy
// answers that it does not answer (bounded in count and time):
// { acknowledged, done }, acknowledged the uploads answered 200, as { id, note }.
function playersUploading(bases, token, proxied) {
  const acknowledged = [];
  const done = Promise.all(
    bases.map(async (base, p) => {
      for (let i = 0, end = Date.now() + 240000; i < 4000 && Date.now() < end; i++) {
        const note = `beside the move ${p}.${i}`;
        if (proxied) {
          const res = await uploadFrom(base, token, note, `127.${10 + p}.${i >> 7}.${(i & 127) + 1}`).catch(() => null);
          if (!res || res.status === 502) return;
          if (res.status === 200) acknowledged.push({ id: res.id, note });
          continue;
        }
        let res;
        try {
          res = await fetch(`${base}/api/dbuilds/`, {
            method: 'POST',
            headers: { 'content-type': 'application/json', Authorization: `Bearer ${token}`, 'X-Forwarded-For': `10.${p}.${i >> 8}.${i & 255}` },
            body: JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ note }) } }),
          });
        } catch (e) {
          return; // the port closed
        }
        const text = await res.text();
        if (res.status === 200) acknowledged.push({ id: JSON.parse(text).data.id, note });
      }
    }),
  );
  return { acknowledged, done };
}

// A PostgreSQL server moved to a new machine: the old machine's block while
// players upload, then on the new one (its day-one machine block already
// run, the same far side) a lost machine's blocks and the check. Every
// upload answered before the stop, the token and the ids come across; the
// old machine copies nothing more, the new one's daily job goes on.
async function toNewMachine(t, ctx, old, fresh, known) {
  const ports = [old.ports[1337], old.ports[1338]];
  const players = playersUploading([...ports, ...ports].map((port) => `http://127.0.0.1:${port}`), old.token());
  assert.ok(await until(() => players.acknowledged.length >= 4, 60000), 'players upload before the move');
  await old.must(t, 'old-machine-postgres', ctx);
  await players.done;
  const builds = [...known, ...players.acknowledged];
  t.diagnostic(`${players.acknowledged.length} uploads acknowledged beside the move`);
  // The far side is the old machine's: the new machine's account there.
  fresh.shareFar(old);
  await backupKey(t, ctx, fresh);
  await fresh.must(t, 'lost-machine', ctx);
  await fresh.must(t, 'lost-machine-postgres', ctx);
  const newest = builds.reduce((a, b) => (b.id > a.id ? b : a));
  for (const port of [1337, 1338]) {
    const checked = await fresh.must(t, 'new-machine-check', { blocks: movedCheck(ctx.blocks, newest.id, port) });
    assert.ok(checked.includes(newest.note), `the newest upload on ${port}:\n${checked}`);
    assert.match(checked, /^400$/m);
  }
  for (const base of [fresh.base, `http://127.0.0.1:${fresh.ports[1338]}`]) {
    const lost = [];
    for (const b of builds) if ((await build(base, b.id)) !== b.note) lost.push(b.id);
    assert.deepStrictEqual(lost, [], `every upload answered before the move is on the new machine (${base})`);
  }
  assert.strictEqual(fresh.token(), old.token());
  const after = await uploadNote(fresh.base, fresh.token(), 'on the new machine');
  assert.strictEqual(after.status, 200, after.text);
  assert.ok(after.id > newest.id, `the next id ${after.id} is above the old machine's ${newest.id}`);
  // The next day: the new machine's daily job, and whatever timer the old
  // one still has runs too, after it (both copy into the same place).
  await fresh.must(t, 'backup-job', ctx);
  const res = await fresh.day(1);
  assert.strictEqual(res.status, 0, `the new machine's daily job on the next day:\n${res.output}`);
  // The old machine started again (its enabled timers with it) runs what they say.
  for (const timer of fs.readdirSync(path.join(old.root, 'run')).filter((f) => f.endsWith('.timer.enabled')))
    await old.sh(`systemctl start ${timer.replace(/\.enabled$/, '')}`);
  await old.day(1);
  const tomorrow = new Date(Date.now() + 86400000).toISOString().slice(0, 10);
  const offsite = path.join(old.root, 'offsite/lumivane', tomorrow);
  assert.ok(fs.existsSync(offsite), `a copy of ${tomorrow} off the machine`);
  assert.deepStrictEqual(fs.readdirSync(offsite).sort(), ['access-token', 'builds', 'database', 'lumivane.dump', 'secrets.env', 'settings.env']);
  const dump = (root) => fs.readFileSync(path.join(root, tomorrow, 'lumivane.dump'));
  assert.ok(dump(path.join(old.root, 'offsite/lumivane')).equals(dump(path.join(fresh.root, 'var/backups/lumivane'))), `the copy of ${tomorrow} off the machine is the new machine's`);
  for (const unit of [old.unit, `lumivane@${old.ports[1338]}.service`, 'lumivane-cluster.service', 'lumivane-backup.timer'])
    assert.ok(!old.enabled(unit) && !old.active(unit), `the old machine's ${unit} stopped and disabled`);
}

// A lost machine: the daily job's copy off the machine is all that is left;
// a new machine (its day-one machine block, the same far side) is restored
// from it by the guide's blocks. The builds, the token and the ids come back.
async function lostMachine(t, ctx, { postgres, older }) {
  const lost = machine('lost', ctx);
  const found = machine('found', ctx);
  const [upload] = await Promise.all([
    (async () => {
      await lost.must(t, 'machine', older ? { blocks: olderDayOne(ctx.blocks) } : ctx);
      await service(t, ctx, lost);
      return { ...(await uploadNote(lost.base, lost.token(), 'kept by the daily copy')), note: 'kept by the daily copy' };
    })(),
    found.must(t, 'machine', ctx),
  ]);
  assert.strictEqual(upload.status, 200, upload.text);
  if (older) await homeApart(t, ctx, lost, upload, 'kept by the daily copy');
  const builds = [upload];
  if (postgres) {
    await lost.must(t, 'to-postgres', ctx);
    builds.push({ ...(await uploadNote(lost.base, lost.token(), 'kept on PostgreSQL by the daily copy')), note: 'kept on PostgreSQL by the daily copy' });
    assert.strictEqual(builds[1].status, 200, builds[1].text);
  }
  // Copies on three days, another build the newest in each, then a day
  // the backup host is out of reach and one whose copy fails: their
  // uploads are lost with the machine.
  const { ran, uploads } = await dailyJob(t, ctx, lost, 5, [transferFails, copyFails(postgres)]);
  builds.push(...uploads.filter((u) => u.copied));
  const gone = uploads.filter((u) => !u.copied);
  const day = ran.at(-1);
  const carried = fs.readdirSync(path.join(lost.root, 'offsite/lumivane', day)).sort();
  assert.deepStrictEqual(carried, postgres ? ['access-token', 'builds', 'database', 'lumivane.dump', 'secrets.env', 'settings.env'] : ['access-token', 'builds', 'lumivane.db', 'lumivane.db.ids', 'settings.env']);
  if (postgres) {
    // Its check on the newest copy, in a scratch folder with a cluster of its own, then nothing of it left running.
    // (the newest copy here the one the backup host did not take)
    const here = [...builds, ...uploads.filter((u) => u.unsent)];
    const check = await lost.must(t, 'backup-check-postgres', ctx);
    assert.match(check, new RegExp(`^"id":${here.at(-1).id},$`, 'm'), check);
    assert.match(check, new RegExp(`^"total":${here.length}$`, 'm'), check);
    assert.deepStrictEqual(scratchLeft(lost), [], 'the scratch folder removed');
    const scratchPort = lost.ports[1399];
    assert.ok(await fetch(`http://127.0.0.1:${scratchPort}/api/health`).then(() => false, () => true), `the scratch server on ${scratchPort} stopped`);
  }
  const token = lost.token();
  lost.end();
  // The far side is the lost machine's: the new machine's account there.
  found.shareFar(lost);
  await backupKey(t, ctx, found);
  const old = await lost.sh('sudo -u lumivane ssh lumivane@backup.example.net days');
  assert.match(old.output, /Permission denied/, "the lost machine's key reaches nothing once the new one's is in");
  const said = await found.must(t, 'lost-machine', ctx);
  assert.match(said, new RegExp(`restoring .*/${day}$`, 'm'));
  await found.must(t, postgres ? 'lost-machine-postgres' : 'lost-machine-sqlite', ctx);
  const notes = builds.map((b) => b.note);
  const answered = [];
  for (const b of builds) answered.push(await build(found.base, b.id));
  assert.deepStrictEqual(answered, notes, 'every build of the newest copy');
  for (const g of gone) assert.strictEqual(await build(found.base, g.id), 404, `the upload of day ${g.day}, after the last copy, is lost`);
  assert.strictEqual(found.token(), token);
  const next = await uploadNote(found.base, token, 'on the machine restored');
  assert.strictEqual(next.status, 200, next.text);
  assert.ok(next.id > builds.at(-1).id, `the next id ${next.id} is above the lost machine's ${builds.at(-1).id}`);
  // A lost upload's link opens nothing, never the build uploaded here since.
  for (const g of gone) assert.strictEqual(await build(found.base, g.id), 404, `the lost upload's id ${g.id} after an upload here (id ${next.id})`);
  if (postgres) return;
  // Its restore pasted again once players uploaded there: refused (it would
  // take their build away), and the server serving on, that build too.
  const again = await found.fails('lost-machine-sqlite', ctx);
  assert.match(again.output, /would be removed/, again.output);
  assert.ok(await until(async () => (await build(found.base, next.id).catch(() => 'no answer')) === 'on the machine restored', 120000), `the unit started again, the build uploaded since answering:\n${again.output}`);
  assert.ok(found.active(found.unit), 'the unit running');
}

// Day one's machine block as an older guide had it: the service user's
// home its data folder, where npm's cache, .cache and the backup's SSH key
// went.
function olderDayOne(blocks) {
  const older = blocks.get('machine').replace(/^.*\buseradd .*$/m, 'useradd --system --home-dir "$LUMIVANE_DATA_DIR" --shell /usr/sbin/nologin lumivane');
  assert.notStrictEqual(older, blocks.get('machine'), "day one's useradd line found");
  return new Map(blocks).set('machine', older);
}

// On such a machine, running with an upload and its note: the guide's step moves the
// home apart and leaves the data in place; day one's machine block and the
// step run again on it after.
async function homeApart(t, ctx, m, upload, note) {
  const { uid, gid } = ctx.who;
  for (const [file, text] of [['.npm/_cacache/index', 'npm'], ['.cache/lumivane-server/x', 'packages']]) {
    fs.mkdirSync(path.dirname(path.join(m.data, file)), { recursive: true });
    fs.writeFileSync(path.join(m.data, file), text);
  }
  // The backup's key where that guide made it, in the home.
  fs.mkdirSync(path.join(m.data, '.ssh'), { mode: 0o700 });
  const keygen = spawnSync('ssh-keygen', ['-q', '-t', 'ed25519', '-N', '', '-f', path.join(m.data, '.ssh/id_ed25519')], { encoding: 'utf8' });
  assert.strictEqual(keygen.status, 0, keygen.stderr);
  const key = fs.readFileSync(path.join(m.data, '.ssh/id_ed25519'), 'utf8');
  spawnSync('chown', ['-R', `${uid}:${gid}`, m.data]);
  // The data (SQLite's -wal and -shm go with a clean stop, and come back with the start).
  const data = fs.readdirSync(m.data).filter((f) => !['.npm', '.cache', '.ssh', '.config'].includes(f) && !/-(wal|shm)$/.test(f));
  const said = await m.must(t, 'home-apart', ctx);
  const moved = path.join(m.root, 'home/lumivane');
  assert.match(said, new RegExp(`^${moved}$`, 'm'), 'the home the machine gives the user');
  assert.strictEqual(owner(moved), uid);
  assert.strictEqual(fs.statSync(moved).mode & 0o777, 0o700);
  assert.strictEqual(fs.readFileSync(path.join(moved, '.ssh/id_ed25519'), 'utf8'), key, 'the SSH key moved along');
  assert.deepStrictEqual(fs.readdirSync(m.data).filter((f) => !data.includes(f) && !/-(wal|shm)$/.test(f)), [], "npm's cache, .cache, .ssh and .config gone from the data folder");
  assert.deepStrictEqual(data.filter((f) => !fs.existsSync(path.join(m.data, f))), [], 'the data left in place');
  assert.ok(m.active(m.unit), 'the unit started again');
  assert.ok(await until(async () => (await build(m.base, upload.id).catch(() => 'no answer')) === note, 120000), 'the build answers again');
  // Day one's machine block again, and the step again: nothing breaks, the home stays.
  await m.must(t, 'machine', ctx);
  assert.match(await m.must(t, 'home-apart', ctx), new RegExp(`^${moved}$`, 'm'));
  assert.deepStrictEqual(m.refused(), [], 'no write refused to the units');
}

// The upgrade: every process of the old version ended before one of the
// new began (they share one database), each of them started again.
async function upgrade(t, ctx, m) {
  const log = path.join(m.root, 'run/units.log');
  const before = fs.existsSync(log) ? fs.readFileSync(log, 'utf8').length : 0;
  const running = fs.readdirSync(path.join(m.root, 'run')).filter((f) => /^lumivane@\d+\.service\.pid$/.test(f) && m.active(f.slice(0, -4))).map((f) => f.slice(0, -4)).sort();
  await m.must(t, 'upgrade', ctx);
  const events = fs.readFileSync(log, 'utf8').slice(before).split('\n').filter((l) => / lumivane@\d+\.service$/.test(l));
  const lastEnd = events.findLastIndex((e) => e.startsWith('ended '));
  const firstStart = events.findIndex((e) => e.startsWith('started '));
  assert.ok(lastEnd < firstStart, `every old process ended before a new one started:\n${events.join('\n')}`);
  for (const what of ['ended', 'started']) assert.deepStrictEqual(events.filter((e) => e.startsWith(`${what} `)).map((e) => e.split(' ')[1]).sort(), running, `each unit ${what}`);
}

// A procedure the guide marks and no test runs would go untested: each
// marked block is run by this pass or belongs to the other's.
test('every block the guide marks is run', (t) => {
  if (completed.size !== (POSTGRES ? 2 : 3)) return t.skip('the procedures did not all run to their end here');
  const blocks = [...guideBlocks().keys()];
  const expected = blocks.filter((b) => POSTGRES === POSTGRES_BLOCKS.includes(b) || SHARED_BLOCKS.includes(b));
  assert.deepStrictEqual(expected.filter((b) => !ran.has(b)), [], 'marked blocks no test of this pass ran');
});

// What a newcomer reads before the server serves (to "## Day to day") and
// before it runs day to day (to "## When something goes wrong"), in minutes
// at 200 words a minute and 10 s a command line (a line of a fenced block
// that is no comment): no longer than they were once the guide's mends of
// the off-site copies were in. What a mend adds goes to the reference.
test("the guide's first parts take no longer to read than they did", () => {
  const text = fs.readFileSync(GUIDE, 'utf8');
  const minutes = (heading) => {
    const part = text.slice(0, text.indexOf(`\n${heading}\n`));
    let code = false;
    let lines = 0;
    for (const line of part.split('\n')) {
      if (line.startsWith('```')) code = !code;
      else if (code && line.trim() && !line.trim().startsWith('#')) lines += 1;
    }
    return { words: part.split(/\s+/).filter(Boolean).length, lines, minutes: part.split(/\s+/).filter(Boolean).length / 200 + lines / 6 };
  };
  // [the part's end, the most minutes: words / 200 + command lines / 6]
  for (const [heading, most] of [
    ['## Day to day', 13.4],
    ['## When something goes wrong', 35.4],
  ]) {
    const got = minutes(heading);
    assert.ok(got.minutes <= most + 1e-9, `to "${heading}": ${got.words} words and ${got.lines} command lines, ${got.minutes.toFixed(2)} minutes, over ${most.toFixed(2)}`);
  }
});
