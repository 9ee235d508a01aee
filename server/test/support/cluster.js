// The cluster of run.sh --postgres in a checkout (server/.tmp), as the
// server's own scripts find it, and a schema of a test's own on it.
const crypto = require('node:crypto');
const { clusterConfig, databaseEnv } = require('../../operator/cluster');
const { MARKS } = require('../../src/lib/uploads/ids.js');
const { CLOCK_SCHEMA } = require('../../src/lib/data/clock.js');

// A schema of the test's own on the cluster in state, dropped when the test
// ends with what the server kept of it elsewhere (its ids' mark, its clock's
// mark), so the other tests' lists are left alone. database: the server's
// DATABASE_* for it.
async function scratchSchema(t, pg, state, prefix) {
  const cluster = clusterConfig(state);
  const client = new pg.Client(cluster);
  await client.connect();
  const schema = `${prefix}_${crypto.randomBytes(4).toString('hex')}`;
  await client.query(`CREATE SCHEMA ${schema}`);
  t.after(async () => {
    await client.query(`DROP SCHEMA IF EXISTS ${schema} CASCADE`);
    await client.query(`DELETE FROM ${MARKS}.handed_out WHERE table_name = $1`, [`${schema}.dbuilds`]).catch(() => {});
    await client.query(`DELETE FROM ${CLOCK_SCHEMA}.utc WHERE schema_name = $1`, [schema]).catch(() => {});
    await client.end();
  });
  return { cluster, client, schema, database: databaseEnv(cluster, schema) };
}

// One test at a time on the cluster, in whichever process, for the tests
// that replace what every other has stored (restores) or wait for every
// table's lock (backups): a session of the test's own holds an advisory
// lock until the test ends. The session is returned for the test's use.
async function aloneOnCluster(t, pg, cluster) {
  const client = new pg.Client(cluster);
  await client.connect();
  t.after(() => client.end());
  await client.query("SELECT pg_advisory_lock(hashtext('lumivane restore.test.js'))");
  return client;
}

module.exports = { clusterConfig, databaseEnv, scratchSchema, aloneOnCluster };
