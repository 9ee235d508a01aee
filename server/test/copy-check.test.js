// node --test server/test/copy-check.test.js: what restore.sh takes as this
// server's kind of copy (operator/copy-check.js), a dump's tables as read
// from pg_restore's SQL.
const test = require('./support/once');
const assert = require('node:assert');
const { copyFaults, dumpTables, dumpContent, identifiers } = require('../operator/copy-check');

const LIVE = new Map([
  ['dbuilds', ['id', 'character', 'buildinfo', 'verified', 'record_digest']],
  ['d_videos', ['id', 'title', 'user']],
  ['strapi_api_tokens', ['id', 'name', 'access_key']],
]);

test('a copy is the server\'s kind only with the builds and none but the server\'s tables and columns', () => {
  const cases = [
    ['the same tables', LIVE, []],
    ['an older copy, without a column added since', new Map([['dbuilds', ['id', 'character', 'buildinfo']], ['d_videos', ['id', 'title']]]), []],
    ['no builds', new Map([['d_videos', ['id', 'title']]]), [/no table of builds/]],
    ['a column the server has not', new Map([['dbuilds', LIVE.get('dbuilds')], ['d_videos', ['id', 'note']]]), [/"d_videos" has columns this server's has not: "note"/]],
    ['a table of another name', new Map([['dbuilds', LIVE.get('dbuilds')], ['d_video', ['id', 'title']]]), [/a table this server has not: "d_video"/]],
    ['builds without their record', new Map([['dbuilds', ['id', 'character']]]), [/"dbuilds" lacks "buildinfo"/]],
    [
      'two faults at once',
      new Map([['dbuilds', ['id', 'character', 'buildinfo', 'x"y']], ['other', ['a']]]),
      [/"dbuilds" has columns this server's has not: "x\\"y"/, /a table this server has not: "other"/],
    ],
  ];
  for (const [name, copy, expected] of cases) {
    const faults = copyFaults(copy, LIVE);
    assert.strictEqual(faults.length, expected.length, `${name}: ${faults.join('; ')}`);
    expected.forEach((re, k) => assert.match(faults[k], re, name));
  }
});

test("a dump's tables and columns as pg_restore --schema-only writes them", () => {
  const sql = `--
CREATE TABLE public.dbuilds (
    id integer NOT NULL,
    "character" character varying(255),
    buildinfo text,
    CONSTRAINT positive CHECK ((id > 0))
);

CREATE TABLE "odd ""schema".d_videos (
    id integer NOT NULL,
    "user" character varying(255)
);

CREATE UNLOGGED TABLE lumivane_clock.utc (
    schema_name text NOT NULL
);
ALTER TABLE ONLY public.dbuilds ADD CONSTRAINT dbuilds_pkey PRIMARY KEY (id);
`;
  assert.deepStrictEqual(dumpTables(sql), [
    { schema: 'public', name: 'dbuilds', columns: ['id', 'character', 'buildinfo'] },
    { schema: 'odd "schema', name: 'd_videos', columns: ['id', 'user'] },
    { schema: 'lumivane_clock', name: 'utc', columns: ['schema_name'] },
  ]);
});

test("a dump's names as pg_dump writes them, bare or quoted and joined by dots; anything else is no name", () => {
  // [text, the names (null: none)]
  const rows = [
    ['public.dbuilds', ['public', 'dbuilds']],
    ['"odd ""schema".d_videos', ['odd "schema', 'd_videos']],
    ['"a.b"."c d"', ['a.b', 'c d']],
    ['dbuilds_id_seq', ['dbuilds_id_seq']],
    ['public dbuilds', null],
    ['public."dbuilds"x', null],
    ['public.', null],
    ['.dbuilds', null],
    ['"open', null],
    ['', null],
  ];
  for (const [text, names] of rows) assert.deepStrictEqual(identifiers(text), names, text);
});

test("a dump's content is its builds' schema; a table of any other schema is refused unless the live server has it, or it is the upload counts a new server has not made yet", () => {
  const table = (name, columns = ['id']) => ({ schema: name.split('.')[0], name: name.split('.')[1], columns });
  const LIVE_OWN = new Set(['lumivane_limits.upload_counts', 'lumivane_clock.utc']);
  const ours = [table('public.dbuilds', ['id', 'character']), table('public.d_videos', ['id', 'title']), table('lumivane_limits.upload_counts'), table('lumivane_clock.utc')];
  // [the dump, what the live server has of its own, its home, its tables and their columns, the faults]
  const cases = [
    ["the server's own", ours, LIVE_OWN, 'public', [['dbuilds', ['id', 'character']], ['d_videos', ['id', 'title']]], []],
    ['onto a new server, no upload yet', ours, new Set(['lumivane_clock.utc']), 'public', [['dbuilds', ['id', 'character']], ['d_videos', ['id', 'title']]], []],
    ['a table of the server\'s schemas the live one has not', [...ours, table('lumivane_limits.upload_notes')], LIVE_OWN, 'public', [['dbuilds', ['id', 'character']], ['d_videos', ['id', 'title']]], [/this server has not: "lumivane_limits\.upload_notes"/]],
    ["another server's, in a schema of its name", [table('other.d_videos', ['id', 'user']), table('other.dbuilds', ['id', 'buildinfo'])], LIVE_OWN, 'other', [['d_videos', ['id', 'user']], ['dbuilds', ['id', 'buildinfo']]], []],
    ['a schema of its own beside', [table('other.dbuilds'), table('public.d_videos'), table('extra.notes')], new Set(), 'other', [['dbuilds', ['id']]], [/this server has not: "public\.d_videos"/, /this server has not: "extra\.notes"/]],
    ['no builds', [table('public.d_videos')], LIVE_OWN, 'public', [['d_videos', ['id']]], []],
  ];
  for (const [name, found, own, home, tables, faults] of cases) {
    const content = dumpContent(found, own);
    assert.strictEqual(content.home, home, name);
    assert.deepStrictEqual([...content.tables], tables, name);
    assert.strictEqual(content.faults.length, faults.length, `${name}: ${content.faults.join('; ')}`);
    faults.forEach((re, k) => assert.match(content.faults[k], re, name));
  }
});
