// pg_restore's data of a dump read as data, never run: its COPY headers
// and the rows of COPY's text format between them (operator/restore-postgres.js).
// A row is one line of fields split by tabs, \N an empty value, backslash
// escapes for the rest. pg_dump writes a carriage return inside a value as
// \r, never raw; psql ends a COPY at "\.\r\n" as well as at "\.\n", so a raw
// one is how a crafted dump would end the data early and have the lines after
// it run as commands. Such a line, or one that is not a whole row of the
// header's columns, refuses the copy. So does whatever PostgreSQL's own COPY
// refuses: \. anywhere but alone on its line (COPY ends its data there or
// calls it corrupt; pg_dump writes a period bare), and a NUL byte, raw or
// escaped, which no text holds.
const { isUtf8 } = require('buffer');

const NUL = 0;
const TAB = 9;
const CR = 13;
const PERIOD = 46;
const BACKSLASH = 92;
const SIMPLE = { 98: 8, 102: 12, 110: 10, 114: 13, 116: 9, 118: 11 };
const isOctal = (c) => c >= 48 && c <= 55;
const hexValue = (c) => (c >= 48 && c <= 57 ? c - 48 : c >= 97 && c <= 102 ? c - 87 : c >= 65 && c <= 70 ? c - 55 : -1);

// One field with escapes, from bytes to bytes (\NNN and \xHH are bytes).
function unescape(line, start, end) {
  const out = Buffer.allocUnsafe(end - start);
  let n = 0;
  for (let i = start; i < end; i++) {
    const c = line[i];
    if (c !== BACKSLASH) {
      out[n++] = c;
      continue;
    }
    i += 1;
    if (i === end) throw new Error('ends in a lone backslash');
    const e = line[i];
    const from = i - 1;
    if (SIMPLE[e] !== undefined) {
      out[n++] = SIMPLE[e];
    } else if (e === PERIOD) {
      throw new Error('holds \\. (the end of the rows) inside a row');
    } else if (isOctal(e)) {
      let value = e - 48;
      for (let k = 0; k < 2 && i + 1 < end && isOctal(line[i + 1]); k++) value = value * 8 + (line[++i] - 48);
      out[n++] = value & 255;
    } else if (e === 120 && i + 1 < end && hexValue(line[i + 1]) >= 0) {
      let value = hexValue(line[++i]);
      if (i + 1 < end && hexValue(line[i + 1]) >= 0) value = value * 16 + hexValue(line[++i]);
      out[n++] = value;
    } else {
      // Any other character stands for itself (\\ a backslash).
      out[n++] = e;
    }
    if (out[n - 1] === NUL) throw new Error(`holds ${line.toString('latin1', from, i + 1)}, a NUL byte, which no text holds`);
  }
  return out.subarray(0, n);
}

// line: one row's bytes without its newline; count: the header's columns.
// The fields as text, null for \N; throws with the reason for any other line.
function readRow(line, count) {
  if (line.indexOf(CR) !== -1) throw new Error('holds a raw carriage return');
  if (line.indexOf(NUL) !== -1) throw new Error('holds a NUL byte, which no text holds');
  if (!isUtf8(line)) throw new Error('is not UTF-8 text');
  const fields = [];
  let start = 0;
  for (;;) {
    let end = line.indexOf(TAB, start);
    if (end === -1) end = line.length;
    if (fields.length === count) throw new Error(`holds more than the ${count} fields of its columns`);
    if (end - start === 2 && line[start] === BACKSLASH && line[start + 1] === 78) {
      fields.push(null);
    } else {
      const slash = line.indexOf(BACKSLASH, start);
      if (slash === -1 || slash >= end) {
        fields.push(line.toString('utf8', start, end));
      } else {
        const bytes = unescape(line, start, end);
        if (!isUtf8(bytes)) throw new Error('holds an escape that is not UTF-8 text');
        fields.push(bytes.toString('utf8'));
      }
    }
    if (end === line.length) break;
    start = end + 1;
  }
  if (fields.length !== count) throw new Error(`holds ${fields.length} of the ${count} fields of its columns`);
  return fields;
}

// One name as pg_dump writes it: bare (lower case) or quoted with "" inside.
const NAME = /"((?:[^"]|"")+)"|([a-z_][a-z0-9_$]*)/y;
function names(text, at, separator, end) {
  const found = [];
  for (;;) {
    NAME.lastIndex = at;
    const m = NAME.exec(text);
    if (!m) return null;
    found.push(m[1] !== undefined ? m[1].replace(/""/g, '"') : m[2]);
    at = NAME.lastIndex;
    if (text.startsWith(end, at)) return { found, at: at + end.length };
    if (!text.startsWith(separator, at)) return null;
    at += separator.length;
  }
}

// "COPY schema.table (a, b) FROM stdin;" as { schema, table, columns }; null
// for a line that is no such header.
function readHeader(text) {
  if (!text.startsWith('COPY ')) return null;
  const table = names(text, 5, '.', ' (');
  if (!table || table.found.length !== 2) return null;
  const columns = names(text, table.at, ', ', ') FROM stdin;');
  if (!columns || columns.at !== text.length) return null;
  return { schema: table.found[0], table: table.found[1], columns: columns.found };
}

// The end of a COPY's rows.
const isEnd = (line) => line.length === 2 && line[0] === BACKSLASH && line[1] === PERIOD;

// What pg_restore writes between the tables' rows beside their COPY
// headers: blank lines, comments, settings, the sequences' setval and
// psql's \restrict guard. Any other line there is rows after a \. that
// ended their table early (or no dump's at all), never passed over.
const BETWEEN = /^(|--.*|SET [^\t]*;|SELECT pg_catalog\.[a-z_]+\([^\t]*\);|\\(un)?restrict [0-9A-Za-z]+)$/;
const isBetween = (text) => BETWEEN.test(text);

// pg_restore's output as lines of bytes, without their newline; a last
// line without one is given as it is, marked cut.
async function* lines(readable) {
  let rest = null;
  for await (const chunk of readable) {
    const data = rest ? Buffer.concat([rest, chunk]) : chunk;
    let start = 0;
    for (let at = data.indexOf(10); at !== -1; at = data.indexOf(10, start)) {
      yield data.subarray(start, at);
      start = at + 1;
    }
    rest = start < data.length ? data.subarray(start) : null;
  }
  if (rest) {
    rest.cut = true;
    yield rest;
  }
}

module.exports = { readRow, readHeader, isEnd, isBetween, lines };
