// node tools/seed-builds.js sqlite|postgres COUNT [CHARACTER] — adds COUNT
// shared builds straight into the database of run.sh (data.db in its data folder, or
// the cluster of run.sh --postgres), for measuring lists over a large table:
// copies of the builds already there (the demo content), each tenth verified,
// updated one second apart before the oldest. One statement, seconds for
// 100,000; uploading them would take many minutes. For benchmarks only.
//
// With CHARACTER, COUNT recent uploads of that character instead, as many
// uploaders of one popular character would leave them: records of their own
// of the app's size (4 KB) that differ only in their last bytes, updated in
// the last minute (so within the same-upload window for nine more), each with
// the digest the server gives a new upload when the table has that column.
// Then it times the look-up an upload of one more such record makes, the
// statement as the server sends it (by the digest when the table has it),
// and prints its median of 21 in ms.
const path = require('path');
const crypto = require('crypto');
const { recordDigest, earlierCopies } = require('../src/lib/uploads/same-upload');
const { clusterConfig } = require('../operator/cluster');
const { durableSqlite } = require('../src/lib/data/durable');

const STATE = require('../operator/data-dir').dataDir();
const [kind, countText, character] = process.argv.slice(2);
const count = Number(countText);
if (!['sqlite', 'postgres'].includes(kind) || !Number.isInteger(count) || count < 1 || count > 10000000 || (character !== undefined && !/^[a-z]{1,32}$/.test(character))) {
  console.error('usage: seed-builds.js sqlite|postgres COUNT [CHARACTER] (1 to 10,000,000; a lower-case key)');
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

// Upload n of the popular character: 4 KB like the app's, equal to the
// others up to its last bytes and as long (the costliest to tell apart by
// comparing), and as hard to compress as the app's numbers (PostgreSQL keeps
// it out of line, as it keeps theirs). tools/load.js makes the same.
const PAD = Array.from({ length: 62 }, (_, i) => crypto.createHash('sha256').update(`pad${i}`).digest('hex')).join('').slice(0, 3900);
const recentRecord = (n) => `{"character":"${character}","pad":"${PAD}","n":"${String(n).padStart(12, '0')}"}`;
const WINDOW_MS = 10 * 60 * 1000;
const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function timeLookup(run) {
  const times = [];
  for (let k = 0; k < 21; k++) {
    const begin = process.hrtime.bigint();
    await run(recentRecord(count + 1 + k), new Date(Date.now() - WINDOW_MS));
    times.push(Number(process.hrtime.bigint() - begin) / 1e6);
  }
  return median(times).toFixed(2);
}

async function recentSqlite(db) {
  const hasDigest = db.prepare("SELECT 1 FROM pragma_table_info('dbuilds') WHERE name = 'record_digest'").get();
  const now = Date.now();
  const add = db.prepare(
    `INSERT INTO dbuilds (character, buildinfo, verified, official, created_at, updated_at${hasDigest ? ', record_digest' : ''})
     VALUES (@character, @buildinfo, 0, 0, @at, @at${hasDigest ? ', @digest' : ''})`,
  );
  db.transaction(() => {
    for (let n = 1; n <= count; n++) {
      const buildinfo = recentRecord(n);
      const row = { character, buildinfo, at: now - Math.floor(((count - n) * 60000) / count) };
      if (hasDigest) row.digest = recordDigest(character, buildinfo);
      add.run(row);
    }
  })();
  // The server's statement (a date is bound as its milliseconds here); the
  // one of the framework's query engine before the digest.
  const before = db.prepare('select `t0`.* from `dbuilds` as `t0` where (`t0`.`character` = ? and `t0`.`buildinfo` = ? and `t0`.`updated_at` > ?) order by `t0`.`id` asc limit ?');
  return timeLookup(async (buildinfo, since) => {
    if (!hasDigest) return before.all(character, buildinfo, since.getTime(), 1);
    const { sql, bindings } = earlierCopies(recordDigest(character, buildinfo), { now: since.getTime() + WINDOW_MS });
    return db.prepare(sql).all(...bindings.map((b) => (b instanceof Date ? b.getTime() : b)));
  });
}

async function recentPostgres(client) {
  const hasDigest = (await client.query("SELECT 1 FROM information_schema.columns WHERE table_name = 'dbuilds' AND column_name = 'record_digest'")).rows.length > 0;
  const record = `'{"character":"' || $2::text || '","pad":"' || $3::text || '","n":"' || lpad(i::text, 12, '0') || '"}'`;
  await client.query(
    `INSERT INTO dbuilds (character, buildinfo, verified, official, created_at, updated_at${hasDigest ? ', record_digest' : ''})
     SELECT $2::text, ${record}, false, false, now() - ($1::int - i) * interval '60 seconds' / $1::int, now() - ($1::int - i) * interval '60 seconds' / $1::int
       ${hasDigest ? `, encode(sha256(convert_to($2::text, 'UTF8') || '\\x00'::bytea || convert_to(${record}, 'UTF8')), 'hex')` : ''}
     FROM generate_series(1, $1::int) AS i`,
    [count, character, PAD],
  );
  await client.query('VACUUM ANALYZE dbuilds');
  const check = await client.query('SELECT buildinfo FROM dbuilds WHERE character = $1 ORDER BY id DESC LIMIT 1', [character]);
  if (check.rows[0].buildinfo !== recentRecord(count)) throw new Error('the records made here differ from recentRecord');
  if (hasDigest) {
    const { rows } = await client.query('SELECT record_digest FROM dbuilds WHERE character = $1 ORDER BY id DESC LIMIT 1', [character]);
    if (rows[0].record_digest !== recordDigest(character, recentRecord(count))) throw new Error('the digests made here differ from the server\'s');
  }
  return timeLookup(async (buildinfo, since) => {
    if (!hasDigest)
      return client.query('select "t0".* from "public"."dbuilds" as "t0" where ("t0"."character" = $1 and "t0"."buildinfo" = $2 and "t0"."updated_at" > $3) order by "t0"."id" asc limit $4', [character, buildinfo, since, 1]);
    const { sql, bindings } = earlierCopies(recordDigest(character, buildinfo), { schema: 'public', now: since.getTime() + WINDOW_MS });
    let n = 0;
    return client.query(sql.replace(/\?/g, () => `$${++n}`), bindings);
  });
}

(async () => {
  const begin = Date.now();
  if (character !== undefined) {
    let ms;
    if (kind === 'sqlite') {
      const Database = require('better-sqlite3');
      const db = new Database(path.join(STATE, 'data.db'));
      db.pragma('busy_timeout = 10000');
    durableSqlite(db);
      ms = await recentSqlite(db);
      db.close();
    } else {
      const { Client } = require('pg');
      const client = new Client(clusterConfig(STATE));
      await client.connect();
      ms = await recentPostgres(client);
      await client.end();
    }
    console.log(`${count} recent uploads of ${character} added in ${((Date.now() - begin) / 1000).toFixed(1)} s; one same-upload look-up: ${ms} ms`);
    return;
  }
  if (kind === 'sqlite') {
    const Database = require('better-sqlite3');
    const db = new Database(path.join(STATE, 'data.db'));
    db.pragma('busy_timeout = 10000');
    durableSqlite(db);
    if (db.prepare('SELECT count(*) AS c FROM dbuilds').get().c === 0) throw new Error('no builds to copy: start with the demo content');
    db.prepare(SQLITE).run({ count });
    db.close();
  } else {
    const { Client } = require('pg');
    const client = new Client(clusterConfig(STATE));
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
