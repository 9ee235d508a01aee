// node --test server/test: each list the app reads walks the index made for
// it (src/lib/lists/list-indexes.js) from the nearer end, and reads its total from
// the kept counts (src/lib/lists/build-lists.js), so no page sorts or counts the
// whole table or reads the rows it skips. On
// SQLite without a server, on tables made from the content-type schemas as
// the framework makes them; on PostgreSQL against the cluster of
// `server/run.sh --postgres`, when dev.sh's PostgreSQL pass names it
// (LUMIVANE_TEST_PG_STATE). The page's depth bound: gate.test.js.
const test = require('node:test');
const assert = require('node:assert');
const { indexStatements, INDEXES, FORMER_INDEXES } = require('../src/lib/lists/list-indexes.js');
const { installed } = require('./support/installed');
const { clusterConfig, scanPages } = require('./support/cluster');
const { tableOf } = require('./support/tables');
const { listOf, pageWalk, totalStatement, idsStatement, postgresStatements } = require('../src/lib/lists/build-lists.js');

// The lists the app asks for (src/online/rest/serverlists.cpp), as the
// service reads them, and the index each must walk.
const BUILD_LISTS = [
  { list: 'all builds', filters: {}, index: 'dbuilds_updated_at_id_index' },
  { list: "one character's builds", filters: { character: { $eq: 'hutao' } }, index: 'dbuilds_character_updated_at_id_index' },
  { list: 'verified builds', filters: { verified: { $eq: 'true' } }, index: 'dbuilds_verified_updated_at_id_index' },
  {
    list: "one character's verified builds",
    filters: { character: { $eq: 'hutao' }, verified: { $eq: 'true' } },
    index: 'dbuilds_character_verified_updated_at_id_index',
  },
].map((l) => ({ ...l, of: listOf({ populate: '*', sort: ['updatedAt:desc'], filters: l.filters, pagination: { page: '3', pageSize: '24' } }, 24) }));
const columnsOf = (of) => ['character', 'verified'].filter((column) => of[column] !== undefined);
// The framework's statements that are left: a page's builds by their ids,
// a first page without the sort (the gate's only unsorted page), and the
// videos.
const FRAMEWORK = [
  { list: "a page's builds", page: ['select `t0`.* from `dbuilds` as `t0` where (`t0`.`id` in (?, ?, ?))', [5, 3, 4]], sqlite: ['SEARCH t0 USING INTEGER PRIMARY KEY (rowid=?)'] },
  { list: 'videos', page: ['select `t0`.* from `d_videos` as `t0` order by `t0`.`updated_at` desc limit ? offset ?', [24, 24]], sqlite: ['SCAN t0 USING INDEX d_videos_updated_at_index'], index: 'd_videos_updated_at_index' },
];
// A first or last page reads at most this many index entries, however long
// the list: its own and as many past its end.
const WALK_MOST = 2 * 24;

test('a first or a last page is read from the nearer end of its list, with as few index entries at 100,000 builds as at 100', () => {
  for (const total of [100, 1000, 100000, 2000000]) {
    const last = Math.ceil(total / 24);
    for (const page of [1, last]) {
      const walk = pageWalk(total, page, 24);
      assert.ok(walk.offset + walk.limit <= WALK_MOST, `${total}, page ${page}: ${JSON.stringify(walk)}`);
    }
    // The page's rows are those the framework's offset names.
    for (const page of [1, 2, Math.floor(last / 2), last - 1, last]) {
      const { oldestFirst, limit, offset } = pageWalk(total, page, 24);
      const first = oldestFirst ? total - offset - limit : offset;
      assert.deepStrictEqual([first, limit], [(page - 1) * 24, Math.min(24, total - (page - 1) * 24)], `${total}, page ${page}`);
    }
    assert.strictEqual(pageWalk(total, last + 1, 24), null);
  }
});

const driver = (name, t) => installed(t, () => require(name));

test('on SQLite each list statement searches its own index, holding all it reads, with no sort', (t) => {
  const Database = driver('better-sqlite3', t);
  if (!Database) return;
  const db = new Database(':memory:');
  t.after(() => db.close());
  for (const statement of [...tableOf('dbuild'), ...tableOf('d-video')]) db.exec(statement);
  assert.deepStrictEqual(
    db.prepare('SELECT name FROM pragma_table_info(?)').all('dbuilds').map((c) => c.name),
    ['id', 'character', 'buildinfo', 'verified', 'official', 'c_ntitle', 'c_ninfo', 'record_digest', 'created_at', 'updated_at', 'created_by_id', 'updated_by_id'],
  );
  const { table, triggers } = require('../src/lib/lists/build-lists.js').sqliteStatements();
  for (const statement of [table, ...triggers]) db.exec(statement);
  const add = db.prepare('INSERT INTO dbuilds (character, buildinfo, verified, updated_at) VALUES (?, ?, ?, ?)');
  ['hutao', 'ganyu', 'xiao', 'ayaka', 'raiden'].forEach((c, n) => add.run(c, `{"character":"${c}"}`, n % 2, `2026-01-0${n + 1}`));
  // Made at every start: a second time changes nothing.
  for (let i = 0; i < 2; i++) for (const statement of indexStatements('sqlite')) db.exec(statement);
  const plan = ({ sql, bindings }) => db.prepare(`EXPLAIN QUERY PLAN ${sql}`).all(...bindings).map((row) => row.detail);
  for (const { list, of, index } of BUILD_LISTS) {
    const columns = columnsOf(of);
    const where = columns.map((column) => `${column}=?`).join(' AND ');
    // The total: the counts of its character (or of all, a few rows a character).
    assert.deepStrictEqual(plan(totalStatement(of)), [of.character ? `SEARCH dbuild_counts USING INDEX sqlite_autoindex_dbuild_counts_1 (${where})` : 'SCAN dbuild_counts'], list);
    // The ids, from either end: a walk down the index alone, in its order.
    for (const oldestFirst of [false, true]) {
      const ids = plan(idsStatement(of, { oldestFirst, limit: 24, offset: 48 }));
      assert.deepStrictEqual(ids, [`${where ? 'SEARCH' : 'SCAN'} dbuilds USING COVERING INDEX ${index}${where ? ` (${where})` : ''}`], `${list}${oldestFirst ? ', oldest first' : ''}`);
    }
  }
  for (const { list, page, sqlite } of FRAMEWORK) assert.deepStrictEqual(plan({ sql: page[0], bindings: page[1] }), sqlite, list);
  // The first page of videos, unsorted as the app asks for it: the table's first rows.
  assert.deepStrictEqual(plan({ sql: 'select `t0`.* from `d_videos` as `t0` limit ?', bindings: [24] }), ['SCAN t0']);
});

const literal = (v) => (typeof v === 'string' ? `'${v.replace(/'/g, "''")}'` : String(v));
// A statement as PostgreSQL receives it, its values in place.
const postgresText = ({ sql, bindings }) => {
  let n = 0;
  return sql.replace(/`/g, '"').replace(/\?/g, () => literal(bindings[n++]));
};

test('on PostgreSQL each list statement reads as few rows and pages at 100,000 builds as at 100, the totals follow every change, and the server made every index', async (t) => {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = driver('pg', t);
  if (!pg) return;
  const client = new pg.Client(clusterConfig(state));
  await client.connect();
  t.after(() => client.end());

  // What the server made at its start, column order included (the
  // same-upload look-up's index too), and none of the former ones.
  const made = await client.query(
    `SELECT c.relname AS name, t.relname AS table, array_agg(a.attname ORDER BY k.n)::text[] AS columns
       FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid
       JOIN pg_namespace s ON s.oid = t.relnamespace AND s.nspname = 'public'
       CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n)
       JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum
      WHERE c.relname = ANY($1) GROUP BY c.relname, t.relname`,
    [[...INDEXES.map(([, name]) => name), ...FORMER_INDEXES]],
  );
  assert.deepStrictEqual(
    made.rows.map((r) => [r.table, r.name, r.columns]).sort(),
    INDEXES.map(([table, name, columns]) => [table, name, columns]).sort(),
  );
  // And the totals of the running server agree with its builds.
  const agree = await client.query(`SELECT (SELECT count(*) FROM public.dbuilds)::int AS rows, (SELECT sum(n) FROM public.dbuild_counts)::int AS counted`);
  assert.strictEqual(agree.rows[0].counted, agree.rows[0].rows);

  // On copies of the server's tables, with its triggers, in a schema of this
  // test's own, all rolled back: records of a few hundred bytes stored in
  // no particular order, runs of builds of one time, the planner's own
  // choice.
  const SCHEMA = 'lumivane_lists_test';
  const where = { postgres: true, schema: SCHEMA };
  await client.query('BEGIN');
  try {
    await client.query(`CREATE SCHEMA ${SCHEMA}`);
    await client.query(`SET LOCAL search_path = ${SCHEMA}`);
    await client.query('CREATE TABLE dbuilds (LIKE public.dbuilds INCLUDING DEFAULTS INCLUDING CONSTRAINTS)');
    await client.query('ALTER TABLE dbuilds ADD PRIMARY KEY (id)');
    await client.query('CREATE TABLE d_videos (LIKE public.d_videos INCLUDING DEFAULTS)');
    for (const statement of indexStatements('postgres', SCHEMA)) await client.query(statement);
    const counts = postgresStatements(SCHEMA);
    for (const statement of [counts.table, ...counts.functions, ...counts.triggers]) await client.query(statement);
    const CHARACTERS = ['hutao', 'ganyu', 'xiao', 'ayaka', 'raiden', 'yelan'];
    const add = (from, to) =>
      client.query(
        `INSERT INTO dbuilds (id, character, buildinfo, verified, updated_at)
         SELECT n, ($3::text[])[1 + n * 37 % 6], repeat('x', 300), n * 13 % 7 = 0, timestamp '2026-01-01' + (n * 7919 % $2::int / 3) * interval '1 minute'
           FROM generate_series($1::int, $2::int) AS n`,
        [from, to, CHARACTERS],
      );
    const totalsAgree = async (what) => {
      const { rows } = await client.query(
        `SELECT k.character, k.verified, coalesce(c.n, 0)::int AS kept,
                (SELECT count(*) FROM dbuilds b WHERE coalesce(b.character, '') = k.character AND coalesce(b.verified, false) = k.verified)::int AS plain
           FROM (SELECT ch, v FROM unnest($1::text[]) AS ch CROSS JOIN unnest(ARRAY[true, false]) AS v) AS k(character, verified)
           LEFT JOIN dbuild_counts c ON c.character = k.character AND c.verified = k.verified`,
        [[...CHARACTERS, '']],
      );
      for (const r of rows) assert.strictEqual(r.kept, r.plain, `${what}: ${r.character} ${r.verified}`);
    };
    const reads = {};
    for (const size of [100, 100000]) {
      await add(size === 100 ? 1 : 101, size);
      await totalsAgree(`${size} added`);
      await client.query('ANALYZE dbuilds');
      await client.query('ANALYZE dbuild_counts');
      for (const { list, of, index } of BUILD_LISTS) {
        const { rows: [{ total }] } = await client.query(postgresText(totalStatement(of, where)));
        const last = Math.ceil(Number(total) / 24);
        const statements = [
          ['total', totalStatement(of, where)],
          ['first page', idsStatement(of, { ...pageWalk(Number(total), 1, 24), ...where })],
          ['last page', idsStatement(of, { ...pageWalk(Number(total), last, 24), ...where })],
        ];
        for (const [what, statement] of statements) {
          const { nodes, pages } = await scanPages(client, postgresText(statement));
          const scans = nodes.filter((n) => /Scan/.test(n['Node Type']));
          const rowsRead = scans.reduce((sum, n) => sum + n['Actual Rows'] + (n['Rows Removed by Filter'] || 0), 0);
          reads[`${list}, ${what}, ${size}`] = { rowsRead, pages };
          // At 100 builds the planner may read the few pages whole and sort them.
          if (size === 100) continue;
          assert.doesNotMatch(JSON.stringify(nodes.map((n) => n['Node Type'])), /Sort/, `${list}, ${what}`);
          if (what !== 'total') assert.ok(scans.every((n) => n['Index Name'] === index), `${list}, ${what}: ${JSON.stringify(scans.map((n) => [n['Node Type'], n['Index Name']]))}`);
        }
      }
    }
    // The same small bound at either size: a page's own index entries and as
    // many past its end, a few index pages deep; a total, its few counts.
    for (const [key, { rowsRead, pages }] of Object.entries(reads)) {
      const most = key.includes('total') ? { rowsRead: 2 * CHARACTERS.length, pages: 4 } : { rowsRead: key.endsWith(' 100') ? 100 : WALK_MOST, pages: 8 + 24 };
      assert.ok(rowsRead <= most.rowsRead && pages <= most.pages, `${key}: ${JSON.stringify({ rowsRead, pages })} (at most ${JSON.stringify(most)})`);
    }

    // The totals follow every kind of change: many rows in one statement,
    // the flag and the character changed, removals, a build with neither,
    // the table emptied.
    const changes = [
      ["the flag given to one character's builds", "UPDATE dbuilds SET verified = true WHERE character = 'ganyu' AND id % 2 = 0"],
      ['characters changed', "UPDATE dbuilds SET character = 'yelan' WHERE id % 11 = 0"],
      ['other columns changed', "UPDATE dbuilds SET buildinfo = '{}' WHERE id % 5 = 0"],
      ['removed', "DELETE FROM dbuilds WHERE character = 'xiao' OR id % 17 = 0"],
      ['no character, no flag', "INSERT INTO dbuilds (id, character, buildinfo, verified) VALUES (200001, NULL, '{}', NULL)"],
      ['emptied', 'TRUNCATE dbuilds'],
      ['added again', "INSERT INTO dbuilds (id, character, buildinfo, verified) VALUES (1, 'hutao', '{}', true), (2, 'hutao', '{}', false)"],
    ];
    for (const [what, statement] of changes) {
      await client.query(statement);
      await totalsAgree(what);
    }
  } finally {
    await client.query('ROLLBACK');
  }
});
