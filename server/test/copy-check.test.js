// node --test server/test/copy-check.test.js: what restore.sh takes as this
// server's kind of copy (operator/copy-check.js), a dump's tables as read
// from pg_restore's SQL.
const test = require('node:test');
const assert = require('node:assert');
const { copyFaults, dumpTables, identifiers } = require('../operator/copy-check');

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
