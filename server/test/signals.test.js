// node --test server/test: the signals a careless hand sends a running
// server (run.sh --foreground, as its unit runs it): none opens a debugger
// or ends it, each is said in the log; the stop signals end it cleanly.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, freePort, SERVER } = require('./support/strapi');
const { until } = require('./support/until');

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

test('run.sh --foreground: USR1, HUP, PIPE and USR2 open no debugger and end nothing, each said in the log; TERM and INT end it cleanly (exit 0)', { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-signals-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  const port = await freePort();
  const state = path.join(dir, '.tmp');
  fs.mkdirSync(state, { mode: 0o700 });
  fs.writeFileSync(path.join(state, 'settings.env'), `LUMIVANE_ACCESS_TOKEN=${crypto.randomBytes(32).toString('hex')}\nLUMIVANE_SERVER_PORT=${port}\n`, { mode: 0o600 });
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE)|NODE_OPTIONS$)/.test(name)) delete env[name];
  const serves = () => fetch(`http://127.0.0.1:${port}/api/version`).then((r) => r.status === 200, () => false);

  for (const stopSignal of ['SIGTERM', 'SIGINT']) {
    const server = spawn('bash', [path.join(dir, 'run.sh'), '--foreground'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    t.after(() => server.exitCode === null && server.signalCode === null && server.kill('SIGKILL'));
    let output = '';
    server.stdout.on('data', (chunk) => (output += chunk));
    server.stderr.on('data', (chunk) => (output += chunk));
    const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
    const up = await until(async () => server.exitCode !== null || (await serves()), 300000);
    assert.ok(up && server.exitCode === null, output.slice(-800));
    assert.deepStrictEqual(listeningPorts(server.pid), [port]);

    const count = (text) => output.split(text).length - 1;
    for (const [signal, said] of CARELESS) {
      const before = said && count(said);
      server.kill(signal);
      if (said) assert.ok(await until(() => count(said) > before), `${signal}: not said\n${output.slice(-800)}`);
      assert.ok(await serves(), `${signal}: the server no longer answers\n${output.slice(-800)}`);
      assert.deepStrictEqual(listeningPorts(server.pid), [port], `${signal}: ${output.slice(-800)}`);
    }
    assert.doesNotMatch(output, /SIGPIPE|Debugger listening/);
    // Said once for each sent: the start's own try of SIGUSR1 says nothing.
    for (const [, said] of CARELESS) if (said) assert.strictEqual(count(said), CARELESS.filter((row) => row[1] === said).length, said);

    server.kill(stopSignal);
    assert.deepStrictEqual(await exited, { code: 0, signal: null }, output.slice(-800));
    assert.match(output, new RegExp(`${stopSignal}: stopping, the requests in work answered first`));
  }
});

test('a Node whose debugger a listener does not keep shut: the process refuses to start, saying why', { timeout: 60000 }, async (t) => {
  // Such a Node, made of this one: the listener for SIGUSR1 never takes.
  const swallow = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-signals-')), 'swallow.js');
  t.after(() => fs.rmSync(path.dirname(swallow), { recursive: true, force: true }));
  fs.writeFileSync(swallow, "const on = process.on; process.on = function (event, ...rest) { return event === 'SIGUSR1' ? this : on.call(this, event, ...rest); };\n");
  // Any free port for the debugger, should it open: never 9229, which is anybody's.
  const child = spawn(process.execPath, ['--inspect-port=0', '-r', swallow, '-r', path.join(SERVER, 'operator/signals.js'), '-e', 'setInterval(() => console.log("serving"), 50)'], { stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.exitCode === null && child.signalCode === null && child.kill('SIGKILL'));
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const ended = await new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  assert.deepStrictEqual(ended, { code: 1, signal: null }, output);
  assert.match(output, /^SIGUSR1 opened Node's debugger in this process \(Node v[0-9.]+\), which any user of the machine could use: not starting; /m);
});

test("the start's try of SIGUSR1: made once where no debugger is open, and heard, the start goes on; never made beside a debugger the command line opened (--inspect, a developer's own)", () => {
  const { keepSignals } = require(path.join(SERVER, 'operator/signals.js'));
  // [the debugger's address, or undefined when closed; the signals the start sends itself]
  for (const [url, sent] of [[undefined, ['SIGUSR1']], ['ws://127.0.0.1:9229/own', []]]) {
    const listeners = new Map();
    const signals = [];
    const refused = [];
    const proc = {
      pid: 4242,
      version: 'v20.0.0',
      on: (signal, listener) => listeners.set(signal, listener),
      // Heard at once, as a listener that takes it hears it.
      kill: (pid, signal) => signals.push(signal) && listeners.get(signal)(),
    };
    const inspector = { url: () => url, close: () => {} };
    keepSignals({ proc, say: () => {}, refuse: (line) => refused.push(line), inspector, looks: 1 });
    assert.deepStrictEqual([signals, refused], [sent, []], String(url));
  }
});
