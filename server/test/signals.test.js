// node --test server/test: the signals a careless hand sends a running
// server (run.sh --foreground, as its unit runs it), or one starting, from
// node's first moment: none opens a debugger or ends it, each is said in
// the log; the stop signals end it cleanly.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, freePort, SERVER } = require('./support/strapi');
const { sleep, until } = require('./support/until');

// The TCP ports a process listens on, from its own descriptors.
function listeningPorts(pid) {
  const inodes = new Set();
  for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
    try {
      const m = /^socket:\[([0-9]+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (m) inodes.add(m[1]);
    } catch (e) {
      // closed meanwhile
    }
  }
  const ports = [];
  for (const table of ['tcp', 'tcp6']) {
    for (const line of fs.readFileSync(`/proc/${pid}/net/${table}`, 'utf8').split('\n').slice(1)) {
      const f = line.trim().split(/\s+/);
      if (f[3] === '0A' && inodes.has(f[9])) ports.push(parseInt(f[1].split(':')[1], 16));
    }
  }
  return ports.sort((a, b) => a - b);
}

// [signal, what the log says of it; null: nothing, the server goes on]
const CARELESS = [
  ['SIGUSR1', 'SIGUSR1: ignored, no debugger opens and the server goes on'],
  ['SIGHUP', 'SIGHUP: ignored, the server goes on'],
  ['SIGPIPE', null],
  ['SIGUSR2', 'SIGUSR2: ignored, the server goes on'],
  ['SIGUSR1', 'SIGUSR1: ignored, no debugger opens and the server goes on'],
];

// A copy of the server with a settings file of its own, on a free port,
// and the run.sh --foreground process's start there, its output gathered.
async function scratchServer(t) {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-signals-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  const port = await freePort();
  const state = path.join(dir, '.tmp');
  fs.mkdirSync(state, { mode: 0o700 });
  fs.writeFileSync(path.join(state, 'settings.env'), `LUMIVANE_ACCESS_TOKEN=${crypto.randomBytes(32).toString('hex')}\nLUMIVANE_SERVER_PORT=${port}\n`, { mode: 0o600 });
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE)|NODE_OPTIONS$|LD_PRELOAD$)/.test(name)) delete env[name];
  const serves = () => fetch(`http://127.0.0.1:${port}/api/version`).then((r) => r.status === 200, () => false);
  const start = (args = ['--foreground']) => {
    const server = spawn('bash', [path.join(dir, 'run.sh'), ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    t.after(() => server.exitCode === null && server.signalCode === null && server.kill('SIGKILL'));
    const run = { server, output: '', over: () => server.exitCode !== null || server.signalCode !== null };
    server.stdout.on('data', (chunk) => (run.output += chunk));
    server.stderr.on('data', (chunk) => (run.output += chunk));
    run.exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
    return run;
  };
  return { port, serves, start, state };
}

test('run.sh --foreground: USR1, HUP, PIPE and USR2 open no debugger and end nothing, each said in the log; TERM and INT end it cleanly (exit 0)', { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const scratch = await scratchServer(t);
  if (!scratch) return;
  const { port, serves } = scratch;

  for (const stopSignal of ['SIGTERM', 'SIGINT']) {
    const run = scratch.start();
    const { server, exited } = run;
    const up = await until(async () => server.exitCode !== null || (await serves()), 300000);
    assert.ok(up && server.exitCode === null, run.output.slice(-800));
    assert.deepStrictEqual(listeningPorts(server.pid), [port]);

    const count = (text) => run.output.split(text).length - 1;
    for (const [signal, said] of CARELESS) {
      const before = said && count(said);
      server.kill(signal);
      if (said) assert.ok(await until(() => count(said) > before), `${signal}: not said\n${run.output.slice(-800)}`);
      assert.ok(await serves(), `${signal}: the server no longer answers\n${run.output.slice(-800)}`);
      assert.deepStrictEqual(listeningPorts(server.pid), [port], `${signal}: ${run.output.slice(-800)}`);
    }
    assert.doesNotMatch(run.output, /SIGPIPE|Debugger listening/);
    // Said once for each sent: the start's own try of SIGUSR1 says nothing.
    for (const [, said] of CARELESS) if (said) assert.strictEqual(count(said), CARELESS.filter((row) => row[1] === said).length, said);

    server.kill(stopSignal);
    assert.deepStrictEqual(await exited, { code: 0, signal: null }, run.output.slice(-800));
    assert.match(run.output, new RegExp(`${stopSignal}: stopping, the requests in work answered first`));
  }
});

// Every signal whose default ends a process, but the stop signals (TERM,
// INT) and the faults, which say the process itself is broken; two of the
// real-time ones by number, as Node names none.
const CARELESS_ALL = ['SIGHUP', 'SIGUSR1', 'SIGUSR2', 'SIGQUIT', 'SIGPIPE', 'SIGALRM', 'SIGVTALRM', 'SIGPROF', 'SIGXCPU', 'SIGXFSZ', 'SIGIO', 'SIGPWR', 'SIGSYS', 'SIGSTKFLT', 34, 64];
// A start in the foreground (run.sh's shell becomes node) and one in the
// background (node a child of the start, the shell waiting for it to
// answer), each sent these in turn: to run.sh's shell every few ms from its
// first child until it is over, to the server's node every ms for its first
// 50 ms, then every 50 ms, and to the shell that waits on it, until 1.5 s
// after node began; each start leads with another. None ends the start or
// opens the debugger. Without the start's guards the shell died of the first
// XFSZ, and node of one sent as nohup started it.
const STORM_MS = 1500;
const FIRST_MS = 50;
const FIRST_EVERY_MS = 1;
const SHELL_EVERY_MS = 5;
const LATER_EVERY_MS = 50;

const runsNode = (pid) => {
  try {
    return path.basename(fs.readlinkSync(`/proc/${pid}/exe`)).startsWith('node');
  } catch (e) {
    return false;
  }
};
const children = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch (e) {
    return [];
  }
};
const parentOf = (pid) => {
  try {
    return Number(/\)\s+\S+\s+([0-9]+)/.exec(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'))[1]);
  } catch (e) {
    return undefined;
  }
};
// The server's node among the start's processes: running node, on the framework's entry file.
function serverNode(shell, foreground) {
  if (foreground) return runsNode(shell) ? shell : undefined;
  const seen = [];
  for (let at = children(shell); at.length; at = at.flatMap(children)) seen.push(...at);
  return seen.find((pid) => {
    try {
      return runsNode(pid) && fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('strapi.js');
    } catch (e) {
      return false;
    }
  });
}
const alive = (pid) => {
  try {
    return !/^\S+\s+\(.*\)\s+Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch (e) {
    return false;
  }
};

test('starts in the foreground and in the background under every signal that ends a process, from run.sh\'s first moment through node\'s: each comes up, no debugger opens', { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const scratch = await scratchServer(t);
  if (!scratch) return;
  const { port, serves, state } = scratch;
  let lead = 0;
  for (const foreground of [true, false]) {
    const run = scratch.start(foreground ? ['--foreground'] : []);
    const shell = run.server.pid;
    const sent = [];
    let turn = lead;
    lead += 5;
    const send = (pid, last) => {
      const signal = CARELESS_ALL[turn++ % CARELESS_ALL.length];
      try {
        process.kill(pid, signal);
        sent.push(signal);
      } catch (e) {
        // gone: the check below says whether it should have been
      }
      return Date.now() + last;
    };
    let node;
    let nodeAt;
    let watcher;
    let nextShell = 0;
    let nextNode = 0;
    // Looked at every turn of the loop: the moment after node's exec is the one that matters.
    for (const end = Date.now() + 300000; Date.now() < end; await new Promise((resolve) => setImmediate(resolve))) {
      if (node === undefined && (node = serverNode(shell, foreground)) !== undefined) {
        nodeAt = Date.now();
        watcher = foreground ? undefined : parentOf(node);
        const started = node;
        t.after(() => alive(started) && process.kill(started, 'SIGKILL'));
      }
      if (nodeAt !== undefined && Date.now() - nodeAt > STORM_MS) break;
      if (node === undefined && run.over()) break;
      const now = Date.now();
      if (!run.over() && now >= nextShell && (children(shell).length || node !== undefined)) nextShell = send(shell, SHELL_EVERY_MS);
      if (node === undefined) continue;
      if (watcher !== undefined && watcher !== shell && now >= nextShell) nextShell = send(watcher, SHELL_EVERY_MS);
      if (now >= nextNode) nextNode = send(node, now - nodeAt < FIRST_MS ? FIRST_EVERY_MS : LATER_EVERY_MS);
    }
    const log = () => ['server.log', 'server.out'].map((f) => (fs.existsSync(path.join(state, f)) ? fs.readFileSync(path.join(state, f), 'utf8') : '')).join('');
    const what = () => `${foreground ? 'foreground' : 'background'} start, ${JSON.stringify([run.server.exitCode, run.server.signalCode])}, sent ${sent.length} (${sent.slice(0, 4).join(' ')}...), node ${node}: ${run.output.slice(-1500)}\n${log().slice(-1500)}`;
    if (node === undefined) await new Promise((resolve) => run.server.on('close', resolve));
    assert.ok(node !== undefined, what());
    if (foreground) {
      assert.ok((await until(async () => run.over() || (await serves()), 300000)) && !run.over(), what());
    } else {
      assert.deepStrictEqual(await run.exited, { code: 0, signal: null }, what());
      assert.match(run.output, new RegExp(`server up at [^\\n]* \\(pid ${node},`), what());
      assert.ok(alive(node) && (await serves()), what());
    }
    assert.deepStrictEqual(listeningPorts(node), [port], what());
    assert.doesNotMatch(`${run.output}${log()}`, /Debugger listening|opened Node's debugger|ended by SIG/, what());
    process.kill(node, 'SIGTERM');
    if (foreground) assert.deepStrictEqual(await run.exited, { code: 0, signal: null }, what());
    else assert.ok(await until(() => !alive(node), 60000), what());
  }
});

test('a Node whose debugger a listener does not keep shut: the process refuses to start, saying why', { timeout: 60000 }, async (t) => {
  // Such a Node, made of this one: the listener for SIGUSR1 never takes.
  const swallow = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-signals-')), 'swallow.js');
  t.after(() => fs.rmSync(path.dirname(swallow), { recursive: true, force: true }));
  fs.writeFileSync(swallow, "const on = process.on; process.on = function (event, ...rest) { return event === 'SIGUSR1' ? this : on.call(this, event, ...rest); };\n");
  // Any free port for the debugger, should it open: never 9229, which is anybody's.
  const child = spawn(process.execPath, ['--inspect-port=0', '-r', swallow, '-r', path.join(SERVER, 'src/lib/process/signals.js'), '-e', 'setInterval(() => console.log("serving"), 50)'], { stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.exitCode === null && child.signalCode === null && child.kill('SIGKILL'));
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const ended = await new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  assert.deepStrictEqual(ended, { code: 1, signal: null }, output);
  assert.match(output, /^SIGUSR1 opened Node's debugger in this process \(ws:\/\/[^,]+, Node v[0-9.]+\), which any user of the machine could use and nobody asked for \(--inspect\): not starting; /m);
});

test("the start's check: a debugger open that nobody asked for refuses it; SIGUSR1 tried once where it can arrive; every signal that ends a process taken", () => {
  const { keepSignals, SAID } = require(path.join(SERVER, 'src/lib/process/signals.js'));
  const own = 'ws://127.0.0.1:9229/own';
  // [the debugger's address (undefined: closed), node's flags, NODE_OPTIONS; the signals the start sends itself, refused]
  const rows = [
    [undefined, [], '', ['SIGUSR1'], false],
    [own, ['--inspect'], '', [], false],
    [own, [], '--max-old-space-size=512 --inspect-brk=127.0.0.1:0', [], false],
    [own, [], '', [], true],
    [own, ['--inspect-port=0'], '--inspect-port=127.0.0.1:9229', [], true],
    [undefined, ['--disable-sigusr1'], '', [], false],
  ];
  for (const [url, execArgv, options, sent, refusedIt] of rows) {
    const listeners = new Map();
    const signals = [];
    const refused = [];
    const proc = {
      pid: 4242,
      version: 'v20.0.0',
      execArgv,
      env: { NODE_OPTIONS: options },
      on: (signal, listener) => listeners.set(signal, listener),
      // Heard at once, as a listener that takes it hears it.
      kill: (pid, signal) => signals.push(signal) && listeners.get(signal)(),
    };
    const inspector = { url: () => url, close: () => {} };
    keepSignals({ proc, say: () => {}, refuse: (line) => refused.push(line), inspector, looks: 1 });
    const what = JSON.stringify([url, execArgv, options]);
    assert.deepStrictEqual([signals, refused.length > 0], [sent, refusedIt], what);
    if (refusedIt) assert.match(refused[0], /^a signal in node's start opened Node's debugger in this process \(ws:\/\/127\.0\.0\.1:9229\/own, Node v20\.0\.0\)/, what);
    assert.deepStrictEqual([...listeners.keys()].sort(), Object.keys(SAID).sort(), what);
  }
  // A profiler asked for samples by SIGPROF: left to it.
  const listeners = new Map();
  keepSignals({ proc: { execArgv: ['--cpu-prof'], env: {}, on: (signal) => listeners.set(signal) }, inspector: null });
  assert.deepStrictEqual([listeners.has('SIGPROF'), listeners.has('SIGQUIT')], [false, true]);
});

test('a signal sent in a loop: said a few times a minute, then once that the rest goes unsaid, then again the next minute', () => {
  const { sayer, SAID, SAID_PER_MINUTE } = require(path.join(SERVER, 'src/lib/process/signals.js'));
  let now = Date.parse('2026-01-02T03:04:05Z');
  const lines = [];
  const say = sayer((line) => lines.push(line), () => now);
  for (let i = 0; i < SAID_PER_MINUTE + 5; i++) say('SIGXFSZ');
  say('SIGQUIT');
  assert.deepStrictEqual(lines, [...Array(SAID_PER_MINUTE).fill(SAID.SIGXFSZ), `SIGXFSZ: ignored, more than ${SAID_PER_MINUTE} times within a minute: the next are not said until 2026-01-02T03:05:05.000Z`, SAID.SIGQUIT]);
  now += 59999;
  say('SIGXFSZ');
  now += 1;
  say('SIGXFSZ');
  assert.deepStrictEqual(lines.slice(SAID_PER_MINUTE + 2), [SAID.SIGXFSZ]);
});

test("the early library leaves node's environment: a child starts as any program does, the operator's own preloads kept", () => {
  const { unloadEarly } = require(path.join(SERVER, 'src/lib/process/signals.js'));
  const lib = '/var/cache/lumivane-server/early-signals-0123456789abcdef.so';
  for (const [before, after] of [[lib, undefined], [`${lib} /usr/lib/libjemalloc.so.2`, '/usr/lib/libjemalloc.so.2'], [`/opt/a.so:${lib}`, '/opt/a.so'], [undefined, undefined]]) {
    const env = before === undefined ? {} : { LD_PRELOAD: before };
    unloadEarly(env);
    assert.strictEqual(env.LD_PRELOAD, after, before);
  }
});

// The early library as a start finds it in the package cache: [what is
// there, a line said, loaded]. One that catches none of the signals
// (empty, cut short) is built again; one another user could have put there
// or may change (not this user's or root's, writable by others, in such a
// folder) is not loaded, said so.
test("the early library in the package cache: one that does not catch its signals is built again; one another user owns or may write is not loaded", { timeout: 120000 }, async (t) => {
  const { execFileSync, spawnSync } = require('node:child_process');
  if (spawnSync('cc', ['--version']).status !== 0) return t.skip('no C compiler');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-signals-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  fs.chmodSync(work, 0o755); // nobody reaches the folders below, as a service user would
  const dir = path.join(work, 'server');
  for (const file of ['operator/server-node.sh', 'operator/helpers.sh', 'src/lib/process/early-signals.c']) {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.copyFileSync(path.join(SERVER, file), path.join(dir, file));
  }
  const cache = path.join(work, 'cache');
  fs.mkdirSync(path.join(cache, 'key', 'node_modules'), { recursive: true, mode: 0o700 });
  fs.chmodSync(cache, 0o700);
  fs.symlinkSync(path.join(cache, 'key', 'node_modules'), path.join(dir, 'node_modules'));
  const lib = path.join(cache, `early-signals-${crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, 'src/lib/process/early-signals.c'))).digest('hex').slice(0, 16)}.so`);
  const start = () => {
    const out = spawnSync('bash', ['-c', '. operator/server-node.sh && printf %s "$SERVER_PRELOAD"'], { cwd: dir, encoding: 'utf8', env: { ...process.env, LD_PRELOAD: '' } });
    assert.strictEqual(out.status, 0, out.stderr);
    return { preload: out.stdout, said: out.stderr };
  };
  const first = start();
  assert.deepStrictEqual(first, { preload: lib, said: '' });
  const good = fs.readFileSync(lib);
  const root = process.getuid() === 0;
  const nobody = root && Number(execFileSync('id', ['-u', 'nobody'], { encoding: 'utf8' }));
  const REBUILT = `${lib} takes none or not all of the signals (a file cut short or damaged): built again\n`;
  const NOT_LOADED = ": not loaded: a HUP or USR2 in node's own start (before the server's code runs) may end it\n";
  const me = os.userInfo().username;
  // [what is made of the cache, said, loaded]
  const rows = [
    [() => fs.writeFileSync(lib, ''), REBUILT, true],
    [() => fs.writeFileSync(lib, good.subarray(0, 4096)), REBUILT, true],
    [() => fs.writeFileSync(lib, good.subarray(0, 64)), REBUILT, true],
    [() => fs.chmodSync(lib, 0o644), '', true],
    [() => fs.chmodSync(lib, 0o664), `${lib} may be written by other users (mode 664)${NOT_LOADED}`, false],
    [() => fs.chmodSync(lib, 0o602), `${lib} may be written by other users (mode 602)${NOT_LOADED}`, false],
    [() => fs.chmodSync(cache, 0o1777), `${cache} may be written by other users (mode 1777)${NOT_LOADED}`, false],
    ...(root
      ? [
          [() => fs.chownSync(lib, nobody, nobody), `${lib} is nobody's, not ${me}'s${NOT_LOADED}`, false],
          [() => fs.chownSync(cache, nobody, nobody), `${cache} is nobody's, not ${me}'s${NOT_LOADED}`, false],
        ]
      : []),
  ];
  for (const [make, said, loaded] of rows) {
    fs.writeFileSync(lib, good, { mode: 0o700 });
    fs.chmodSync(lib, 0o700);
    fs.chownSync(lib, process.getuid(), process.getgid());
    fs.chownSync(cache, process.getuid(), process.getgid());
    fs.chmodSync(cache, 0o700);
    make();
    const what = make.toString();
    assert.deepStrictEqual(start(), { preload: loaded ? lib : '', said }, what);
    if (loaded) assert.ok(fs.readFileSync(lib).equals(good), what);
  }
});
