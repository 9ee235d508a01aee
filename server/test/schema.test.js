// node --test server/test: the server's schema on PostgreSQL (DATABASE_SCHEMA)
// made at start when it does not exist yet, its name taken as an identifier
// whatever it holds; a role that may not make schemas stops the start with
// the operator's step. On the cluster of run.sh --postgres when dev.sh's pass
// names it (LUMIVANE_TEST_PG_STATE).
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { installed } = require('./support/installed');
const { clusterConfig, databaseEnv } = require('./support/cluster');
const { startServer } = require('./support/strapi');
const { ensureSchema } = require('../src/lib/data/startup-lock');
const { MARKS } = require('../src/lib/uploads/ids');
const { CLOCK_SCHEMA } = require('../src/lib/data/clock');

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

async function cluster(t) {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) {
    t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
    return null;
  }
  const pg = installed(t, () => require('pg'));
  if (!pg) return null;
  const config = clusterConfig(state);
  const client = new pg.Client(config);
  await client.connect();
  return { config, client };
}

test('a start on a schema that does not exist makes it, its name quoted, and runs on it', async (t) => {
  const db = await cluster(t);
  if (!db) return;
  // No plain identifier: capitals, a space, a double quote.
  const schema = `New "Schema" ${crypto.randomBytes(4).toString('hex')}`;
  let server = null;
  t.after(async () => {
    if (server) await server.stop();
    await db.client.query(`DROP SCHEMA IF EXISTS ${quote(schema)} CASCADE`);
    await db.client.query(`DELETE FROM ${MARKS}.handed_out WHERE table_name = $1`, [`${schema}.dbuilds`]).catch(() => {});
    await db.client.query(`DELETE FROM ${CLOCK_SCHEMA}.utc WHERE schema_name = $1`, [schema]).catch(() => {});
    await db.client.end();
  });
  server = await startServer(t, databaseEnv(db.config, schema));
  if (!server) return;
  const id = await server.upload('furina', JSON.stringify({ note: 'in a schema made at start' }));
  const { rows } = await db.client.query('SELECT nspowner::regrole::text AS owner FROM pg_namespace WHERE nspname = $1', [schema]);
  assert.deepStrictEqual(rows, [{ owner: db.config.user }]);
  const stored = await db.client.query(`SELECT "character" FROM ${quote(schema)}."dbuilds" WHERE "id" = $1`, [id]);
  assert.deepStrictEqual(stored.rows, [{ character: 'furina' }]);
});

test('a role without CREATE on the database: the start stops before making anything, naming the grant', async (t) => {
  const db = await cluster(t);
  if (!db) return;
  const missing = `schema_test_${crypto.randomBytes(4).toString('hex')}`;
  // The role's own grant taken back in a transaction of this connection
  // alone, and rolled back: no other session sees it.
  await db.client.query('BEGIN');
  t.after(async () => {
    await db.client.query('ROLLBACK');
    await db.client.end();
  });
  await db.client.query(`REVOKE CREATE ON DATABASE ${quote(db.config.database)} FROM ${quote(db.config.user)}`);
  const grant = `GRANT CREATE ON DATABASE "${db.config.database}" TO "${db.config.user}"`;
  // [the server's schema, the schemas the message names]
  const cases = [
    [missing, `("${missing}", lumivane_clock, lumivane_limits, lumivane_ids)`],
    ['public', '(lumivane_clock, lumivane_limits, lumivane_ids)'],
  ];
  for (const [schema, names] of cases) {
    await db.client.query('SAVEPOINT attempt');
    await assert.rejects(ensureSchema(db.client, schema), (e) => {
      assert.strictEqual(
        e.message,
        `the role ${db.config.user} needs CREATE on the database ${db.config.database}: every start makes the schemas it uses when missing ${names}; as the database's owner or an administrator: ${grant}`,
      );
      return true;
    });
    await db.client.query('ROLLBACK TO SAVEPOINT attempt');
  }
  assert.deepStrictEqual((await db.client.query('SELECT nspname FROM pg_namespace WHERE nspname = $1', [missing])).rows, []);
});
