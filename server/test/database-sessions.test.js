// node --test server/test: the server processes while their PostgreSQL
// sessions are ended under them, as a managed database's failover, an
// idle-session limit or a pooler's restart ends them. dev.sh test runs this
// file on PostgreSQL apart from the other tests (whose requests the ended
// sessions would fail), naming run.sh's cluster by its state folder
// (LUMIVANE_TEST_END_SESSIONS); anywhere else it is skipped.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { installed } = require('./support/installed');
const { clusterConfig } = require('./support/cluster');
const { sleep } = require('./support/until');
const { askFromOwnAddress } = require('./support/ask');

const bases = [process.env.LUMIVANE_TEST_SERVER, process.env.LUMIVANE_TEST_SERVER_READ].filter(Boolean);
const state = process.env.LUMIVANE_TEST_END_SESSIONS;

const ask = (base, method, path, body) => askFromOwnAddress(base, method, path, body, 30000);

test("while the server's database sessions are ended under it, every request is answered from the database or 503 with Retry-After, never 500", async (t) => {
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), which names the cluster whose sessions to end");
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
