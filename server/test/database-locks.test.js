// node --test server/test: a request that meets another transaction's locks
// (src/lib/data/database-down.js): an upload chosen as a deadlock's victim
// on PostgreSQL, for real, on the cluster of run.sh --postgres when dev.sh's
// pass names it (LUMIVANE_TEST_PG_STATE), in a schema of the test's own.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { installed } = require('./support/installed');
const { scratchSchema } = require('./support/cluster');
const { startServer } = require('./support/strapi');
const { until } = require('./support/until');

// A server on a schema of the test's own, and a session of the test's that
// takes locks (the holder); null where no cluster is named.
async function setUp(t) {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = installed(t, () => require('pg'));
  if (!pg) return null;
  const { cluster, client, schema, database } = await scratchSchema(t, pg, state, 'locks_test');
  const server = await startServer(t, database);
  const holder = new pg.Client(cluster);
  await holder.connect();
  t.after(() => holder.end());
  const [{ pid: holderPid }] = (await holder.query('SELECT pg_backend_pid() AS pid')).rows;
  // The session other than the test's that waits for a lock on the table.
  const waitingOn = (table) =>
    until(async () => (await client.query('SELECT pid FROM pg_locks WHERE NOT granted AND relation = to_regclass($1) AND pid <> $2', [table, holderPid])).rows[0]?.pid);
  return { client, schema, server, holder, waitingOn };
}

test("on PostgreSQL an upload chosen as a deadlock's victim is tried once more; chosen again, it is a 503 with Retry-After; either way stored once", async (t) => {
  const setup = await setUp(t);
  if (!setup) return;
  const { client, schema, server, holder, waitingOn } = setup;
  const builds = `${schema}.dbuilds`;
  const counts = `${schema}.dbuild_counts`;
  const stored = async (character, buildinfo) =>
    (await client.query(`SELECT id FROM ${builds} WHERE character = $1 AND buildinfo = $2`, [character, buildinfo])).rows.map((r) => r.id);

  // The first deadlock as the restore of the issue met it: the test holds
  // one table the upload's insert needs (the totals, written by its
  // trigger) while the upload holds the builds' table, and then asks for
  // that. Tried once more, the upload reads the builds (the test's lock
  // lets reads by) and waits to insert; the test asks for the lock it took
  // first, its turn among uploads of the same record. The upload waited
  // first, so its own check finds the cycle a second later and it is the
  // victim; the test's session is when its request comes after that check
  // (a machine slow for a second), and then the round is played again.
  // [deadlocks, status, stored by it]
  const rows = [
    [1, 200, 1],
    [2, 503, 0],
  ];
  for (const [deadlocks, status, count] of rows) {
    let reply;
    let record;
    const character = 'ayaka';
    for (let round = 1; ; ++round) {
      record = JSON.stringify({ character, note: `${deadlocks} deadlocks, round ${round}`, n: crypto.randomBytes(4).toString('hex') });
      await holder.query('BEGIN');
      await holder.query(`LOCK TABLE ${counts} IN EXCLUSIVE MODE`);
      const answer = server.send(character, record);
      let victim = false;
      try {
        assert.ok(await waitingOn(counts), 'the upload did not wait for the totals');
        await holder.query(`LOCK TABLE ${builds} IN EXCLUSIVE MODE`);
        if (deadlocks > 1) {
          const pid = await waitingOn(builds);
          assert.ok(pid, 'the upload was not tried once more');
          const [turn] = (await client.query("SELECT classid, objid FROM pg_locks WHERE locktype = 'advisory' AND granted AND pid = $1", [pid])).rows;
          const signed = (oid) => (oid >= 2 ** 31 ? oid - 2 ** 32 : oid);
          await holder.query('SELECT pg_advisory_xact_lock($1, $2)', [signed(Number(turn.classid)), signed(Number(turn.objid))]);
        }
      } catch (e) {
        if (e.code !== '40P01') throw e;
        victim = true;
      } finally {
        await holder.query('ROLLBACK');
      }
      reply = await answer;
      if (!victim) break;
      assert.ok(round < 5, `the test's own session was the victim ${round} times`);
      t.diagnostic(`the test's session was the deadlock's victim in round ${round}: again`);
    }
    const name = `${deadlocks} deadlocks`;
    assert.strictEqual(reply.status, status, `${name}: ${JSON.stringify(reply.body)}`);
    assert.strictEqual((await stored(character, record)).length, count, name);
    if (status === 503) {
      assert.strictEqual(reply.body.error.status, 503, name);
      assert.ok(Number(reply.retryAfter) > 0, `${name}: Retry-After ${reply.retryAfter}`);
      // The player sends it again.
      reply = await server.send(character, record);
      assert.strictEqual(reply.status, 200, `${name}, sent again: ${JSON.stringify(reply.body)}`);
    }
    assert.deepStrictEqual(await stored(character, record), [reply.body.data.id], name);
    // Sent again, it is the same build.
    const again = await server.send(character, record);
    assert.strictEqual(again.body.data.id, reply.body.data.id, `${name}, sent again`);
  }
});

// A read given up on behind a lock (a restore's) is a 503 at 5 s and its
// connection is closed; its session must end too, not wait on for the lock
// while the pool opens new ones: behind a restore of 30 s two processes had
// 65 sessions waiting and climbing.
test('on PostgreSQL a read given up on behind a held lock ends its session while the lock is still held', async (t) => {
  const setup = await setUp(t);
  if (!setup) return;
  const { client, schema, server, holder, waitingOn } = setup;
  await holder.query('BEGIN');
  try {
    await holder.query(`LOCK TABLE ${schema}.dbuilds IN ACCESS EXCLUSIVE MODE`);
    const answer = fetch(`${server.base}/api/dbuilds/1`);
    const pid = await waitingOn(`${schema}.dbuilds`);
    assert.ok(pid, 'the read did not wait for the lock');
    const reply = await answer;
    assert.strictEqual(reply.status, 503);
    assert.ok(Number(reply.headers.get('retry-after')) > 0);
    const gone = await until(async () => (await client.query('SELECT 1 FROM pg_stat_activity WHERE pid = $1', [pid])).rows.length === 0, 15000);
    assert.ok(gone, `session ${pid} still waits for the lock after its read was answered`);
  } finally {
    await holder.query('ROLLBACK');
  }
});
