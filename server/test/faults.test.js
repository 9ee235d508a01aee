// node --test server/test: faults the server was not built for at first, each
// where it shows: a disk that fills up under uploads (the log's: log.test.js), a
// listen that fails, a hang-up signal under load, a misspelt setting, a token
// in a URL, files that others can read, and stop.sh after the cluster was
// restarted outside run.sh.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { frameworkSecrets, startServer, copyServer, freePort, runCommand, uploadNote, SERVER } = require('./support/strapi');
const { until } = require('./support/until');
const { whileWorking } = require('./support/working');
const { endedAtEnd } = require('./support/child');
const { smallDisk } = require('./support/small-disk');

const isRoot = process.getuid && process.getuid() === 0;

const get = async (base, url) => {
  const res = await fetch(`${base}${url}`);
  return { status: res.status, retryAfter: res.headers.get('retry-after'), text: await res.text() };
};

test('a disk that fills under uploads: uploads 503 with Retry-After, never 500; the health check 503 saying why, reads go on; both 200 once there is room, no restart', async (t) => {
  const disk = smallDisk(t);
  if (!disk) return;
  let server = null;
  try {
    server = await startServer(t, { DATABASE_FILENAME: path.join(disk.dir, 'data.db'), LUMIVANE_UPLOAD_LIMIT: '9999999' });
    if (!server) return;
    assert.strictEqual((await get(server.base, '/api/health')).status, 200);
    disk.fill(1536 * 1024);
    // Records of 2 kB each, until the disk takes no more.
    const statuses = new Map();
    let refused = null;
    for (let n = 0; n < 2000 && !refused; n++) {
      const r = await server.send('ayaka', JSON.stringify({ note: `${n} ${'x'.repeat(2000)}` }));
      statuses.set(r.status, (statuses.get(r.status) || 0) + 1);
      if (r.status !== 200) refused = r;
    }
    assert.ok(refused, `the disk never filled: ${JSON.stringify([...statuses])}`);
    assert.strictEqual(refused.status, 503, JSON.stringify(refused.body));
    assert.strictEqual(refused.retryAfter, '30');
    assert.match(refused.body.error.message, /^the disk is full: uploads are refused/);
    const health = await get(server.base, '/api/health');
    assert.strictEqual(health.status, 503, health.text);
    assert.match(JSON.parse(health.text).error.message, /^the disk is full \((ENOSPC|SQLITE_FULL), met by the database\): writes fail until there is room$/);
    assert.strictEqual((await server.send('ayaka', '{"note":"while full"}')).status, 503);
    assert.strictEqual((await get(server.base, '/api/dbuilds?pagination[page]=1')).status, 200, 'reads go on');

    disk.free();
    const healthy = await until(async () => (await get(server.base, '/api/health')).status === 200, 60000);
    assert.ok(healthy, 'the health check 200 once there is room');
    assert.strictEqual((await server.send('ayaka', '{"note":"after"}')).status, 200);
  } finally {
    if (server) await server.stop();
    disk.unmount();
  }
});

// The user the server runs as in a test of its files' owner: one of its own
// (made once, kept), when the suite runs as root.
function serviceUser() {
  const name = 'lumivane-test';
  const id = (flag) => spawnSync('id', [flag, name], { encoding: 'utf8' });
  if (id('-u').status !== 0) {
    const made = spawnSync('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', name], { encoding: 'utf8' });
    // Another suite's run may have made it meanwhile.
    if (made.status !== 0 && id('-u').status !== 0) throw new Error(`useradd ${name}: ${made.stderr}`);
  }
  return { uid: Number(id('-u').stdout), gid: Number(id('-g').stdout) };
}

test("a data folder its user cannot write under a running server: uploads 503 with Retry-After, never 500, the health check 503 saying why, reads go on; all 200 once it is given back, no restart", async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-owner-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const server = await startServer(t, { DATABASE_FILENAME: path.join(folder, 'data.db') });
  if (!server) return;
  // As root: the server goes on as a user of its own, and its folder is
  // given to root (the advice an operator may follow), then back. Otherwise
  // the folder is made one its own user cannot write, then writable again.
  const user = isRoot ? serviceUser() : null;
  const owned = (uid, gid) => {
    for (const name of ['', ...fs.readdirSync(folder)]) fs.chownSync(path.join(folder, name), uid, gid);
  };
  const takeAway = () => (user ? owned(0, 0) : fs.chmodSync(folder, 0o500));
  const giveBack = () => (user ? owned(user.uid, user.gid) : fs.chmodSync(folder, 0o700));
  try {
    if (user) {
      giveBack();
      process.setegid(user.gid);
      process.seteuid(user.uid);
    }
    const first = await server.send('ayaka', '{"note":"before"}');
    assert.strictEqual(first.status, 200, JSON.stringify(first.body));
    assert.strictEqual((await get(server.base, '/api/health')).status, 200);
    if (user) process.seteuid(0);
    takeAway();
    if (user) process.seteuid(user.uid);
    for (let n = 0; n < 3; n++) {
      const refused = await server.send('ayaka', `{"note":"refused ${n}"}`);
      assert.deepStrictEqual(
        [refused.status, refused.retryAfter, refused.body.error.message],
        [503, '30', "the server's files cannot be written (permission denied): uploads are refused until the server's user may write them again"],
      );
    }
    const health = await get(server.base, '/api/health');
    assert.strictEqual(health.status, 503, health.text);
    assert.match(JSON.parse(health.text).error.message, /^the server's files cannot be written \(permission denied\) \(EACCES, met by the database\): writes fail until/);
    const read = await get(server.base, `/api/dbuilds/${first.body.data.id}`);
    assert.strictEqual(read.status, 200, 'reads go on');

    if (user) process.seteuid(0);
    giveBack();
    if (user) process.seteuid(user.uid);
    assert.ok(await until(async () => (await get(server.base, '/api/health')).status === 200, 60000), 'the health check 200 once it is given back');
    const after = await server.send('ayaka', '{"note":"after"}');
    assert.strictEqual(after.status, 200, JSON.stringify(after.body));
    assert.ok(after.body.data.id > first.body.data.id);
  } finally {
    if (user) {
      process.seteuid(0);
      process.setegid(0);
    }
    fs.chmodSync(folder, 0o700);
    await server.stop();
  }
});

// Each fault made to happen in this process, under the server it runs:
// [name, why it cannot be made here or null, make(folder) → undo, what an
// upload is told, what the health check says]. Health is asked first, before
// any upload meets the fault: its own tries must find it.
// The kernel answers calls of this process on files it names with an error
// (strace's injection) until undone.
async function injected(calls, error, files) {
  const strace = spawn('strace', ['-f', '-p', String(process.pid), '-e', `trace=${calls}`, '-e', `inject=${calls}:error=${error}`, ...files.flatMap((file) => ['-P', file]), '-o', '/dev/null'], { stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  strace.stderr.on('data', (chunk) => (said += chunk));
  const ended = new Promise((resolve) => strace.on('exit', resolve));
  assert.ok(await until(() => /attached/.test(said) || strace.exitCode !== null, 60000), said);
  assert.strictEqual(strace.exitCode, null, said);
  return async () => {
    strace.kill('SIGTERM');
    await ended;
  };
}
const noStrace = () => (spawnSync('strace', ['-V']).status === 0 ? null : 'no strace');
const FLUSHES = 'fsync,fdatasync';

const WRITE_FAULTS = [
  [
    // A quota used up, as the kernel answers the server's own writes in its
    // data folder (strace's injection): errno 122, which Node 20 has no name for.
    'a quota used up (EDQUOT)',
    noStrace,
    (folder) => injected('write,pwrite64,pwritev,writev', 'EDQUOT', ['data.db', 'data.db-wal', 'data.db.ids', 'data.db.ids.part', `.disk-check-${process.pid}`].map((name) => path.join(folder, name))),
    "the disk quota of the server's user is used up: uploads are refused until its quota is raised or room is made",
    /^the disk quota of the server's user is used up \(EDQUOT, met by the (ids mark|database)\): writes fail until its quota is raised or room is made$/,
  ],
  [
    // The ids mark's new file cannot be flushed, all else can.
    'the ids mark not flushed (fsync EIO)',
    noStrace,
    (folder) => injected(FLUSHES, 'EIO', [path.join(folder, 'data.db.ids.part')]),
    'the disk cannot be written (an I/O error): uploads are refused until it can be written again',
    /^the disk cannot be written \(an I\/O error\) \(EIO, met by the ids mark\): writes fail until it can be written again$/,
  ],
  [
    // Nor the folder that the mark's new name is put in.
    "the ids mark's folder not flushed (fsync EIO)",
    noStrace,
    (folder) => injected(FLUSHES, 'EIO', [folder]),
    'the disk cannot be written (an I/O error): uploads are refused until it can be written again',
    /^the disk cannot be written \(an I\/O error\) \(EIO, met by the ids mark\): writes fail until it can be written again$/,
  ],
  [
    'the database made immutable (EPERM)',
    () => (isRoot ? null : 'chattr +i needs root'),
    async (folder) => {
      const files = ['data.db', 'data.db-wal'].map((name) => path.join(folder, name));
      const made = spawnSync('chattr', ['+i', ...files], { encoding: 'utf8' });
      if (made.status !== 0) return made.stderr || String(made.error);
      return async () => assert.strictEqual(spawnSync('chattr', ['-i', ...files]).status, 0);
    },
    "the server's files cannot be written (operation not permitted: made immutable or append-only): uploads are refused until they may be written again",
    /^the server's files cannot be written \(operation not permitted: made immutable or append-only\) \(SQLITE_IOERR_WRITE: EPERM, met by the database\): writes fail until they may be written again$/,
  ],
];

for (const [name, cannot, make, refusal, said] of WRITE_FAULTS) {
  test(`${name} under a running server: the health check 503 naming it before any upload meets it, uploads 503 with Retry-After, never 500, reads go on; all 200 once it has passed, no restart`, async (t) => {
    const why = cannot();
    if (why) return t.skip(why);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-fault-'));
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    const server = await startServer(t, { DATABASE_FILENAME: path.join(folder, 'data.db') });
    if (!server) return undefined;
    let undo = null;
    try {
      const first = await server.send('ayaka', '{"note":"before"}');
      assert.strictEqual(first.status, 200, JSON.stringify(first.body));
      assert.strictEqual((await get(server.base, '/api/health')).status, 200);
      // The fault's lines in the log: once, not once per upload refused.
      const lines = [];
      const error = server.app.log.error.bind(server.app.log);
      server.app.log.error = (line, ...rest) => {
        lines.push(String(line));
        return error(line, ...rest);
      };
      undo = await make(folder);
      if (typeof undo === 'string') return t.skip(`not made here: ${undo.trim()}`);
      const health = await until(async () => {
        const h = await get(server.base, '/api/health');
        return h.status === 503 && h;
      }, 60000);
      assert.ok(health, 'the health check found no fault');
      assert.strictEqual(health.retryAfter, '30');
      assert.match(JSON.parse(health.text).error.message, said);
      for (let n = 0; n < 3; n++) {
        const refused = await server.send('ayaka', `{"note":"refused ${n}"}`);
        assert.deepStrictEqual([refused.status, refused.retryAfter, refused.body.error && refused.body.error.message], [503, '30', refusal], JSON.stringify(refused.body));
      }
      // The first record sent again is answered its build where its look
      // can be made (a quota: it writes nothing), and that ends no fault.
      const same = await server.send('ayaka', '{"note":"before"}');
      if (same.status === 200) assert.strictEqual(same.body.data.id, first.body.data.id);
      else assert.deepStrictEqual([same.status, same.body.error.message], [503, refusal]);
      assert.match(JSON.parse((await get(server.base, '/api/health')).text).error.message, said);
      assert.strictEqual((await get(server.base, `/api/dbuilds/${first.body.data.id}`)).status, 200, 'reads go on');
      assert.strictEqual(lines.filter((line) => line.includes(refusal)).length, 1, lines.join('\n'));
      await undo();
      undo = null;
      assert.ok(await until(async () => (await get(server.base, '/api/health')).status === 200, 60000), 'the health check 200 once it has passed');
      const after = await server.send('ayaka', '{"note":"after"}');
      assert.strictEqual(after.status, 200, JSON.stringify(after.body));
    } finally {
      if (undo) await undo();
      await server.stop();
    }
    return undefined;
  });
}

// A copy of server/ with its packages, its data folder and its settings file.
async function serverCopy(t, settings = {}, { mode = 0o600 } = {}) {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-faults-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  // A run.sh server or cluster a failed test leaves is ended (after its
  // folder is removed: found by its mark or its folder, gone or not).
  endedAtEnd(t, work);
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  const state = path.join(dir, '.tmp');
  fs.mkdirSync(state, { mode: 0o700 });
  const lines = Object.entries({ LUMIVANE_ACCESS_TOKEN: token, LUMIVANE_SERVER_PORT: port, ...settings }).map(([k, v]) => `${k}=${v}`);
  fs.writeFileSync(path.join(state, 'settings.env'), `${lines.join('\n')}\n`);
  fs.chmodSync(path.join(state, 'settings.env'), mode);
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  const run = (name, args, more = {}, ms = 150000) => runCommand(dir, name, args, { ...env, ...more }, { ms });
  return { work, dir, state, port, token, env, modules, run, base: `http://127.0.0.1:${port}` };
}

test('run.sh on a full data folder stops before it writes there, in one line naming the folder and its free space; it starts once there is room', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const copy = await serverCopy(t);
  if (!copy) return;
  const disk = smallDisk(t);
  if (!disk) return;
  try {
    disk.fill(0);
    const full = await copy.run('run.sh', ['--install-only'], { LUMIVANE_DATA_DIR: disk.dir });
    assert.strictEqual(full.status, 1, `${full.stdout}${full.stderr}`);
    assert.match(full.stderr, new RegExp(`^no room to write in the data folder ${disk.dir} \\(No space left on device; [0-9.]+[KMG]? free on ${disk.dir}\\): free some space there, then start again\n$`));
    assert.deepStrictEqual(fs.readdirSync(disk.dir), ['filler']);
    disk.free();
    const room = await copy.run('run.sh', ['--install-only'], { LUMIVANE_DATA_DIR: disk.dir });
    assert.strictEqual(room.status, 0, room.stderr);
    assert.deepStrictEqual(fs.readdirSync(disk.dir), []);
  } finally {
    disk.unmount();
  }
});

test('the room check before a start writes the whole MiB it promises: a folder with less free refused, one with a little more taken', (t) => {
  const disk = smallDisk(t);
  if (!disk) return;
  try {
    // [bytes left free, refused]
    for (const [free, refused] of [[512 * 1024, true], [1536 * 1024, false]]) {
      disk.fill(free);
      const r = spawnSync('bash', ['-c', '. "$0"; room_fault "$1"', path.join(SERVER, 'operator/owner.sh'), disk.dir], { encoding: 'utf8' });
      assert.strictEqual(r.status, refused ? 1 : 0, `${free}: ${r.stderr}`);
      assert.match(r.stderr, refused ? /^no room to write in the data folder / : /^$/);
      assert.deepStrictEqual(fs.readdirSync(disk.dir), ['filler']);
      disk.free();
    }
  } finally {
    disk.unmount();
  }
});

// A child ended whatever the test's result.
function child(t, command, args, options) {
  const c = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  let output = '';
  c.stdout.on('data', (chunk) => (output += chunk));
  c.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => c.on('exit', (code, signal) => resolve({ code, signal })));
  t.after(() => c.exitCode === null && c.signalCode === null && c.kill('SIGKILL'));
  return { c, exited, output: () => output };
}

test('a listen that fails ends the server process non-zero with the reason; run.sh and run.sh --foreground refuse an address not on the machine at once', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const copy = await serverCopy(t);
  if (!copy) return;
  // An address of the documentation's range, on no machine here: binding to
  // it fails locally, and nothing is sent to it.
  const away = { LUMIVANE_LISTEN_ADDRESS: '192.0.2.1' };
  for (const args of [[], ['--foreground']]) {
    const r = await copy.run('run.sh', args, away, 300000);
    assert.strictEqual(r.status, 1, `${args}: ${r.stdout}${r.stderr}`);
    assert.match(r.stderr, /^LUMIVANE_LISTEN_ADDRESS 192\.0\.2\.1 is not an address of this machine \(not yet up\?\): not starting the server\n$/, args.join(' '));
  }
  // The process itself, as a race would meet it (the address gone between
  // run.sh's check and the listen).
  fs.symlinkSync(copy.modules, path.join(copy.dir, 'node_modules'));
  const server = child(t, process.execPath, ['-r', path.join(copy.dir, 'src/lib/log/log-to-file.js'), 'node_modules/@strapi/strapi/bin/strapi.js', 'start'], {
    cwd: copy.dir,
    env: {
      ...copy.env,
      ...away,
      PORT: String(copy.port),
      NODE_ENV: 'production',
      DATABASE_FILENAME: path.join(copy.state, 'data.db'),
      LUMIVANE_LOG_FILE: '-',
      LUMIVANE_ACCESS_TOKEN: copy.token,
      ...frameworkSecrets(),
      STRAPI_TELEMETRY_DISABLED: 'true',
    },
  });
  let bound;
  const ended = await Promise.race([server.exited, new Promise((resolve) => (bound = setTimeout(() => resolve(null), 300000)))]);
  clearTimeout(bound);
  assert.ok(ended, `still running after 300 s: ${server.output().slice(-800)}`);
  assert.strictEqual(ended.code, 1, server.output().slice(-800));
  assert.match(server.output(), /the server cannot listen on 192\.0\.2\.1 port [0-9]+ \(EADDRNOTAVAIL: [^\n]*\): stopping/);
  // The reason alone: no stack of the framework's before it.
  assert.doesNotMatch(server.output(), /^\s+at /m);
});

test('run.sh --foreground: SIGHUP under load is ignored and said, every request answered; the log names an upload by its build, and holds no run of the token from a URL', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const copy = await serverCopy(t, { LUMIVANE_UPLOAD_LIMIT: '9999', LUMIVANE_REQUESTS_PER_ADDRESS: '0', LUMIVANE_REQUESTS_AT_ONCE: '0' });
  if (!copy) return;
  const server = child(t, 'bash', [path.join(copy.dir, 'run.sh'), '--foreground'], { env: copy.env });
  // Its start and every step below waited for while the server works: beside busy loops a fixed wait is too short.
  const working = (check) => whileWorking(server.c.pid, check, () => server.output().slice(-800));
  await working(async () => server.c.exitCode !== null || (await fetch(`${copy.base}/api/version`).then((r) => r.ok, () => false)));
  assert.strictEqual(server.c.exitCode, null, server.output().slice(-800));

  // Readers and uploaders until three hang-ups have come and gone.
  let hangUps = 0;
  const answered = [];
  const load = async (n) => {
    for (let i = 0; hangUps < 3 || i < 5; i++) {
      try {
        answered.push(n % 2 ? (await uploadNote(copy.base, copy.token, `load ${n} ${i}`)).status : (await fetch(`${copy.base}/api/dbuilds`)).status);
      } catch (e) {
        answered.push(e.cause ? e.cause.code : e.message);
      }
    }
  };
  const loads = [0, 1, 2, 3].map(load);
  for (; hangUps < 3; hangUps++) {
    const before = answered.length;
    await working(() => answered.length > before + 20);
    server.c.kill('SIGHUP');
  }
  await Promise.all(loads);
  assert.deepStrictEqual([...new Set(answered)], [...new Set(answered)].filter((s) => s === 200), JSON.stringify(answered.filter((s) => s !== 200).slice(0, 5)));
  assert.strictEqual(server.c.exitCode, null, server.output().slice(-800));
  await working(() => (server.output().match(/SIGHUP: ignored, the server goes on/g) || []).length === 3);

  const stored = await uploadNote(copy.base, copy.token, 'named');
  assert.strictEqual(stored.status, 200, stored.text);
  const token = copy.token;
  for (const url of [`/build.html?id=${stored.id}&t=${token}`, `/api/${token.slice(5, 60)}`, `/api/dbuilds?key=${token.toUpperCase()}`]) await fetch(`${copy.base}${url}`);
  await fetch(`${copy.base}/api/version?last=1`);
  await working(() => server.output().includes('GET /api/version?last=…'));
  const log = server.output();
  assert.match(log, new RegExp(`POST /api/dbuilds/ build ${stored.id} \\([0-9]+ ms\\) 200`));
  for (let i = 0; i + 8 <= token.length; i++) assert.ok(!log.toLowerCase().includes(token.slice(i, i + 8)), `a run of the token at ${i} is in the log`);
  assert.match(log, /GET \/build\.html\?id=…&t=… \(/);
});

test('run.sh --foreground given a file-size limit as it runs (a unit\'s LimitFSIZE, a shell\'s ulimit -f): it goes on, uploads 503 with Retry-After, never 500, the health check 503 naming the limit; all 200 once it is raised', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  if (spawnSync('prlimit', ['--version']).status !== 0) return t.skip('no prlimit (util-linux)');
  const copy = await serverCopy(t, { LUMIVANE_UPLOAD_LIMIT: '9999' });
  if (!copy) return;
  const server = child(t, 'bash', [path.join(copy.dir, 'run.sh'), '--foreground'], { env: copy.env });
  // Its start and every step below waited for while the server works: beside busy loops a fixed wait is too short.
  const working = (check) => whileWorking(server.c.pid, check, () => server.output().slice(-800));
  await working(async () => server.c.exitCode !== null || (await fetch(`${copy.base}/api/version`).then((r) => r.ok, () => false)));
  assert.strictEqual(server.c.exitCode, null, server.output().slice(-800));
  assert.strictEqual((await uploadNote(copy.base, copy.token, 'before')).status, 200);
  // run.sh --foreground ends in the server's own process. A byte: below
  // every file it writes, the database's, the ids mark's and the log's.
  const limit = (size) => spawnSync('prlimit', ['--pid', String(server.c.pid), `--fsize=${size}:unlimited`], { encoding: 'utf8' });
  assert.strictEqual(limit('1').status, 0);
  const answers = [];
  for (let n = 0; n < 6; n++) answers.push(await uploadNote(copy.base, copy.token, `limited ${n}`));
  assert.deepStrictEqual(answers.map((a) => a.status), [503, 503, 503, 503, 503, 503], answers.map((a) => a.text).join('\n'));
  assert.match(JSON.parse(answers[0].text).error.message, /^a file is larger than the server may write \(a file-size limit: ulimit -f, LimitFSIZE\): uploads are refused until the limit is raised$/);
  const health = await working(async () => {
    const h = await get(copy.base, '/api/health');
    return h.status === 503 && h;
  });
  assert.match(JSON.parse(health.text).error.message, /^a file is larger than the server may write \(a file-size limit: ulimit -f, LimitFSIZE\) \((SQLITE_IOERR_WRITE: |SQLITE_FULL: )?EFBIG, met by the (database|data folder|log)\): writes fail until the limit is raised$/);
  assert.strictEqual(server.c.exitCode, null, server.output().slice(-800));

  assert.strictEqual(limit('unlimited').status, 0);
  await working(async () => (await get(copy.base, '/api/health')).status === 200);
  assert.strictEqual((await uploadNote(copy.base, copy.token, 'after')).status, 200);
  server.c.kill('SIGTERM');
  assert.deepStrictEqual(await server.exited, { code: 0, signal: null }, server.output().slice(-800));
});

test('run.sh --foreground with its open files limited to 64 beside 300 idle connections: uploads on keep-alive connections are 503 with Retry-After, never 500; 200 again once the connections are gone', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  if (spawnSync('prlimit', ['--version']).status !== 0) return t.skip('no prlimit (util-linux)');
  const copy = await serverCopy(t, { LUMIVANE_UPLOAD_LIMIT: '9999', LUMIVANE_CONNECTIONS_PER_ADDRESS: '0' });
  if (!copy) return;
  const server = child(t, 'bash', [path.join(copy.dir, 'run.sh'), '--foreground'], { env: copy.env });
  const up = await until(async () => server.c.exitCode !== null || (await fetch(`${copy.base}/api/version`).then((r) => r.ok, () => false)), 300000);
  assert.ok(up && server.c.exitCode === null, server.output().slice(-800));
  // run.sh --foreground ends in the server's own process.
  const limited = spawnSync('prlimit', ['--pid', String(server.c.pid), '--nofile=64:64'], { encoding: 'utf8' });
  assert.strictEqual(limited.status, 0, limited.stderr);

  const http = require('node:http');
  const net = require('node:net');
  const { port } = new URL(copy.base);
  // Eight uploaders, each on a connection of its own kept open.
  const uploaders = Array.from({ length: 8 }, (_, n) => ({ agent: new http.Agent({ keepAlive: true, maxSockets: 1 }), from: `127.0.8.${n + 2}` }));
  t.after(() => uploaders.forEach((u) => u.agent.destroy()));
  const upload = (u, note) =>
    new Promise((resolve) => {
      const body = JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ note }) } });
      const headers = { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body), Authorization: `Bearer ${copy.token}` };
      const req = http.request({ host: '127.0.0.1', port, localAddress: u.from, agent: u.agent, method: 'POST', path: '/api/dbuilds/', headers }, (res) => {
        res.resume();
        res.on('end', () => resolve({ status: res.statusCode, retryAfter: res.headers['retry-after'] }));
      });
      req.on('error', (e) => resolve({ status: e.code }));
      req.end(body);
    });
  for (const [n, u] of uploaders.entries()) assert.strictEqual((await upload(u, `first ${n}`)).status, 200);
  const idle = [];
  t.after(() => idle.forEach((socket) => socket.destroy()));
  for (let n = 0; n < 300; n++) {
    const socket = net.connect({ host: '127.0.0.1', port, localAddress: `127.0.9.${(n % 30) + 2}` });
    socket.on('error', () => {});
    idle.push(socket);
  }
  // Until the server has no descriptor left.
  const open = () => fs.readdirSync(`/proc/${server.c.pid}/fd`).length;
  assert.ok(await until(() => open() >= 64), `${open()} descriptors open`);
  const answers = (await Promise.all(uploaders.map(async (u, n) => {
    const seen = [];
    for (let i = 0; i < 10; i++) seen.push(await upload(u, `while ${n} ${i}`));
    return seen;
  }))).flat();
  const statuses = answers.map((a) => a.status);
  assert.ok(!statuses.includes(500), JSON.stringify(statuses));
  assert.ok(statuses.includes(503), JSON.stringify(statuses));
  for (const a of answers) if (a.status === 503) assert.strictEqual(a.retryAfter, '30');
  const health = await get(copy.base, '/api/health');
  assert.strictEqual(health.status, 503, health.text);
  assert.match(JSON.parse(health.text).error.message, /^the server has no file descriptor left \(too many open files\) \(EMFILE, met by the (database|server)\)/);

  idle.forEach((socket) => socket.destroy());
  // Until the server has seen them close, a new connection may still find
  // no descriptor and be reset: not yet, not a failure.
  const healthy = async () => (await get(copy.base, '/api/health').catch(() => ({ status: null }))).status === 200;
  assert.ok(await until(healthy, 60000), 'the health check 200 once descriptors are free');
  assert.strictEqual((await upload(uploaders[0], 'after')).status, 200);
  server.c.kill('SIGTERM');
  await server.exited;
});

test("a request's line: a query string's names without their values, and any run of 8 of the token's characters left out wherever it stands", () => {
  const { hideSecrets } = require('../src/middlewares/request-log.js');
  const token = '0123456789abcdef'.repeat(4);
  const rows = [
    ['/api/dbuilds?filters[character]=ayaka&pagination[page]=2', '/api/dbuilds?filters[character]=…&pagination[page]=…'],
    [`/build.html?id=7&t=${token}`, '/build.html?id=…&t=…'],
    [`/api/x?${token}`, '/api/x?…'],
    [`/api/${token.slice(3, 40)}/dbuilds`, '/api/…/dbuilds'],
    [`/api/${token.slice(10, 18).toUpperCase()}`, '/api/…'],
    [`/api/${token.slice(10, 17)}`, `/api/${token.slice(10, 17)}`],
    // The token as a query's name.
    [`/api/x?${token.slice(20, 40)}=1&page=2`, '/api/x?…=…&page=…'],
    ['/api/dbuilds/12', '/api/dbuilds/12'],
  ];
  for (const [url, shown] of rows) assert.strictEqual(hideSecrets(url, [token]), shown, url);
  // Another token (the settings changed): its runs, its last one too, not the first one's.
  const next = 'fedcba9876543210'.repeat(3) + '0246813579acebdf';
  assert.strictEqual(hideSecrets(`/api/${next.slice(-8)}/${token.slice(0, 8)}`, [next]), `/api/…/${token.slice(0, 8)}`);
  // No token set: the query's values still left out.
  assert.strictEqual(hideSecrets(`/api/x/${token}?t=${token}`, []), `/api/x/${token}?t=…`);
});

test('a setting that is none of the server\'s, in the settings file or the environment, or a DATABASE_ value it would refuse, stops run.sh naming it', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const copy = await serverCopy(t);
  if (!copy) return;
  const file = path.join(copy.state, 'settings.env');
  const kept = fs.readFileSync(file, 'utf8');
  // [the file's added lines, the environment's, what run.sh says]
  const rows = [
    ['# a comment\nLUMIVANE_UPLOAD_LIMT=5\n', {}, /settings\.env line 4: LUMIVANE_UPLOAD_LIMT is no setting of the server's \(LUMIVANE_UPLOAD_LIMIT\?\)/],
    ['', { LUMIVANE_UPLOAD_WINDW: '5' }, /^LUMIVANE_UPLOAD_WINDW in the environment is no setting of the server's \(LUMIVANE_UPLOAD_WINDOW\?\)/m],
    ['DATABASE_PORT=abc\n', {}, /^DATABASE_PORT must be a whole number from 1 to 65535 \(got "abc"\)/m],
    ['', { DATABASE_SSL: 'yes' }, /^DATABASE_SSL must be true or false \(got "yes"\)/m],
    ['DATABASE_POOL_MAX=abc\n', {}, /^DATABASE_POOL_MAX must be a whole number from 1 to 9999 \(got "abc"\)/m],
    ['DATABASE_POOL_MIN=5\nDATABASE_POOL_MAX=2\n', {}, /^DATABASE_POOL_MIN \(5\) must not be above DATABASE_POOL_MAX \(2\)/m],
  ];
  for (const [lines, env, said] of rows) {
    fs.writeFileSync(file, kept + lines);
    const r = await copy.run('run.sh', ['--install-only'], env);
    assert.strictEqual(r.status, 2, `${lines}${JSON.stringify(env)}: ${r.stdout}${r.stderr}`);
    assert.match(r.stderr, said);
    assert.doesNotMatch(r.stdout, /installed/);
  }
  // The project's tools' and the app's own variables beside it are not the
  // server's to judge (the app's LUMIVANE_STEPS is three edits from LUMIVANE_SEED).
  fs.writeFileSync(file, kept);
  const tools = await copy.run('run.sh', ['--install-only'], {
    LUMIVANE_TEST_SERVER: 'http://127.0.0.1:1',
    LUMIVANE_BENCH_BUILDS: '5',
    LUMIVANE_SHOWCASE_URL: 'http://127.0.0.1:2',
    LUMIVANE_STEPS: 'shot:top',
    LUMIVANE_GUI_TESTS: '1',
    LUMIVANE_LOG_BYTES: '131072',
  });
  assert.strictEqual(tools.status, 0, tools.stderr);
});

test('settings.env readable by others is made private or refused naming it; a command run as another user than the data folder\'s says so; stop.sh tells a process already gone from one it stopped', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  if (!isRoot) return t.skip("runs as root (giving files to another user): ./dev.sh test as root, as in CI");
  const copy = await serverCopy(t, {}, { mode: 0o644 });
  if (!copy) return;
  const file = path.join(copy.state, 'settings.env');
  const made = await copy.run('run.sh', ['--install-only']);
  assert.strictEqual(made.status, 0, made.stderr);
  assert.strictEqual(fs.statSync(file).mode & 0o777, 0o600);
  assert.match(made.stdout, /settings\.env was readable by others \(mode 644\): made private \(600\)/);

  // Not ours to change: refused, named, left as it is.
  fs.chmodSync(file, 0o640);
  fs.chownSync(file, 65534, 65534);
  const refused = await copy.run('run.sh', ['--install-only']);
  assert.strictEqual(refused.status, 1, refused.stdout);
  assert.match(refused.stderr, /settings\.env is readable by others \(mode 640\) and not root's to change/);
  assert.strictEqual(fs.statSync(file).mode & 0o777, 0o640);
  fs.chownSync(file, 0, 0);

  // The data folder another user's (in our group still): each command says so in one line.
  fs.chownSync(copy.state, 65534, 0);
  for (const name of ['run.sh', 'stop.sh', 'content.sh', 'backup.sh']) {
    const r = await copy.run(name, name === 'content.sh' ? ['help'] : name === 'backup.sh' ? [path.join(copy.work, 'b.db')] : []);
    assert.strictEqual(r.status, 1, `${name}: ${r.stdout}${r.stderr}`);
    assert.strictEqual(r.stderr, `${name} runs as root, but the data folder ${copy.state} is nobody's: run it as nobody (sudo -u nobody ${name} ...): given to root, nobody could no longer write it\n`);
  }
  fs.chownSync(copy.state, 0, 0);

  // A PID file whose process has ended: not "stopped".
  const gone = spawnSync(process.execPath, ['-e', 'process.stdout.write(String(process.pid))'], { encoding: 'utf8' }).stdout;
  fs.writeFileSync(path.join(copy.state, 'server.pid'), `${gone}\n`);
  const stop = await copy.run('stop.sh', []);
  assert.strictEqual(stop.status, 0, stop.stderr);
  assert.strictEqual(stop.stdout, `server was not running (pid ${gone} is gone): its PID file removed\n`);
  assert.ok(!fs.existsSync(path.join(copy.state, 'server.pid')));
});

test("a command run as the server's user beside a data folder of another: the advice gives it to that user, never to root", (t) => {
  if (!isRoot) return t.skip('giving files to another user needs root');
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-owner-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  // [the folder's owner, what a command run as nobody says]
  const rows = [
    [0, `run.sh runs as nobody, but the data folder ${state} is root's (a command run as root?): give it back to nobody (as root: chown -R nobody ${state})\n`],
    [1, `run.sh runs as nobody, but the data folder ${state} is daemon's: run it as daemon (sudo -u daemon run.sh ...), or, when the server runs as nobody, give it to nobody (as root: chown -R nobody ${state})\n`],
    [65534, ''],
  ];
  for (const [owner, said] of rows) {
    fs.chownSync(state, owner, owner);
    const r = spawnSync('runuser', ['-u', 'nobody', '--', 'bash', '-c', '. "$0"; owner_fault run.sh "$1" "the data folder"', path.join(SERVER, 'operator/owner.sh'), state], { encoding: 'utf8' });
    assert.deepStrictEqual([r.status, r.stderr], [said ? 1 : 0, said], String(owner));
  }
});

test('stop.sh --postgres stops the cluster after a pg_ctl restart outside run.sh, by the postmaster\'s own PID file', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite: a cluster of its own');
  if (!isRoot) return t.skip("runs as root (run.sh runs its cluster as the postgres user then): ./dev.sh test as root, as in CI");
  const bin = (spawnSync('sh', ['-c', 'ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1'], { encoding: 'utf8' }).stdout || '').trim();
  if (!bin || !fs.existsSync(path.join(bin, 'pg_ctl'))) return t.skip('no PostgreSQL server programs (Debian\'s postgresql package)');
  const copy = await serverCopy(t);
  if (!copy) return;
  const data = () => `${fs.existsSync(path.join(copy.state, 'pg/cluster-home')) ? fs.readFileSync(path.join(copy.state, 'pg/cluster-home'), 'utf8').trim() : path.join(copy.state, 'pg')}/data`;
  const postmaster = () => Number(fs.readFileSync(path.join(data(), 'postmaster.pid'), 'utf8').split('\n')[0]);
  const alive = (pid) => {
    try {
      process.kill(pid, 0);
      return !/\) Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch (e) {
      return false;
    }
  };
  const started = await copy.run('run.sh', ['--cluster-only'], {}, 300000);
  // Ended whatever stop.sh did, while the copy still names the cluster's
  // folder (in the postgres user's home when that user cannot reach /tmp's).
  const cluster = data();
  try {
    assert.strictEqual(started.status, 0, started.stderr);
    const first = postmaster();
    // Its output to the cluster's log: a postmaster holding the pipes would
    // hold this call.
    const restarted = spawnSync('runuser', ['-u', 'postgres', '--', path.join(bin, 'pg_ctl'), '-D', cluster, '-l', path.join(path.dirname(cluster), 'cluster.log'), '-w', '-t', '60', 'restart'], {
      cwd: '/',
      encoding: 'utf8',
      stdio: ['ignore', 'ignore', 'pipe'],
      timeout: 90000,
    });
    assert.strictEqual(restarted.status, 0, restarted.stderr);
    const second = postmaster();
    assert.notStrictEqual(second, first);
    const stopped = await copy.run('stop.sh', ['--postgres'], {}, 90000);
    assert.strictEqual(stopped.status, 0, stopped.stderr);
    assert.match(stopped.stdout, /^PostgreSQL stopped$/m);
    assert.ok(await until(() => !alive(second), 10000), `the cluster (pid ${second}) runs on`);
  } finally {
    if (fs.existsSync(path.join(cluster, 'postmaster.pid'))) spawnSync('runuser', ['-u', 'postgres', '--', path.join(bin, 'pg_ctl'), '-D', cluster, '-m', 'immediate', 'stop'], { cwd: '/', stdio: 'ignore', timeout: 60000 });
    if (!cluster.startsWith(copy.work)) fs.rmSync(path.dirname(cluster), { recursive: true, force: true });
  }
});
