// node scripts/seed-builds.js sqlite|postgres COUNT — adds COUNT shared builds
// straight into the database of run.sh (server/.tmp/data.db, or the cluster
// of run.sh --postgres), for measuring lists over a large table: copies of
// the builds already there (the demo content), each tenth verified, updated
// one second apart before the oldest. One statement, seconds for 100,000;
// uploading them would take many minutes. For benchmarks only.
const fs = require('fs');
const path = require('path');

const STATE = path.join(__dirname, '..', '.tmp');
const [kind, countText] = process.argv.slice(2);
const count = Number(countText);
if (!['sqlite', 'postgres'].includes(kind) || !Number.isInteger(count) || count < 1 || count > 10000000) {
  console.error('usage: seed-builds.js sqlite|postgres COUNT (1 to 10,000,000)');
  process.exit(2);
}

// Rows k = 0.. of the existing builds are the templates; row i of the new
// ones copies template i mod their count.
const SQLITE = `
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @count),
  templates AS (SELECT row_number() OVER (ORDER BY id) - 1 AS k, character, buildinfo FROM dbuilds),
  total AS (SELECT count(*) AS c FROM dbuilds),
  oldest AS (SELECT min(updated_at) AS t FROM dbuilds)
INSERT INTO dbuilds (character, buildinfo, verified, official, created_at, updated_at)
SELECT templates.character, templates.buildinfo, n.i % 10 = 0, 0, oldest.t - n.i * 1000, oldest.t - n.i * 1000
FROM n, total, oldest, templates WHERE templates.k = n.i % total.c`;

const POSTGRES = `
WITH templates AS (SELECT row_number() OVER (ORDER BY id) - 1 AS k, character, buildinfo FROM dbuilds),
  total AS (SELECT count(*) AS c FROM dbuilds),
  oldest AS (SELECT min(updated_at) AS t FROM dbuilds)
INSERT INTO dbuilds (character, buildinfo, verified, official, created_at, updated_at)
SELECT templates.character, templates.buildinfo, i % 10 = 0, false,
  oldest.t - make_interval(secs => i), oldest.t - make_interval(secs => i)
FROM generate_series(1, $1::int) AS i, total, oldest, templates WHERE templates.k = i % total.c`;

function postgresConnection() {
  const home = fs.existsSync(path.join(STATE, 'pg', 'cluster-home'))
    ? fs.readFileSync(path.join(STATE, 'pg', 'cluster-home'), 'utf8').trim()
    : path.join(STATE, 'pg');
  return {
    host: path.join(home, 'run'),
    port: 5432,
    database: 'lumivane',
    user: 'lumivane',
    password: fs.readFileSync(path.join(STATE, 'pg', 'password'), 'utf8').trim(),
  };
}

(async () => {
  const begin = Date.now();
  if (kind === 'sqlite') {
    const Database = require('better-sqlite3');
    const db = new Database(path.join(STATE, 'data.db'));
    db.pragma('busy_timeout = 10000');
    if (db.prepare('SELECT count(*) AS c FROM dbuilds').get().c === 0) throw new Error('no builds to copy: start with the demo content');
    db.prepare(SQLITE).run({ count });
    db.close();
  } else {
    const { Client } = require('pg');
    const client = new Client(postgresConnection());
    await client.connect();
    const { rows } = await client.query('SELECT count(*)::int AS c FROM dbuilds');
    if (rows[0].c === 0) throw new Error('no builds to copy: start with the demo content');
    await client.query(POSTGRES, [count]);
    // As autovacuum would leave the table a minute later: the planner's
    // figures, and the visibility map that lets a count read the index alone.
    await client.query('VACUUM ANALYZE dbuilds');
    await client.end();
  }
  console.log(`${count} builds added in ${((Date.now() - begin) / 1000).toFixed(1)} s`);
})().catch((error) => {
  console.error(`seed-builds: ${error.message}`);
  process.exit(1);
});
