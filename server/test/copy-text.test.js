// node --test server/test/copy-text.test.js: pg_restore's data read as
// restore.sh reads it, without a database (operator/copy-text.js): a row of
// COPY's text format taken as PostgreSQL's own COPY takes it, and refused
// where that COPY refuses it or ends its data; the COPY headers; the lines
// between tables; the output cut into lines.
const test = require('node:test');
const assert = require('node:assert');
const { Readable } = require('node:stream');
const { readRow, readHeader, isEnd, isBetween, lines } = require('../operator/copy-text');

const b = (text) => Buffer.from(text, 'latin1');

test("a line of COPY's text format: its fields as PostgreSQL's COPY reads them, or refused where that COPY refuses it", () => {
  // [the line's bytes (latin1), columns, the fields or why it is refused]
  const rows = [
    ['1\tayaka\t\\N', 3, ['1', 'ayaka', null]],
    ['a\\tb\\nc\\\\d\\re', 1, ['a\tb\nc\\d\re']],
    ['\\\\N\t\\N\t\\Nx\ta\\N', 4, ['\\N', null, 'Nx', 'aN']],
    ['\t', 2, ['', '']],
    // Any other escaped character stands for itself.
    ['\\b\\f\\v\\q\\ \\8\\X41\\a\\\\.', 1, ['\b\f\vq 8X41a\\.']],
    // Bytes by octal and hex escapes, a character of UTF-8 across them.
    ['\\101\\x42\\x4\\7\\303\\251', 1, ['AB\x04\x07é']],
    ['\\xZZ\t\\x', 2, ['xZZ', 'x']],
    // Hex digits at the edges of their ranges, and the characters beside them, which end an escape.
    ['\\x0a\\x39\\x4F\\x4f\\x7a\\x7A\\x40\\x414', 1, ['\n9OOzz@A4']],
    ['\\x4g\\x4G\\x4:\\x4@\\x4/\\x4`\\x:\\x/', 1, ['\x04g\x04G\x04:\x04@\x04/\x04`x:x/']],
    // Three octal digits at most, the ninth bit dropped; 8 is none.
    ['\\1234\\018\\501', 1, ['S4\x018A']],
    ['aN\t\\t\t\\N', 3, ['aN', '\t', null]],
    [Buffer.from('漢字\t“q”').toString('latin1'), 2, ['漢字', '“q”']],
    // The end of the rows anywhere but alone on its line: COPY calls it
    // corrupt, or ends its data there.
    ['ab\\.cd', 1, /holds \\\. \(the end of the rows\) inside a row/],
    ['\\.x\ty', 2, /holds \\\. \(the end/],
    ['ab\\.', 1, /holds \\\. \(the end/],
    ['x\t\\.', 2, /holds \\\. \(the end/],
    ['\\.', 1, /holds \\\. \(the end/],
    // A NUL byte, raw or escaped: no text holds one.
    ['a\0b', 1, /holds a NUL byte/],
    ['a\\0b', 1, /holds \\0, a NUL byte/],
    ['a\\000', 1, /holds \\000, a NUL byte/],
    ['x\ta\\x00b', 2, /holds \\x00, a NUL byte/],
    ['a\\x0', 1, /holds \\x0, a NUL byte/],
    ['\\400', 1, /holds \\400, a NUL byte/],
    // Bytes that are no UTF-8.
    ['\xff\xfe', 1, /not UTF-8/],
    ['\\377', 1, /escape that is not UTF-8/],
    ['\\303', 1, /escape that is not UTF-8/],
    // A raw carriage return, which psql takes for a line's end.
    ['1\tayaka\r', 2, /raw carriage return/],
    ['\\.\r', 1, /raw carriage return/],
    ['a\rb', 1, /raw carriage return/],
    // Not a whole row of its columns.
    ['1\tayaka', 3, /holds 2 of the 3 fields/],
    ['1\tayaka\tx\ty', 3, /more than the 3 fields/],
    ['1\tab\\', 2, /lone backslash/],
  ];
  for (const [line, count, expected] of rows) {
    if (expected instanceof RegExp) assert.throws(() => readRow(b(line), count), expected, JSON.stringify(line));
    else assert.deepStrictEqual(readRow(b(line), count), expected, JSON.stringify(line));
  }
  assert.ok(isEnd(b('\\.')));
  for (const line of ['\\.\r', '\\. ', '\\', '.', 'a.', '\\x', '\\,']) assert.ok(!isEnd(b(line)), JSON.stringify(line));
});

test("the lines pg_restore writes between the tables' rows are passed over; a row, or \\. again, is none of them", () => {
  const between = [
    '',
    '--',
    '-- Data for Name: dbuilds; Type: TABLE DATA; Schema: public; Owner: lumivane',
    'SET statement_timeout = 0;',
    "SET client_encoding = 'UTF8';",
    "SELECT pg_catalog.set_config('search_path', '', false);",
    "SELECT pg_catalog.setval('public.dbuilds_id_seq', 2, true);",
    '\\restrict MXOa7BASRtUgX1zJE1Uu',
    '\\unrestrict MXOa7BASRtUgX1zJE1Uu',
  ];
  for (const text of between) assert.ok(isBetween(text), JSON.stringify(text));
  const none = [
    '4\tnahida\t{"n":4}',
    '\\.',
    'SET x\t1;',
    'SET x = 1',
    '- 1',
    'SELECT 1;',
    'SELECT pg_catalog.setval(1);\tx',
    '\\restrict',
    '\\! touch x',
    ' --',
  ];
  for (const text of none) assert.ok(!isBetween(text), JSON.stringify(text));
});

test('a COPY header as pg_dump writes it, names bare or quoted; any other line is none', () => {
  assert.deepStrictEqual(readHeader('COPY public.dbuilds (id, "character", buildinfo) FROM stdin;'), { schema: 'public', table: 'dbuilds', columns: ['id', 'character', 'buildinfo'] });
  assert.deepStrictEqual(readHeader('COPY "a ""b".d_videos ("user", "x, y") FROM stdin;'), { schema: 'a "b', table: 'd_videos', columns: ['user', 'x, y'] });
  for (const line of [
    'COPY dbuilds (id) FROM stdin;',
    'COPY public.dbuilds (id) FROM stdin; \\! touch x',
    'COPY public.dbuilds (id) FROM program \'touch x\';',
    'COPY public.dbuilds (id,buildinfo) FROM stdin;',
    'COPY public.dbuilds (Id) FROM stdin;',
    'COPY public.dbuilds () FROM stdin;',
    'copy public.dbuilds (id) FROM stdin;',
  ])
    assert.strictEqual(readHeader(line), null, line);
});

test("pg_restore's output as lines, however it is cut into chunks; a last line without its newline marked", async () => {
  const text = 'COPY a.b (id) FROM stdin;\n1\n22\r\n\\.\nend';
  const read = async (chunks) => {
    const got = [];
    for await (const line of lines(Readable.from(chunks))) got.push([line.toString(), !!line.cut]);
    return got;
  };
  // Ending in its newline: no line after it.
  assert.deepStrictEqual(await read([Buffer.from('1\n'), Buffer.from('\\.\n')]), [['1', false], ['\\.', false]]);
  for (const size of [1, 2, 5, 100]) {
    const chunks = [];
    for (let at = 0; at < text.length; at += size) chunks.push(Buffer.from(text.slice(at, at + size)));
    assert.deepStrictEqual(
      await read(chunks),
      [
        ['COPY a.b (id) FROM stdin;', false],
        ['1', false],
        ['22\r', false],
        ['\\.', false],
        ['end', true],
      ],
      `chunks of ${size}`,
    );
  }
});
