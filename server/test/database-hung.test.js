// node --test server/test: the server processes while their database hangs
// (its processes stopped, not gone) or, on SQLite, is locked by another
// process. dev.sh test runs this file on PostgreSQL and names the cluster's
// processes (LUMIVANE_TEST_CLUSTER_PIDS), and once on SQLite with the
// server's database file (LUMIVANE_TEST_DATABASE_FILE), each apart from
// the other tests, which the hang would fail; anywhere else it is skipped.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { installed } = require('./support/installed');
const { askFromOwnAddress } = require('./support/ask');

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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The cluster's processes: the named ones and the children of the first
// (the postmaster) as they are now, since a backend the pool opened after
// an earlier hang is new; one may end between the listing and the signal
// (its client went away), and needs stopping no more.
const { execFileSync } = require('node:child_process');
const children = (pid) => execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' }).split(/\s+/).filter(Boolean).map(Number);
const signal = (name) => {
  const all = new Set(pids);
  if (pids.length) {
    // The postmaster first: stopped, it forks no more.
    process.kill(pids[0], name);
    for (const pid of children(pids[0])) all.add(pid);
  }
  for (const pid of all) {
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
    return { status: r.status, retryAfter: r.headers.get('retry-after'), text: await r.text(), ms: Date.now() - started };
  } catch (e) {
    return { status: null, text: String(e.cause?.code || e.message), ms: Date.now() - started };
  }
}

test('while the database hangs, every request that needs it is a 503 before the client is cut off; then they answer again', async (t) => {
  if (!pids.length) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), which names the cluster's processes to stop");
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
  for (const [base, [method, path], { status, retryAfter, text, ms }] of replies) {
    const name = `${base} ${method} ${path}`;
    assert.strictEqual(status, 503, `${name}: ${status} ${text.slice(0, 200)} after ${ms} ms`);
    assert.strictEqual(JSON.parse(text).error.status, 503, `${name}: ${text.slice(0, 200)}`);
    assert.ok(Number(retryAfter) > 0, `${name}: Retry-After ${retryAfter}`);
    // A 503 at all came before the server cut the waiting client off (its
    // idleTimeout, no byte either way: lib/connections/connections.js): the
    // server's own timers decide, which the client's clock would only blur
    // on a busy machine.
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

const ask = (base, method, path, body) => askFromOwnAddress(base, method, path, body, 40000);

test('an upload answered 503 while the database hangs, stored or not, is stored once when sent again, under the id of the build stored first', async (t) => {
  const file = process.env.LUMIVANE_TEST_DATABASE_FILE;
  if (!pids.length && !file) return t.skip("runs in ./dev.sh test, beside its SQLite server (the file locked) and in its PostgreSQL pass (the cluster stopped)");
  assert.ok(bases.length > 0 && process.env.LUMIVANE_ACCESS_TOKEN, 'LUMIVANE_TEST_SERVER and LUMIVANE_ACCESS_TOKEN');
  // Two hangs: the cluster stopped for longer than a statement may take, or
  // the SQLite file locked for longer than a statement waits for it.
  let hang;
  if (pids.length) {
    hang = async () => {
      signal('SIGSTOP');
      await sleep(6000);
      signal('SIGCONT');
    };
  } else {
    const Database = installed(t, () => require('better-sqlite3'));
    if (!Database) return;
    const db = new Database(file, { timeout: 10000 });
    t.after(() => db.close());
    // The write lock held, exclusive and then reserved: the uploads cannot
    // write then. (A read left open keeps no upload out in WAL mode.)
    hang = async (round) => {
      db.exec(round === 0 ? 'BEGIN EXCLUSIVE' : 'BEGIN IMMEDIATE');
      await sleep(2500);
      db.exec('ROLLBACK');
    };
  }
  // Uploaders on every process, each a character of its own and a new record
  // each time, while the database hangs twice; an upload not answered 200 is
  // sent once more afterwards, as a player would share again.
  const letters = (n) => [...crypto.randomBytes(n)].map((b) => String.fromCharCode(97 + (b % 26))).join('');
  const uploaders = bases.flatMap((base) => Array.from({ length: 4 }, () => ({ base, character: `hung${letters(10)}`, sent: [] })));
  let hanging = true;
  const upload = async (uploader) => {
    for (let n = 0; hanging; ++n) {
      const body = JSON.stringify({ data: { character: uploader.character, buildinfo: JSON.stringify({ character: uploader.character, n }) } });
      const reply = await ask(uploader.base, 'POST', '/api/dbuilds/', body);
      uploader.sent.push({ body, n, reply });
      await sleep(reply.status === 200 ? 50 : 200);
    }
  };
  const running = uploaders.map(upload);
  try {
    for (let round = 0; round < 2; ++round) {
      await sleep(1500);
      await hang(round);
    }
    await sleep(1000);
  } finally {
    hanging = false;
    signal('SIGCONT');
  }
  await Promise.all(running);
  const failed = uploaders.flatMap((u) => u.sent).filter((s) => s.reply.status !== 200);
  assert.ok(failed.some((s) => s.reply.status === 503), `no 503 among ${failed.length} failed uploads`);
  for (const uploader of uploaders)
    for (const sent of uploader.sent)
      if (sent.reply.status !== 200) sent.again = await ask(uploader.base, 'POST', '/api/dbuilds/', sent.body);
  // One whose 200 was lost on the way (the player saw no answer) sent again,
  // through another process where there are several.
  for (const [i, { character, sent }] of uploaders.entries()) {
    const first = sent.find((s) => s.reply.status === 200);
    const again = await ask(bases[(i + 1) % bases.length], 'POST', '/api/dbuilds/', first.body);
    assert.strictEqual(again.status, 200, character);
    assert.strictEqual(again.json.data.id, first.reply.json.data.id, `${character} ${first.n} sent again`);
  }
  // Each record stored once, under the id its 200 gave.
  for (const { base, character, sent } of uploaders) {
    const stored = [];
    for (let page = 1; ; ++page) {
      const list = await ask(base, 'GET', `/api/dbuilds?sort[0]=updatedAt%3Adesc&filters[character][$eq]=${character}&pagination[pageSize]=24&pagination[page]=${page}`);
      assert.strictEqual(list.status, 200);
      stored.push(...list.json.data);
      if (page >= list.json.meta.pagination.pageCount) break;
    }
    const ids = new Map();
    for (const item of stored) {
      const n = JSON.parse(item.attributes.buildinfo).n;
      assert.ok(!ids.has(n), `${character} ${n} stored twice (ids ${ids.get(n)} and ${item.id}); first answered ${sent[n].reply.status}`);
      ids.set(n, item.id);
    }
    for (const { n, reply, again } of sent) {
      const acknowledged = reply.status === 200 ? reply : again;
      assert.strictEqual(acknowledged.status, 200, `${character} ${n}: ${reply.status}, then ${again && again.status}`);
      assert.strictEqual(ids.get(n), acknowledged.json.data.id, `${character} ${n}`);
    }
    assert.strictEqual(ids.size, sent.length, character);
  }
});
