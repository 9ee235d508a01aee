// The cluster of run.sh --postgres in a checkout (server/.tmp), as the
// server's own scripts find it, and a schema of a test's own on it.
const crypto = require('node:crypto');
require('./own-settings');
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

// What a statement reads: its plan's nodes and the pages of its scans, the
// least of three runs. A node above the scans (a sort, say) also counts the
// catalog pages it reads again when another session's changes have emptied
// this session's catalog caches, which says nothing of the statement.
async function scanPages(client, text) {
  let least;
  for (let run = 0; run < 3; run++) {
    const [{ 'QUERY PLAN': [{ Plan: plan }] }] = (await client.query(`EXPLAIN (ANALYZE, BUFFERS, FORMAT JSON) ${text}`)).rows;
    const nodes = [];
    const walk = (node) => (nodes.push(node), (node.Plans || []).forEach(walk));
    walk(plan);
    let pages = 0;
    const outermostScans = (node) =>
      /Scan/.test(node['Node Type']) ? (pages += node['Shared Hit Blocks'] + node['Shared Read Blocks']) : (node.Plans || []).forEach(outermostScans);
    outermostScans(plan);
    if (!least || pages < least.pages) least = { plan, nodes, pages };
  }
  return least;
}

module.exports = { clusterConfig, databaseEnv, scratchSchema, aloneOnCluster, scanPages };
