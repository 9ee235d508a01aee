// node --test server/test: times written before there was one clock read as
// they did once the database's times are UTC (src/lib/data/clock.js). Against the
// cluster of `server/run.sh --postgres` when dev.sh's PostgreSQL pass names it
// (LUMIVANE_TEST_PG_STATE), in schemas of the test's own; that two processes
// of different zones store and sort alike: server.test.js.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { installed } = require('./support/installed');
const { clusterConfig } = require('./support/cluster');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { storeTimesInUtc, clockNotes, CLOCK_SCHEMA } = require('../src/lib/data/clock.js');

test('a process takes the zone it was started in for the stored times, one with an offset in either season included, and keeps UTC from then on', async () => {
  // [TZ, the zone its stored times move from]: London and Lisbon are at UTC
  // in winter only; Abidjan and Reykjavik all year.
  const cases = [
    ['Europe/London', 'Europe/London'],
    ['Europe/Lisbon', 'Europe/Lisbon'],
    ['America/New_York', 'America/New_York'],
    ['Asia/Tokyo', 'Asia/Tokyo'],
    ['Africa/Abidjan', 'UTC'],
    ['Atlantic/Reykjavik', 'UTC'],
    ['UTC', 'UTC'],
  ];
  const clock = path.resolve(__dirname, '../src/lib/data/clock.js');
  // A process of its own per zone: the zone is taken once, at the first call.
  const script = `const c = require(${JSON.stringify(clock)}); const from = c.useUtc();
    process.stdout.write(JSON.stringify([from, c.isUtc(from), c.useUtc(), process.env.TZ, new Date(2026, 0, 15, 12).getTimezoneOffset(), new Date(2026, 6, 15, 12).getTimezoneOffset()]));`;
  const seen = await Promise.all(
    cases.map(
      ([zone]) =>
        new Promise((resolve, reject) =>
          execFile(process.execPath, ['-e', script], { env: { ...process.env, TZ: zone } }, (error, stdout) => (error ? reject(error) : resolve(JSON.parse(stdout)))),
        ),
    ),
  );
  cases.forEach(([zone, from], n) => assert.deepStrictEqual(seen[n], [from, from === 'UTC', from, 'UTC', 0, 0], zone));
});

test("the log says what the move did, and warns when the stored times were taken for another zone than run.sh's cluster was made in", () => {
  // [the move, the cluster's zone, the levels of the lines, what they say]
  const cases = [
    [{ zone: 'America/New_York', moved: 6, stored: 6 }, 'America/New_York', ['info'], /6 stored times moved from America\/New_York to UTC/],
    [{ zone: 'UTC', moved: 0, stored: 9 }, 'America/New_York', ['info', 'warn'], /started in UTC, so its 9 stored times were taken as UTC[^]*taken as written in UTC, but run.sh's cluster was made in America\/New_York[^]*redo the move/],
    [{ zone: 'Europe/London', moved: 4, stored: 4 }, 'Asia/Kolkata', ['info', 'warn'], /moved from Europe\/London[^]*cluster was made in Asia\/Kolkata/],
    // At UTC in winter only: summer's times would read an hour off.
    [{ zone: 'UTC', moved: 0, stored: 9 }, 'Europe/London', ['info', 'warn'], /taken as written in UTC, but run.sh's cluster was made in Europe\/London/],
    [{ zone: 'US/Eastern', moved: 3, stored: 3 }, 'America/New_York', ['info'], /moved from US\/Eastern/],
    [{ zone: 'UTC', moved: 0, stored: 9 }, 'Etc/UTC', ['info'], /taken as UTC/],
    [{ zone: 'UTC', moved: 0, stored: 9 }, undefined, ['info'], /taken as UTC/],
    // A new database: nothing to read wrong.
    [{ zone: 'UTC', moved: 0, stored: 0 }, 'America/New_York', ['info'], /its 0 stored times/],
  ];
  for (const [move, cluster, levels, says] of cases) {
    const notes = clockNotes(move, cluster);
    const what = `${JSON.stringify(move)}, cluster ${cluster}`;
    assert.deepStrictEqual(notes.map(([level]) => level), levels, what);
    assert.match(notes.map(([, line]) => line).join('\n'), says, what);
    assert.doesNotMatch(notes[0][1], /0 stored times moved from UTC/, what);
  }
});

async function cluster(t) {
  if (!process.env.LUMIVANE_TEST_PG_STATE) {
    t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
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
  assert.deepStrictEqual(await storeTimesInUtc(db.client, { schema: newYork, zone: 'America/New_York' }), { zone: 'America/New_York', moved: 6, stored: 6 });
  assert.deepStrictEqual(await storeTimesInUtc(db.client, { schema: utc, zone: 'Etc/UTC' }), { zone: 'Etc/UTC', moved: 0, stored: 6 });
  assert.deepStrictEqual(await db.read(newYork), inUtc);
  assert.deepStrictEqual(await db.read(utc), local.map((row) => [...row, null]));
  // Marked: a later process, whatever its zone, moves nothing again.
  assert.strictEqual(await storeTimesInUtc(db.client, { schema: newYork, zone: 'Asia/Tokyo' }), null);
  assert.strictEqual(await storeTimesInUtc(db.client, { schema: utc, zone: 'America/New_York' }), null);
  assert.deepStrictEqual(await db.read(newYork), inUtc);
  assert.deepStrictEqual(await db.read(utc), local.map((row) => [...row, null]));
  // run.sh's cluster stamps its log in UTC, as the server does.
  assert.strictEqual((await db.client.query('SHOW log_timezone')).rows[0].log_timezone, 'UTC');
});
