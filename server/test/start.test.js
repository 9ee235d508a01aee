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
const { copyServer, freePort, runCommand, uploadNote, SERVER } = require('./support/strapi');
const { endedAtEnd, leftOver } = require('./support/child');
const { sleep, until } = require('./support/until');
const { whileWorking } = require('./support/working');
const { postgresBin } = require('./support/own-cluster');
const { freePorts } = require('./support/ports');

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
  const start = (more = {}, extra = []) => {
    const child = spawn('bash', [path.join(dir, 'run.sh'), ...args, ...extra], { env: { ...env, ...more }, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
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

// Stand-ins, in a folder put first in a start's PATH, for the programs a
// start may run early: the first of them it runs holds it there (says so
// in `paused`) until the test lets it go, then each runs the real program.
// flock, which takes the start's lock, runs as it is.
const EARLY = ['dirname', 'readlink', 'realpath', 'tee', 'id', 'stat', 'find', 'mkdir', 'chmod', 'cat', 'sed', 'grep', 'head', 'setsid', 'node', 'sync', 'curl'];
function heldAtFirstProgram(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-held-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const gate = path.join(dir, 'gate');
  const paused = path.join(dir, 'paused');
  require('node:child_process').execFileSync('mkfifo', [gate]);
  const which = (name) => require('node:child_process').execFileSync('bash', ['-c', 'command -v "$1"', '-', name], { encoding: 'utf8' }).trim();
  const [mkdir, sh] = [which('mkdir'), which('sh')];
  for (const name of EARLY) {
    fs.writeFileSync(path.join(dir, name), `#!${sh}\nif ${mkdir} ${paused} 2>/dev/null; then echo "$0" > ${paused}/who; read _ < ${gate}; fi\nexec ${which(name)} "$@"\n`, { mode: 0o755 });
  }
  return {
    PATH: `${dir}:${process.env.PATH}`,
    held: () => fs.existsSync(path.join(paused, 'who')),
    who: () => path.basename(fs.readFileSync(path.join(paused, 'who'), 'utf8').trim()),
    go: () => fs.writeFileSync(gate, 'go\n'),
  };
}

test('stop.sh run while a start is held at the first program it runs, before any other step: the stop waits for the start and stops what it started', { timeout: 600000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const s = await scratch(t, false);
  if (!s) return;
  // Its data folder there, as after an earlier start.
  fs.mkdirSync(s.state, { mode: 0o700 });
  const early = heldAtFirstProgram(t);
  const run = s.start({ PATH: early.PATH });
  assert.ok(await until(() => early.held() || run.over(), 300000), 'the start never ran a program');
  assert.ok(!run.over(), run.said());
  const stop = spawn('bash', [path.join(s.dir, 'stop.sh')], { env: s.env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  stop.stdout.on('data', (chunk) => (said += chunk));
  stop.stderr.on('data', (chunk) => (said += chunk));
  const stopped = new Promise((resolve) => stop.on('close', (code) => resolve(code)));
  t.after(() => stop.exitCode === null && stop.signalCode === null && process.kill(-stop.pid, 'SIGKILL'));
  let over = false;
  stopped.then(() => (over = true));
  assert.ok(await until(() => /a start is under way/.test(said) || over, 300000), said);
  early.go();
  const code = await stopped;
  await run.exited;
  const what = `held at ${early.who()}; the stop: exit ${code}\n${said}\nthe start: ${run.said()}`;
  assert.match(said, /^a start is under way in the data folder /m, what);
  assert.strictEqual(code, 0, what);
  assert.ok(!(await s.serves()), what);
  assert.ok(await until(() => leftOver(s.dir).length === 0, 30000), `${what}\nleft: ${leftOver(s.dir)}`);
});

for (const postgres of [false, true]) {
  const kind = postgres ? 'run.sh --postgres' : 'run.sh';
  test(`${kind}: eight first starts at once on a new data folder, some in the background, some in the foreground as units are: every server that comes up takes the token access-token holds, and the secrets secrets.env holds`, { timeout: 900000 }, async (t) => {
    if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
    const s = await scratch(t, postgres);
    if (!s) return;
    const port = Number(s.env.LUMIVANE_SERVER_PORT);
    // On PostgreSQL each unit has a port of its own; on SQLite they share
    // the folder's one server.
    const ports = postgres ? [port, ...(await freePorts(4))] : [port];
    const runs = [];
    for (let i = 0; i < 8; i++) {
      const foreground = i % 2 === 1;
      const unitPort = postgres && foreground ? ports[1 + (i - 1) / 2] : port;
      runs.push(s.start({ LUMIVANE_SERVER_PORT: String(unitPort) }, foreground ? ['--foreground'] : []));
    }
    t.after(() => runs.forEach((run) => run.over() || process.kill(-run.child.pid, 'SIGKILL')));
    // The background ones end; a unit that came up goes on running.
    for (const [i, run] of runs.entries()) if (i % 2 === 0) await run.exited;
    const up = async (p) => (await fetch(`http://127.0.0.1:${p}/api/version`).then((r) => r.status === 200, () => false)) || null;
    await until(async () => runs.every((run, i) => i % 2 === 0 || run.over() || /starting the server in the foreground/.test(run.stdout)), 300000);
    const said = runs.map((run, i) => `start ${i}: ${run.child.exitCode} ${run.said()}`).join('\n');
    const token = fs.readFileSync(path.join(s.state, 'access-token'), 'utf8');
    for (const p of ports) {
      assert.ok(await until(() => up(p), 120000), `nothing answers on port ${p}\n${said}`);
      const sent = await uploadNote(`http://127.0.0.1:${p}`, token, `start ${p}`);
      assert.strictEqual(sent.status, 200, `port ${p}: ${sent.text}\n${said}`);
    }
    if (postgres) {
      // Every server process runs with the secrets the folder keeps.
      const kept = Object.fromEntries(fs.readFileSync(path.join(s.state, 'secrets.env'), 'utf8').trim().split('\n').map((line) => line.split(/=(.*)/s).slice(0, 2)));
      const files = fs.readdirSync(s.state).filter((name) => /^server-[0-9]+\.pid$/.test(name));
      assert.ok(files.length > 0, said);
      for (const file of files) {
        const pid = fs.readFileSync(path.join(s.state, file), 'utf8').trim();
        const env = Object.fromEntries(fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean).map((line) => line.split(/=(.*)/s).slice(0, 2)));
        for (const [name, value] of Object.entries(kept)) assert.strictEqual(env[name], value, `${file}: ${name}\n${said}`);
      }
    }
  });
}
