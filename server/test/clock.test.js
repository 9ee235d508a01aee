// node --test server/test: times written before there was one clock read as
// they did once the database's times are UTC (src/lib/clock.js). Against the
// cluster of `server/run.sh --postgres` when dev.sh's PostgreSQL pass names it
// (LUMIVANE_TEST_PG_STATE), in schemas of the test's own; that two processes
// of different zones store and sort alike: server.test.js.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { installed } = require('./support/installed');
const { clusterConfig } = require('./support/cluster');
const { storeTimesInUtc, CLOCK_SCHEMA } = require('../src/lib/clock.js');

async function cluster(t) {
  if (!process.env.LUMIVANE_TEST_PG_STATE) {
    t.skip('no PostgreSQL cluster (dev.sh test runs this on the cluster of run.sh --postgres)');
    return null;
  }
  const pg = installed(t, () => require('pg'));
  if (!pg) return null;
  const client = new pg.Client(clusterConfig(process.env.LUMIVANE_TEST_PG_STATE));
  await client.connect();
  const schemas = [];
  t.after(async () => {
    for (const schema of schemas) {
      await client.query(`DROP SCHEMA IF EXISTS ${schema} CASCADE`);
      await client.query(`DELETE FROM ${CLOCK_SCHEMA}.utc WHERE schema_name = $1`, [schema]).catch(() => {});
    }
    await client.end();
  });
  // A schema of the framework's kind of table: zoneless times, one unset.
  const schemaWith = async (rows) => {
    const schema = `clock_test_${crypto.randomBytes(4).toString('hex')}`;
    schemas.push(schema);
    await client.query(`CREATE SCHEMA ${schema}`);
    await client.query(`CREATE TABLE ${schema}.dbuilds (id integer PRIMARY KEY, created_at timestamp(6), updated_at timestamp(6), published_at timestamp(6))`);
    for (const [id, created, updated] of rows)
      await client.query(`INSERT INTO ${schema}.dbuilds VALUES ($1, $2, $3, NULL)`, [id, created, updated]);
    return schema;
  };
  const read = async (schema) =>
    (await client.query(`SELECT id, created_at::text, updated_at::text, published_at::text FROM ${schema}.dbuilds ORDER BY id`)).rows.map(
      (r) => [r.id, r.created_at, r.updated_at, r.published_at],
    );
  return { client, schemaWith, read };
}

test("times a process stored in its machine's zone read as they did once the database keeps UTC, times stored in UTC stay, and the move is made once", async (t) => {
  const db = await cluster(t);
  if (!db) return;
  // New York's local times in winter (5 hours behind UTC), in summer (4),
  // and either side of the clocks going forward: two minutes apart.
  const local = [
    [1, '2026-01-15 09:30:00', '2026-01-15 09:40:00.123'],
    [2, '2026-07-04 21:05:00', '2026-07-04 23:59:30'],
    [3, '2026-03-08 01:59:00', '2026-03-08 03:01:00'],
  ];
  const inUtc = [
    [1, '2026-01-15 14:30:00', '2026-01-15 14:40:00.123', null],
    [2, '2026-07-05 01:05:00', '2026-07-05 03:59:30', null],
    [3, '2026-03-08 06:59:00', '2026-03-08 07:01:00', null],
  ];
  const newYork = await db.schemaWith(local);
  const utc = await db.schemaWith(local);
  assert.strictEqual(await storeTimesInUtc(db.client, { schema: newYork, zone: 'America/New_York' }), 6);
  assert.strictEqual(await storeTimesInUtc(db.client, { schema: utc, zone: 'Etc/UTC' }), 0);
  assert.deepStrictEqual(await db.read(newYork), inUtc);
  assert.deepStrictEqual(await db.read(utc), local.map((row) => [...row, null]));
  // Marked: a later process, whatever its zone, moves nothing again.
  assert.strictEqual(await storeTimesInUtc(db.client, { schema: newYork, zone: 'Asia/Tokyo' }), null);
  assert.strictEqual(await storeTimesInUtc(db.client, { schema: utc, zone: 'America/New_York' }), null);
  assert.deepStrictEqual(await db.read(newYork), inUtc);
  assert.deepStrictEqual(await db.read(utc), local.map((row) => [...row, null]));
});
