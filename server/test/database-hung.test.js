// node --test server/test: the server processes while their database hangs
// (its processes stopped, not gone). dev.sh test runs this file on
// PostgreSQL and names the cluster's processes (LUMIVANE_TEST_CLUSTER_PIDS);
// anywhere else it is skipped.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { TIMEOUTS } = require('../src/lib/connections.js');

const bases = [process.env.LUMIVANE_TEST_SERVER, process.env.LUMIVANE_TEST_SERVER_READ].filter(Boolean);
// The log files of those processes, when dev.sh names them.
const logs = (process.env.LUMIVANE_TEST_SERVER_LOGS || '').split(/\s+/).filter(Boolean);
const pids = (process.env.LUMIVANE_TEST_CLUSTER_PIDS || '').split(/\s+/).filter(Boolean).map(Number);

// Where a log stands: its live file and the length it has. The log may turn
// while the test runs (its files are small in the tests): what it gained is
// the rest of that file, wherever it has been renamed to (NAME.log.1 ...),
// and every newer file after it.
function logMark(log) {
  const { ino, size } = fs.statSync(log);
  return { ino, size };
}
function logSince(log, { ino, size }) {
  const dir = path.dirname(log);
  const name = path.basename(log);
  const turn = (f) => (f === name ? 0 : Number(f.slice(name.length + 1)));
  const files = fs
    .readdirSync(dir)
    .filter((f) => f === name || (f.startsWith(`${name}.`) && /^[0-9]+$/.test(f.slice(name.length + 1))))
    .sort((a, b) => turn(b) - turn(a))
    .map((f) => path.join(dir, f));
  const from = files.findIndex((f) => fs.statSync(f).ino === ino);
  assert.ok(from >= 0, `${log}: the file the test began in has turned out of the log`);
  // Sizes are bytes, and a cut path's "…" is three of them.
  return Buffer.concat(files.slice(from).map((f, i) => fs.readFileSync(f).subarray(i === 0 ? size : 0))).toString('utf8');
}

// A backend of the cluster may end between dev.sh listing it and the signal
// (its client went away): one that is gone needs stopping no more.
const signal = (name) => {
  for (const pid of pids) {
    try {
      process.kill(pid, name);
    } catch (e) {
      if (e.code !== 'ESRCH') throw e;
    }
  }
};

// from: the client a proxy in front forwards (dev.sh starts these processes
// behind one), or none.
async function timed(base, [method, path], token, from) {
  const started = Date.now();
  try {
    const r = await fetch(new URL(path, base), {
      method,
      headers: {
        ...(method === 'POST' ? { 'content-type': 'application/json', Authorization: `Bearer ${token}` } : {}),
        ...(from ? { 'x-forwarded-for': from } : {}),
      },
      body: method === 'POST' ? JSON.stringify({ data: { character: 'ganyu', buildinfo: '{}' } }) : undefined,
      signal: AbortSignal.timeout(40000),
    });
    return { status: r.status, text: await r.text(), ms: Date.now() - started };
  } catch (e) {
    return { status: null, text: String(e.cause?.code || e.message), ms: Date.now() - started };
  }
}

test('while the database hangs, every request that needs it is a 503 before the client is cut off; then they answer again', async (t) => {
  if (!pids.length) return t.skip('no cluster to stop (dev.sh test names its processes)');
  assert.ok(bases.length > 0, 'LUMIVANE_TEST_SERVER names the server');
  const token = process.env.LUMIVANE_ACCESS_TOKEN || '0'.repeat(256);
  const requests = [
    ['GET', '/api/version'],
    ['GET', '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=1&pagination[pageSize]=24'],
    ['GET', '/api/dbuilds/1'],
    ['GET', '/api/d-videos?populate=*&pagination[pageSize]=24'],
    ['POST', '/api/dbuilds/'],
  ];
  const logStart = logs.map(logMark);
  signal('SIGSTOP');
  let replies;
  try {
    // All at once on every process, three times over, each from a client of
    // its own (one client's requests past its share would wait their turn):
    // more than a process works on at once, so some wait for one.
    const all = bases.flatMap((base) => [0, 1, 2].flatMap(() => requests.map((request) => [base, request])));
    replies = await Promise.all(all.map(async ([base, request], n) => [base, request, await timed(base, request, token, `198.51.100.${n + 1}`)]));
  } finally {
    signal('SIGCONT');
  }
  for (const [base, [method, path], { status, text, ms }] of replies) {
    const name = `${base} ${method} ${path}`;
    assert.strictEqual(status, 503, `${name}: ${status} ${text.slice(0, 200)} after ${ms} ms`);
    assert.strictEqual(JSON.parse(text).error.status, 503, `${name}: ${text.slice(0, 200)}`);
    assert.ok(ms < TIMEOUTS.idleTimeout, `${name}: ${ms} ms`);
  }
  // The log says so once, not once a request.
  logs.forEach((log, i) => {
    const text = logSince(log, logStart[i]);
    const count = (note) => text.split('\n').filter((line) => line.includes(note)).length;
    assert.strictEqual(count('the database cannot be reached'), 1, `${log}: ${text.slice(0, 2000)}`);
    assert.ok(count('upload limit unavailable') <= 1, `${log}: ${text.slice(0, 2000)}`);
    assert.doesNotMatch(text, /^\s+at /m, `${log}: a stack trace`);
  });
  // Back: every process answers from the database again by itself.
  for (const base of bases) {
    const deadline = Date.now() + 30000;
    let last = null;
    for (;;) {
      last = await timed(base, ['GET', '/api/dbuilds/1']);
      if (last.status === 200 || Date.now() > deadline) break;
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    assert.strictEqual(last.status, 200, `${base}: ${last.text.slice(0, 200)}`);
    assert.strictEqual((await timed(base, ['GET', '/api/version'])).status, 200, base);
  }
});
