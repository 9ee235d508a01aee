// node --test server/test/copy-rows.test.js: a copy's rows as restore.sh
// reads them, without a database: each value read into the live column's
// kind and each row checked as an upload (operator/copy-rows.js), the id
// bound, the same-build key. COPY's text format: copy-text.test.js.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { ID_MAX, idBoundFault, columnOf, fromText, fromSqlite, checkRow, timeMs, buildKey, liveLosses, RowFault, faceOf, faceDiff } = require('../operator/copy-rows');

const column = (name, type) => columnOf(name, type);

test("a value read into the live column's kind by strict rules: from COPY's text and from SQLite", () => {
  const id = column('id', 'integer');
  const flag = column('verified', 'boolean');
  const time = column('updated_at', 'timestamp without time zone');
  const title = column('c_ntitle', 'character varying(5)');
  const info = column('c_ninfo', 'text');
  const count = column('n', 'integer');
  // [column, read, value, what it reads as]
  const good = [
    [id, fromText, '7', 7],
    [id, fromText, '2147483647', 2147483647],
    [id, fromText, '1', 1],
    [count, fromText, '-7', -7],
    [count, fromText, '0', 0],
    [count, fromText, '-2147483648', -2147483648],
    [count, fromText, '2147483647', 2147483647],
    [count, fromSqlite, -12, -12],
    [id, fromSqlite, 7n, 7],
    [id, fromSqlite, '12', 12],
    [id, fromText, null, null],
    [flag, fromText, 't', true],
    [flag, fromText, 'f', false],
    [flag, fromText, 'true', true],
    [flag, fromText, '0', false],
    [flag, fromText, '1', true],
    [flag, fromText, 'false', false],
    [flag, fromSqlite, 'true', true],
    [flag, fromSqlite, 'f', false],
    [flag, fromSqlite, 1n, true],
    [flag, fromSqlite, 0, false],
    [time, fromText, '2026-12-16 14:47:10.517', '2026-12-16 14:47:10.517000'],
    [time, fromText, '2026-12-16 14:47:10.123456', '2026-12-16 14:47:10.123456'],
    [time, fromText, '2024-02-29 23:59:58+02', '2024-02-29 21:59:58.000000'],
    [time, fromText, '2024-03-01T00:30:00-01:30', '2024-03-01 02:00:00.000000'],
    // The last of each month and day, leap years by the calendar's rule, the widest zones.
    [time, fromText, '2026-01-31 23:59:59.5', '2026-01-31 23:59:59.500000'],
    [time, fromText, '2026-04-30 00:00:00', '2026-04-30 00:00:00.000000'],
    [time, fromText, '2026-07-31 00:00:00', '2026-07-31 00:00:00.000000'],
    [time, fromText, '0001-01-01 02:00:00+01', '0001-01-01 01:00:00.000000'],
    [time, fromText, '2000-02-29 12:00:00', '2000-02-29 12:00:00.000000'],
    [time, fromText, '2026-07-01 14:59:00+15', '2026-06-30 23:59:00.000000'],
    [time, fromText, '2026-07-01 00:00:00-02:59', '2026-07-01 02:59:00.000000'],
    [time, fromSqlite, 0, '1970-01-01 00:00:00.000000'],
    [time, fromSqlite, 253402300799999, '9999-12-31 23:59:59.999000'],
    [time, fromSqlite, '2024-02-29 23:59:58.123', '2024-02-29 23:59:58.123000'],
    [time, fromSqlite, 1797432430517n, '2026-12-16 14:47:10.517000'],
    [time, fromSqlite, '1797432430517', '2026-12-16 14:47:10.517000'],
    [time, fromSqlite, '2024-02-29T23:59:58.123Z', '2024-02-29 23:59:58.123000'],
    [title, fromText, '标题\t一五', '标题\t一五'],
    [title, fromSqlite, '😀😀😀😀😀', '😀😀😀😀😀'],
    [info, fromSqlite, 'a\\N\r\n', 'a\\N\r\n'],
  ];
  for (const [c, read, value, expected] of good) assert.strictEqual(read(c, value), expected, `${read.name} ${c.name} ${String(value)}`);
  // [column, read, value, the reason]
  const bad = [
    [id, fromText, '0', /not an id from 1/],
    [id, fromText, '2147483648', /not an id from 1 to 2147483647/],
    [id, fromText, '07', /is not an id/],
    [id, fromText, '7.0', /is not an id/],
    [id, fromText, '-7', /is not an id/],
    [id, fromSqlite, 7.5, /not an id/],
    [id, fromSqlite, 2n ** 60n, /not an id/],
    [count, fromText, '07', /^"07" is not a whole number$/],
    [count, fromText, '12345678901', /is not a whole number/],
    [count, fromText, '-2147483649', /^-2147483649 is not a whole number$/],
    [count, fromText, '2147483648', /^2147483648 is not a whole number$/],
    [count, fromText, '1.5', /is not a whole number/],
    [count, fromText, ' 7', /is not a whole number/],
    [count, fromText, '7x', /is not a whole number/],
    [count, fromText, '--7', /is not a whole number/],
    [count, fromText, 'x-7', /is not a whole number/],
    [count, fromText, '-7x', /is not a whole number/],
    [count, fromSqlite, 2 ** 40, /is not a whole number/],
    [flag, fromSqlite, 2n, /^2 is not true or false$/],
    [flag, fromText, 'x'.repeat(70), /^"x{56}\.\.\. is not true or false$/],
    [flag, fromText, 'yes', /"yes" is not true or false/],
    [flag, fromText, 'T', /not true or false/],
    [flag, fromSqlite, 2, /not true or false/],
    [flag, fromSqlite, 'yes', /not true or false/],
    [time, fromText, 'yesterday', /is no time/],
    [time, fromText, '2023-02-29 00:00:00', /is no time/],
    [time, fromText, '2024-13-01 00:00:00', /is no time/],
    [time, fromText, '2024-01-01 24:00:00', /is no time/],
    [time, fromText, 'infinity', /is no time/],
    [time, fromText, '2024-04-31 00:00:00', /is no time/],
    [time, fromText, '2026-06-31 00:00:00', /is no time/],
    [time, fromText, '1900-02-29 00:00:00', /is no time/],
    [time, fromText, '0000-01-01 00:00:00', /is no time/],
    [time, fromText, '2024-00-10 00:00:00', /is no time/],
    [time, fromText, '2024-01-00 00:00:00', /is no time/],
    [time, fromText, '2024-01-01 00:60:00', /is no time/],
    [time, fromText, '2024-01-01 00:00:60', /is no time/],
    [time, fromText, 'x2024-01-01 00:00:00', /is no time/],
    [time, fromText, '2024-01-01 00:00:00x', /is no time/],
    [time, fromText, '2024-01-01 00:00:00.1234567', /is no time/],
    [time, fromText, '2024-01-01 00:00:00+16', /^"2024-01-01 00:00:00\+16" is no time$/],
    [time, fromText, '2024-01-01 00:00:00+02:60', /^"2024-01-01 00:00:00\+02:60" is no time$/],
    // A zone that takes it past the years a time has.
    [time, fromText, '9999-12-31 23:30:00-01', /^is no time$/],
    [time, fromText, '0001-01-01 00:30:00+01', /^is no time$/],
    [time, fromSqlite, 253402300800000, /^253402300800000 is no time$/],
    [time, fromSqlite, -1, /is no time/],
    [time, fromSqlite, 1.5, /is no time/],
    [title, fromText, '123456', /longer than 5 characters/],
    [info, fromText, 'a\0b', /NUL/],
    [info, fromSqlite, '\ud800', /lone surrogate/],
    [info, fromSqlite, 5, /is not text/],
    [info, fromSqlite, 5n, /^5 is not text$/],
    [info, fromSqlite, Buffer.from('x'), /holds bytes/],
  ];
  for (const [c, read, value, reason] of bad) {
    assert.throws(
      () => read(c, value),
      (e) => e instanceof RowFault && e.column === c.name && reason.test(e.message),
      `${read.name} ${c.name} ${String(value)}`,
    );
  }
  // A time read back as SQLite keeps it.
  assert.strictEqual(timeMs(fromSqlite(time, 1797432430517)), 1797432430517);
  assert.strictEqual(timeMs(fromText(time, '0099-01-01 00:00:00')), Date.parse('0099-01-01T00:00:00Z'));
});

test('a live column of a type no restore takes is none; the others by their declared type', () => {
  // [the declared type (PostgreSQL's data_type or SQLite's), the kind of a column x, of the id]
  const types = [
    ['integer', 'integer', 'id'],
    [' BIGINT ', 'integer', 'id'],
    ['int2', 'integer', null],
    ['serial', null, 'id'],
    ['boolean', 'boolean', null],
    ['bool', 'boolean', null],
    ['timestamp(3)', 'time', null],
    ['TIMESTAMP (6) WITHOUT TIME ZONE', 'time', null],
    ['text', 'text', null],
    ['character varying', 'text', null],
    ['character varying ( 255 )', 'text', null],
    // Near misses: another type whose name begins or ends alike.
    ['jsonb', null, null],
    ['interval', null, null],
    ['integer[]', null, null],
    ['_int4', null, null],
    ['bigserial', null, null],
    ['boolean[]', null, null],
    ['timestamptz', null, null],
    ['timestamp with time zone', null, null],
    ['timestamp(x)', null, null],
    ['time', null, null],
    ['text[]', null, null],
    ['_text', null, null],
    ['_bool', null, null],
    ['varchar(255)[]', null, null],
    ['varchar(25x)', null, null],
    ['varchar(25 5)', null, null],
  ];
  for (const [type, kind, idKind] of types) {
    assert.strictEqual(columnOf('x', type)?.kind ?? null, kind, type);
    assert.strictEqual(columnOf('id', type)?.kind ?? null, idKind, `id ${type}`);
  }
  assert.strictEqual(columnOf('id', 'text'), null);
  assert.deepStrictEqual(columnOf('character', 'varchar(255)'), { name: 'character', kind: 'text', length: 255 });
  assert.deepStrictEqual(columnOf('updated_at', 'datetime'), { name: 'updated_at', kind: 'time' });
  assert.deepStrictEqual(columnOf('official', 'boolean'), { name: 'official', kind: 'boolean' });
});

// A copy's table read into the live one's columns (operator/restore-postgres.js):
// [the copy's columns, what is taken (name, kind, where in the copy's row), or the refusal].
test("a copy's columns planned onto the live table's: each by the live kind, the creator links passed over, a column the server has not refused", () => {
  const { planOf } = require('../operator/restore-postgres');
  const live = new Map([
    [
      'dbuilds',
      [
        ['id', 'integer'],
        ['character', 'character varying(255)'],
        ['buildinfo', 'text'],
        ['created_by_id', 'integer'],
        ['updated_by_id', 'integer'],
        ['notes', 'jsonb'],
      ].map(([name, type]) => ({ name, type, base: type.replace(/\(.*/, '') })),
    ],
  ]);
  const cases = [
    [['buildinfo', 'id', 'character'], [['buildinfo', 'text', 0], ['id', 'id', 1], ['character', 'text', 2]]],
    [['id', 'created_by_id', 'character', 'updated_by_id'], [['id', 'id', 0], ['character', 'text', 2]]],
    [['id', 'title'], /the copy's table "dbuilds" has a column this server's has not: "title"/],
    [['id', 'notes'], /the server's column dbuilds\.notes is of a type no restore takes: jsonb/],
  ];
  for (const [columns, expected] of cases) {
    if (expected instanceof RegExp) {
      assert.throws(() => planOf('dbuilds', columns, live), expected, columns.join());
      continue;
    }
    const plan = planOf('dbuilds', columns, live);
    assert.deepStrictEqual(plan.columns.map((c, k) => [c.name, c.kind, plan.at[k]]), expected, columns.join());
    assert.strictEqual(plan.columns.find((c) => c.name === 'character').length, 255);
  }
});

const BUILDS = ['id', 'character', 'buildinfo', 'verified', 'record_digest'].map((name, k) => columnOf(name, ['integer', 'character varying(255)', 'text', 'boolean', 'character varying(255)'][k]));

test('a row of builds checked as an upload: the first fault names the table, the id and the column', () => {
  const digest = crypto.createHash('sha256').update('x').digest('hex');
  assert.deepStrictEqual(checkRow('dbuilds', BUILDS, ['7', 'hutao', '{"a":[1]}', 't', digest], fromText), [7, 'hutao', '{"a":[1]}', true, digest]);
  assert.deepStrictEqual(checkRow('dbuilds', BUILDS.slice(0, 3), [8n, 'keqing', '{}'], fromSqlite), [8, 'keqing', '{}']);
  // No digest yet (an older copy's builds), and the id where the copy's table has it.
  assert.deepStrictEqual(checkRow('dbuilds', BUILDS, ['21', 'hutao', '{}', 'f', null], fromText), [21, 'hutao', '{}', false, null]);
  assert.deepStrictEqual(checkRow('dbuilds', [BUILDS[1], BUILDS[0], BUILDS[2]], ['ayaka', '22', '{"b":2}'], fromText), ['ayaka', 22, '{"b":2}']);
  assert.throws(() => checkRow('dbuilds', [BUILDS[1], BUILDS[0], BUILDS[2]], ['ayaka', '0', '{}'], fromText), /: the copy's row of dbuilds, column id: 0 is not an id/);
  // A pair escaped, and a backslash before "ud800" (no escape of one): well-formed.
  for (const record of ['{"a":"\\ud83d\\ude00"}', '{"a":"\\\\ud800"}']) assert.strictEqual(checkRow('dbuilds', BUILDS.slice(0, 3), ['9', 'keqing', record], fromText)[2], record);
  // [the row, the refusal]
  const rows = [
    [['7', 'Hutao', '{}', 'f', null], /: the copy's row of dbuilds with id 7, column character: refused as an upload: bad "character"$/],
    [['8', 'a'.repeat(33), '{}', 'f', null], /with id 8, column character: .*bad "character"/],
    [['9', 'hutao', '[1]', 'f', null], /with id 9, column buildinfo: .*"buildinfo" is not an object/],
    [['10', 'hutao', '{"a":', 'f', null], /with id 10, column buildinfo: .*not JSON/],
    [['11', 'hutao', '"{}"', 'f', null], /with id 11, column buildinfo: .*not an object/],
    [['12', 'hutao', `{"a":"${'x'.repeat(8200)}"}`, 'f', null], /with id 12, column buildinfo: .*bad "buildinfo"/],
    [['13', 'hutao', `${'['.repeat(65)}${']'.repeat(65)}`, 'f', null], /with id 13, column buildinfo: .*nests deeper than 64/],
    [['14', 'hutao', '{"\\ud800":1}', 'f', null], /with id 14, column buildinfo: .*lone surrogate/],
    [['19', 'hutao', '{"a":["\\uDC00"]}', 'f', null], /with id 19, column buildinfo: .*lone surrogate/],
    [['15', 'hutao', '{}', 'yes', null], /with id 15, column verified: "yes" is not true or false/],
    [['16', 'hutao', '{}', null, null], /with id 16, column verified: is empty/],
    [['17', null, '{}', 'f', null], /with id 17, column character: is empty/],
    [['20', 'hutao', null, 'f', null], /with id 20, column buildinfo: is empty$/],
    [['23', 'hutao', '{}', 'f', `${'a'.repeat(64)}0`], /with id 23, column record_digest: .* is no digest/],
    [['24', 'hutao', '{}', 'f', `x${'a'.repeat(64)}`], /with id 24, column record_digest: .* is no digest/],
    [['18', 'hutao', '{}', 'f', 'not a digest'], /with id 18, column record_digest: "not a digest" is no digest/],
    [['x', 'hutao', '{}', 'f', null], /: the copy's row of dbuilds, column id: "x" is not an id$/],
    [[null, 'hutao', '{}', 'f', null], /: the copy's row of dbuilds, column id: is empty$/],
  ];
  for (const [row, says] of rows) assert.throws(() => checkRow('dbuilds', BUILDS, row, fromText), says, JSON.stringify(row).slice(0, 80));
  // Videos and the version: their columns' kinds alone.
  const videos = [columnOf('id', 'integer'), columnOf('title', 'character varying(255)')];
  assert.deepStrictEqual(checkRow('d_videos', videos, ['3', 'Any Title!'], fromText), [3, 'Any Title!']);
  assert.throws(() => checkRow('d_videos', videos, ['3', 'x'.repeat(256)], fromText), /row of d_videos with id 3, column title: is longer than 255/);
  assert.throws(() => checkRow('d_videos', videos.slice(1), ['Any Title!'], fromText), /^Error: the copy's row of d_videos, column id: is missing$/);
  // Their links as content.sh takes them: the app opens them as they stand.
  const links = [columnOf('id', 'integer'), ...['videolink', 'videoimagelink', 'dbuildlink'].map((name) => columnOf(name, 'varchar(255)'))];
  assert.deepStrictEqual(checkRow('d_videos', links, [4, 'https://v.example/w', 'HTTP://i.example/c.png', null], fromSqlite), [4, 'https://v.example/w', 'HTTP://i.example/c.png', null]);
  for (const [row, column] of [
    [[5, 'javascript:alert(1)', 'https://i.example/c.png', null], 'videolink'],
    [[6, 'https://v.example/w', 'file:///etc/passwd', null], 'videoimagelink'],
    [[7, 'https://v.example/w', 'https://i.example/c.png', 'http:///42'], 'dbuildlink'],
    [[8, 'javascript:fetch("https://v.example/w")', null, null], 'videolink'],
  ])
    assert.throws(() => checkRow('d_videos', links, row, fromSqlite), new RegExp(`row of d_videos with id ${row[0]}, column ${column}: ".*" is no http or https address$`));
});

test('a copy whose highest id leaves fewer than a million ids below the bound is refused, saying why', () => {
  assert.strictEqual(ID_MAX, 2147483647);
  assert.strictEqual(idBoundFault(0, 'the copy'), null);
  assert.strictEqual(idBoundFault(ID_MAX - 1000000, 'the copy'), null);
  assert.match(idBoundFault(ID_MAX - 999999, 'the copy'), /^the copy holds id 2146483648, which leaves fewer than 1000000 ids below the bound 2147483647/);
  assert.match(idBoundFault(ID_MAX, 'its mark x.ids'), /^its mark x\.ids holds id 2147483647/);
  assert.match(idBoundFault(1e15, 'its mark'), /holds id 1000000000000000/);
});

test("the same build is the same character and record; the builds a copy would remove and the links it would change said by count and ranges", () => {
  assert.strictEqual(buildKey('hutao', '{"a":1}'), crypto.createHash('md5').update('hutao:{"a":1}').digest('hex'));
  assert.notStrictEqual(buildKey('hutao', '{"a":1}'), buildKey('keqing', '{"a":1}'));
  assert.notStrictEqual(buildKey('hutao', '{"a":1}'), buildKey('hutao', '{"a": 1}'));
  // [removed, changed, late, the refusal, what the restore says it did,
  // altered, the count]
  for (const [removed, changed, late, fault, done, altered, count] of [
    [[], [], 0, null, ''],
    [[12], [], 0, /^1 live build \(id 12\) would be removed: the copy does not hold it, so its share link would open nothing\. To restore it all the same, run again with --replace-links$/, /^removed 1 live build the copy does not hold \(id 12\) \(--replace-links\)$/],
    [[8, 4, 5, 7, 6, 12, 20, 21], [], 3, /^8 live builds \(ids 4-8, 12, 20-21\) would be removed: the copy does not hold them, so their share links would open nothing; 3 of them uploaded after the restore's first look\. To restore/, /^removed 8 live builds the copy does not hold \(ids 4-8, 12, 20-21\); 3 of them uploaded/],
    [[], [40, 7, 33], 0, /^3 live share links \(ids 7, 33, 40\) would open another build: the copy holds those ids with another record\. To restore/, /^3 live share links \(ids 7, 33, 40\) now open the copy's builds \(--replace-links\)$/],
    [[3], [9], 0, /^1 live build \(id 3\) would be removed: .*; 1 live share link \(id 9\) would open another build: the copy holds that id with another record\./, /^removed 1 live build the copy does not hold \(id 3\); 1 live share link \(id 9\) now opens the copy's build \(--replace-links\)$/],
    [Array.from({ length: 12 }, (_, k) => 3 * k + 1), [], 0, /\(ids 1, 4, 7, 10, 13, 16, 19, 22, 25, 28 and 2 more\)/, /\(ids 1, 4, 7, 10, 13, 16, 19, 22, 25, 28 and 2 more\)/],
    // A build whose title and flag both change is one build, counted once.
    [[6], [], 0, /^1 live build \(id 6\) would be removed: .*; the verified flag of 2 live builds \(ids 2-3\) would change: the copy holds them with another; the title of 1 live build \(id 3\) would change: the copy holds it with another\. To restore/, /^removed 1 live build the copy does not hold \(id 6\); changed the verified flag of 2 live builds \(ids 2-3\) to the copy's; changed the title of 1 live build \(id 3\) to the copy's \(--replace-links\)$/, { title: [3], 'verified flag': [2, 3] }, 3],
  ]) {
    const losses = liveLosses(removed, changed, late, altered);
    assert.strictEqual(losses.count, count === undefined ? removed.length + changed.length : count);
    if (fault) assert.match(losses.fault(), fault);
    else assert.strictEqual(losses.fault(), null);
    if (typeof done === 'string') assert.strictEqual(losses.done(), done);
    else assert.match(losses.done(), done);
  }
});

test("a build's times are one value whichever database or copy gives them, to the millisecond; another is a change of createdAt or updatedAt", () => {
  const face = (created, updated = null) => faceOf({ character: 'hutao', buildinfo: '{}', verified: 0, official: null, c_ntitle: null, c_ninfo: null, created_at: created, updated_at: updated });
  // As SQLite keeps it, as PostgreSQL's driver reads it, as a dump or a person writes it.
  const instant = face(1765000000123);
  for (const same of [1765000000123n, '1765000000123', new Date(1765000000123), '2025-12-06 05:46:40.123', '2025-12-06 05:46:40.123456', '2025-12-06T05:46:40.123Z', '2025-12-06 06:46:40.123+01', '2025-12-05 23:46:40.123-06:00'])
    assert.strictEqual(face(same), instant, String(same));
  // [live created, live updated, copy created, copy updated, what changes]
  for (const [lc, lu, cc, cu, changed] of [
    [1765000000123, 1765000000123, 1765000000124, 1765000000123, ['createdAt']],
    [1765000000123, 1765000000123, '2025-12-06 05:46:40.122', 1765000000123, ['createdAt']],
    [1765000000123, 1765000000123, 1765000000123, '2025-12-06 05:46:40.123+01', ['updatedAt']],
    [null, 1765000000123, 1765000000123, null, ['createdAt', 'updatedAt']],
    [1765000000123, null, 'yesterday', 'tomorrow', ['createdAt', 'updatedAt']],
  ])
    assert.deepStrictEqual(faceDiff(face(lc, lu), face(cc, cu)), changed, JSON.stringify([lc, lu, cc, cu]));
});
