// node --test server/test: each list the app reads walks the index made for
// it (src/lib/list-indexes.js), so its pages never sort the whole table. On
// SQLite without a server, on tables made from the content-type schemas as
// the framework makes them; on PostgreSQL against the cluster of
// `server/run.sh --postgres`, when dev.sh's PostgreSQL pass names it
// (LUMIVANE_TEST_PG_STATE). The page's depth bound: gate.test.js.
const test = require('node:test');
const assert = require('node:assert');
const { indexStatements, LIST_INDEXES, INDEXES } = require('../src/lib/list-indexes.js');
const { installed } = require('./support/installed');
const { clusterConfig } = require('./support/cluster');
const { tableOf } = require('./support/tables');

// The statements the framework sends for each list the app asks for (page 3
// of 24, the sort and filters of src/online/rest/serverlists.cpp), with their
// values, and the index each must use; a list's count reads an index alone
// (any one that starts with the filter's columns).
const LISTS = [
  {
    list: 'all builds',
    table: 'dbuilds',
    page: ['select `t0`.* from `dbuilds` as `t0` order by `t0`.`updated_at` desc limit ? offset ?', [24, 48]],
    index: 'dbuilds_updated_at_index',
    count: ['select count(`t0`.`id`) as `count` from `dbuilds` as `t0` limit ?', [1]],
  },
  {
    list: "one character's builds",
    table: 'dbuilds',
    page: ['select `t0`.* from `dbuilds` as `t0` where (`t0`.`character` = ?) order by `t0`.`updated_at` desc limit ? offset ?', ['hutao', 24, 48]],
    index: 'dbuilds_character_updated_at_index',
    filter: ['character'],
    count: ['select count(`t0`.`id`) as `count` from `dbuilds` as `t0` where (`t0`.`character` = ?) limit ?', ['hutao', 1]],
  },
  {
    list: 'verified builds',
    table: 'dbuilds',
    page: ['select `t0`.* from `dbuilds` as `t0` where (`t0`.`verified` = ?) order by `t0`.`updated_at` desc limit ? offset ?', [true, 24, 48]],
    index: 'dbuilds_verified_updated_at_index',
    filter: ['verified'],
    count: ['select count(`t0`.`id`) as `count` from `dbuilds` as `t0` where (`t0`.`verified` = ?) limit ?', [true, 1]],
  },
  {
    list: "one character's verified builds",
    table: 'dbuilds',
    page: [
      'select `t0`.* from `dbuilds` as `t0` where (`t0`.`character` = ? and `t0`.`verified` = ?) order by `t0`.`updated_at` desc limit ? offset ?',
      ['hutao', true, 24, 48],
    ],
    index: 'dbuilds_character_verified_updated_at_index',
    filter: ['character', 'verified'],
    count: ['select count(`t0`.`id`) as `count` from `dbuilds` as `t0` where (`t0`.`character` = ? and `t0`.`verified` = ?) limit ?', ['hutao', true, 1]],
  },
  {
    list: 'videos',
    table: 'd_videos',
    page: ['select `t0`.* from `d_videos` as `t0` order by `t0`.`updated_at` desc limit ? offset ?', [24, 24]],
    index: 'd_videos_updated_at_index',
    count: ['select count(`t0`.`id`) as `count` from `d_videos` as `t0` limit ?', [1]],
  },
];

// The indexes a count may read: those of its table that start with its
// filter's columns.
const countIndexes = ({ table, filter = [] }) =>
  LIST_INDEXES.filter(([of, , columns]) => of === table && filter.every((column, n) => columns[n] === column)).map(([, name]) => name);

const driver = (name, t) => installed(t, () => require(name));

test('on SQLite each list the app reads searches its own index, and its count reads an index alone', (t) => {
  const Database = driver('better-sqlite3', t);
  if (!Database) return;
  const db = new Database(':memory:');
  t.after(() => db.close());
  for (const statement of [...tableOf('dbuild'), ...tableOf('d-video')]) db.exec(statement);
  assert.deepStrictEqual(
    db.prepare('SELECT name FROM pragma_table_info(?)').all('dbuilds').map((c) => c.name),
    ['id', 'character', 'buildinfo', 'verified', 'official', 'c_ntitle', 'c_ninfo', 'record_digest', 'created_at', 'updated_at', 'created_by_id', 'updated_by_id'],
  );
  const add = db.prepare('INSERT INTO dbuilds (character, buildinfo, verified, updated_at) VALUES (?, ?, ?, ?)');
  ['hutao', 'ganyu', 'xiao', 'ayaka', 'raiden'].forEach((c, n) => add.run(c, `{"character":"${c}"}`, n % 2, `2026-01-0${n + 1}`));
  // Made at every start: a second time changes nothing.
  for (let i = 0; i < 2; i++) for (const statement of indexStatements('sqlite')) db.exec(statement);
  // better-sqlite3 binds no booleans; the framework's driver sends 1 for true.
  const bind = (values) => values.map((v) => (v === true ? 1 : v));
  const plan = ([sql, values]) => db.prepare(`EXPLAIN QUERY PLAN ${sql}`).all(...bind(values)).map((row) => row.detail);
  for (const list of LISTS) {
    const where = (list.filter || []).map((column) => `${column}=?`).join(' AND ');
    const page = plan(list.page);
    // A walk down the index in its order, to the page and no further.
    assert.deepStrictEqual(page, [`${where ? 'SEARCH' : 'SCAN'} t0 USING INDEX ${list.index}${where ? ` (${where})` : ''}`], list.list);
    const count = plan(list.count);
    assert.strictEqual(count.length, 1, `${list.list}: ${count}`);
    const [, access, name] = /^(SEARCH|SCAN) t0 USING COVERING INDEX (\w+)/.exec(count[0]) || [];
    assert.ok(countIndexes(list).includes(name), `${list.list} count: ${count}`);
    assert.strictEqual(access, where ? 'SEARCH' : 'SCAN', `${list.list} count: ${count}`);
  }
  // The first page of videos, unsorted as the app asks for it: the table's first rows.
  assert.deepStrictEqual(plan(['select `t0`.* from `d_videos` as `t0` limit ?', [24]]), ['SCAN t0']);
});

const literal = (v) => (typeof v === 'string' ? `'${v.replace(/'/g, "''")}'` : String(v));
// The framework's statement as PostgreSQL receives it, its values in place.
const postgresText = ([sql, values]) => {
  let n = 0;
  return sql.replace(/`/g, '"').replace(/\?/g, () => literal(values[n++]));
};

test('on PostgreSQL each list the app reads scans its own index, and the server made them all', async (t) => {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip('no PostgreSQL cluster named (dev.sh test names the one of run.sh --postgres)');
  const pg = driver('pg', t);
  if (!pg) return;
  const client = new pg.Client(clusterConfig(state));
  await client.connect();
  t.after(() => client.end());

  // What the server made at its start, column order included (the
  // same-upload look-up's index too).
  const made = await client.query(
    `SELECT c.relname AS name, t.relname AS table, array_agg(a.attname ORDER BY k.n)::text[] AS columns
       FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid
       JOIN pg_namespace s ON s.oid = t.relnamespace AND s.nspname = 'public'
       CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n)
       JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum
      WHERE c.relname = ANY($1) GROUP BY c.relname, t.relname`,
    [INDEXES.map(([, name]) => name)],
  );
  assert.deepStrictEqual(
    made.rows.map((r) => [r.table, r.name, r.columns]).sort(),
    INDEXES.map(([table, name, columns]) => [table, name, columns]).sort(),
  );

  // The plans, on copies of the server's tables in a schema of this test's
  // own with enough rows for the planner to weigh (records of the app's
  // size, stored in no particular order), all rolled back. With sequential
  // scans off, the choice left is between indexes.
  await client.query('BEGIN');
  try {
    await client.query('CREATE SCHEMA lumivane_plan_test');
    await client.query('SET LOCAL search_path = lumivane_plan_test');
    await client.query('CREATE TABLE dbuilds (LIKE public.dbuilds INCLUDING DEFAULTS)');
    await client.query('CREATE TABLE d_videos (LIKE public.d_videos INCLUDING DEFAULTS)');
    for (const statement of indexStatements('postgres', 'lumivane_plan_test')) await client.query(statement);
    await client.query(`INSERT INTO dbuilds (id, character, buildinfo, verified, updated_at)
      SELECT n, (ARRAY['hutao','ganyu','xiao','ayaka','raiden','yelan'])[1 + n * 37 % 6], repeat('x', 1500), n * 13 % 7 = 0,
             timestamp '2026-01-01' + n * 7919 % 20000 * interval '1 minute' FROM generate_series(1, 20000) AS n`);
    await client.query(`INSERT INTO d_videos (id, title, updated_at)
      SELECT n, 'v' || n, timestamp '2026-01-01' + n * interval '1 hour' FROM generate_series(1, 2000) AS n`);
    await client.query('ANALYZE dbuilds');
    await client.query('ANALYZE d_videos');
    await client.query('SET LOCAL enable_seqscan = off');
    const plan = async (statement) => (await client.query(`EXPLAIN ${postgresText(statement)}`)).rows.map((r) => r['QUERY PLAN']).join('\n');
    for (const list of LISTS) {
      const page = await plan(list.page);
      // Walked in the index's order: no sort of the selection.
      assert.match(page, new RegExp(`Index Scan Backward using ${list.index} on \\w+ t0`), `${list.list}:\n${page}`);
      assert.doesNotMatch(page, /Sort|Seq Scan/, `${list.list}:\n${page}`);
      for (const column of list.filter || []) assert.match(page, new RegExp(`Index Cond: .*\\b${column}\\b[^=]* = `), `${list.list}:\n${page}`);
      // A count of a whole table reads the table: PostgreSQL cannot count
      // id from an index that does not hold it.
      if (!list.filter) continue;
      const count = await plan(list.count);
      const used = [...count.matchAll(/(?:Index Only Scan|Index Scan|Bitmap Index Scan)(?: Backward)? (?:using|on) (\w+)/g)].map((m) => m[1]);
      assert.ok(used.length === 1 && countIndexes(list).includes(used[0]), `${list.list} count:\n${count}`);
    }
  } finally {
    await client.query('ROLLBACK');
  }
});
