// node --test server/test: stop.sh on the PID file run.sh records, with
// small stand-ins for the server (node running the framework's entry file,
// from this checkout or another, holding a data folder's lock as a server
// does or none as one of a run.sh from before it): the server's own stop is
// waited for to its end, at the bounds they both run with; the server of
// the folder is the one holding its lock, whichever checkout started it,
// and a process serving another folder is never signalled.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const { runCommand, SERVER } = require('./support/strapi');
const { spawn } = require('node:child_process');
const { watchedChild } = require('./support/child');
const { until } = require('./support/until');

const STOPPING = path.join(SERVER, 'src', 'lib', 'connections', 'stopping.js');
const FOLDER_LOCK = path.join(SERVER, 'operator', 'folder-lock.js');
// What pidfile.sh takes for a server: node with the framework's entry file
// among its arguments, run from the checkout.
const ENTRY = 'node_modules/@strapi/strapi/bin/strapi.js';

// A stand-in started from `cwd`: it stops on the signals as the server does,
// with its bounds, and says its port, each /hold request (never answered) and
// what it logs; given a lock file (a data folder's server.lock), it holds it
// first. Ended whatever the test's result.
const STAND_IN = `
const http = require('http');
const { stopOnSignals } = require(process.argv[2]);
if (process.argv[3] && !require(process.argv[4]).takeLock(process.argv[3])) throw new Error('the lock is held');
const srv = http.createServer((req, res) => (req.url === '/hold' ? console.log('holding') : res.end('quick')));
const say = (line) => console.log(line);
stopOnSignals({ log: { info: say, warn: say, error: say }, destroy: async () => {} }, srv);
srv.listen(0, '127.0.0.1', () => console.log('port ' + srv.address().port));
`;
function standIn(t, cwd, lock, entry = ENTRY) {
  return watchedChild(t, ['-e', STAND_IN, entry, STOPPING, ...(lock ? [lock, FOLDER_LOCK] : [])], { cwd }, 'the stand-in');
}

function dataFolder(t) {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-stop-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  return state;
}

const stop = (state) => runCommand(SERVER, 'stop.sh', ['--sqlite'], { ...process.env, LUMIVANE_DATA_DIR: state }, { ms: 120000 });

// The server's bound and stop.sh's wait as they ship: a request that never
// ends holds the server its whole bound (20 s); it then exits by itself.
test('stop.sh waits for a server whose request in work holds it to its own bound: the server ends itself (exit 1), never killed', { timeout: 120000 }, async (t) => {
  const state = dataFolder(t);
  const server = standIn(t, SERVER);
  await server.heard('port ');
  fs.writeFileSync(path.join(state, 'server.pid'), `${server.child.pid}\n`);
  const socket = net.connect(Number(/port ([0-9]+)/.exec(server.out())[1]), '127.0.0.1');
  t.after(() => socket.destroy());
  socket.on('error', () => {});
  socket.write('GET /hold HTTP/1.1\r\nHost: x\r\n\r\n');
  await server.heard('holding');
  const stopped = await stop(state);
  assert.deepStrictEqual(await server.ended, { code: 1, signal: null }, server.out());
  assert.match(server.out(), /^requests still in work after 20000 ms were cut$/m);
  assert.deepStrictEqual([stopped.status, stopped.stdout], [0, 'server stopped\n'], stopped.stderr);
  assert.ok(!fs.existsSync(path.join(state, 'server.pid')));
});

test("stop.sh leaves alone a server of another checkout whose id the PID file holds, and drops the file", async (t) => {
  const state = dataFolder(t);
  const elsewhere = dataFolder(t);
  const other = standIn(t, elsewhere);
  await other.heard('port ');
  const file = path.join(state, 'server.pid');
  fs.writeFileSync(file, `${other.child.pid}\n`);
  const stopped = await stop(state);
  assert.strictEqual(stopped.status, 0, stopped.stderr);
  assert.strictEqual(stopped.stderr, `${file} named process ${other.child.pid}, which is no longer ours: ignored and removed\n`);
  // Said once: neither "was not running" nor "no server" besides.
  assert.strictEqual(stopped.stdout, '');
  assert.ok(!fs.existsSync(file));
  // Never signalled: it still answers, and has not begun a stop.
  const port = Number(/port ([0-9]+)/.exec(other.out())[1]);
  assert.strictEqual(await (await fetch(`http://127.0.0.1:${port}/`)).text(), 'quick');
  assert.doesNotMatch(other.out(), /SIGTERM/);
});

test('stop.sh on a server that has exited but is not yet reaped (a zombie): stopped at once, not waited for to its bound', { timeout: 300000 }, async (t) => {
  const state = dataFolder(t);
  // The stand-in's parent never reaps it: a shell that became sleep.
  const parent = spawn('bash', ['-c', 'node -e "$0" "$1" "$2" & echo "child $!"; exec sleep 600', STAND_IN, ENTRY, STOPPING], { cwd: SERVER, stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => parent.kill('SIGKILL'));
  let out = '';
  parent.stdout.on('data', (chunk) => (out += chunk));
  // A node start takes seconds on a loaded machine.
  assert.ok(await until(() => /^port /m.test(out) && /^child /m.test(out), 180000), out);
  const pid = Number(/^child ([0-9]+)/m.exec(out)[1]);
  fs.writeFileSync(path.join(state, 'server.pid'), `${pid}\n`);
  // Well inside stop.sh's own wait (25 s), which a zombie taken for a live
  // process would run out.
  const stopped = await runCommand(SERVER, 'stop.sh', ['--sqlite'], { ...process.env, LUMIVANE_DATA_DIR: state }, { ms: 20000 });
  assert.deepStrictEqual([stopped.status, stopped.stdout], [0, 'server stopped\n'], `${stopped.stderr}\n${out}`);
  assert.match(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'), /\) Z /, 'the stand-in is still a zombie');
  // Named again once it is a zombie: gone, not another program's.
  fs.writeFileSync(path.join(state, 'server.pid'), `${pid}\n`);
  const again = await runCommand(SERVER, 'stop.sh', ['--sqlite'], { ...process.env, LUMIVANE_DATA_DIR: state }, { ms: 20000 });
  assert.deepStrictEqual(again, { status: 0, stdout: `server was not running (pid ${pid} is gone): its PID file removed\n`, stderr: '' });
});

test("stop.sh beside a PID file it cannot read (another user's): says so and exits 1, the file and its process left as they are", { timeout: 120000 }, async (t) => {
  if (process.getuid() !== 0) return t.skip('giving files to another user needs root');
  const state = dataFolder(t);
  const server = standIn(t, SERVER);
  await server.heard('port ');
  fs.chownSync(state, 65534, 65534);
  const file = path.join(state, 'server.pid');
  fs.writeFileSync(file, `${server.child.pid}\n`, { mode: 0o600 });
  const stopped = await runCommand(SERVER, 'stop.sh', ['--sqlite'], { ...process.env, LUMIVANE_DATA_DIR: state }, { ms: 120000, as: 'nobody' });
  assert.deepStrictEqual(
    [stopped.status, stopped.stdout, stopped.stderr],
    [1, '', `server: cannot read its PID file ${file} as nobody (it is root's): whether it runs is unknown, nothing stopped; run stop.sh as that user\n`],
  );
  assert.strictEqual(fs.readFileSync(file, 'utf8'), `${server.child.pid}\n`);
  assert.strictEqual(server.child.exitCode, null);
});

// The data folder says which server is its own: the one holding its lock,
// or its file removed while it runs.
// [the case, the stand-in's checkout (this one or another; 'program': no
// server, another program), the folder whose lock it holds, how this
// folder's server.pid (and lock) is made, stop.sh's
// status, its output and errors (a function of the stand-in's pid and the
// files), whether the stand-in is stopped, whether server.pid is left].
test('stop.sh stops the server holding the data folder\'s lock whichever checkout started it, never one serving another folder, and never follows a PID file that is a symlink', { timeout: 240000 }, async (t) => {
  const rows = [
    ['started from another checkout', 'other', 'this', 'names it', 0, () => ['server stopped\n', ''], true, false],
    ['a symlink to the PID file of another folder\'s server', 'this', 'other', 'symlink', 1, (pid, f) => ['', `server: ${f.file} is a symlink (to ${f.otherFile}), not a PID file run.sh wrote: not followed; nothing stopped, the file left as it is\n`], false, true],
    ['a copy of the PID file of another folder\'s server', 'this', 'other', 'copy', 0, (pid, f) => ['', `${f.file} named process ${pid}, which is no longer ours: ignored and removed\n`], false, false],
    ['serving the folder, its PID file lost', 'other', 'this', 'none', 0, (pid) => [`server (pid ${pid}), which no PID file here named (server.lock open), stopped\n`, ''], true, false],
    ['no server (another program) holding the lock, no PID file', 'program', 'this', 'none', 1, (pid, f) => ['', `server: a process still holds the data folder's lock ${f.lock} (pid ${pid}), which no PID file here names: it may serve the folder still; nothing more stopped (stop it by its pid, then run stop.sh again)\n`], false, false],
    ['serving the folder, its PID file and lock file removed', 'other', 'this', 'no lock', 0, (pid) => [`server (pid ${pid}), which no PID file here named (server.lock removed while it runs), stopped\n`, ''], true, false],
  ];
  for (const [label, checkout, whose, pidFile, status, said, stops, left] of rows) {
    await t.test(label, async (t) => {
      const state = dataFolder(t);
      const other = dataFolder(t);
      const f = { file: path.join(state, 'server.pid'), otherFile: path.join(other, 'server.pid'), lock: path.join(state, 'server.lock') };
      const server = standIn(t, checkout === 'this' ? SERVER : dataFolder(t), path.join(whose === 'this' ? state : other, 'server.lock'), checkout === 'program' ? 'another-program.js' : ENTRY);
      await server.heard('port ');
      const pid = server.child.pid;
      fs.writeFileSync(whose === 'this' ? f.file : f.otherFile, `${pid}\n`);
      if (pidFile === 'symlink') fs.symlinkSync(f.otherFile, f.file);
      if (pidFile === 'copy') fs.copyFileSync(f.otherFile, f.file);
      if (pidFile !== 'names it' && pidFile !== 'symlink' && pidFile !== 'copy') fs.rmSync(f.file);
      if (pidFile === 'no lock') fs.rmSync(f.lock);
      const stopped = await stop(state);
      const [stdout, stderr] = said(pid, f);
      assert.deepStrictEqual(stopped, { status, stdout, stderr });
      if (stops) {
        assert.deepStrictEqual(await server.ended, { code: 0, signal: null }, server.out());
      } else {
        const port = Number(/port ([0-9]+)/.exec(server.out())[1]);
        assert.strictEqual(await (await fetch(`http://127.0.0.1:${port}/`)).text(), 'quick');
        assert.doesNotMatch(server.out(), /SIGTERM/);
      }
      assert.strictEqual(fs.existsSync(f.file) || fs.lstatSync(f.file, { throwIfNoEntry: false }) !== undefined, left);
    });
  }
});

// A server that outlives stop.sh's wait (a hung process, TERM never acted
// on) is killed and said so, whether its PID file names it or is lost; the
// stop then goes on as for one that ended.
test('stop.sh kills a server that outlives its wait, named by its PID file or not, says so, and goes on', { timeout: 240000 }, async (t) => {
  const DEAF = `${STAND_IN}\nprocess.removeAllListeners('SIGTERM'); process.on('SIGTERM', () => console.log('TERM not acted on'));`;
  const rows = [
    ['named by its PID file', true, (pid) => `server (pid ${pid}) did not stop within 25 s: killed\nserver stopped\n`],
    ['its PID file lost', false, (pid) => `server (pid ${pid}) did not stop within 25 s: killed\nserver (pid ${pid}), which no PID file here named (server.lock open), stopped\n`],
  ];
  for (const [label, named, said] of rows) {
    await t.test(label, async (t) => {
      const state = dataFolder(t);
      const server = watchedChild(t, ['-e', DEAF, ENTRY, STOPPING, path.join(state, 'server.lock'), FOLDER_LOCK], { cwd: SERVER }, 'the stand-in');
      await server.heard('port ');
      const pid = server.child.pid;
      if (named) fs.writeFileSync(path.join(state, 'server.pid'), `${pid}\n`);
      const stopped = await stop(state);
      assert.deepStrictEqual(stopped, { status: 0, stdout: said(pid), stderr: '' }, server.out());
      assert.match(server.out(), /TERM not acted on/);
      assert.deepStrictEqual(await server.ended, { code: null, signal: 'SIGKILL' });
    });
  }
});

// Each program slow to start, as on a busy machine: a stop's look at the
// folder's lock, were it to take the lock, would hold it long enough for
// another stop's look to meet it.
test('two stop.sh at the same instant, no start under way: neither says a start is under way, both say there is no server', { timeout: 240000 }, async (t) => {
  const state = dataFolder(t);
  const bin = dataFolder(t);
  const real = require('node:child_process').execFileSync('bash', ['-c', 'command -v true'], { encoding: 'utf8' }).trim();
  fs.writeFileSync(path.join(bin, 'true'), `#!/bin/sh\nsleep 2\nexec ${real} "$@"\n`, { mode: 0o755 });
  const env = { ...process.env, LUMIVANE_DATA_DIR: state, PATH: `${bin}:${process.env.PATH}` };
  const stops = await Promise.all([1, 2].map(() => runCommand(SERVER, 'stop.sh', [], env, { ms: 120000 })));
  for (const stopped of stops) {
    assert.deepStrictEqual(stopped, { status: 0, stdout: `no server started by run.sh with the data folder ${state}\n`, stderr: '' });
  }
});
