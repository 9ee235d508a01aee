// node --test server/test: the server processes while their PostgreSQL
// sessions are ended under them, as a managed database's failover, an
// idle-session limit or a pooler's restart ends them. dev.sh test runs this
// file on PostgreSQL apart from the other tests (whose requests the ended
// sessions would fail), naming run.sh's cluster by its state folder
// (LUMIVANE_TEST_END_SESSIONS); anywhere else it is skipped.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const http = require('node:http');
const { installed } = require('./support/installed');
const { clusterConfig } = require('./support/cluster');
const { sleep } = require('./support/until');

const bases = [process.env.LUMIVANE_TEST_SERVER, process.env.LUMIVANE_TEST_SERVER_READ].filter(Boolean);
const state = process.env.LUMIVANE_TEST_END_SESSIONS;

// One request from a loopback address of its own (each upload its own
// client, so the upload limit never answers): { status, retryAfter, text },
// or { status: null } without an answer.
function ask(base, method, path, body) {
  const bytes = crypto.randomBytes(3);
  const from = `127.${bytes[0]}.${bytes[1]}.${Math.max(2, bytes[2] % 255)}`;
  const url = new URL(path, base);
  const headers = body ? { 'content-type': 'application/json', Authorization: `Bearer ${process.env.LUMIVANE_ACCESS_TOKEN}` } : {};
  return new Promise((resolve) => {
    const req = http.request({ host: url.hostname, port: url.port, method, path: url.pathname + url.search, headers, localAddress: from, agent: false, timeout: 30000 }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => (text += d));
      res.on('end', () => resolve({ status: res.statusCode, retryAfter: res.headers['retry-after'], text }));
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', (e) => resolve({ status: null, text: e.code || e.message }));
    req.end(body);
  });
}

test("while the server's database sessions are ended under it, every request is answered from the database or 503 with Retry-After, never 500", async (t) => {
  if (!state) return t.skip('no cluster whose sessions to end (dev.sh test names it)');
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  assert.ok(bases.length > 0 && process.env.LUMIVANE_ACCESS_TOKEN, 'LUMIVANE_TEST_SERVER and LUMIVANE_ACCESS_TOKEN');
  const killer = new pg.Client(clusterConfig(state));
  await killer.connect();
  t.after(() => killer.end());
  // Uploads and reads on every process, four at once on each, while every
  // session of the server's role but this one is ended again and again.
  let ending = true;
  let ended = 0;
  const replies = [];
  const work = async (base, n) => {
    for (let k = 0; ending; ++k) {
      const upload = (n + k) % 2 === 0;
      const body = JSON.stringify({ data: { character: 'ganyu', buildinfo: JSON.stringify({ n, k, at: crypto.randomBytes(6).toString('hex') }) } });
      const reply = upload ? await ask(base, 'POST', '/api/dbuilds/', body) : await ask(base, 'GET', '/api/dbuilds?sort[0]=updatedAt%3Adesc&pagination[pageSize]=24');
      replies.push({ what: `${base} ${upload ? 'POST' : 'GET'}`, ...reply });
    }
  };
  const running = bases.flatMap((base) => [0, 1, 2, 3].map((n) => work(base, n)));
  try {
    for (const end = Date.now() + 6000; Date.now() < end; ) {
      const r = await killer.query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = current_user AND pid <> pg_backend_pid()");
      ended += r.rows.filter((row) => row.pg_terminate_backend).length;
      await sleep(300);
    }
  } finally {
    ending = false;
  }
  await Promise.all(running);
  assert.ok(ended > 0, 'no session was ended');
  const counts = {};
  for (const { what, status } of replies) counts[`${what} ${status}`] = (counts[`${what} ${status}`] || 0) + 1;
  const summary = JSON.stringify(counts);
  for (const { what, status, retryAfter, text } of replies) {
    assert.ok(status === 200 || status === 503, `${what}: ${status} ${text.slice(0, 300)}; all: ${summary}`);
    if (status === 503) {
      assert.ok(Number(retryAfter) > 0, `${what}: 503 without Retry-After`);
      assert.strictEqual(JSON.parse(text).error.status, 503, `${what}: ${text.slice(0, 200)}`);
    }
  }
  // The sessions ended, every process answers from the database again by itself.
  for (const base of bases) {
    let last = null;
    for (const end = Date.now() + 30000; Date.now() < end; await sleep(200)) {
      last = await ask(base, 'GET', '/api/health');
      if (last.status === 200) break;
    }
    assert.strictEqual(last.status, 200, `${base}: ${last.text.slice(0, 200)}`);
  }
});
