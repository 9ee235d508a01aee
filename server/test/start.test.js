// node --test server/test: a start ended part-way says truly why, and a
// start is as steady as its server. run.sh's short node helpers (the
// settings check, the token's, the secrets it makes...) are each killed in
// turn, as the out-of-memory killer would: the start names the step and
// the signal, leaves no empty secret, and the next start goes on. A
// background start's process group (run.sh & and its terminal closed) is
// sent HUP after HUP through the whole start: it comes up. And stop.sh at
// moments of a start never leaves a server running after it said it
// stopped it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand, SERVER } = require('./support/strapi');
const { endedAtEnd, leftOver } = require('./support/child');
const { sleep, until } = require('./support/until');
const { whileWorking } = require('./support/working');
const { postgresBin } = require('./support/own-cluster');

const KILLER = path.join(__dirname, 'support', 'killed-nth.js');
// Lines a helper's death was read as, each a false reason.
const FALSE_REASONS = /README\.md#settings|holds no token|could not write|Missing apiToken|App keys are required|lacks [A-Z_]+|cut short by a power cut|damaged|came out|stopped while starting/;

// A copy of the server with its packages from the test server's install,
// on a port of its own; a start there (SQLite, or run.sh's own cluster),
// its output gathered; everything it left stopped when the test ends.
async function scratch(t, postgres) {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  if (postgres && !postgresBin()) {
    t.skip('no PostgreSQL programs (apt-get install postgresql)');
    return null;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-start-'));
  const dir = path.join(work, 'server');
  copyServer(dir);
  const state = path.join(dir, '.tmp');
  const port = await freePort();
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_SERVER_PORT: String(port) };
  // dev.sh's test server's token and bounds are not this start's: with a token given, it makes none and says none.
  for (const name of Object.keys(env)) if (/^(DATABASE_|NODE_OPTIONS$|LD_PRELOAD$|LUMIVANE_ACCESS_TOKEN$|LUMIVANE_LOG_BYTES$|LUMIVANE_PROXY_HOPS$)/.test(name)) delete env[name];
  const args = postgres ? ['--postgres'] : [];
  const stop = () => runCommand(dir, 'stop.sh', [], env, { ms: 300000 });
  t.after(async () => {
    await stop();
    let home = null;
    try {
      home = fs.readFileSync(path.join(state, 'pg', 'cluster-home'), 'utf8').trim();
    } catch (e) {
      // the cluster, if any, in the folder itself
    }
    if (home) fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  });
  endedAtEnd(t, dir);
  // Its own process group, as a shell's background job.
  const start = (more = {}) => {
    const child = spawn('bash', [path.join(dir, 'run.sh'), ...args], { env: { ...env, ...more }, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    const run = { child, stdout: '', stderr: '', over: () => child.exitCode !== null || child.signalCode !== null };
    child.stdout.on('data', (chunk) => (run.stdout += chunk));
    child.stderr.on('data', (chunk) => (run.stderr += chunk));
    run.exited = new Promise((resolve) => child.on('close', (code, signal) => resolve({ code, signal })));
    run.said = () => `${run.stdout}\n${run.stderr}`;
    return run;
  };
  const serves = () => fetch(`http://127.0.0.1:${port}/api/version`).then((r) => r.status === 200, () => false);
  return { dir: fs.realpathSync(dir), state, start, stop, serves, env };
}

// Whether process pid ignores SIGHUP.
function ignoresHup(pid) {
  try {
    return (BigInt(`0x${/^SigIgn:\s*([0-9a-f]+)$/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]}`) & 1n) === 1n;
  } catch (e) {
    return false;
  }
}

// The PID of the shell running the script `file` (not one of its subshells), or undefined.
function shellOf(file) {
  const running = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      if (!fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0').includes(file)) continue;
      running.set(Number(name), Number(fs.readFileSync(`/proc/${name}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]));
    } catch (e) {
      // gone meanwhile
    }
  }
  return [...running].find(([, parent]) => !running.has(parent))?.[0];
}

// Whether a node process runs under pid (a helper of the start's).
function nodeUnder(pid) {
  const parents = new Map();
  const nodes = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.replace(/^.*\) /s, '').split(' ')[1]));
      if (/^[0-9]+ \(node\) /.test(stat)) nodes.push(Number(name));
    } catch (e) {
      // gone meanwhile
    }
  }
  return nodes.some((node) => {
    for (let p = node; p > 1; p = parents.get(p)) if (p === pid) return true;
    return false;
  });
}

// What a start left whole: every secret it keeps holds one.
function assertNoEmptySecret(state, what) {
  const read = (name) => (fs.existsSync(path.join(state, name)) ? fs.readFileSync(path.join(state, name), 'utf8') : null);
  const token = read('access-token');
  if (token !== null) assert.match(token, /^[0-9a-f]{256}$/, `access-token: ${what}`);
  const secrets = read('secrets.env');
  if (secrets !== null) assert.match(secrets, /^APP_KEYS=[^,\n]+,[^,\n]+\nAPI_TOKEN_SALT=.+\nADMIN_JWT_SECRET=.+\nTRANSFER_TOKEN_SALT=.+\nJWT_SECRET=.+\n$/, `secrets.env: ${what}`);
  const password = read('pg/password');
  if (password !== null) assert.match(password, /^[0-9a-f]{48}$/, `pg/password: ${what}`);
  for (const record of ['server.settings', 'servers.settings']) {
    const text = read(record);
    if (text !== null) assert.ok(text.trim().length > 0, `${record} empty: ${what}`);
  }
}

for (const postgres of [false, true]) {
  const kind = postgres ? 'run.sh --postgres' : 'run.sh';
  test(`${kind}: each node helper of a start killed in turn: the start names the step and the signal, keeps no empty secret, and the next start goes on until one comes up`, { timeout: 1200000 }, async (t) => {
    if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
    const s = await scratch(t, postgres);
    if (!s) return;
    const count = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-killed-'));
    t.after(() => fs.rmSync(count, { recursive: true, force: true }));
    const named = [];
    // [the start, what it says once no helper is killed]: then again beside the server it started.
    for (const [phase, done] of [['a start', /server up at /], ['a start beside its running server', /server already running/]]) {
      for (let nth = 1; ; nth++) {
        fs.rmSync(count, { recursive: true, force: true });
        fs.mkdirSync(count);
        const run = s.start({ NODE_OPTIONS: `--require ${KILLER}`, LUMIVANE_TEST_KILL_NTH: String(nth), LUMIVANE_TEST_KILL_COUNT: count });
        const { code } = await whileWorking(run.child.pid, () => run.over() && run.exited, run.said);
        const argvFile = path.join(count, String(nth), 'argv');
        const killed = fs.existsSync(argvFile) ? fs.readFileSync(argvFile, 'utf8') : null;
        const what = `${phase}, helper ${nth} (${killed}) killed: exit ${code}\n${run.said()}`;
        assertNoEmptySecret(s.state, what);
        if (killed === null) {
          assert.strictEqual(code, 0, what);
          assert.match(run.stdout, done, what);
          assert.ok(await s.serves(), what);
          break;
        }
        assert.strictEqual(code, 1, what);
        if (killed.includes('node_modules/@strapi/strapi/bin/strapi.js')) {
          assert.match(run.stderr, /stopped while starting, ended by SIGKILL/, what);
          continue;
        }
        const lines = run.stderr.trimEnd().split('\n');
        const said = /^not starting the server: (.+) was ended by SIGKILL, not by anything it found; that step changed nothing, and the command run again goes on/.exec(lines[lines.length - 1]);
        assert.ok(said, what);
        assert.doesNotMatch(run.stderr, FALSE_REASONS, what);
        named.push(said[1]);
      }
    }
    // The helpers that decide or make something, among those named.
    for (const step of [/settings check/, /making of the upload token/, /making of the server's secrets/, /data folder's files/, /running server's settings/, ...(postgres ? [/cluster's password/] : [])]) {
      assert.ok(named.some((n) => step.test(n)), `${step} among ${named.join('; ')}`);
    }
  });

  test(`${kind} in the background, its process group sent HUP every few milliseconds through the whole start: it comes up and answers`, { timeout: 900000 }, async (t) => {
    if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
    const s = await scratch(t, postgres);
    if (!s) return;
    const run = s.start();
    // From its first line on, the shell ignores HUP: before that no script can.
    assert.ok(await until(() => ignoresHup(run.child.pid) || run.over(), 60000), 'run.sh never ignored HUP');
    let sent = 0;
    // As fast as the test can: no moment of the start is left out.
    while (!run.over()) {
      try {
        process.kill(-run.child.pid, 'SIGHUP');
        sent += 1;
      } catch (e) {
        // the group gone: run.sh has ended
      }
      await sleep(5);
    }
    const { code } = await run.exited;
    const what = `${sent} HUPs sent: exit ${code}\n${run.said()}`;
    assert.ok(sent > 0, what);
    assert.strictEqual(code, 0, what);
    assert.match(run.stdout, /server up at /, what);
    assert.doesNotMatch(run.said(), /ended by/, what);
    assert.ok(await s.serves(), what);
    assertNoEmptySecret(s.state, what);
  });

  test(`stop.sh at moments of a ${kind} start: it waits for the start and stops what it started, or says a start is under way; never exit 0 with the server answering after`, { timeout: 900000 }, async (t) => {
    if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
    const s = await scratch(t, postgres);
    if (!s) return;
    // [the moment, when it has come, how many stop.sh at once]
    // (run.sh's cluster: its start is the long moment after the token's.)
    const moments = [
      ...(postgres ? [] : [['its first node helper runs', (run) => nodeUnder(run.child.pid), 1]]),
      ['the token is said', (run) => run.stdout.includes('upload token:'), 1],
      ['the server process is started', (run) => /waiting for the server (on port [0-9]+ )?to answer/.test(run.stdout), 2],
    ];
    for (const [moment, come, stops] of moments) {
      const run = s.start();
      assert.ok(await until(() => come(run) || run.over(), 300000), moment);
      assert.ok(!run.over(), `${moment}: the start ended first\n${run.said()}`);
      const stopped = await Promise.all(Array.from({ length: stops }, () => s.stop()));
      await whileWorking(run.child.pid, () => run.over() && run.exited, run.said);
      const what = `${moment}: ${JSON.stringify(stopped)}\nthe start: ${run.said()}`;
      for (const one of stopped) {
        if (one.status !== 0) assert.match(one.stderr, /a start .* under way/, what);
      }
      if (stopped.some((one) => one.status === 0)) {
        assert.ok(!(await s.serves()), what);
        assert.ok(await until(() => leftOver(s.dir).length === 0, 10000), `${what}\nleft: ${leftOver(s.dir)}`);
      }
      // Whatever the start left, stopped before the next moment's.
      const again = await s.stop();
      assert.strictEqual(again.status, 0, `${what}\n${JSON.stringify(again)}`);
    }
  });
}

test('a Ctrl-C (INT to the group of a start in the foreground) while a helper runs ends the start there: no server comes up after', { timeout: 300000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const s = await scratch(t, false);
  if (!s) return;
  const run = s.start();
  assert.ok(await until(() => nodeUnder(run.child.pid) || run.over(), 60000), run.said());
  process.kill(-run.child.pid, 'SIGINT');
  const ended = await whileWorking(run.child.pid, () => run.over() && run.exited, run.said);
  const what = `${JSON.stringify(ended)}\n${run.said()}`;
  assert.deepStrictEqual(ended, { code: null, signal: 'SIGINT' }, what);
  // What it ran last ends by itself, a moment later, and starts nothing.
  assert.ok(await until(() => leftOver(s.dir).length === 0, 30000), `${what}\nleft: ${leftOver(s.dir)}`);
  assert.ok(!fs.existsSync(path.join(s.state, 'server.pid')), what);
  assert.ok(!(await s.serves()), what);
});

test('run.sh & in a terminal, the terminal closed at moments of the start: the start goes on and its server answers', { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const s = await scratch(t, false);
  if (!s) return;
  const runSh = path.join(s.dir, 'run.sh');
  // [the moment, when it has come (the start's shell, what the terminal shows)]
  const moments = [
    ['the start has taken its signals', (shell) => ignoresHup(shell)],
    ['the token is said', (shell, shown) => shown.includes('upload token:')],
  ];
  for (const [moment, come] of moments) {
    const terminal = spawn('script', ['-qfc', 'bash --norc --noprofile -i', '/dev/null'], { env: s.env, detached: true, stdio: ['pipe', 'pipe', 'pipe'] });
    t.after(() => terminal.exitCode === null && terminal.signalCode === null && terminal.kill('SIGKILL'));
    let shown = '';
    terminal.stdout.on('data', (chunk) => (shown += chunk));
    terminal.stdin.write(`${runSh} &\n`);
    let shell;
    const came = await until(() => (shell = shell || shellOf(runSh)) && come(shell, shown), 120000);
    const what = () => `${moment}: the terminal showed ${JSON.stringify(shown.slice(-1500))}`;
    assert.ok(came, what());
    // The terminal closed under it: bash sends its jobs HUP, and the terminal refuses every write from now on.
    terminal.kill('SIGKILL');
    // Served, or the start gone with nothing left of it.
    await until(async () => (await s.serves()) || (!fs.existsSync(`/proc/${shell}`) && leftOver(s.dir).length === 0), 300000);
    assert.ok(await s.serves(), `${what()}\n${fs.existsSync(path.join(s.state, 'server.log')) ? fs.readFileSync(path.join(s.state, 'server.log'), 'utf8').slice(-1500) : ''}`);
    const stopped = await s.stop();
    assert.strictEqual(stopped.status, 0, `${what()}\n${JSON.stringify(stopped)}`);
  }
});
