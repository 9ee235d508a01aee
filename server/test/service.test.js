// node --test server/test: run.sh as a service manager runs it, and run.sh
// beside a running server. Each test runs a copy of server/ with a state
// folder of its own, on a free port, with the install this checkout uses.
// Skipped when nothing is installed yet (run.sh installs), except in CI.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { endedAtEnd } = require('./support/child');
const { copyServer, freePort, runCommand, uploadNote, SERVER } = require('./support/strapi');
const { until } = require('./support/until');
const { whileWorking } = require('./support/working');

// A copy with its settings file; the environment without the server's settings.
async function serverCopy(t, settings) {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-service-'));
  const dir = path.join(work, 'server');
  copyServer(dir);
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  fs.mkdirSync(path.join(dir, '.tmp'), { mode: 0o700 });
  const lines = Object.entries({ LUMIVANE_ACCESS_TOKEN: token, LUMIVANE_SERVER_PORT: port, ...settings }).map(([k, v]) => `${k}=${v}`);
  fs.writeFileSync(path.join(dir, '.tmp', 'settings.env'), `${lines.join('\n')}\n`, { mode: 0o600 });
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  const base = `http://127.0.0.1:${port}`;
  const upload = (note) => uploadNote(base, token, note);
  const note = async (id) => {
    const res = await fetch(`${base}/api/dbuilds/${id}`);
    return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
  };
  return { work, dir, port, token, env, base, upload, note };
}

const answers = async (base) => {
  try {
    return (await fetch(`${base}/api/version`)).status === 200;
  } catch (e) {
    return false;
  }
};
const portClosed = (port) =>
  new Promise((resolve) => {
    const probe = net.connect(port, '127.0.0.1');
    probe.on('connect', () => {
      probe.destroy();
      resolve(false);
    });
    probe.on('error', () => resolve(true));
  });

// run.sh --foreground of the copy, until it exits: { exited, output, pid }.
function foreground(t, copy) {
  const child = spawn('bash', [path.join(copy.dir, 'run.sh'), '--foreground'], { env: copy.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  t.after(() => child.exitCode === null && child.signalCode === null && child.kill('SIGKILL'));
  return { child, exited, output: () => output };
}

// A start is waited for while it works (test/support/working.js).
async function up(copy, run) {
  await whileWorking(run.child.pid, async () => (await answers(copy.base)) || run.child.exitCode !== null, () => `not up: ${run.output()}`);
  assert.strictEqual(run.child.exitCode, null, `not up: ${run.output()}`);
}

test('run.sh --foreground answers a request in work when stopped (SIGTERM), closes an idle connection and exits 0; killed outright it ends non-zero; every acknowledged upload is there after; restore.sh leaves it to its service manager', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const copy = await serverCopy(t);
  if (!copy) return;
  t.after(() => fs.rmSync(copy.work, { recursive: true, force: true }));
  endedAtEnd(t, copy.work);

  const first = foreground(t, copy);
  await up(copy, first);
  const pid = Number(fs.readFileSync(path.join(copy.dir, '.tmp', 'server.pid'), 'utf8'));
  assert.strictEqual(pid, first.child.pid, 'the process run.sh started is the one the service manager follows');
  const before = await copy.upload('before');
  assert.strictEqual(before.status, 200, before.text);

  // An idle keep-alive connection, and an upload whose headers the server
  // has taken (its 100 Continue) and whose body comes only after the stop.
  const idle = net.connect(copy.port, '127.0.0.1');
  const idleEnd = new Promise((resolve) => {
    idle.on('end', () => resolve('end'));
    idle.on('error', (e) => resolve(e.code));
  });
  await new Promise((resolve) => idle.once('data', resolve).write(`GET /api/version HTTP/1.1\r\nHost: x\r\n\r\n`));
  const body = JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ note: 'in work' }) } });
  const held = net.connect(copy.port, '127.0.0.1');
  let reply = '';
  const replied = new Promise((resolve) => {
    held.on('data', (chunk) => (reply += chunk));
    held.on('end', () => resolve('end'));
    held.on('error', (e) => resolve(e.code));
  });
  held.write(`POST /api/dbuilds/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nAuthorization: Bearer ${copy.token}\r\nContent-Length: ${body.length}\r\nExpect: 100-continue\r\n\r\n`);
  assert.ok(await until(() => reply.includes('100 Continue'), 120000), reply);

  process.kill(pid, 'SIGTERM');
  assert.ok(await until(() => portClosed(copy.port), 120000), 'the port closes first');
  held.end(body);
  assert.strictEqual(await replied, 'end', reply);
  const [head, answer] = reply.slice(reply.indexOf('\r\n\r\n') + 4).split('\r\n\r\n');
  assert.match(head, /^HTTP\/1\.1 200 /, reply);
  assert.match(head, /\r\nConnection: close(\r\n|$)/i, head);
  const inWork = JSON.parse(answer).data.id;
  assert.strictEqual(await idleEnd, 'end', 'the idle connection is closed, not reset');
  assert.deepStrictEqual(await first.exited, { code: 0, signal: null }, first.output());

  // Started again: both uploads are there. restore.sh leaves it to the
  // service manager that runs it. Its node process killed outright: run.sh
  // --foreground ends non-zero, the port closed.
  const second = foreground(t, copy);
  await up(copy, second);
  assert.deepStrictEqual(await Promise.all([before.id, inWork].map(copy.note)), ['before', 'in work']);
  const backup = path.join(copy.work, 'copy.db');
  const backedUp = await runCommand(copy.dir, 'backup.sh', [backup], copy.env, { ms: 120000 });
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  const restored = await runCommand(copy.dir, 'restore.sh', [backup], copy.env, { ms: 120000 });
  assert.strictEqual(restored.status, 1, restored.stdout);
  assert.match(restored.stderr, /the server runs in the foreground[^\n]*nothing changed/);
  assert.strictEqual(second.child.exitCode, null, 'still running');
  process.kill(Number(fs.readFileSync(path.join(copy.dir, '.tmp', 'server.pid'), 'utf8')), 'SIGKILL');
  const crashed = await second.exited;
  assert.ok(crashed.code !== 0, `it ended ${JSON.stringify(crashed)}`);
  assert.ok(await portClosed(copy.port), 'nothing answers after');
});

test('run.sh beside its running server exits non-zero naming a setting other than the running one, from the environment or the settings file; --restart applies it', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const copy = await serverCopy(t, { LUMIVANE_UPLOAD_WINDOW: '600' });
  if (!copy) return;
  const run = (args, env) => runCommand(copy.dir, 'run.sh', args, { ...copy.env, ...env }, { ms: 150000 });
  t.after(async () => {
    await runCommand(copy.dir, 'stop.sh', [], copy.env, { ms: 60000 });
    fs.rmSync(copy.work, { recursive: true, force: true });
  });
  // What stop.sh did not stop (it ran out of time, or the test failed
  // before the start's PID file was written) is killed all the same.
  endedAtEnd(t, copy.work);
  const started = await run([], {});
  assert.strictEqual(started.status, 0, started.stderr);
  const pid = fs.readFileSync(path.join(copy.dir, '.tmp', 'server.pid'), 'utf8');

  const otherToken = crypto.randomBytes(32).toString('hex');
  // [environment of the run, the lines run.sh must name, or null: runs on].
  const cases = [
    [{ LUMIVANE_UPLOAD_LIMIT: '3' }, [/LUMIVANE_UPLOAD_LIMIT is "3" here, unset \(its default\) in the running server/]],
    [{ LUMIVANE_UPLOAD_WINDOW: '60' }, [/LUMIVANE_UPLOAD_WINDOW is "60" here, "600" in the running server/]],
    [{ LUMIVANE_ACCESS_TOKEN: otherToken, LUMIVANE_MAX_CONNECTIONS: '999' }, [/LUMIVANE_ACCESS_TOKEN differs from the running server's/, /LUMIVANE_MAX_CONNECTIONS is "999" here/]],
    [{ LUMIVANE_UPLOAD_WINDOW: '600' }, null],
    [{}, null],
  ];
  const runs = await Promise.all(cases.map(([env]) => run([], env)));
  cases.forEach(([env, named], n) => {
    const { status, stdout, stderr } = runs[n];
    const what = `${JSON.stringify(env)}:\n${stdout}\n${stderr}`;
    if (named === null) {
      assert.strictEqual(status, 0, what);
      assert.match(stdout, /server already running/, what);
      return;
    }
    assert.strictEqual(status, 1, what);
    for (const line of named) assert.match(stderr, line, what);
    assert.strictEqual(stderr.match(/ here, | differs /g).length, named.length, what);
    assert.ok(!`${stdout}${stderr}`.includes(otherToken) && !`${stdout}${stderr}`.includes(copy.token), `a token shown: ${what}`);
  });
  // The file's own change is named too.
  const file = path.join(copy.dir, '.tmp', 'settings.env');
  fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace('LUMIVANE_UPLOAD_WINDOW=600', 'LUMIVANE_UPLOAD_WINDOW=900'));
  const changed = await run([], {});
  assert.strictEqual(changed.status, 1, changed.stdout);
  assert.match(changed.stderr, /LUMIVANE_UPLOAD_WINDOW is "900" here, "600" in the running server/);
  assert.strictEqual(fs.readFileSync(path.join(copy.dir, '.tmp', 'server.pid'), 'utf8'), pid, 'the running server left alone');

  // --restart: the new limit is in force, and a run alike is at peace with it.
  const restarted = await run(['--restart'], { LUMIVANE_UPLOAD_LIMIT: '3' });
  assert.strictEqual(restarted.status, 0, restarted.stderr);
  assert.notStrictEqual(fs.readFileSync(path.join(copy.dir, '.tmp', 'server.pid'), 'utf8'), pid);
  const statuses = [];
  for (const n of [1, 2, 3, 4]) statuses.push((await copy.upload(`limit ${n}`)).status);
  assert.deepStrictEqual(statuses, [200, 200, 200, 429]);
  const again = await run([], { LUMIVANE_UPLOAD_LIMIT: '3' });
  assert.strictEqual(again.status, 0, again.stderr);
});
