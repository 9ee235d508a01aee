// node --test server/test: the lists of builds with their kept totals and
// their ids read from an index (src/lib/lists/build-lists.js). The totals follow
// every change of the builds' table and are counted again at start when they
// cannot be trusted; the server's replies are the framework's, byte for
// byte, page for page, on a table with ties in the time. On SQLite without a
// running server; the plans: lists.test.js.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { installed } = require('./support/installed');
const { tableOf } = require('./support/tables');
const { startServer } = require('./support/strapi');
const { scratchSchema } = require('./support/cluster');
const { ensureListCounts, sqliteStatements } = require('../src/lib/lists/build-lists.js');
const { indexStatements, LIST_INDEXES, FORMER_INDEXES } = require('../src/lib/lists/list-indexes.js');

const CHARACTERS = ['hutao', 'ganyu', 'xiao', 'ayaka', 'raiden'];

// Every list's total from the counts, against a plain count of the builds.
async function totalsAgree(knex, what) {
  const plain = async (where) => Number((await knex('dbuilds').where(where).count({ n: '*' }))[0].n);
  const kept = async (where) => Number((await knex('dbuild_counts').where(where).sum({ n: 'n' }))[0].n || 0);
  const lists = [{}, { verified: 1 }, ...CHARACTERS.flatMap((character) => [{ character }, { character, verified: 1 }])];
  for (const where of lists) assert.strictEqual(await kept(where), await plain(where), `${what}: ${JSON.stringify(where)}`);
}

function sqliteKnex(t, options = {}) {
  const knexOf = installed(t, () => require('knex'));
  if (!knexOf) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-lists-'));
  const knex = knexOf({ client: 'better-sqlite3', connection: { filename: path.join(dir, 'data.db') }, useNullAsDefault: true, ...options });
  t.after(async () => {
    await knex.destroy();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return knex;
}

test('on SQLite the totals follow every change of the builds, and are counted again at start when they cannot be trusted', async (t) => {
  const knex = sqliteKnex(t);
  if (!knex) return;
  for (const statement of [...tableOf('dbuild'), ...tableOf('d-video'), ...indexStatements('sqlite')]) await knex.raw(statement);
  const fake = { config: { get: (key) => (key === 'database.connection' ? { client: 'sqlite', connection: {} } : undefined) }, db: { connection: knex } };
  const row = (n, over = {}) => ({ character: CHARACTERS[n % 5], buildinfo: `{"n":${n}}`, verified: n % 3 === 0, created_at: n, updated_at: 1000 + n, ...over });
  // Builds stored before the counts existed.
  await knex('dbuilds').insert([0, 1, 2, 3, 4, 5, 6].map((n) => row(n)));
  assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: true });
  await totalsAgree(knex, 'first start');
  assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: false });

  // One upload, many rows at once, a curator's changes of the flag and the
  // character, removals, a build without a character or flag.
  const changes = [
    ['one insert', () => knex('dbuilds').insert(row(7))],
    ['forty at once', () => knex('dbuilds').insert(Array.from({ length: 40 }, (_, k) => row(8 + k)))],
    ['verified given', () => knex('dbuilds').where({ character: 'ganyu' }).update({ verified: true })],
    ['verified taken', () => knex('dbuilds').where({ id: 4 }).update({ verified: false })],
    ['character changed', () => knex('dbuilds').whereIn('id', [2, 3, 9]).update({ character: 'xiao' })],
    ['other columns changed', () => knex('dbuilds').where({ id: 5 }).update({ buildinfo: '{}', updated_at: 99 })],
    ['removed', () => knex('dbuilds').whereIn('character', ['raiden']).orWhere({ id: 1 }).del()],
    ['no character, no flag', () => knex('dbuilds').insert(row(60, { character: null, verified: null }))],
  ];
  for (const [what, change] of changes) {
    await change();
    await totalsAgree(knex, what);
  }
  assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: false });

  // A lost trigger, a miscount, the counts' table gone: made again at start.
  const damages = [
    ['a trigger dropped', async () => knex.raw('DROP TRIGGER "dbuild_counts_insert"'), () => knex('dbuilds').insert(row(61))],
    // The counts still right: only the missing trigger says they will not stay so.
    ['a trigger dropped, the counts still right', async () => knex.raw('DROP TRIGGER "dbuild_counts_delete"')],
    ['a count off by one', async () => knex('dbuild_counts').where({ character: 'hutao', verified: 0 }).increment('n', 1)],
    // Their sum still the table's count.
    [
      'two counts off by +5 and -5',
      async () => {
        await knex('dbuild_counts').where({ character: 'hutao', verified: 0 }).increment('n', 5);
        await knex('dbuild_counts').where({ character: 'xiao', verified: 1 }).decrement('n', 5);
      },
    ],
    // One character's verified count and its unverified one, apart: SQLite
    // keeps the flag as 1 and 0.
    [
      'a verified count off by +5 and its unverified one by -5',
      async () => {
        await knex('dbuild_counts').where({ character: 'xiao', verified: 1 }).increment('n', 5);
        await knex('dbuild_counts').where({ character: 'xiao', verified: 0 }).decrement('n', 5);
      },
    ],
    ['a count moved to a character without builds', async () => knex('dbuild_counts').where({ character: 'ganyu', verified: 1 }).update({ character: 'nahida' })],
    // Every character with builds counted right; one without any given a count.
    ['a count for a character without builds', async () => knex('dbuild_counts').insert({ character: 'nahida', verified: 0, n: 3 })],
    ['the table dropped', async () => knex.raw('DROP TABLE "dbuild_counts"')],
  ];
  for (const [what, damage, after = async () => {}] of damages) {
    await damage();
    await after();
    assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: true }, what);
    await totalsAgree(knex, what);
    assert.deepStrictEqual(
      (await knex.raw("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name")).map((r) => r.name),
      ['dbuild_counts_delete', 'dbuild_counts_insert', 'dbuild_counts_update'],
    );
    // And they follow the builds from then on.
    await knex('dbuilds').whereIn('id', knex('dbuilds').max('id')).del();
    await knex('dbuilds').insert(row(62 + damages.findIndex(([name]) => name === what)));
    await totalsAgree(knex, `${what}, then a removal and an upload`);
  }
  assert.ok(sqliteStatements().triggers.length === 3);
});

test('on PostgreSQL the totals are counted again at start when a trigger is lost or disabled while they still agree, or a count is not its builds\'', async (t) => {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = installed(t, () => require('pg'));
  const knexOf = installed(t, () => require('knex'));
  if (!pg || !knexOf) return;
  const { schema, cluster } = await scratchSchema(t, pg, state, 'counts_test');
  const knex = knexOf({ client: 'pg', connection: cluster, pool: { min: 0, max: 2 } });
  t.after(() => knex.destroy());
  const builds = `"${schema}"."dbuilds"`;
  const counts = `"${schema}"."dbuild_counts"`;
  // The columns the counts read, and ids of the table's own.
  await knex.raw(`CREATE TABLE ${builds} (id serial PRIMARY KEY, character varchar(255), buildinfo text, verified boolean)`);
  const fake = { config: { get: (key) => (key === 'database.connection' ? { client: 'postgres', connection: { schema } } : undefined) }, db: { connection: knex } };
  let n = 0;
  const add = (count) => knex.raw(`INSERT INTO ${builds} (character, buildinfo, verified) SELECT (ARRAY['hutao', 'xiao', 'ganyu'])[1 + k % 3], '{}', k % 4 = 0 FROM generate_series(?::int, ?::int) AS k`, [n, (n += count) - 1]);
  const totalsAgree = async (what) => {
    const plain = await knex.raw(`SELECT coalesce(character, '') AS character, coalesce(verified, false) AS verified, count(*)::int AS n FROM ${builds} GROUP BY 1, 2 ORDER BY 1, 2`);
    const kept = await knex.raw(`SELECT character, verified, n::int AS n FROM ${counts} WHERE n <> 0 ORDER BY 1, 2`);
    assert.deepStrictEqual(kept.rows, plain.rows, what);
  };
  const enabledTriggers = async () =>
    (await knex.raw(`SELECT tgname FROM pg_trigger WHERE tgrelid = ?::regclass AND NOT tgisinternal AND tgenabled <> 'D' ORDER BY tgname`, [builds])).rows.map((r) => r.tgname);
  await add(12);
  assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: true });
  await totalsAgree('first start');
  assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: false });
  const all = await enabledTriggers();
  assert.strictEqual(all.length, 4);

  const damages = [
    // The counts still right: only the trigger says they will not stay so.
    ['a trigger dropped', `DROP TRIGGER "dbuild_counts_delete" ON ${builds}`],
    ['a trigger disabled', `ALTER TABLE ${builds} DISABLE TRIGGER "dbuild_counts_insert"`],
    ['a count for a character without builds', `INSERT INTO ${counts} (character, verified, n) VALUES ('nahida', false, 3)`],
    ['two counts off by +5 and -5', `UPDATE ${counts} SET n = n + CASE character WHEN 'hutao' THEN 5 ELSE -5 END WHERE character IN ('hutao', 'xiao') AND NOT verified`],
    ['the table dropped', `DROP TABLE ${counts}`],
  ];
  for (const [what, damage] of damages) {
    await knex.raw(damage);
    assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: true }, what);
    await totalsAgree(what);
    assert.deepStrictEqual(await enabledTriggers(), all, what);
    // And they follow the builds from then on.
    await knex.raw(`DELETE FROM ${builds} WHERE id = (SELECT min(id) FROM ${builds})`);
    await add(3);
    await totalsAgree(`${what}, then a removal and uploads`);
  }
});

test("on SQLite a start that meets another process's write lock tries once more, and counts", async (t) => {
  // [what the start finds, the damage done to counts made before]: the lock
  // met making the counts' table, or emptying it for a recount.
  const cases = [
    ['no counts yet', null],
    ['a count off by one', (knex) => knex('dbuild_counts').where({ character: 'ayaka', verified: 0 }).increment('n', 1)],
  ];
  for (const [what, damage] of cases) {
    // A short wait for the lock, so the first try fails at once.
    const knex = sqliteKnex(t, { pool: { afterCreate: (db, done) => done(null, db.pragma('busy_timeout = 50') && db) } });
    if (!knex) return;
    const Database = installed(t, () => require('better-sqlite3'));
    if (!Database) return;
    for (const statement of tableOf('dbuild')) await knex.raw(statement);
    await knex('dbuilds').insert([2, 3, 8, 14].map((n) => ({ character: CHARACTERS[n % 5], buildinfo: `{"n":${n}}`, verified: n % 2 === 1, updated_at: n })));
    const fake = { config: { get: (key) => (key === 'database.connection' ? { client: 'sqlite', connection: {} } : undefined) }, db: { connection: knex } };
    if (damage) {
      assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: true }, what);
      await damage(knex);
    }
    const other = new Database(knex.client.connectionSettings.filename);
    t.after(() => other.close());
    other.exec('BEGIN IMMEDIATE');
    // Another process holds the write lock until the first try has failed.
    const warned = [];
    fake.log = {
      warn: (line) => {
        warned.push(line);
        if (other.inTransaction) other.exec('ROLLBACK');
      },
    };
    assert.deepStrictEqual(await ensureListCounts(fake), { rebuilt: true }, what);
    assert.strictEqual(warned.length, 1, what);
    assert.match(warned[0], /another process's lock \(.*database is locked\): trying once more/, what);
    await totalsAgree(knex, what);
  }
});

// ---- the server's replies against the framework's ----

test("the server's list replies are the framework's, byte for byte, on every page, a new upload is in them at once, and they are read from the kept totals and the lists' indexes", async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-lists-server-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const started = await startServer(t, { DATABASE_FILENAME: path.join(dir, 'data.db') });
  if (!started) return;
  const { app, base } = started;
  // (The framework's own scheduled jobs cannot end the process: lib/data/database-down.js.)
  assert.ok(app.cron.jobs.length > 0 && app.cron.jobs.every(({ job }) => job.listenerCount('error') > 0));
  const knex = app.db.connection;
  const UID = 'api::dbuild.dbuild';
  // 180 builds more than the demo content: runs of up to five at one time
  // (ties within and across pages), the characters and the flag mixed
  // through them, stored in another order than their times.
  const oldest = Number((await knex('dbuilds').min({ t: 'updated_at' }))[0].t);
  const rows = Array.from({ length: 180 }, (_, n) => ({
    character: CHARACTERS[(n * 7) % 5],
    buildinfo: `{"character":"${CHARACTERS[(n * 7) % 5]}","n":${n}}`,
    verified: n % 4 === 1,
    official: false,
    created_at: oldest,
    updated_at: oldest - 1000 * (Math.floor(n / 5) * 3 + (n % 5 < 2 ? 0 : (n * 11) % 3)),
  }));
  const shuffled = rows.map((row, n) => [(n * 37) % rows.length, row]).sort(([a], [b]) => a - b).map(([, row]) => row);
  for (let i = 0; i < shuffled.length; i += 60) await knex('dbuilds').insert(shuffled.slice(i, i + 60));
  const ties = await knex('dbuilds').select('updated_at').count({ n: '*' }).groupBy('updated_at').having(knex.raw('count(*) > 2'));
  assert.ok(ties.length > 10, 'the table has runs of builds of one time');

  const LIST = '/api/dbuilds?populate=*';
  const SORT = '&sort[0]=updatedAt%3Adesc';
  const lists = [
    ['all', ''],
    ['one character', '&filters[character][$eq]=hutao'],
    ['verified', '&filters[verified][$eq]=true'],
    ["one character's verified", '&filters[character][$eq]=ganyu&filters[verified][$eq]=true'],
    ['a character without builds', '&filters[character][$eq]=nahida'],
  ];
  const get = async (query) => {
    const res = await fetch(base + query);
    return `${res.status} ${await res.text()}`;
  };
  const queries = [];
  for (const [, filter] of lists) {
    const { total } = JSON.parse((await get(`${LIST}${SORT}${filter}`)).slice(4)).meta.pagination;
    // The app's own pages (24), small pages for many page edges, the
    // default size, and one past the last.
    for (const size of [24, 5]) for (let page = 1; page <= Math.ceil(total / size) + 1; page++) queries.push(`${LIST}${SORT}${filter}&pagination[page]=${page}&pagination[pageSize]=${size}`);
    queries.push(`${LIST}${SORT}${filter}`, `${LIST}${filter}&pagination[pageSize]=7`, `${LIST}${filter}`);
  }
  const service = app.service(UID);
  const ours = service.find;
  const framework = require('@strapi/strapi').factories.createCoreService(UID)({ strapi: app });
  // The framework's replies as they were before: its own find, on the
  // indexes the lists had.
  const asBefore = async (work) => {
    service.find = framework.find.bind(framework);
    for (const [, name] of LIST_INDEXES.filter(([table]) => table === 'dbuilds')) await knex.raw(`DROP INDEX "${name}"`);
    const former = { dbuilds_updated_at_index: 'updated_at', dbuilds_character_updated_at_index: 'character, updated_at', dbuilds_verified_updated_at_index: 'verified, updated_at', dbuilds_character_verified_updated_at_index: 'character, verified, updated_at' };
    assert.deepStrictEqual(Object.keys(former), FORMER_INDEXES);
    for (const [name, columns] of Object.entries(former)) await knex.raw(`CREATE INDEX "${name}" ON "dbuilds" (${columns})`);
    try {
      return await work();
    } finally {
      service.find = ours;
      for (const statement of indexStatements('sqlite')) await knex.raw(statement);
    }
  };
  const compare = async (what, list) => {
    const now = [];
    for (const query of list) now.push(await get(query));
    const before = await asBefore(async () => {
      const replies = [];
      for (const query of list) replies.push(await get(query));
      return replies;
    });
    list.forEach((query, n) => assert.strictEqual(now[n], before[n], `${what}: ${query}`));
    return now;
  };
  const replies = await compare("seeded", queries);
  // The replies say what they should: full pages, totals, the newest first.
  const first = JSON.parse(replies[0].slice(4));
  assert.deepStrictEqual(first.meta.pagination, { page: 1, pageSize: 24, pageCount: 9, total: 211 });
  assert.strictEqual(first.data.length, 24);

  // An upload through the server is in the first page and the totals of
  // its lists at once.
  const res = await fetch(`${base}/api/dbuilds/`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', authorization: `Bearer ${process.env.LUMIVANE_ACCESS_TOKEN}` },
    body: JSON.stringify({ data: { character: 'hutao', buildinfo: '{"character":"hutao","n":"new"}' } }),
  });
  assert.strictEqual(res.status, 200);
  const { data: added } = await res.json();
  const firstPages = lists.map(([, filter]) => `${LIST}${SORT}${filter}&pagination[page]=1&pagination[pageSize]=24`);
  const after = await compare('after an upload', [...firstPages, `${LIST}${SORT}&pagination[page]=9&pagination[pageSize]=24`]);
  const all = JSON.parse(after[0].slice(4));
  const hutao = JSON.parse(after[1].slice(4));
  assert.deepStrictEqual([all.data[0].id, all.meta.pagination.total], [added.id, 212]);
  const hutaoBefore = JSON.parse(replies[queries.indexOf(firstPages[1])].slice(4)).meta.pagination.total;
  assert.deepStrictEqual([hutao.data[0].id, hutao.meta.pagination.total], [added.id, hutaoBefore + 1]);

  // The same bytes could come the slow way (the framework's count and sort
  // of the whole list): what the route sends the database is its total
  // from the kept counts, its ids from the list's index, then its builds by
  // id, each found through an index without a sort.
  const sent = [];
  const watch = (query) => sent.push(query);
  knex.on('query', watch);
  const reads = [
    ['page 2 of one character', `${LIST}${SORT}&filters[character][$eq]=hutao&pagination[page]=2&pagination[pageSize]=24`],
    ["the last page of the verified builds, from the oldest end", `${LIST}${SORT}&filters[verified][$eq]=true&pagination[page]=3&pagination[pageSize]=24`],
    ['page 5 of all', `${LIST}${SORT}&pagination[page]=5&pagination[pageSize]=24`],
  ];
  try {
    for (const [what, query] of reads) {
      sent.length = 0;
      const res = await fetch(base + query);
      assert.strictEqual(res.status, 200, what);
      assert.ok((await res.json()).data.length > 0, what);
      const statements = sent.filter(({ sql }) => /"?dbuild/.test(sql));
      const kinds = statements.map(({ sql }) =>
        /^select coalesce\(sum\("n"\), 0\) as "total" from "dbuild_counts"/i.test(sql)
          ? 'total from the counts'
          : /^select "id" from "dbuilds".* order by "updated_at" (asc|desc), "id" \1 limit \? offset \?$/i.test(sql)
            ? "ids from the list's index"
            : /^select `t0`\.\* from `dbuilds` as `t0` where \(`t0`\.`id` in \(/.test(sql)
              ? 'builds by id'
              : sql,
      );
      assert.deepStrictEqual(kinds, ['total from the counts', "ids from the list's index", 'builds by id'], what);
      // (The counts are a row or two a character: read whole for all builds.)
      for (const { sql, bindings } of statements.filter(({ sql }) => /dbuilds/.test(sql))) {
        const plan = (await knex.raw(`EXPLAIN QUERY PLAN ${sql}`, bindings)).map((row) => row.detail).join('; ');
        assert.match(plan, /USING (COVERING INDEX|INDEX|INTEGER PRIMARY KEY)/, `${what}: ${sql}: ${plan}`);
        assert.doesNotMatch(plan, /TEMP B-TREE|^SCAN [^U]*$/, `${what}: ${sql}: ${plan}`);
      }
    }
  } finally {
    knex.off('query', watch);
  }
});
