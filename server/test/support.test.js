// node --test server/test: the tests' own helpers (test/support/), each
// tried on the slip that would let a broken server pass the suite: a load
// error taken for packages not installed, a child's line waited for after
// the child ended or said before it was asked, a wait that returns early or
// late, a process left running by a test that failed or taken for one that
// is, or one that outlived its kills let pass, a command's output cut at its
// exit, a timer's jitter counted as a stall.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { copyServer, runCommand, SERVER } = require('./support/strapi');
const { watchedChild, leftOver } = require('./support/child');
const { until } = require('./support/until');
const { snakeCase } = require('./support/tables');
const ports = require('./support/ports');

function scratch(t, name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `lumivane-${name}-`));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// node --test on one file, to its end, as a run of its own (not a part of
// this one's): { status, out }.
function nodeTest(file, env, args = []) {
  return new Promise((resolve) => {
    const own = { ...env };
    delete own.NODE_TEST_CONTEXT;
    const child = spawn(process.execPath, ['--test', '--test-reporter=tap', ...args, file], { env: own, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (out += chunk));
    child.on('close', (status) => resolve({ status, out }));
  });
}

test("a load error fails the tests that load the server's code; only packages not installed at all skip them, and not in CI", async (t) => {
  const modules = path.join(SERVER, 'node_modules');
  if (!fs.existsSync(modules)) return t.skip("the server's packages are not installed (server/run.sh installs them)");
  const limiter = 'src/lib/uploads/rate-limit.js';
  // [what is done to a copy of server/, CI, the outcome]
  const rows = [
    ['a bad require', (dir) => fs.appendFileSync(path.join(dir, limiter), "\nrequire('./rate-limits');\n"), false, 'fail'],
    ['a syntax error', (dir) => fs.appendFileSync(path.join(dir, limiter), '\nconst = 1;\n'), false, 'fail'],
    ['a package missing from an install', (dir) => fs.appendFileSync(path.join(dir, limiter), "\nrequire('rate-limiter-flexibel');\n"), false, 'fail'],
    ['no packages', (dir) => fs.rmSync(path.join(dir, 'node_modules')), false, 'skip'],
    ['no packages in CI', (dir) => fs.rmSync(path.join(dir, 'node_modules')), true, 'fail'],
  ];
  const env = { ...process.env };
  delete env.CI;
  // gate.test.js's tests are the SQLite pass's: named in the PostgreSQL
  // pass, they would all skip and no load error could show.
  delete env.LUMIVANE_TEST_PG_STATE;
  for (const [name, change, ci, outcome] of rows) {
    const dir = path.join(scratch(t, 'installed'), 'server');
    copyServer(dir);
    fs.symlinkSync(fs.realpathSync(modules), path.join(dir, 'node_modules'));
    change(dir);
    const run = await nodeTest(path.join(dir, 'test/gate.test.js'), ci ? { ...env, CI: 'true' } : env, ['--test-name-pattern=^the upload limit: the exact wait']);
    const seen = /^# fail [1-9]/m.test(run.out) ? 'fail' : /^ok \d+ - the upload limit: the exact wait.*# SKIP the server's packages are not installed/m.test(run.out) ? 'skip' : 'pass';
    assert.strictEqual(seen, outcome, `${name}: ${run.out.slice(-1500)}`);
  }
});

test('heard() waits for a line said later, and fails at once when the child ends without saying it', async (t) => {
  const later = watchedChild(t, ['-e', "setTimeout(() => console.log('listening on 1'), 50); setTimeout(() => {}, 60000)"]);
  await later.heard('listening on 1');
  const quitter = watchedChild(t, ['-e', "console.log('starting'); process.exit(3)"], {}, 'the server');
  const heard = quitter.heard('listening').then(
    () => 'heard',
    (e) => e.message,
  );
  // Once the child has ended (and its output is in), heard() has had its turn to fail.
  const waited = quitter.ended.then(() => new Promise((resolve) => setImmediate(resolve))).then(() => 'still waiting');
  assert.match(await Promise.race([heard, waited]), /^the server ended \(\{"code":3,"signal":null\}\) before saying "listening": starting\n$/);
});

test('a test that fails halfway still ends every process it started, one in the background of a command too', async (t) => {
  const dir = scratch(t, 'left');
  const pidFile = path.join(dir, 'pid');
  const file = path.join(dir, 'fails.test.js');
  // As run.sh does: a server in the background of a shell that has ended.
  fs.writeFileSync(
    file,
    `const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { spawn } = require('node:child_process');
const { endedAtEnd } = require(${JSON.stringify(path.join(__dirname, 'support/child.js'))});
const { until } = require(${JSON.stringify(path.join(__dirname, 'support/until.js'))});
test('starts a server, then fails', async (t) => {
  endedAtEnd(t);
  spawn('sh', ['-c', 'sleep 600 & echo $! > ${pidFile}.part && mv ${pidFile}.part ${pidFile}'], { stdio: 'ignore' });
  assert.ok(await until(() => fs.existsSync(${JSON.stringify(pidFile)}), 60000));
  assert.fail('halfway');
});
`,
  );
  const run = await nodeTest(file, process.env);
  const pid = fs.existsSync(pidFile) ? Number(fs.readFileSync(pidFile, 'utf8')) : null;
  const running = () => {
    try {
      return !/\) Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch (e) {
      return false;
    }
  };
  t.after(() => pid && running() && process.kill(pid, 'SIGKILL'));
  assert.ok(pid, run.out);
  assert.match(run.out, /^not ok 1 - starts a server, then fails$/m);
  assert.strictEqual(running(), false, `pid ${pid} (sleep 600) runs on after its test`);
});

test('a process that outlives its kills fails its test, naming it, though the test passed', async (t) => {
  const dir = scratch(t, 'outlives');
  const file = path.join(dir, 'outlives.test.js');
  // A kill that does not end it, as for a process stuck in the kernel: the
  // fixture's own kill passes over it.
  fs.writeFileSync(
    file,
    `const test = require('node:test');
const { spawn } = require('node:child_process');
const { endedAtEnd } = require(${JSON.stringify(path.join(__dirname, 'support/child.js'))});
test('leaves one that will not die', (t) => {
  endedAtEnd(t);
  const stuck = spawn('sleep', ['600'], { stdio: 'ignore' });
  stuck.unref();
  console.log('stuck ' + stuck.pid);
  const kill = process.kill;
  process.kill = (pid, signal) => (pid === stuck.pid ? true : kill.call(process, pid, signal));
});
`,
  );
  const run = await nodeTest(file, process.env);
  const pid = Number((/stuck ([0-9]+)/.exec(run.out) || [])[1]);
  t.after(() => {
    try {
      if (pid) process.kill(pid, 'SIGKILL');
    } catch (e) {
      // gone
    }
  });
  assert.ok(pid, run.out);
  assert.match(run.out, /^not ok 1 - leaves one that will not die$/m);
  assert.match(run.out, new RegExp(`processes left running: ${pid}\\b`));
});

test("loopDelays: a stall counts in full, a timer late by less than the interval not at all, nor a stall outside the window; one still under way counts up to now", (t) => {
  const { loopDelays } = require('./support/lateness');
  t.mock.timers.enable({ apis: ['setInterval', 'setImmediate', 'Date'], now: 1000000 });
  const delays = loopDelays(t, 20);
  // The clock moved by `ms`, then the timers due by then fired.
  const after = (ms) => {
    t.mock.timers.setTime(Date.now() + ms);
    t.mock.timers.tick(0);
  };
  const start = Date.now();
  for (let i = 0; i < 30; i++) after(33);
  const jittered = Date.now();
  after(350);
  const stalled = Date.now();
  for (let i = 0; i < 5; i++) after(21);
  const quiet = Date.now();
  t.mock.timers.setTime(quiet + 200);
  assert.deepStrictEqual(
    [delays(start, jittered).late, delays(start, stalled).late, delays(jittered + 1, quiet).late, delays(stalled + 1, quiet).late, delays(quiet, quiet + 200).late],
    [0, 330, 330, 0, 180],
  );
});

test("runCommand's bound ends a command whose subshell waits on a lock, its output kept", async (t) => {
  const dir = scratch(t, 'command');
  const lock = path.join(dir, 'lock');
  const holder = spawn('flock', [lock, '-c', 'echo held; read _'], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => holder.stdin.end());
  await new Promise((resolve) => holder.stdout.on('data', resolve));
  // As run.sh's install: a subshell waiting for the lock, its output the command's.
  fs.writeFileSync(path.join(dir, 'waits.sh'), `echo before\n( flock 8; echo after ) 8>${lock}\n`);
  const ran = runCommand(dir, 'waits.sh', [], process.env, { cwd: dir, ms: 300 });
  // A bound of its own on this test, far past the command's: the slip hangs.
  let bound;
  const hung = new Promise((resolve) => (bound = setTimeout(() => resolve('still running'), 60000)));
  const result = await Promise.race([ran, hung]);
  clearTimeout(bound);
  assert.deepStrictEqual(result, { status: null, stdout: 'before\n', stderr: '' });
});

test("free ports: distinct across processes picking at once, below the range the system hands out itself, not one something listens on; a claim is kept while its process lives and goes with it", async (t) => {
  const low = Number(fs.readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').split(/\s+/)[0]);
  // Each holds its ports until all have picked, as tests running at once do.
  const pick = `require(${JSON.stringify(require.resolve('./support/ports'))}).freePorts(40).then((p) => { console.log(JSON.stringify(p)); process.stdin.resume(); })`;
  const children = Array.from({ length: 6 }, () => {
    const child = spawn(process.execPath, ['-e', pick], { stdio: ['pipe', 'pipe', 'inherit'] });
    child.ended = new Promise((resolve) => child.on('close', resolve));
    child.picked = new Promise((resolve) => {
      let out = '';
      child.stdout.on('data', (d) => ((out += d), out.endsWith('\n') && resolve(out)));
      child.ended.then(() => resolve(out));
    });
    return child;
  });
  const picked = await Promise.all(children.map((child) => child.picked));
  for (const child of children) child.stdin.end();
  const runs = await Promise.all(children.map(async (child, i) => ({ code: await child.ended, out: picked[i], pid: child.pid })));
  const all = runs.flatMap(({ code, out }) => (assert.strictEqual(code, 0, out), JSON.parse(out)));
  assert.strictEqual(new Set(all).size, all.length, 'no port picked twice');
  assert.ok(all.every((p) => p >= 20000 && p < low), JSON.stringify(all));
  // Their claims gone with them: each of their ports ours to claim now.
  const after = await Promise.all(all.map((p) => ports.claim(p)));
  assert.deepStrictEqual(all.filter((p, i) => !after[i]), [], 'claims gone with their processes');

  const [port] = await ports.freePorts(1);
  assert.strictEqual(await ports.claim(port), false, 'a live claim, ours, kept');
  // Another process's claim holds while it lives, whatever its TMPDIR, and
  // goes when it is killed outright.
  const spare = port + 1;
  const holder = spawn(process.execPath, ['-e', `require(${JSON.stringify(require.resolve('./support/ports'))}).claim(${spare}).then((ok) => { console.log(ok); process.stdin.resume(); })`], {
    env: { ...process.env, TMPDIR: scratch(t, 'other-tmp') },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  t.after(() => holder.kill('SIGKILL'));
  const said = await new Promise((resolve) => holder.stdout.once('data', (d) => resolve(String(d).trim())));
  if (said === 'true') {
    assert.strictEqual(await ports.claim(spare), false, 'a live claim of another process');
    holder.kill('SIGKILL');
    await new Promise((resolve) => holder.once('close', resolve));
    assert.strictEqual(await ports.claim(spare), true, 'the claim of a killed process');
  } else {
    // Claimed by some other test meanwhile: then ours fails too.
    assert.strictEqual(await ports.claim(spare), false);
  }
  const listener = require('node:net').createServer();
  await new Promise((resolve) => listener.listen(port, '127.0.0.1', resolve));
  t.after(() => listener.listening && listener.close());
  assert.strictEqual(await ports.bindable(port), false, 'a port listened on, on one address');
  listener.close();
  await new Promise((resolve) => listener.once('close', resolve));
  assert.strictEqual(await ports.bindable(port), true);
});

test("snakeCase names a column as the framework does: a capital after a small letter or a digit begins a word, a run of capitals ends before one that begins a word", () => {
  // [the attribute, its column]
  const rows = [
    ['buildinfo', 'buildinfo'],
    ['CNtitle', 'c_ntitle'],
    ['CNinfo', 'c_ninfo'],
    ['createdBy', 'created_by'],
    ['video2Link', 'video2_link'],
    ['URLPath', 'url_path'],
    ['id', 'id'],
  ];
  for (const [attribute, column] of rows) assert.strictEqual(snakeCase(attribute), column, attribute);
});

test('until() gives the check\'s first value that holds, as soon as it holds, an async check awaited; else its last value once the time is up', async () => {
  // [how the check answers, its values in turn, ms, until's value, the check's calls (null: any)]
  const rows = [
    ['sync', [0, '', 'third', 'fourth'], 10000, 'third', 3],
    ['async', [false, null, 'third', 'fourth'], 10000, 'third', 3],
    ['never', [0], 30, 0, null],
  ];
  for (const [name, values, ms, value, calls] of rows) {
    let n = 0;
    const next = () => values[Math.min(n++, values.length - 1)];
    const got = await until(name === 'async' ? async () => next() : next, ms);
    assert.strictEqual(got, value, name);
    if (calls !== null) assert.strictEqual(n, calls, name);
  }
});

test('heard() of a line the child said before it was asked, even once the child has ended, holds', async (t) => {
  const said = watchedChild(t, ['-e', "console.log('listening on 2')"]);
  assert.deepStrictEqual(await said.ended, { code: 0, signal: null });
  // Its output may come in after its exit.
  assert.ok(await until(() => said.out().includes('listening on 2')), said.out());
  await said.heard('listening on 2');
});

test("a watched child is killed when its test ends, whatever its result", async (t) => {
  let watched;
  await t.test('starts a child that would run on', (st) => {
    watched = watchedChild(st, ['-e', 'setTimeout(() => {}, 600000)']);
  });
  t.after(() => watched.child.kill('SIGKILL'));
  assert.strictEqual(watched.child.killed, true, 'still running after its test');
  assert.deepStrictEqual(await watched.ended, { code: null, signal: 'SIGKILL' });
});

test("what a test left running: a process carrying its mark or working in its folder, not one in a folder whose name begins alike", async (t) => {
  const dir = scratch(t, 'under');
  fs.mkdirSync(path.join(dir, 'sub'));
  fs.mkdirSync(`${dir}-other`);
  t.after(() => fs.rmSync(`${dir}-other`, { recursive: true, force: true }));
  // Without the mark in their environment: found by their folder alone.
  const bare = { PATH: process.env.PATH };
  const start = (cwd, env) => {
    const child = spawn('sleep', ['600'], { cwd, env, stdio: 'ignore' });
    t.after(() => child.kill('SIGKILL'));
    return child.pid;
  };
  const inside = start(path.join(dir, 'sub'), bare);
  const beside = start(`${dir}-other`, bare);
  const marked = start(os.tmpdir(), process.env);
  const found = leftOver(fs.realpathSync(dir));
  assert.deepStrictEqual([inside, beside, marked].map((pid) => found.includes(pid)), [true, false, true]);
});

test("runCommand: the command's output to the end, a writer it left in the background too, and run as the user named", async (t) => {
  const dir = scratch(t, 'output');
  // The background writer says its line only once the command has ended: a
  // result taken at the command's exit, not at its output's end, misses it.
  fs.writeFileSync(path.join(dir, 'says.sh'), 'shell=$$\n( while kill -0 "$shell" 2>/dev/null; do sleep 0.05; done; echo after ) &\necho "as $(id -un)"\n');
  fs.chmodSync(dir, 0o755);
  const own = await runCommand(dir, 'says.sh', [], process.env, { cwd: dir, ms: 120000 });
  assert.deepStrictEqual(own, { status: 0, stdout: `as ${os.userInfo().username}\nafter\n`, stderr: '' });
  if (process.getuid() !== 0) return t.skip('running as another user needs root');
  const other = await runCommand(dir, 'says.sh', [], process.env, { cwd: '/', ms: 120000, as: 'nobody' });
  assert.deepStrictEqual(other, { status: 0, stdout: 'as nobody\nafter\n', stderr: '' });
});

test('killed-at-end: a command dies outright as it would send the statement holding the mark, and not before', async (t) => {
  if (!fs.existsSync(path.join(SERVER, 'node_modules'))) return t.skip("the server's packages are not installed (server/run.sh installs them)");
  // Statements are only queued: no database is reached.
  const script = `const pg = require(require.resolve('pg', { paths: [${JSON.stringify(SERVER)}] }));
const client = new pg.Client({ host: '/nonexistent' });
client.query('SELECT 1').catch(() => {});
console.log('sent SELECT 1');
client.query({ text: 'INSERT INTO t VALUES (1)' }).catch(() => {});
console.log('sent INSERT');
client.query({ text: 'COMMIT' }).catch(() => {});
console.log('sent COMMIT');`;
  const env = { ...process.env, NODE_OPTIONS: `--require ${path.join(__dirname, 'support', 'killed-at-end.js')}`, LUMIVANE_TEST_KILLED_AT: 'COMMIT' };
  const child = watchedChild(t, ['-e', script], { env });
  assert.deepStrictEqual(await child.ended, { code: null, signal: 'SIGKILL' });
  assert.ok(await until(() => child.out().includes('sent INSERT')), child.out());
  assert.strictEqual(child.out(), 'sent SELECT 1\nsent INSERT\n');
});

// The guide test's machines (test/support/guide-machine.js) however its run
// ends: a small machine, a unit running as the machine's user, a block's
// server in the background, and one in a session of its own as that user
// with nothing of the machine in its environment; then the run is ended.
test("an ended guide run leaves no process, account or folder, whichever pid a signal reaches or when a test fails", async (t) => {
  const dir = scratch(t, 'guard');
  const machineJs = path.join(__dirname, 'support/guide-machine.js');
  const file = path.join(dir, 'machine.test.js');
  fs.writeFileSync(
    file,
    `const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { guard, accountName, account, writeShims, freePorts } = require(${JSON.stringify(machineJs)});
const { until } = require(${JSON.stringify(path.join(__dirname, 'support/until.js'))});
test('a small machine', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'guide-'));
  fs.chmodSync(work, 0o711);
  const name = accountName();
  guard({ work, name });
  const who = account(name);
  const root = path.join(work, 'small');
  for (const d of ['etc/systemd/system', 'run', 'tmp']) fs.mkdirSync(path.join(root, d), { recursive: true });
  fs.chmodSync(root, 0o711);
  fs.writeFileSync(path.join(root, 'run/packages'), 'sudo\\n');
  const bin = path.join(work, 'bin');
  writeShims(bin);
  const server = path.join(root, 'server.js');
  fs.writeFileSync(server, "require('fs').writeFileSync(process.argv[3], String(process.pid)); require('http').createServer((q, r) => r.end('up')).listen(Number(process.argv[2]), '127.0.0.1');", { mode: 0o644 });
  const ports = await freePorts(3);
  fs.writeFileSync(path.join(root, 'etc/systemd/system/small.service'), \`[Service]\\nUser=lumivane\\nExecStart=/usr/bin/env node \${server} \${ports[0]} /dev/null\\n\`);
  const env = { ...process.env, PATH: \`\${bin}:\${process.env.PATH}\`, GUIDE_ROOT: root, GUIDE_MACHINE: ${JSON.stringify(machineJs)}, GUIDE_PORTS: '{}', GUIDE_USER: who.name, GUIDE_BIN: bin, TMPDIR: path.join(root, 'tmp') };
  assert.strictEqual(spawnSync('useradd', ['--system', 'lumivane'], { env }).status, 0);
  assert.strictEqual(spawnSync('systemctl', ['start', 'small'], { env }).status, 0);
  const pids = path.join(root, 'tmp');
  fs.chmodSync(pids, 0o1777);
  // Not root, a process with nothing of the run's about it is not found: none such then.
  const alone = who.switches ? \`sudo -u lumivane env -i /usr/bin/setsid \${process.execPath} \${server} \${ports[2]} \${pids}/alone &\` : \`node \${server} \${ports[2]} \${pids}/alone &\`;
  spawn('bash', ['-c', \`sudo -u lumivane node \${server} \${ports[1]} \${pids}/block & \${alone} sleep 600\`], { env, cwd: '/', detached: true, stdio: 'ignore' }).unref();
  const up = (port) => fetch(\`http://127.0.0.1:\${port}/\`).then((r) => r.ok, () => false);
  assert.ok(await until(async () => (await Promise.all(ports.map(up))).every(Boolean), 60000), 'the servers answer');
  const unit = Number(fs.readFileSync(path.join(root, 'run/small.service.pid'), 'utf8'));
  const ready = { work, name, uid: who.switches ? who.uid : null, ports, pids: [unit, ...['block', 'alone'].map((f) => Number(fs.readFileSync(path.join(pids, f), 'utf8')))], test: process.pid };
  fs.writeFileSync(process.env.READY + '.part', JSON.stringify(ready));
  fs.renameSync(process.env.READY + '.part', process.env.READY);
  // Failed once this file has seen its processes run: ended, its guard may reap them at once.
  if (process.env.FAIL) {
    assert.ok(await until(() => fs.existsSync(process.env.READY + '.seen'), 600000));
    assert.fail('halfway');
  }
  await new Promise((resolve) => setTimeout(resolve, 600000));
});
`,
  );
  const running = (pid) => {
    try {
      return !/\) Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch (e) {
      return false;
    }
  };
  const uidOf = (pid) => {
    try {
      return Number(/^Uid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
    } catch (e) {
      return null;
    }
  };
  // The run's accounts: the machines' and the backup hosts'.
  const accountLeft = (name) => !!name && [name, `${name}-far`].some((n) => spawnSync('id', ['-u', n]).status === 0);
  // [how the run ends: whom the signal reaches, which]: node --test gives
  // the test file's process SIGTERM on SIGINT or SIGTERM, and nothing when
  // killed; Ctrl-C reaches both.
  const cases = [
    ['runner', 'SIGINT'],
    ['runner', 'SIGTERM'],
    ['runner', 'SIGKILL'],
    ['test', 'SIGINT'],
    ['test', 'SIGTERM'],
    ['group', 'SIGINT'],
    ['a failing test', null],
  ];
  const seen = [];
  const runners = [];
  t.after(() => {
    for (const runner of runners) if (runner.exitCode === null && runner.signalCode === null) process.kill(-runner.pid, 'SIGKILL');
    // A case whose run was not ended as it should: nothing of it outlives this test.
    // Its pids, unless taken meanwhile by a process of another's: each names its file.
    const runs = (pid, what) => {
      try {
        return running(pid) && fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(what);
      } catch (e) {
        return false;
      }
    };
    for (const { test: own, pids, name, uid, work } of seen) {
      if (runs(own, file)) process.kill(own, 'SIGKILL');
      for (const pid of pids) if (runs(pid, work)) process.kill(pid, 'SIGKILL');
      if (accountLeft(name)) {
        for (const p of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p) && uidOf(p) === uid)) process.kill(Number(p), 'SIGKILL');
        for (const n of [name, `${name}-far`]) spawnSync('userdel', [n]);
      }
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
  const left = await Promise.all(
    cases.map(async ([whom, signal], n) => {
      const ready = path.join(dir, `ready-${n}`);
      const env = { ...process.env, READY: ready, ...(signal ? {} : { FAIL: '1' }) };
      delete env.NODE_TEST_CONTEXT;
      const runner = spawn(process.execPath, ['--test', '--test-reporter=tap', file], { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
      runners.push(runner);
      let out = '';
      runner.stdout.on('data', (c) => (out += c));
      runner.stderr.on('data', (c) => (out += c));
      const ended = new Promise((resolve) => runner.on('close', resolve));
      const what = `${whom} ${signal || ''}`;
      const made = await Promise.race([until(() => fs.existsSync(ready), 120000), ended.then(() => fs.existsSync(ready))]);
      assert.ok(made, `${what}: the machine was not made:\n${out}`);
      const run = JSON.parse(fs.readFileSync(ready, 'utf8'));
      seen.push(run);
      assert.ok(run.pids.every(running), `${what}: its processes run`);
      fs.writeFileSync(`${ready}.seen`, '');
      if (whom === 'runner') process.kill(runner.pid, signal);
      if (whom === 'test') process.kill(run.test, signal);
      if (whom === 'group') process.kill(-runner.pid, signal);
      // Bounded: a run that goes on is a failure, said with what it printed.
      assert.ok(await until(() => runner.exitCode !== null || runner.signalCode !== null, 120000), `${what}: the run goes on:\n${out}`);
      await until(() => !run.pids.some(running) && !fs.existsSync(run.work) && !accountLeft(run.name), 60000);
      return [what, { processes: run.pids.filter(running), folder: fs.existsSync(run.work), account: accountLeft(run.name) }];
    }),
  );
  for (const [what, after] of left) assert.deepStrictEqual(after, { processes: [], folder: false, account: false }, what);
});

test("the helpers that start servers and commands leave none of the shell's server or database settings to them, but the named test server's own", () => {
  const shell = {
    DATABASE_CLIENT: 'postgres',
    DATABASE_URL: 'postgres://players:secret@db.example.org/players',
    LUMIVANE_ACCESS_TOKEN: 'ab'.repeat(64),
    LUMIVANE_SERVER_PORT: '1337',
    LUMIVANE_LISTEN_ADDRESS: '0.0.0.0',
    LUMIVANE_DATA_DIR: '/var/lib/lumivane',
    LUMIVANE_LOG_BYTES: '131072',
    LUMIVANE_PROXY_HOPS: '1',
    // Not a server's: the tests', the install's, the app's.
    LUMIVANE_TEST_PG_STATE: '/tmp/pg-state',
    LUMIVANE_SERVER_CACHE: '/var/cache/lumivane-server',
    LUMIVANE_SHOWCASE_URL: 'http://127.0.0.1:9',
  };
  const ofTheTestServer = ['LUMIVANE_ACCESS_TOKEN', 'LUMIVANE_LOG_BYTES', 'LUMIVANE_PROXY_HOPS'];
  const others = ['LUMIVANE_TEST_PG_STATE', 'LUMIVANE_SERVER_CACHE', 'LUMIVANE_SHOWCASE_URL'];
  // [helper, LUMIVANE_TEST_SERVER, the names left]
  const cases = ['installed', 'strapi', 'child', 'cluster', 'own-cluster', 'guide-machine'].flatMap((helper) => [
    [helper, undefined, others],
    [helper, 'http://127.0.0.1:1337', [...ofTheTestServer, ...others, 'LUMIVANE_TEST_SERVER']],
  ]);
  for (const [helper, named, left] of cases) {
    const env = { PATH: process.env.PATH, ...shell, ...(named ? { LUMIVANE_TEST_SERVER: named } : {}) };
    const script = `require(${JSON.stringify(path.join(__dirname, 'support', helper))}); console.log(JSON.stringify(Object.keys(process.env).filter((n) => /^(LUMIVANE|DATABASE)_/.test(n) && n !== 'LUMIVANE_TEST_RUN')))`;
    const run = spawnSync(process.execPath, ['-e', script], { env, encoding: 'utf8' });
    assert.strictEqual(run.status, 0, run.stderr);
    assert.deepStrictEqual(JSON.parse(run.stdout).sort(), [...left].sort(), `${helper}, LUMIVANE_TEST_SERVER ${named}`);
  }
});

test("the browser's page: a script the site's policy refuses and an exception are complaints, the browser's ask for an icon is not", async (t) => {
  const { openBrowser } = require('./support/browser');
  const bodies = {
    '/quiet.html': '<p id="p">quiet</p><script src="/ok.js"></script>',
    '/inline.html': '<p id="p">inline</p><script>document.title = "ran"</script>',
    '/throws.html': '<p id="p">throws</p><script src="/throw.js"></script>',
    '/ok.js': 'document.title = "ok";',
    '/throw.js': 'null.x;',
  };
  const asked = new Set();
  const server = require('node:http').createServer((req, res) => {
    asked.add(req.url);
    const body = bodies[req.url];
    res.writeHead(body ? 200 : 404, { 'content-type': req.url.endsWith('.js') ? 'application/javascript' : 'text/html', 'content-security-policy': "default-src 'self'" });
    res.end(body || 'no');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await openBrowser(t);
  if (!browser) return;
  for (const [url, complaint] of [['/quiet.html', null], ['/inline.html', /Content Security Policy/], ['/throws.html', /null/]]) {
    const page = await browser.page({ width: 412, height: 915, language: 'en' });
    await page.load(base + url, "document.getElementById('p')");
    if (complaint === null) {
      // Once the icon was asked for, a missing file of the page's own is the
      // one complaint heard after it.
      assert.ok(await until(() => asked.has('/favicon.ico')));
      await page.evaluate("fetch('/missing.js').then(() => true)");
      assert.ok(await until(() => page.complaints.length > 0));
      assert.strictEqual(await page.evaluate('document.title'), 'ok');
      assert.deepStrictEqual(page.complaints.map((c) => c.replace(base, '')), ['Failed to load resource: the server responded with a status of 404 (Not Found) /missing.js'], url);
    } else assert.ok(await until(() => page.complaints.some((c) => complaint.test(c))), `${url}: ${page.complaints}`);
  }
});
