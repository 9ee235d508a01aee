// node --test server/test: the indexes that keep the app's lists off a sort
// of the whole table, without a server (the depth of a page: gate.test.js).
const test = require('node:test');
const assert = require('node:assert');
const { indexStatements } = require('../src/lib/list-indexes.js');

// The statements the framework sends for the app's lists and their counts,
// and how SQLite must reach their rows: a filtered one by a search on the
// filter's index, not a walk of all builds.
const LIST_QUERIES = [
  ['select t0.* from dbuilds as t0 order by t0.updated_at desc limit 24 offset 99900', 'SCAN'],
  ["select t0.* from dbuilds as t0 where (t0.character = 'hutao') order by t0.updated_at desc limit 24 offset 480", 'SEARCH'],
  ['select t0.* from dbuilds as t0 where (t0.verified = 1) order by t0.updated_at desc limit 24 offset 480', 'SEARCH'],
  ["select t0.* from dbuilds as t0 where (t0.character = 'hutao' and t0.verified = 1) order by t0.updated_at desc limit 24 offset 48", 'SEARCH'],
  ['select count(t0.id) as count from dbuilds as t0 limit 1', 'SCAN'],
  ["select count(t0.id) as count from dbuilds as t0 where (t0.character = 'hutao' and t0.verified = 1) limit 1", 'SEARCH'],
  ['select t0.* from d_videos as t0 order by t0.updated_at desc limit 24 offset 24', 'SCAN'],
];

test('on SQLite every list and count of the app reads an index, sorting nothing', (t) => {
  let Database;
  try {
    Database = require('better-sqlite3');
  } catch (e) {
    t.skip('the server\'s packages are not installed (server/run.sh installs them)');
    return;
  }
  const db = new Database(':memory:');
  db.exec(`CREATE TABLE dbuilds (id integer PRIMARY KEY AUTOINCREMENT, character varchar(255), buildinfo text,
             verified boolean, official boolean, created_at datetime, updated_at datetime);
           CREATE TABLE d_videos (id integer PRIMARY KEY AUTOINCREMENT, title varchar(255), updated_at datetime);`);
  const add = db.prepare('INSERT INTO dbuilds (character, buildinfo, verified, updated_at) VALUES (?, ?, ?, ?)');
  [['hutao', 1, 30], ['ganyu', 0, 10], ['hutao', 0, 20], ['xiao', 1, 40]].forEach(([c, v, at]) => add.run(c, `{"character":"${c}"}`, v, at));
  // Made at every start: a second time changes nothing.
  for (let i = 0; i < 2; i++) for (const statement of indexStatements('sqlite')) db.exec(statement);
  for (const [query, access] of LIST_QUERIES) {
    const plan = db.prepare(`EXPLAIN QUERY PLAN ${query}`).all().map((row) => row.detail).join('; ');
    assert.match(plan, new RegExp(`^${access} t0 USING (COVERING )?INDEX \\w+_index`), `${query}: ${plan}`);
    assert.doesNotMatch(plan, /TEMP B-TREE/, `${query}: ${plan}`);
  }
});
