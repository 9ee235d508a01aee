// node --test server/test: what run.sh says when a server cannot start. Each
// case runs a copy of server/ with a state folder of its own, on a free port,
// with the install this checkout already uses, so a running server is left
// alone. Skipped when nothing is installed yet (run.sh installs), except in CI.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const { execFile, spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand, SERVER } = require('./support/strapi');

// run.sh of a copy; it waits two minutes at most for a server.
const run = (dir, env) => runCommand(dir, 'run.sh', [], env, { ms: 150000 });

test('a server that cannot start, or a token it would refuse: run.sh exits non-zero and prints the reason', async (t) => {
  // Nothing here depends on the server under test: once per dev.sh test is enough.
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const cacheRoot = path.dirname(path.dirname(modules));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-run-'));
  t.after(() => {
    // A server that started where it should not have (a case failing) is stopped.
    for (const dir of fs.readdirSync(work)) {
      try {
        process.kill(Number(fs.readFileSync(path.join(work, dir, '.tmp', 'server.pid'), 'utf8')));
      } catch (e) {
        // none started
      }
    }
    fs.rmSync(work, { recursive: true, force: true });
  });
  // The server's process ends by a signal as it starts (its helpers run on).
  const bus = path.join(work, 'bus.js');
  fs.writeFileSync(bus, "if (/strapi\\.js$/.test(process.argv[1] || '')) process.kill(process.pid, 'SIGBUS');\n");
  const NOT_WAITING = /^NODE_OPTIONS holds (--inspect-brk|--inspect-wait=127\.0\.0\.1:0), which has every node this start runs wait for a debugger to attach: not starting \(--inspect opens one without waiting\)\n$/;
  // [setting that stops the start, what run.sh must show of why, the line
  // its log must hold]: SQLite goes through run.sh itself, PostgreSQL
  // through operator/run-shared.sh.
  const cases = [
    [{ LUMIVANE_UPLOAD_LIMIT: 'abc' }, /the server stopped while starting[^]*LUMIVANE_UPLOAD_LIMIT must be a whole number from 1 to [0-9]+ \(got "abc"\)/],
    [
      { DATABASE_CLIENT: 'postgres', DATABASE_HOST: path.join(work, 'no-cluster'), DATABASE_PASSWORD: 'x' },
      /the server on port [0-9]+ stopped while starting[^]*ENOENT [^\n]*no-cluster\/\.s\.PGSQL\.5432/,
    ],
    // Out of memory: Node's own reason in one line, not its trace of some 30.
    [{ NODE_OPTIONS: '--max-old-space-size=40' }, /^the server ran out of memory while starting \(FATAL ERROR: [^\n]*JavaScript heap out of memory\): give it more memory [^\n]*\n$/],
    [
      { NODE_OPTIONS: '--max-old-space-size=40', DATABASE_CLIENT: 'postgres', DATABASE_HOST: path.join(work, 'no-cluster'), DATABASE_PASSWORD: 'x' },
      /^the server on port [0-9]+ ran out of memory while starting \(FATAL ERROR: [^\n]*JavaScript heap out of memory\): give it more memory [^\n]*\n$/,
    ],
    // A token the server would refuse (what `openssl rand -hex 16` gives, or
    // not lower-case): one line, before anything starts, on either database.
    [{ LUMIVANE_ACCESS_TOKEN: '0123456789abcdef'.repeat(2) }, /^LUMIVANE_ACCESS_TOKEN is not usable: 32 characters \(lower-case hex, at least 64 digits\): not starting the server[^\n]*\n$/],
    [
      { LUMIVANE_ACCESS_TOKEN: '0123456789ABCDEF'.repeat(4), DATABASE_CLIENT: 'postgres', DATABASE_HOST: path.join(work, 'no-cluster'), DATABASE_PASSWORD: 'x' },
      /^LUMIVANE_ACCESS_TOKEN is not usable: 64 characters, not all lower-case hex digits \(lower-case hex, at least 64 digits\): not starting the server[^\n]*\n$/,
    ],
    // A death by a signal is named, by run.sh and in the log.
    [{ NODE_OPTIONS: `--require ${bus}` }, /^the server stopped while starting, ended by SIGBUS \(log [^\n]*\/server\.log\):\n/, /^---- [0-9TZ:-]+ the server process \(pid [0-9]+\) ended by SIGBUS$/m],
    [
      { NODE_OPTIONS: `--require ${bus}`, DATABASE_CLIENT: 'postgres', DATABASE_HOST: path.join(work, 'no-cluster'), DATABASE_PASSWORD: 'x' },
      /^the server on port [0-9]+ stopped while starting, ended by SIGBUS \(log [^\n]*\/server-[0-9]+\.log\):\n/,
      /^---- [0-9TZ:-]+ the server process \(pid [0-9]+\) ended by SIGBUS$/m,
    ],
    // A debugger every node of the start would wait for, for ever: refused before any runs.
    [{ NODE_OPTIONS: '--inspect-brk' }, NOT_WAITING],
    [{ NODE_OPTIONS: '--max-old-space-size=512 --inspect-wait=127.0.0.1:0', DATABASE_CLIENT: 'postgres', DATABASE_HOST: path.join(work, 'no-cluster'), DATABASE_PASSWORD: 'x' }, NOT_WAITING],
  ];
  const runs = await Promise.all(
    cases.map(async ([setting], n) => {
      const dir = path.join(work, `server${n}`);
      copyServer(dir);
      const env = { ...process.env, LUMIVANE_SERVER_CACHE: cacheRoot, LUMIVANE_SERVER_PORT: String(await freePort()) };
      for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(UPLOAD|MAX|CONNECTIONS|PROXY|LOG|LISTEN))/.test(name)) delete env[name];
      Object.assign(env, { LUMIVANE_ACCESS_TOKEN: 'ab'.repeat(64), LUMIVANE_SEED: '0' }, setting);
      return run(dir, env);
    }),
  );
  cases.forEach(([setting, reason, logged], n) => {
    const { status, stdout, stderr } = runs[n];
    const what = `${JSON.stringify(setting)}:\n${stdout}\n${stderr}`;
    assert.notStrictEqual(status, 0, what);
    assert.match(stderr, reason, what);
    if (logged) {
      const state = path.join(work, `server${n}`, '.tmp');
      const logs = fs.readdirSync(state).filter((f) => /^server(-[0-9]+)?\.log$/.test(f)).map((f) => fs.readFileSync(path.join(state, f), 'utf8'));
      assert.match(logs.join(''), logged, what);
    }
    assert.doesNotMatch(stdout, /server up at/, what);
    assert.ok(!`${stdout}${stderr}`.includes(setting.LUMIVANE_ACCESS_TOKEN || 'ab'.repeat(64)), `the token shown: ${what}`);
  });
});

test("run.sh refuses no processes, and more than run.sh's cluster has connections for, each counted with its pool and the one it opens while it starts", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-run-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  // [--instances, DATABASE_POOL_MAX, the most it takes, null when taken, or
  // 'none' for a count no cluster takes]: 300 connections, 10 kept free. A
  // count taken goes on to the token's check, which a token it refuses stops
  // there, before anything starts.
  const cases = [
    ['0', undefined, 'none'],
    ['100', undefined, 'none'],
    ['26', undefined, null],
    ['27', undefined, 26],
    ['48', '5', null],
    ['49', '5', 48],
    ['1', '289', null],
    ['2', '145', 1],
  ];
  const runs = await Promise.all(
    cases.map(([instances, pool]) => {
      // A cache of its own: were the token let through, nothing shared is touched.
      const env = { ...process.env, LUMIVANE_ACCESS_TOKEN: 'not-a-token', LUMIVANE_SERVER_PORT: '1', LUMIVANE_SERVER_CACHE: path.join(work, 'cache') };
      for (const name of Object.keys(env)) if (/^DATABASE_/.test(name)) delete env[name];
      if (pool) env.DATABASE_POOL_MAX = pool;
      return new Promise((resolve) =>
        execFile('bash', [path.join(dir, 'run.sh'), '--postgres', '--instances', instances], { env, timeout: 300000 }, (error, stdout, stderr) =>
          resolve({ status: error ? error.code : 0, stdout, stderr }),
        ),
      );
    }),
  );
  cases.forEach(([instances, pool, most], n) => {
    const { status, stdout, stderr } = runs[n];
    const what = `--instances ${instances}, DATABASE_POOL_MAX ${pool}:\n${stdout}\n${stderr}`;
    if (most === null) assert.match(stderr, /^LUMIVANE_ACCESS_TOKEN is not usable/, what);
    else if (most === 'none') assert.deepStrictEqual([status, stderr], [2, '--instances takes a number from 1 to 99\n'], what);
    else {
      assert.strictEqual(status, 2, what);
      assert.match(stderr, new RegExp(`^--instances ${instances} is too many for the cluster's 300 connections: [^\n]* so at most ${most} processes`), what);
    }
  });
  assert.ok(!fs.existsSync(path.join(dir, 'node_modules')), 'nothing installed');
});

// The install lock held (flags: ['-s'] shared) by another process until the
// test lets go of it, whatever its end.
async function holdLock(t, file, flags) {
  const holder = spawn('flock', [...flags, file, '-c', 'echo held; read _'], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => holder.stdin.end());
  await new Promise((resolve, reject) => {
    holder.stdout.on('data', (chunk) => String(chunk).includes('held') && resolve());
    holder.on('exit', (code) => reject(new Error(`flock exited with ${code} before holding the lock`)));
  });
}

test("run.sh says it waits for another install, or another start's check, before it blocks on the install lock; it installs nothing meanwhile", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  // [who holds the lock, flock's flags]: a check holds it shared, and an
  // install beside it would change the packages that check reads.
  for (const [holder, flags] of [['another install', []], ["another start's check", ['-s']]]) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-run-'));
    const cacheRoot = path.join(work, 'cache');
    fs.mkdirSync(cacheRoot);
    const dir = path.join(work, 'server');
    copyServer(dir);
    let starter = null;
    t.after(() => {
      if (starter && starter.exitCode === null && starter.signalCode === null) process.kill(-starter.pid, 'SIGKILL');
      fs.rmSync(work, { recursive: true, force: true });
    });
    await holdLock(t, path.join(cacheRoot, '.lock'), flags);
    const env = { ...process.env, LUMIVANE_SERVER_CACHE: cacheRoot, LUMIVANE_SERVER_PORT: String(await freePort()) };
    starter = spawn('bash', [path.join(dir, 'run.sh')], { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const expected = `waiting for another install into ${cacheRoot} to finish`;
    // The line comes at once; a generous bound for a loaded machine, after
    // which the test fails with what run.sh said instead of hanging. An
    // install begun is the answer too.
    const said = await new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), 60000);
      const look = (chunk) => {
        out += chunk;
        if (out.includes(expected) || out.includes('installing the server')) {
          clearTimeout(timer);
          resolve(out.includes(expected));
        }
      };
      starter.stdout.on('data', look);
      starter.stderr.on('data', look);
      starter.on('exit', () => {
        clearTimeout(timer);
        resolve(out.includes(expected));
      });
    });
    assert.ok(said, `${holder}: expected "${expected}", run.sh said:\n${out}`);
    // Still waiting: nothing was installed while the lock was held.
    assert.strictEqual(starter.exitCode, null, `${holder}: ${out}`);
    assert.ok(!fs.readdirSync(cacheRoot).some((name) => name.startsWith('install-')), `${holder}: ${out}`);
  }
});

test("run.sh's check of a whole install runs beside another's, which holds the install lock shared: servers started at once do not wait in line", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-run-'));
  // A cache of the test's own holding this checkout's install: another
  // checkout's install under way takes no lock of it.
  const cacheRoot = path.join(work, 'cache');
  fs.mkdirSync(cacheRoot);
  fs.symlinkSync(path.dirname(modules), path.join(cacheRoot, path.basename(path.dirname(modules))));
  const dir = path.join(work, 'server');
  copyServer(dir);
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  // Another start's check under way.
  await holdLock(t, path.join(cacheRoot, '.lock'), ['-s']);
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: cacheRoot, LUMIVANE_SERVER_PORT: String(await freePort()) };
  // A bound for a loaded machine: a check in line behind the held lock would wait for ever.
  const run = await runCommand(dir, 'run.sh', ['--install-only'], env, { ms: 120000 });
  assert.strictEqual(run.status, 0, `${run.stdout}${run.stderr}`);
  assert.doesNotMatch(run.stdout, /waiting for another install/);
});

test('run.sh checks the port where the server is to listen, reaches it there, and refuses a listen address that is no IP address', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-run-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  // Where the start checks reach a server listening on each address.
  // [LUMIVANE_LISTEN_ADDRESS, the address reached, its URL's host]
  const rows = [
    [undefined, '127.0.0.1', '127.0.0.1'],
    ['0.0.0.0', '127.0.0.1', '127.0.0.1'],
    ['::', '::1', '[::1]'],
    ['10.1.2.3', '10.1.2.3', '10.1.2.3'],
    ['2001:db8::5', '2001:db8::5', '[2001:db8::5]'],
    // Written out whole, without "::".
    ['2001:db8:1:2:3:4:5:6', '2001:db8:1:2:3:4:5:6', '[2001:db8:1:2:3:4:5:6]'],
  ];
  for (const [address, reach, urlHost] of rows) {
    const env = { ...process.env, HERE: dir };
    delete env.LUMIVANE_LISTEN_ADDRESS;
    if (address !== undefined) env.LUMIVANE_LISTEN_ADDRESS = address;
    const { stdout } = await new Promise((resolve, reject) =>
      execFile('bash', ['-c', '. "$HERE/operator/listen.sh"; echo "$REACH $REACH_URL_HOST"'], { env }, (error, out) => (error ? reject(error) : resolve({ stdout: out }))),
    );
    assert.strictEqual(stdout, `${reach} ${urlHost}\n`, String(address));
  }
  // A program of another's on the address asked for (a loopback address
  // other than 127.0.0.1): the port is taken there, whatever 127.0.0.1 says.
  const other = net.createServer();
  await new Promise((resolve) => other.listen(0, '127.0.0.2', resolve));
  t.after(() => other.close());
  const { port } = other.address();
  // [setting, what run.sh must say]: both before anything is installed or started.
  const cases = [
    [{ LUMIVANE_LISTEN_ADDRESS: '127.0.0.2', LUMIVANE_SERVER_PORT: String(port) }, new RegExp(`^port ${port} is taken by another program`)],
    [{ LUMIVANE_LISTEN_ADDRESS: 'localhost' }, /^LUMIVANE_LISTEN_ADDRESS must be an IP address[^\n]*\(got "localhost"\): not starting the server\n$/],
  ];
  for (const [setting, said] of cases) {
    const env = { ...process.env, LUMIVANE_ACCESS_TOKEN: 'not-a-token', LUMIVANE_SERVER_PORT: String(await freePort()), LUMIVANE_SERVER_CACHE: path.join(work, 'cache'), ...setting };
    for (const name of Object.keys(env)) if (/^DATABASE_/.test(name)) delete env[name];
    const { status, stderr } = await new Promise((resolve) =>
      execFile('bash', [path.join(dir, 'run.sh')], { env, timeout: 300000 }, (error, stdout, err) => resolve({ status: error ? error.code : 0, stderr: err })),
    );
    assert.notStrictEqual(status, 0, JSON.stringify(setting));
    assert.match(stderr, said, JSON.stringify(setting));
  }
  assert.ok(!fs.existsSync(path.join(dir, 'node_modules')), 'nothing installed');
});

test("run.sh --install-only links server/node_modules into the install as a start does, and names the start that takes the packages: systemctl's for a server its unit ran, run.sh's otherwise", async (t) => {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-run-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  const state = path.join(work, 'state');
  fs.mkdirSync(state, { mode: 0o700 });
  const link = path.join(dir, 'node_modules');
  // The cache this checkout's packages are in: nothing to install.
  const env = { ...process.env, LUMIVANE_DATA_DIR: state, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  // [how, what was in the link's place, the start it names]
  for (const [what, before, said] of [
    ['by hand, no link yet', () => {}, 'the next start (run.sh --restart beside a running server) takes them'],
    // What run.sh --foreground under a unit leaves in the data folder; npm run inside server/ a folder.
    [
      'under a unit, a folder in the link\'s place',
      () => {
        fs.writeFileSync(path.join(state, 'server.foreground'), '');
        fs.rmSync(link);
        fs.mkdirSync(path.join(link, 'koa'), { recursive: true });
      },
      "the next start (systemctl restart 'lumivane@*' for the units) takes them",
    ],
  ]) {
    before();
    const res = await runCommand(dir, 'run.sh', ['--install-only'], env, { ms: 150000 });
    assert.strictEqual(res.status, 0, `${what}: ${res.stdout}${res.stderr}`);
    assert.ok(res.stdout.trim().endsWith(said), `${what}: ${res.stdout}`);
    assert.strictEqual(fs.lstatSync(link).isSymbolicLink() && fs.readlinkSync(link), modules, `${what}: server/node_modules the install's`);
  }
});

test('an install that fails stops run.sh there, saying why: no server is started on packages that are not there', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-run-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  // An npm that cannot reach its registry, into a cache of the test's own.
  const bin = path.join(work, 'bin');
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'npm'), '#!/bin/sh\necho "npm ERR! the registry is out of reach" >&2\nexit 1\n', { mode: 0o755 });
  const env = { ...process.env, PATH: `${bin}:${process.env.PATH}`, LUMIVANE_SERVER_CACHE: path.join(work, 'cache'), LUMIVANE_SERVER_PORT: String(await freePort()) };
  const done = await run(dir, env);
  assert.strictEqual(done.status, 1, `${done.stdout}${done.stderr}`);
  assert.match(done.stderr, /^npm ERR! the registry is out of reach$/m);
  assert.doesNotMatch(`${done.stdout}${done.stderr}`, /waiting for the server|server up/);
  assert.ok(!fs.existsSync(path.join(dir, '.tmp', 'server.pid')), 'a server was started');
});
