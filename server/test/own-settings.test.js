// dev.sh's test server and bench.sh from a shell that is an operator's: a
// managed PostgreSQL in DATABASE_*, the service answering on
// LUMIVANE_SERVER_PORT, its token and data folder exported. Both start
// servers of their own, on settings of their own, and touch none of those.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand, SERVER } = require('./support/strapi');
const { endedAtEnd } = require('./support/child');

// What the operator has: a database server and the service, each recording
// who came; a data folder with its builds and token.
async function operatorShell(t, work) {
  const connections = [];
  const database = net.createServer((socket) => {
    connections.push(socket.remoteAddress);
    socket.destroy();
  });
  const requests = [];
  const service = http.createServer((req, res) => {
    requests.push(`${req.method} ${req.url}`);
    res.setHeader('content-type', 'application/json');
    res.end('{"data":{"id":1}}');
  });
  await Promise.all([database, service].map((s) => new Promise((resolve) => s.listen(0, '127.0.0.1', resolve))));
  t.after(() => (database.close(), service.close()));
  const data = path.join(work, 'players');
  fs.mkdirSync(data);
  const token = crypto.randomBytes(64).toString('hex');
  fs.writeFileSync(path.join(data, 'data.db'), crypto.randomBytes(4096));
  fs.writeFileSync(path.join(data, 'access-token'), token);
  const files = () => Object.fromEntries(fs.readdirSync(data).map((f) => [f, fs.readFileSync(path.join(data, f), 'hex')]));
  const before = files();
  const pg = database.address().port;
  return {
    env: {
      DATABASE_CLIENT: 'postgres',
      DATABASE_URL: `postgres://players:secret@127.0.0.1:${pg}/players`,
      DATABASE_HOST: '127.0.0.1',
      DATABASE_PORT: String(pg),
      DATABASE_PASSWORD: 'secret',
      LUMIVANE_ACCESS_TOKEN: token,
      LUMIVANE_SERVER_PORT: String(service.address().port),
      LUMIVANE_DATA_DIR: data,
    },
    token,
    // Nothing of the operator's was touched.
    untouched(what) {
      assert.deepStrictEqual(connections, [], `${what}: connections to the operator's database`);
      assert.deepStrictEqual(requests, [], `${what}: requests to the operator's service`);
      assert.deepStrictEqual(files(), before, `${what}: the operator's data folder`);
    },
  };
}

function prepare(t) {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-own-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  endedAtEnd(t, work);
  copyServer(path.join(work, 'server'));
  return { work, cache: path.dirname(path.dirname(modules)) };
}

const said = (run) => `exit ${run.status}\n${run.stdout}\n${run.stderr}`;

// Every one of the operator's names said as dropped; the shell running the
// tests may have exported more of them (dev.sh hands its log cap down).
function assertDropped(run, names) {
  const line = /not taken from this shell[^:\n]*: ([^\n]*)/.exec(run.stderr);
  assert.ok(line, said(run));
  const dropped = line[1].split(' ');
  assert.deepStrictEqual(names.filter((name) => !dropped.includes(name)), [], said(run));
}

// LUMIVANE_TEST_PORT free, and taken by the operator's service (another
// program on 1337, the guide's port, stopped the start and skipped every
// integration test): a free port of its own then, said so.
test("dev.sh's test server: its own port, token and database, whatever the shell exports, another port of its own where LUMIVANE_TEST_PORT's is taken; stopped after", async (t) => {
  const at = prepare(t);
  if (!at) return;
  fs.copyFileSync(path.join(SERVER, '..', 'dev.sh'), path.join(at.work, 'dev.sh'));
  const operator = await operatorShell(t, at.work);
  // What the tests would see, and an upload as they make one.
  const probe = `(async () => {
    const base = process.env.LUMIVANE_TEST_SERVER;
    const res = await fetch(base + '/api/dbuilds/', {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: 'Bearer ' + process.env.LUMIVANE_ACCESS_TOKEN },
      body: JSON.stringify({ data: { character: 'ayaka', buildinfo: '{"note":"own"}' } }),
    });
    const names = Object.keys(process.env).filter((n) => /^(DATABASE_|LUMIVANE_(SERVER_PORT|DATA_DIR)$)/.test(n));
    console.log(JSON.stringify({ base, token: process.env.LUMIVANE_ACCESS_TOKEN, names, status: res.status }));
  })()`;
  for (const [label, port, taken] of [
    ['its port free', await freePort(), false],
    ["its port the operator's service's", Number(operator.env.LUMIVANE_SERVER_PORT), true],
  ]) {
    const env = { ...process.env, LUMIVANE_SERVER_CACHE: at.cache, ...operator.env, LUMIVANE_TEST_PORT: String(port) };
    const run = await runCommand(at.work, 'dev.sh', ['test-server', 'node', '-e', probe], env, { ms: 300000 });
    assert.strictEqual(run.status, 0, `${label}: ${said(run)}`);
    const seen = JSON.parse(run.stdout.trim().split('\n').pop());
    const own = taken ? Number(/^dev\.sh: port ([0-9]+) \(LUMIVANE_TEST_PORT\) is taken by another program: the tests' server takes port ([0-9]+)$/m.exec(run.stderr)?.[2]) : port;
    assert.ok(own && own !== (taken ? port : 0), `${label}: ${said(run)}`);
    assert.deepStrictEqual({ base: seen.base, names: seen.names, status: seen.status }, { base: `http://127.0.0.1:${own}`, names: [], status: 200 }, `${label}: ${said(run)}`);
    assert.notStrictEqual(seen.token, operator.token);
    assertDropped(run, ['DATABASE_CLIENT', 'DATABASE_HOST', 'DATABASE_PASSWORD', 'DATABASE_PORT', 'DATABASE_URL', 'LUMIVANE_ACCESS_TOKEN', 'LUMIVANE_SERVER_PORT']);
    assert.ok(!run.stderr.includes('secret') && !run.stderr.includes(operator.token), `${label}: a value said`);
    operator.untouched(`dev.sh, ${label}`);
    // The server it started is stopped once the command is over.
    await assert.rejects(fetch(`http://127.0.0.1:${own}/api/version`));
  }
});

test('bench.sh: its fresh server on its own settings; the operator database, service and folder untouched', async (t) => {
  const at = prepare(t);
  if (!at) return;
  const operator = await operatorShell(t, at.work);
  const port = await freePort();
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: at.cache, ...operator.env, LUMIVANE_BENCH_PORT: String(port) };
  const run = await runCommand(path.join(at.work, 'server'), 'bench.sh', ['1', 'sqlite'], env, { ms: 300000 });
  assert.strictEqual(run.status, 0, said(run));
  // Its row: list reads and uploads answered, every one a 200.
  const row = /^\| SQLite \| 1 \| ([0-9.]+) \| [^|]+\| ([0-9.]+) \| [^|]+\| none \|$/m.exec(run.stdout);
  assert.ok(row && Number(row[1]) > 0 && Number(row[2]) > 0, said(run));
  assertDropped(run, ['DATABASE_URL', 'LUMIVANE_ACCESS_TOKEN', 'LUMIVANE_DATA_DIR', 'LUMIVANE_SERVER_PORT']);
  operator.untouched('bench.sh');
  await assert.rejects(fetch(`http://127.0.0.1:${port}/api/version`));
});
