// node --test server/test: the upload's look for an earlier copy of its
// record (src/lib/uploads/same-upload.js, src/api/dbuild/services/dbuild.js) reads
// the builds of one digest, not every recent upload of the character, so its
// cost stays the same with 100 or 10,000 of them. On SQLite without a server:
// the service itself, on a table made from the content-type schema, through
// the query builder the framework uses; on PostgreSQL against the cluster of
// `server/run.sh --postgres`, when dev.sh's PostgreSQL pass names it
// (LUMIVANE_TEST_PG_STATE). Through the running server: server.test.js.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { installed } = require('./support/installed');
const { clusterConfig, scanPages } = require('./support/cluster');
const { tableOf, schemaOf, snakeCase } = require('./support/tables');
const { indexStatements } = require('../src/lib/lists/list-indexes.js');
const { recordDigest, earlierCopies } = require('../src/lib/uploads/same-upload.js');

const DIGEST_INDEX = 'dbuilds_record_digest_updated_at_index';
const UID = 'api::dbuild.dbuild';
const MINUTE = 60 * 1000;

// A record of the app's size (4 KB), like the others up to its last bytes.
const PAD = 'f0e1d2c3b4a5'.repeat(320);
const record = (character, n) => `{"character":"${character}","pad":"${PAD}","n":${n}}`;

// The service as the framework makes it, over a SQLite file through knex;
// the framework's entity service and query engine stand in as the plain
// statements they send. Every statement the service sends is kept.
function sqliteService(t) {
  const knexOf = installed(t, () => require('knex'));
  const strapiModule = installed(t, () => require('@strapi/strapi'));
  if (!knexOf || !strapiModule) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-same-upload-'));
  const knex = knexOf({ client: 'better-sqlite3', connection: { filename: path.join(dir, 'data.db') }, useNullAsDefault: true });
  t.after(async () => {
    await knex.destroy();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  const schema = schemaOf('dbuild');
  let current = null; // the transaction in progress: the framework's queries run in it
  const statements = [];
  knex.on('query', (query) => statements.push(query));
  const fake = {
    contentType: (uid) => (uid === UID ? { uid, kind: 'collectionType', modelType: 'contentType', ...schema } : undefined),
    config: { get: (key) => (key === 'database.connection' ? { client: 'sqlite', connection: { filename: path.join(dir, 'data.db') } } : undefined) },
    db: {
      transaction: (work) =>
        knex.transaction(async (trx) => {
          current = trx;
          try {
            return await work({ trx });
          } finally {
            current = null;
          }
        }),
      query: (uid) => ({
        findOne: async ({ where, ...rest }) => {
          assert.deepStrictEqual([uid, Object.keys(where), rest], [UID, ['id'], {}], 'the service reads a build by its id alone');
          return (current || knex)('dbuilds').where('id', where.id).first();
        },
      }),
    },
    entityService: {
      create: async (uid, { data }) => {
        assert.strictEqual(uid, UID);
        const now = Date.now();
        const row = Object.fromEntries(Object.entries(data).map(([name, value]) => [snakeCase(name), value]));
        const [id] = await (current || knex)('dbuilds').insert({ ...row, verified: false, created_at: now, updated_at: now });
        return { id, ...data };
      },
    },
  };
  const previous = global.strapi;
  global.strapi = fake; // the framework's base service reaches it there
  t.after(() => (global.strapi = previous));
  const service = require('../src/api/dbuild/services/dbuild.js')({ strapi: fake });
  return { knex, service, statements };
}

// Builds added straight into the table, with the digest the service gives.
async function addBuilds(knex, rows) {
  for (let i = 0; i < rows.length; i += 200)
    await knex('dbuilds').insert(
      rows.slice(i, i + 200).map(({ character, buildinfo, at, digest }) => ({
        character,
        buildinfo,
        verified: false,
        record_digest: digest || recordDigest(character, buildinfo),
        created_at: at,
        updated_at: at,
      })),
    );
}

test('an upload finds an earlier copy by its digest, and only a copy of the same character and record within the window', async (t) => {
  const made = sqliteService(t);
  if (!made) return;
  const { knex, service } = made;
  for (const statement of [...tableOf('dbuild'), ...tableOf('d-video'), ...indexStatements('sqlite')]) await knex.raw(statement);
  const now = Date.now();
  await addBuilds(knex, [
    { character: 'ayaka', buildinfo: record('ayaka', 1), at: now - 9 * MINUTE },
    { character: 'xiao', buildinfo: record('xiao', 2), at: now - 11 * MINUTE },
    // Digests that match while the record or the character differs, as a
    // collision would.
    { character: 'yelan', buildinfo: record('yelan', 4), at: now - MINUTE, digest: recordDigest('yelan', record('yelan', 3)) },
    { character: 'itto', buildinfo: record('zhongli', 5), at: now - MINUTE, digest: recordDigest('zhongli', record('zhongli', 5)) },
    // A second copy within the window: the first stays the answer.
    { character: 'ayaka', buildinfo: record('ayaka', 1), at: now - 2 * MINUTE },
  ]);
  const upload = async (character, buildinfo) => (await service.create({ data: { character, buildinfo } })).id;
  const first = await upload('hutao', record('hutao', 7));
  const cases = [
    // [what, character, record, answered with the build of]
    ['the same character and record', 'hutao', record('hutao', 7), first],
    ['the same record under another character', 'ganyu', record('hutao', 7), null],
    ['a record that differs in its last byte', 'hutao', record('hutao', 8), null],
    ['copies stored 9 and 2 minutes ago', 'ayaka', record('ayaka', 1), 1],
    ['a copy stored 11 minutes ago', 'xiao', record('xiao', 2), null],
    ['a build of the same digest with another record', 'yelan', record('yelan', 3), null],
    ['a build of the same digest and record under another character', 'zhongli', record('zhongli', 5), null],
  ];
  const count = async () => Number((await knex('dbuilds').count({ n: '*' }))[0].n);
  for (const [what, character, buildinfo, expected] of cases) {
    const before = await count();
    const id = await upload(character, buildinfo);
    if (expected === null) {
      assert.strictEqual(await count(), before + 1, what);
      // Stored with its digest, so the next copy finds it.
      const row = await knex('dbuilds').where({ id }).first();
      assert.deepStrictEqual([row.character, row.buildinfo, row.record_digest], [character, buildinfo, recordDigest(character, buildinfo)], what);
      assert.strictEqual(await upload(character, buildinfo), id, `${what}, sent again`);
    } else {
      assert.strictEqual(id, expected, what);
    }
    assert.strictEqual(await count(), before + (expected === null ? 1 : 0), what);
  }
  // A digest is of one character's record: the record under another
  // character is no candidate to read.
  const { sql, bindings } = earlierCopies(recordDigest('hutao', record('hutao', 7)));
  const copies = await knex.raw(sql, bindings);
  assert.deepStrictEqual(copies.map((c) => [c.id, c.character]), [[first, 'hutao']]);
});

// An upload's statements, planned: the look-up searches the digest's index,
// whatever the character's recent uploads; the rest goes by the id.
test('on SQLite an upload searches the digest index alone, with 100 recent uploads of its character as with 10,000', async (t) => {
  const made = sqliteService(t);
  if (!made) return;
  const { knex, service, statements } = made;
  for (const statement of [...tableOf('dbuild'), ...tableOf('d-video'), ...indexStatements('sqlite')]) await knex.raw(statement);
  const now = Date.now();
  const others = ['ganyu', 'xiao', 'ayaka', 'raiden'].flatMap((character, k) =>
    Array.from({ length: 500 }, (_, n) => ({ character, buildinfo: record(character, n), at: now - (k + 1) * 3600 * 1000 - n })),
  );
  await addBuilds(knex, others);
  let recent = 0;
  const addRecent = async (upTo) => {
    const rows = [];
    for (; recent < upTo; recent++) rows.push({ character: 'hutao', buildinfo: record('hutao', recent), at: now - (recent % 300) * 1000 });
    await addBuilds(knex, rows);
  };
  const plans = {};
  for (const size of [100, 10000]) {
    await addRecent(size);
    for (const [what, buildinfo] of [
      ['a new record', record('hutao', 10 ** 6 + size)],
      ['a recent copy', record('hutao', size - 1)],
    ]) {
      statements.length = 0;
      await service.create({ data: { character: 'hutao', buildinfo } });
      const reads = statements.filter((s) => /^select\b/i.test(s.sql));
      assert.ok(reads.length >= 1, `${what}: ${statements.map((s) => s.sql).join('; ')}`);
      const details = [];
      for (const { sql, bindings } of reads) details.push(...(await knex.raw(`EXPLAIN QUERY PLAN ${sql}`, bindings)).map((row) => row.detail));
      plans[`${what}, ${size}`] = details;
      assert.ok(details.includes(`SEARCH dbuilds USING INDEX ${DIGEST_INDEX} (record_digest=? AND updated_at>?)`), `${what}, ${size}: ${details}`);
      for (const detail of details)
        assert.match(detail, new RegExp(`^(SEARCH dbuilds USING (INDEX ${DIGEST_INDEX} |INTEGER PRIMARY KEY )|USE TEMP B-TREE FOR ORDER BY$)`), `${what}, ${size}`);
    }
  }
  assert.deepStrictEqual(plans['a new record, 10000'], plans['a new record, 100']);
  assert.deepStrictEqual(plans['a recent copy, 10000'], plans['a recent copy, 100']);
});

const literal = (v) => (v instanceof Date ? `'${v.toISOString()}'` : typeof v === 'string' ? `'${v.replace(/'/g, "''")}'` : String(v));

// On copies of the server's tables in a schema of this test's own, all rolled
// back: the planner's own choice (sequential scans allowed), and the pages
// the look-up reads, with 100 and with 10,000 recent uploads of a character
// among 20,000 builds of others.
test('on PostgreSQL the look-up scans the digest index and reads as many pages with 10,000 recent uploads of its character as with 100', async (t) => {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  const client = new pg.Client(clusterConfig(state));
  await client.connect();
  t.after(() => client.end());
  const SCHEMA = 'lumivane_same_upload_test';
  await client.query('BEGIN');
  try {
    await client.query(`CREATE SCHEMA ${SCHEMA}`);
    await client.query(`SET LOCAL search_path = ${SCHEMA}`);
    await client.query('CREATE TABLE dbuilds (LIKE public.dbuilds INCLUDING DEFAULTS)');
    await client.query('CREATE TABLE d_videos (LIKE public.d_videos INCLUDING DEFAULTS)');
    for (const statement of indexStatements('postgres', SCHEMA)) await client.query(statement);
    const add = (character, from, to, minutesAgo) =>
      client.query(
        `INSERT INTO dbuilds (character, buildinfo, verified, record_digest, created_at, updated_at)
         SELECT $1::text, b, false, encode(sha256(convert_to($1::text, 'UTF8') || '\\x00'::bytea || convert_to(b, 'UTF8')), 'hex'),
                now() - $4::int * interval '1 minute' - n * interval '1 millisecond', now() - $4::int * interval '1 minute' - n * interval '1 millisecond'
           FROM generate_series($2::int, $3::int) AS n, LATERAL (SELECT '{"character":"' || $1::text || '","pad":"' || $5::text || '","n":' || n || '}' AS b) AS r`,
        [character, from, to, minutesAgo, PAD],
      );
    for (const [k, character] of ['ganyu', 'xiao', 'ayaka', 'raiden'].entries()) await add(character, 0, 4999, 60 * (k + 1));
    const { rows } = await client.query("SELECT record_digest FROM dbuilds WHERE character = 'raiden' AND buildinfo = $1", [record('raiden', 3)]);
    assert.deepStrictEqual(rows, [{ record_digest: recordDigest('raiden', record('raiden', 3)) }], 'the digests made here are the server\'s');
    const pages = {};
    for (const [size, from] of [
      [100, 0],
      [10000, 100],
    ]) {
      await add('hutao', from, size - 1, 1);
      await client.query('ANALYZE dbuilds');
      for (const [what, buildinfo] of [
        ['a new record', record('hutao', 10 ** 6)],
        ['a recent copy', record('hutao', 42)],
      ]) {
        const { sql, bindings } = earlierCopies(recordDigest('hutao', buildinfo), { schema: SCHEMA });
        let n = 0;
        const text = sql.replace(/\?/g, () => literal(bindings[n++]));
        const { plan, nodes, pages: read } = await scanPages(client, text);
        const scans = nodes.filter((n) => /Scan/.test(n['Node Type'])).map((n) => [n['Node Type'], n['Index Name']]);
        assert.ok(
          scans.length >= 1 && scans.every(([type, index]) => /^(Index|Bitmap Index) Scan$/.test(type) ? index === DIGEST_INDEX : type === 'Bitmap Heap Scan'),
          `${what}, ${size}: ${JSON.stringify(scans)}`,
        );
        assert.strictEqual(plan['Actual Rows'], what === 'a new record' ? 0 : 1, `${what}, ${size}`);
        pages[`${what}, ${size}`] = read;
      }
    }
    // A page or two more for a deeper index, never one per recent upload.
    for (const what of ['a new record', 'a recent copy'])
      assert.ok(pages[`${what}, 10000`] <= pages[`${what}, 100`] + 2, `${what}: ${JSON.stringify(pages)}`);
  } finally {
    await client.query('ROLLBACK');
  }
});
