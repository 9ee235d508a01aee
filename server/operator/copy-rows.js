// A copy's rows as restore.sh takes them (operator/restore-postgres.js,
// operator/restore-sqlite.js): a copy handed over from another machine is
// input like an upload, so each of its rows is read by strict rules of our
// own into the live column's kind and checked as an upload is checked
// before anything is written; its ids must leave room for uploads; and no
// live build may be removed, nor its share link come to open another
// build, unasked.
//
// API (kept stable; both restores use it):
//   ID_MAX, ID_ROOM             the id bound, and the ids a restore must leave below it
//   idBoundFault(highest, what) why a copy (or its mark) whose highest id is
//                               `highest` is refused, or null
//   markRaised(mark, live)      what a restore says when the copy took the
//                               highest id handed out from live to mark, or ''
//   lostIds(top)                a lost machine's copy (restore.sh
//                               --lost-machine): the highest id that machine
//                               may have handed out after the copy, whose
//                               highest is top
//   lostSaid(next, from, to)    what such a restore says of the ids it skipped
//   columnOf(name, type)        { name, kind, length } for a live column of that
//                               declared type (PostgreSQL's data_type or
//                               SQLite's), or null for a type no restore takes
//   fromText(column, text)      a value of a COPY text-format field (decoded;
//                               null for \N) in the column's kind
//   fromSqlite(column, value)   a value as better-sqlite3 reads it, likewise
//     Values: id and integer a Number, text a string, boolean true/false,
//     time the UTC text 'YYYY-MM-DD HH:MM:SS.ffffff', or null. Both throw a
//     RowFault ({ column, reason }) for a value the column cannot take.
//   checkRow(table, columns, raw, read, { upload = true } = {})
//                               the row's values (an array, columns' order)
//                               read by `read` (fromText or fromSqlite) and
//                               checked by the upload's rules (upload: false,
//                               for rows already checked so, only read);
//                               throws a CopyFault whose message names the
//                               table, the id and the column
//   timeMs(time)                a time value as SQLite's milliseconds
//   buildKey(character, buildinfo)
//                               what makes a build the same build: equal keys;
//                               md5 of `${character}:${buildinfo}` in hex, as
//                               PostgreSQL's md5(character || ':' || buildinfo)
//   SHOWN                       [column, what it is called]: the fields
//                               beside the record that the app and the
//                               share page show (columns as the framework
//                               names them in the database)
//   buildFace({ key, verified, official, title, text, created, updated })
//                               a build as a reader sees it, in one string:
//                               key its buildKey, title and text the md5 of
//                               their text in hex (as PostgreSQL's md5) or
//                               null, created and updated its times in
//                               milliseconds or null; faceOf(row) makes it
//                               of the values
//   faceDiff(live, copy)        null for the same face; 'record' for another
//                               character or record; else the SHOWN names
//                               that differ
//   liveLosses(removed, changed, late, altered = {})
//                               what a restore would take from the live
//                               server: the ids of the builds the copy does
//                               not hold (removed: their links then open
//                               nothing), of those it holds with another
//                               record (changed: their links open the
//                               copy's), of those whose SHOWN fields it
//                               holds otherwise (altered: name to ids), and
//                               how many of them came after the restore's
//                               first look (late). { count, fault(flag):
//                               the refusal, or null, done(flag): what the
//                               restore says it did }
const crypto = require('crypto');
const { checkUpload } = require('../src/lib/uploads/upload-check');
const { ID_MAX } = require('../src/lib/open/public-api');

// Ids a restore leaves free below the bound: a year of uploads at any
// rate this server has seen many times over.
const ID_ROOM = 1000000;

class RowFault extends Error {
  constructor(column, reason) {
    super(reason);
    this.column = column;
    this.reason = reason;
  }
}

class CopyFault extends Error {}

const said = (value) => {
  const text = typeof value === 'bigint' ? `${value}` : JSON.stringify(value);
  return text === undefined ? String(value) : text.length > 60 ? `${text.slice(0, 57)}...` : text;
};

// What a restore says when the copy's ids took the mark above the live
// server's own (for good: no id at or below it is handed out again), with
// the ids that leaves below the bound; '' when it did not.
function markRaised(mark, live) {
  if (!(mark > live)) return '';
  return `the copy's ids raised the highest id handed out from ${live} to ${mark} for good, which leaves ${ID_MAX - mark} ids below the bound ${ID_MAX} for uploads`;
}

// The copy is all that is left of a machine that went on taking uploads
// after it: their ids are unknown, and handed out again here a lost
// build's share link would open another player's build. No history of the
// copy's bounds how fast that machine took uploads after it (a burst, days
// of failed copies), so the skip is a margin no server reaches between two
// copies: ids are 32-bit, and ten million of them cost nothing but a gap.
// The bound's room is kept.
const LOST_MARGIN = 10000000;
function lostIds(top) {
  return Math.max(top, Math.min(top + LOST_MARGIN, ID_MAX - ID_ROOM));
}

function lostSaid(next, from, to) {
  if (to < from) return `next id ${next}: past every id the lost machine may have handed out (up to ${to})`;
  return `next id ${next}: ids ${from}-${to} skipped, as the lost machine may have handed them out`;
}

function idBoundFault(highest, what) {
  if (!(Number(highest) > ID_MAX - ID_ROOM)) return null;
  return `${what} holds id ${highest}, which leaves fewer than ${ID_ROOM} ids below the bound ${ID_MAX} for uploads (a share link's id is a 32-bit number)`;
}

// ---- the live column's kind ----

function columnOf(name, type) {
  const t = String(type).toLowerCase().trim();
  if (name === 'id') return /^(integer|int|int4|bigint|int8|serial)$/.test(t) ? { name, kind: 'id' } : null;
  if (/^(integer|int|int4|bigint|int8|smallint|int2)$/.test(t)) return { name, kind: 'integer' };
  if (/^(boolean|bool)$/.test(t)) return { name, kind: 'boolean' };
  if (/^(timestamp( ?\(\d\))?( without time zone)?|datetime)$/.test(t)) return { name, kind: 'time' };
  const sized = /^(character varying|varchar)\s*\(\s*(\d+)\s*\)$/.exec(t);
  if (sized) return { name, kind: 'text', length: Number(sized[2]) };
  if (/^(text|character varying|varchar)$/.test(t)) return { name, kind: 'text' };
  return null;
}

// ---- values ----

const WHOLE = /^(0|[1-9][0-9]{0,9})$/;
const INTEGER = /^-?(0|[1-9][0-9]{0,9})$/;

function whole(column, n) {
  if (column.kind === 'id') {
    if (!Number.isSafeInteger(n) || n < 1 || n > ID_MAX) throw new RowFault(column.name, `${said(n)} is not an id from 1 to ${ID_MAX}`);
  } else if (!Number.isSafeInteger(n) || n < -2147483648 || n > 2147483647) {
    throw new RowFault(column.name, `${said(n)} is not a whole number`);
  }
  return n;
}

function text(column, value) {
  if (typeof value !== 'string') throw new RowFault(column.name, `${said(value)} is not text`);
  if (!value.isWellFormed()) throw new RowFault(column.name, 'holds a lone surrogate, no UTF-8 text');
  if (value.includes('\0')) throw new RowFault(column.name, 'holds a NUL character');
  if (column.length && value.length > column.length && [...value].length > column.length) throw new RowFault(column.name, `is longer than ${column.length} characters`);
  return value;
}

const DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const pad = (n, width) => String(n).padStart(width, '0');

// A time as PostgreSQL's ISO style or JavaScript's writes it, a date and a
// time of day with up to six decimals and at most a zone offset (none: UTC,
// as the server keeps every time), read by hand so nothing is guessed.
const TIME = /^([0-9]{4})-([0-9]{2})-([0-9]{2})[ T]([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\.([0-9]{1,6}))?(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?$/;
function timeFromText(column, value) {
  const m = TIME.exec(value);
  if (!m) throw new RowFault(column.name, `${said(value)} is no time`);
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > (month === 2 && !leap ? 28 : DAYS[month - 1]) || hour > 23 || minute > 59 || second > 59)
    throw new RowFault(column.name, `${said(value)} is no time`);
  const micro = Number((m[7] || '').padEnd(6, '0'));
  let offset = 0;
  if (m[8] && m[8] !== 'Z') {
    const zone = /^([+-])([0-9]{2}):?([0-9]{2})?$/.exec(m[8]);
    const hours = Number(zone[2]);
    const minutes = Number(zone[3] || 0);
    if (hours > 15 || minutes > 59) throw new RowFault(column.name, `${said(value)} is no time`);
    offset = (zone[1] === '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  if (!offset) return `${m[1]}-${m[2]}-${m[3]} ${m[4]}:${m[5]}:${m[6]}.${pad(micro, 6)}`;
  // Date.UTC would take a year below 100 as 19xx.
  const d = new Date(0);
  d.setUTCFullYear(year, month - 1, day);
  d.setUTCHours(hour, minute - offset, second, 0);
  return utcText(column, d.getTime(), micro);
}

function utcText(column, ms, micro) {
  const d = new Date(ms);
  if (Number.isNaN(d.getTime()) || d.getUTCFullYear() < 1 || d.getUTCFullYear() > 9999) throw new RowFault(column.name, 'is no time');
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)} ${pad(d.getUTCHours(), 2)}:${pad(d.getUTCMinutes(), 2)}:${pad(d.getUTCSeconds(), 2)}.${pad(micro, 6)}`;
}

// The framework keeps SQLite's times as milliseconds since 1970.
const MS_MAX = 253402300799999;
function timeFromMs(column, n) {
  if (!Number.isSafeInteger(n) || n < 0 || n > MS_MAX) throw new RowFault(column.name, `${said(n)} is no time`);
  return utcText(column, n - (n % 1000), (n % 1000) * 1000);
}

function timeMs(time) {
  const m = TIME.exec(time);
  const d = new Date(0);
  d.setUTCFullYear(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  d.setUTCHours(Number(m[4]), Number(m[5]), Number(m[6]), Math.floor(Number((m[7] || '').padEnd(6, '0')) / 1000));
  return d.getTime();
}

// As pg_dump writes a flag (t, f), and as a person or SQLite might (true,
// false, 1, 0); nothing else ('yes' is no flag).
const FLAGS = { t: true, true: true, 1: true, f: false, false: false, 0: false };

function fromText(column, value) {
  if (value === null) return null;
  switch (column.kind) {
    case 'id':
    case 'integer':
      if (!(column.kind === 'id' ? WHOLE : INTEGER).test(value)) throw new RowFault(column.name, `${said(value)} is not ${column.kind === 'id' ? 'an id' : 'a whole number'}`);
      return whole(column, Number(value));
    case 'boolean':
      if (!Object.hasOwn(FLAGS, value)) throw new RowFault(column.name, `${said(value)} is not true or false`);
      return FLAGS[value];
    case 'time':
      return timeFromText(column, value);
    case 'text':
      return text(column, value);
    default:
      throw new RowFault(column.name, `is of a kind no restore takes (${column.kind})`);
  }
}

function fromSqlite(column, value) {
  if (value === null || value === undefined) return null;
  if (Buffer.isBuffer(value) || value instanceof Uint8Array) throw new RowFault(column.name, 'holds bytes, not a value');
  const number = typeof value === 'bigint' ? (value >= -(2n ** 53n) && value <= 2n ** 53n ? Number(value) : NaN) : value;
  switch (column.kind) {
    case 'id':
    case 'integer':
      if (typeof number === 'string') return fromText(column, number);
      if (typeof number !== 'number') throw new RowFault(column.name, `${said(value)} is not a whole number`);
      return whole(column, number);
    case 'boolean':
      if (number === 1 || number === 0) return number === 1;
      if (typeof number === 'string' && Object.hasOwn(FLAGS, number)) return FLAGS[number];
      throw new RowFault(column.name, `${said(value)} is not true or false`);
    case 'time':
      if (typeof number === 'number') return timeFromMs(column, number);
      if (typeof number === 'string') return /^[0-9]{1,15}$/.test(number) ? timeFromMs(column, Number(number)) : timeFromText(column, number);
      throw new RowFault(column.name, `${said(value)} is no time`);
    case 'text':
      return text(column, number);
    default:
      throw new RowFault(column.name, `is of a kind no restore takes (${column.kind})`);
  }
}

// ---- a row, as an upload is checked ----

const DIGEST = /^[0-9a-f]{64}$/;
// Columns that a build must have set, besides the id, when the copy has
// them (an older copy without one takes the column's default).
const REQUIRED = { dbuilds: ['character', 'buildinfo', 'verified'] };

// A video's links are opened by the app as they stand: http or https with
// a host, as content.sh takes them, never javascript:, file: or the like.
const VIDEO_LINKS = ['videolink', 'videoimagelink', 'dbuildlink'];
const WEB_ADDRESS = /^https?:\/\/[^/?#\s]/i;

// values: by column name. The first fault, or null.
function rowFault(table, values) {
  if (table === 'd_videos') {
    for (const name of VIDEO_LINKS)
      if (typeof values[name] === 'string' && !WEB_ADDRESS.test(values[name])) return { column: name, reason: `${said(values[name])} is no http or https address` };
  }
  for (const name of REQUIRED[table] || []) {
    if (values[name] === null) return { column: name, reason: 'is empty' };
  }
  if (table === 'dbuilds') {
    const checked = checkUpload({ data: { character: values.character, buildinfo: values.buildinfo } });
    if (checked.error) return { column: /"character"/.test(checked.error) ? 'character' : 'buildinfo', reason: `refused as an upload: ${checked.error}` };
    const digest = values.record_digest;
    if (digest !== null && digest !== undefined && !DIGEST.test(digest)) return { column: 'record_digest', reason: `${said(digest)} is no digest` };
  }
  return null;
}

// raw: the row's values as the copy holds them, in columns' order (each
// column { name, kind, length }). Returns the values read.
function checkRow(table, columns, raw, read, { upload = true } = {}) {
  const key = columns.findIndex((c) => c.name === 'id');
  let id = null;
  const values = new Array(columns.length);
  const named = {};
  try {
    if (key < 0) throw new RowFault('id', 'is missing');
    values[key] = read(columns[key], raw[key]);
    if (values[key] === null) throw new RowFault('id', 'is empty');
    id = values[key];
    for (let k = 0; k < columns.length; k++) {
      if (k !== key) values[k] = read(columns[k], raw[k]);
      named[columns[k].name] = values[k];
    }
    const fault = upload ? rowFault(table, named) : null;
    if (fault) throw new RowFault(fault.column, fault.reason);
  } catch (e) {
    if (!(e instanceof RowFault)) throw e;
    throw new CopyFault(`the copy's row of ${table}${id === null ? '' : ` with id ${id}`}, column ${e.column}: ${e.reason}`);
  }
  return values;
}

// ---- share links ----

const buildKey = (character, buildinfo) => crypto.createHash('md5').update(`${character}:${buildinfo}`, 'utf8').digest('hex');

// A reader of a share link or of the app's library sees these beside the
// character and the record: a copy changing one of them changes what the
// link shows, though it opens the same build. The times by the names the
// API shows them under.
const SHOWN = [
  ['verified', 'verified flag'],
  ['official', 'official flag'],
  ['c_ntitle', 'title'],
  ['c_ninfo', 'text'],
  ['created_at', 'createdAt'],
  ['updated_at', 'updatedAt'],
];
const md5 = (text) => crypto.createHash('md5').update(text, 'utf8').digest('hex');
// A flag missing from a copy is the column's default, false; a NULL
// official reads as false too (the app shows no badge either way).
const flag = (value) => (value === null || value === undefined || value === false || value === 0 || value === 0n || value === '0' || value === 'f' ? '0' : '1');
const digestOf = (value) => (value === null || value === undefined ? '-' : value);
// A time as SQLite keeps it (milliseconds, as a number or digits), as a
// copy's text gives it (any zone) or as a driver reads it (a Date): its
// milliseconds, so one instant is one value whichever database held it.
// Text that is no time is its digest, unlike any time.
function msOf(time) {
  if (time === null || time === undefined) return null;
  if (time instanceof Date) return time.getTime();
  if (typeof time === 'number' || typeof time === 'bigint') return Number(time);
  if (/^[0-9]{1,15}$/.test(time)) return Number(time);
  try {
    return timeMs(timeFromText({ name: 'time' }, time));
  } catch (e) {
    if (e instanceof RowFault) return `text ${md5(time)}`;
    throw e;
  }
}
function buildFace({ key, verified, official, title, text, created = null, updated = null }) {
  return `${key}|${flag(verified)}${flag(official)}|${digestOf(title)}|${digestOf(text)}|${digestOf(msOf(created))}|${digestOf(msOf(updated))}`;
}
const faceOf = (row) =>
  buildFace({
    key: buildKey(row.character, row.buildinfo),
    verified: row.verified,
    official: row.official,
    title: row.c_ntitle === null || row.c_ntitle === undefined ? null : md5(row.c_ntitle),
    text: row.c_ninfo === null || row.c_ninfo === undefined ? null : md5(row.c_ninfo),
    created: row.created_at,
    updated: row.updated_at,
  });
function faceDiff(live, copy) {
  if (live === copy) return null;
  const a = live.split('|');
  const b = copy.split('|');
  if (a[0] !== b[0]) return 'record';
  const values = (parts) => [parts[1][0], parts[1][1], ...parts.slice(2)];
  const [x, y] = [values(a), values(b)];
  return SHOWN.filter((_, k) => x[k] !== y[k]).map(([, name]) => name);
}

// Ids said as ranges ("4-8, 12"): the first few, then how many more.
const RANGES_SAID = 10;
function idRanges(ids) {
  const ranges = [];
  for (const id of [...ids].sort((a, b) => a - b)) {
    const last = ranges[ranges.length - 1];
    if (last && id === last[1] + 1) last[1] = id;
    else ranges.push([id, id]);
  }
  const shown = ranges.slice(0, RANGES_SAID).map(([a, b]) => (a === b ? `${a}` : `${a}-${b}`));
  const more = ranges.slice(RANGES_SAID).reduce((n, [a, b]) => n + b - a + 1, 0);
  return `${ids.length === 1 ? 'id' : 'ids'} ${shown.join(', ')}${more ? ` and ${more} more` : ''}`;
}

const builds = (n) => `${n} live build${n === 1 ? '' : 's'}`;
const links = (n) => `${n} live share link${n === 1 ? '' : 's'}`;

// altered: { name of SHOWN: ids }, gathered from faceDiff.
function liveLosses(removed, changed, late, altered = {}) {
  const lateSaid = late ? `; ${late} of them uploaded after the restore's first look` : '';
  const fields = SHOWN.map(([, name]) => name).filter((name) => altered[name] && altered[name].length);
  const alteredIds = new Set(fields.flatMap((name) => altered[name]));
  return {
    removed,
    changed,
    altered,
    late,
    count: removed.length + changed.length + alteredIds.size,
    fault(flag = '--replace-links') {
      if (!this.count) return null;
      const parts = [];
      if (removed.length) parts.push(`${builds(removed.length)} (${idRanges(removed)}) would be removed: the copy does not hold ${removed.length === 1 ? 'it' : 'them'}, so ${removed.length === 1 ? 'its share link' : 'their share links'} would open nothing`);
      if (changed.length) parts.push(`${links(changed.length)} (${idRanges(changed)}) would open another build: the copy holds ${changed.length === 1 ? 'that id' : 'those ids'} with another record`);
      for (const name of fields) parts.push(`the ${name} of ${builds(altered[name].length)} (${idRanges(altered[name])}) would change: the copy holds ${altered[name].length === 1 ? 'it' : 'them'} with another`);
      return `${parts.join('; ')}${lateSaid}. To restore it all the same, run again with ${flag}`;
    },
    done(flag = '--replace-links') {
      const parts = [];
      if (removed.length) parts.push(`removed ${builds(removed.length)} the copy does not hold (${idRanges(removed)})`);
      if (changed.length) parts.push(`${links(changed.length)} (${idRanges(changed)}) now open${changed.length === 1 ? 's' : ''} the copy's build${changed.length === 1 ? '' : 's'}`);
      for (const name of fields) parts.push(`changed the ${name} of ${builds(altered[name].length)} (${idRanges(altered[name])}) to the copy's`);
      return parts.length ? `${parts.join('; ')}${lateSaid} (${flag})` : '';
    },
  };
}

// Sorts each live build the copy would not leave as it is (liveFaces: id
// to its face, ascending, or [id, face] pairs; copyFaces: a Map of the
// copy's) into liveLosses' lists; `seen`, the ids of a first look, counts
// the others as late.
function lossesAmong(liveFaces, copyFaces, seen = null) {
  const removed = [];
  const changed = [];
  const altered = {};
  let late = 0;
  for (const [id, face] of liveFaces) {
    const theirs = copyFaces.get(id);
    if (theirs === undefined) removed.push(id);
    else {
      const diff = faceDiff(face, theirs);
      if (!diff) continue;
      if (diff === 'record') changed.push(id);
      else for (const name of diff) (altered[name] = altered[name] || []).push(id);
    }
    if (seen && !seen.has(id)) late += 1;
  }
  return liveLosses(removed, changed, late, altered);
}

module.exports = { ID_MAX, ID_ROOM, RowFault, CopyFault, idBoundFault, markRaised, lostIds, lostSaid, columnOf, fromText, fromSqlite, rowFault, checkRow, timeMs, buildKey, SHOWN, buildFace, faceOf, faceDiff, idRanges, liveLosses, lossesAmong };
