// The node part of content.sh: the operator's content straight in the
// database the server uses, found as run.sh finds it. Plain statements with
// parameters: the lists' totals follow by the triggers on the builds' table
// (src/lib/lists/build-lists.js), and times are written as the framework writes
// them (SQLite: milliseconds since 1970; PostgreSQL: zoneless UTC, this
// process keeping UTC like the server's, src/lib/data/clock.js). A change is an
// update like any other: the item comes first in its lists, as the
// framework's own update would have it.
const fs = require('fs');
const path = require('path');
const { serverDatabase } = require('./cluster');
const { dataDir } = require('./data-dir');
const { demoBuilds, demoVideos } = require('../src/lib/data/seed');
const { RELEASE, versionFault, appReading } = require('../src/lib/data/version');
const { durableSqlite } = require('../src/lib/data/durable');

const STATE = dataDir();

const USAGE = `usage: server/content.sh [--postgres] COMMAND
  list                                  the videos and the verified builds, newest first
  video add --title T --user U --link URL --image URL [--build URL] [--description TEXT]
  video change ID [--title T] [--user U] [--link URL] [--image URL] [--build URL] [--description TEXT]
                                        (--build '' or --description '' takes it away)
  video remove ID
  build verify ID [--title T] [--info TEXT]
  build unverify ID                     (no longer official either)
  build official ID                     (verified as well)
  build unofficial ID
  version                               the version the app's update check is answered with
  version set VERSION                   (whole numbers joined by dots, such as 2.2)
  demo remove                           the demo content of run.sh --demo, and nothing else
The database is run.sh's: data.db in the data folder (LUMIVANE_DATA_DIR,
server/.tmp by default), with --postgres run.sh's own
cluster, or with DATABASE_CLIENT=postgres the one DATABASE_URL or
DATABASE_HOST/PORT/NAME/USERNAME/PASSWORD name.`;

// A mistake in the command: said with the usage, status 2.
class UsageError extends Error {}
// Anything else that stops the command: said alone, status 1.
class Refused extends Error {}

// ---- the command line ----

// An argument whose bytes are not UTF-8. Node reads its arguments as UTF-8
// and puts U+FFFD in place of such bytes, which would be stored as if
// typed; the kernel keeps the bytes as given (/proc/self/cmdline). Refused
// where a value is taken; as a word, it reads with U+FFFD and matches none.
class NotText {
  constructor(text) {
    this.text = text;
  }

  toString() {
    return this.text;
  }
}

// The arguments after the script's name, each a string or a NotText.
function givenArguments() {
  const args = process.argv.slice(2);
  let raw;
  try {
    raw = fs.readFileSync('/proc/self/cmdline');
  } catch (e) {
    throw new Refused(`cannot read this command's arguments as given (/proc/self/cmdline: ${e.code || e.message})`);
  }
  const words = [];
  for (let at = 0; at < raw.length; ) {
    const end = raw.indexOf(0, at);
    words.push(raw.subarray(at, end === -1 ? raw.length : end));
    at = end === -1 ? raw.length : end + 1;
  }
  const given = words.slice(words.length - args.length);
  const strict = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  return args.map((arg, i) => {
    let text;
    try {
      text = strict.decode(given[i]);
    } catch (e) {
      return new NotText(arg);
    }
    if (text !== arg) throw new Refused(`cannot read this command's arguments as given: /proc/self/cmdline holds others`);
    return text;
  });
}

const STRING_MAX = 255; // the framework's string columns (varchar(255))
const TEXT_MAX = 10000;
const VIDEO_OPTIONS = {
  '--title': ['title', 'text'],
  '--user': ['user', 'text'],
  '--link': ['videolink', 'link'],
  '--image': ['videoimagelink', 'link'],
  '--build': ['dbuildlink', 'link', { optional: true }],
  '--description': ['description', 'long', { optional: true }],
};
const VERIFY_OPTIONS = {
  '--title': ['CNtitle', 'text', { optional: true }],
  '--info': ['CNinfo', 'long', { optional: true }],
};
const REQUIRED = ['--title', '--user', '--link', '--image'];

// A link is stored as given, never mended: what is stored is what the app
// opens (http or https with a host, nothing else), what the website shows
// and what a player's browser reads, and each mends a broken one its own
// way (http:///x was read as http://x/, http:x.example as
// http://x.example/). So it is an address as written: http:// or https://,
// a host, no user name or password (players would see them), in the
// characters an address holds (a space or a letter outside ASCII
// percent-encoded).
const LINK_START = /^https?:\/\/([^/?#]*)/i;
const ADDRESS_CHARACTERS = /^(?:[A-Za-z0-9\-._~!$&'()*+,;=:@/?#[\]]|%[0-9A-Fa-f]{2})*$/;

function checkLink(option, value) {
  const start = LINK_START.exec(value);
  if (!start) throw new UsageError(`${option} must be an http or https address: ${value}`);
  if (!ADDRESS_CHARACTERS.test(value)) {
    // Only spaces and letters outside ASCII have one escaped form to offer.
    const escaped = ADDRESS_CHARACTERS.test(value.replace(/[ \u0080-\u{10ffff}]/gu, '')) && URL.canParse(value) ? ` (escaped: ${new URL(value).href})` : '';
    throw new UsageError(`${option} holds a space or a character an address does not: ${value}${escaped}`);
  }
  const authority = start[1];
  if (authority === '') throw new UsageError(`${option} has no host: ${value}`);
  if (authority.includes('@')) throw new UsageError(`${option} holds a user name or password, which players would see: give the address without them`);
  if (!URL.canParse(value)) throw new UsageError(`${option} is not an address: ${value}`);
  return value;
}

function checkValue(option, kind, value, { optional = false } = {}) {
  if (optional && value === '') return null;
  if (value === undefined) throw new UsageError(`${option} needs a value`);
  if (value instanceof NotText) throw new UsageError(`${option} is not UTF-8 text`);
  if (value.trim() === '') throw new UsageError(`${option} is empty`);
  // Line breaks and tabs in a description only; no other control character anywhere.
  const controls = kind === 'long' ? /[\u0000-\u0008\u000b-\u001f\u007f]/ : /[\u0000-\u001f\u007f]/;
  if (controls.test(value)) throw new UsageError(`${option} holds a control character`);
  const max = kind === 'long' ? TEXT_MAX : STRING_MAX;
  if ([...value].length > max) throw new UsageError(`${option} is longer than ${max} characters`);
  return kind === 'link' ? checkLink(option, value) : value;
}

function options(args, known) {
  const values = {};
  for (let i = 0; i < args.length; i += 2) {
    const option = args[i];
    if (!Object.hasOwn(known, option)) throw new UsageError(`unknown option ${option}`);
    const [field, kind, flags] = known[option];
    if (Object.hasOwn(values, field)) throw new UsageError(`${option} given twice`);
    values[field] = checkValue(option, kind, args[i + 1], flags);
  }
  return values;
}

function idOf(word, what) {
  if (word === undefined) throw new UsageError(`which ${what}? give its id`);
  if (!/^[1-9][0-9]{0,14}$/.test(word)) throw new UsageError(`${what} ids are whole numbers from 1: not ${word}`);
  return Number(word);
}

// What to do, from the words after the options of content.sh itself.
function parse(args) {
  const [noun, verb, ...rest] = args;
  const full = `${noun || ''} ${verb || ''}`.trim();
  if (noun === 'list') {
    if (args.length > 1) throw new UsageError(`list takes nothing more: ${args.slice(1).join(' ')}`);
    return { action: 'list' };
  }
  if (noun === 'video' && verb === 'add') {
    const values = options(rest, VIDEO_OPTIONS);
    const missing = REQUIRED.filter((option) => !Object.hasOwn(values, VIDEO_OPTIONS[option][0]));
    if (missing.length) throw new UsageError(`video add needs ${missing.join(', ')}`);
    return { action: 'video add', values };
  }
  if (noun === 'video' && verb === 'change') {
    const id = idOf(rest[0], 'video');
    const values = options(rest.slice(1), VIDEO_OPTIONS);
    if (Object.keys(values).length === 0) throw new UsageError('video change: nothing to change');
    return { action: full, id, values };
  }
  if (noun === 'version' && verb === undefined) return { action: 'version' };
  if (noun === 'version' && verb === 'set') {
    if (rest.length !== 1) throw new UsageError(rest.length ? `version set takes one version: ${rest.join(' ')}` : 'version set needs a version, such as 2.2');
    const [version] = rest;
    const fault = version instanceof NotText ? 'it is not UTF-8 text' : versionFault(version);
    if (fault) throw new UsageError(`not a version: ${JSON.stringify(String(version))} (${fault}); give whole numbers joined by dots, such as 2.2 or 2.3.1`);
    return { action: full, version };
  }
  if (noun === 'demo' && verb === 'remove') {
    if (rest.length) throw new UsageError(`demo remove takes nothing more: ${rest.join(' ')}`);
    return { action: full };
  }
  if (noun === 'build' && verb === 'verify') return { action: full, id: idOf(rest[0], 'build'), values: options(rest.slice(1), VERIFY_OPTIONS) };
  if ((noun === 'video' && verb === 'remove') || (noun === 'build' && ['unverify', 'official', 'unofficial'].includes(verb))) {
    if (rest.length > 1) throw new UsageError(`${full} takes one id: ${rest.join(' ')}`);
    return { action: full, id: idOf(rest[0], noun) };
  }
  throw new UsageError(args.length ? `unknown command: ${full}` : 'no command');
}

// ---- the database ----

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// One interface over both: statements written with ? for their values.
async function openDatabase(settings) {
  if (settings.client === 'sqlite') {
    const file = settings.connection.filename;
    if (!fs.existsSync(file)) throw new Refused(`no database at ${file}: start the server once (server/run.sh), or add --postgres for run.sh's cluster`);
    const Database = require('better-sqlite3');
    // Waits up to 5 s for the server's lock, as its own writes are short.
    const db = new Database(file, { fileMustExist: true, timeout: 5000 });
    // Its changes flushed at commit, as the server's own (src/lib/data/durable.js).
    durableSqlite(db);
    return {
      postgres: false,
      // The write lock first, as the server's uploads take it.
      transaction: async (work) => {
        db.exec('BEGIN IMMEDIATE');
        try {
          const done = await work();
          db.exec('COMMIT');
          return done;
        } catch (e) {
          if (db.inTransaction) db.exec('ROLLBACK');
          throw e;
        }
      },
      table: quote,
      flag: (on) => (on ? 1 : 0),
      now: () => Date.now(),
      rows: async (sql, values = []) => db.prepare(sql).all(...values),
      change: async (sql, values = []) => db.prepare(sql).run(...values).changes,
      close: async () => db.close(),
    };
  }
  const { Client } = require('pg');
  const { schema = 'public', ...connection } = settings.connection;
  const client = new Client(connection);
  try {
    await client.connect();
  } catch (e) {
    throw new Refused(`cannot reach the database (${e.message}): is it running? server/run.sh --postgres starts run.sh's own`);
  }
  const numbered = (sql) => {
    let n = 0;
    return sql.replace(/\?/g, () => `$${++n}`);
  };
  return {
    postgres: true,
    transaction: async (work) => {
      await client.query('BEGIN');
      try {
        const done = await work();
        await client.query('COMMIT');
        return done;
      } catch (e) {
        await client.query('ROLLBACK').catch(() => {});
        throw e;
      }
    },
    table: (name) => `${quote(schema)}.${quote(name)}`,
    flag: (on) => on,
    now: () => new Date(),
    rows: async (sql, values = []) => (await client.query(numbered(sql), values)).rows,
    change: async (sql, values = []) => (await client.query(numbered(sql), values)).rowCount,
    close: async () => client.end(),
  };
}

// ---- the commands ----

const COLUMNS = { CNtitle: 'c_ntitle', CNinfo: 'c_ninfo' };
const column = (field) => quote(COLUMNS[field] || field);
const when = (value) => new Date(typeof value === 'string' && /^[0-9]+$/.test(value) ? Number(value) : value).toISOString().replace(/\.[0-9]+Z$/, 'Z');

async function update(db, table, id, values, what) {
  const fields = Object.keys(values);
  const done = await db.change(
    `UPDATE ${db.table(table)} SET ${[...fields.map((f) => `${column(f)} = ?`), '"updated_at" = ?'].join(', ')} WHERE "id" = ?`,
    [...fields.map((f) => values[f]), db.now(), id],
  );
  if (done === 0) throw new Refused(`no ${what} with id ${id}`);
}

async function list(db) {
  const videos = await db.rows(
    `SELECT "id", "title", "user", "videolink", "videoimagelink", "dbuildlink", "description", "updated_at" FROM ${db.table('d_videos')} ORDER BY "updated_at" DESC, "id" DESC`,
  );
  const lines = [`videos: ${videos.length}`];
  for (const v of videos) {
    lines.push(`  ${v.id}  ${when(v.updated_at)}  ${JSON.stringify(v.title)} by ${v.user}  ${v.videolink}  image ${v.videoimagelink}${v.dbuildlink != null ? `  build ${v.dbuildlink}` : ''}`);
    if (v.description != null) lines.push(`      ${JSON.stringify(v.description)}`);
  }
  const builds = await db.rows(
    `SELECT "id", "character", "official", "c_ntitle", "c_ninfo", "updated_at" FROM ${db.table('dbuilds')} WHERE "verified" = ? ORDER BY "updated_at" DESC, "id" DESC`,
    [db.flag(true)],
  );
  lines.push(`verified builds: ${builds.length}`);
  for (const b of builds) {
    lines.push(`  ${b.id}  ${when(b.updated_at)}  ${b.character}${b.official ? '  official' : ''}${b.c_ntitle != null ? `  ${JSON.stringify(b.c_ntitle)}` : ''}`);
    if (b.c_ninfo != null) lines.push(`      ${JSON.stringify(b.c_ninfo)}`);
  }
  return lines.join('\n');
}

// The version answered: the row the maker set (the framework reads the
// first), else the release's.
async function versionSet(db) {
  const [row] = await db.rows(`SELECT "version" FROM ${db.table('versions')} ORDER BY "id" LIMIT 1`);
  return row && row.version != null ? row.version : null;
}

async function setVersion(db, version) {
  return db.transaction(async () => {
    // Two sets at once must not both find no row and add one each.
    if (db.postgres) await db.change(`LOCK TABLE ${db.table('versions')} IN SHARE ROW EXCLUSIVE MODE`);
    const was = await versionSet(db);
    const now = db.now();
    if ((await db.change(`UPDATE ${db.table('versions')} SET "version" = ?, "updated_at" = ?`, [version, now])) === 0)
      await db.change(`INSERT INTO ${db.table('versions')} ("version", "created_at", "updated_at") VALUES (?, ?, ?)`, [version, now, now]);
    return was;
  });
}

// 1-3, 5, 7-9
function idRanges(ids) {
  const parts = [];
  for (let i = 0; i < ids.length; ) {
    let j = i;
    while (j + 1 < ids.length && ids[j + 1] === ids[j] + 1) ++j;
    parts.push(j === i ? `${ids[i]}` : `${ids[i]}-${ids[j]}`);
    i = j + 1;
  }
  return parts.join(', ');
}

// The demo's items are those under the ids the demo takes on a database
// that never held content, holding exactly what the demo made (its links
// with the server's address of the time, whichever it was). Anything else
// under those ids (a player's upload on a database never seeded, a video the
// maker changed) is kept and said.
const DEMO_IMAGE = /^(https?:\/\/[^/?#]+(?:\/[^?#]*)?)\/videos\/cover[0-9]+\.png$/;

function demoVideoMatches(row) {
  const base = DEMO_IMAGE.exec(row.videoimagelink || '');
  if (!base) return false;
  const demo = demoVideos(base[1])[row.id - 1];
  return !!demo && ['title', 'user', 'videolink', 'videoimagelink', 'dbuildlink', 'description'].every((field) => row[field] === demo[field]);
}

async function removeDemo(db) {
  return db.transaction(async () => {
    const builds = demoBuilds();
    const videos = demoVideos('');
    const found = {
      builds: await db.rows(`SELECT "id", "character", "buildinfo" FROM ${db.table('dbuilds')} WHERE "id" <= ? ORDER BY "id"`, [builds.length]),
      videos: await db.rows(`SELECT "id", "title", "user", "videolink", "videoimagelink", "dbuildlink", "description" FROM ${db.table('d_videos')} WHERE "id" <= ? ORDER BY "id"`, [videos.length]),
    };
    const isDemo = {
      builds: (row) => row.character === builds[row.id - 1].character && row.buildinfo === builds[row.id - 1].buildinfo,
      videos: demoVideoMatches,
    };
    const lines = [];
    for (const [kind, table] of [['videos', 'd_videos'], ['builds', 'dbuilds']]) {
      const removed = [];
      const kept = [];
      for (const row of found[kind]) {
        if (!isDemo[kind](row)) {
          kept.push(Number(row.id));
          continue;
        }
        await db.change(`DELETE FROM ${db.table(table)} WHERE "id" = ?`, [row.id]);
        removed.push(Number(row.id));
      }
      lines.push(removed.length ? `removed the demo's ${removed.length} ${kind}: ids ${idRanges(removed)}` : `no demo ${kind} in this database`);
      if (kept.length) lines.push(`  kept ${kept.length === 1 ? kind.slice(0, -1) : kind} ${idRanges(kept)}: under the demo's ids, but not what the demo made (changed since, or not the demo's)`);
    }
    return lines.join('\n');
  });
}

async function perform(db, command) {
  const { action, id, values } = command;
  switch (action) {
    case 'list':
      return list(db);
    case 'video add': {
      const fields = Object.keys(values);
      const now = db.now();
      const [added] = await db.rows(
        `INSERT INTO ${db.table('d_videos')} (${[...fields.map(column), '"created_at"', '"updated_at"'].join(', ')}) VALUES (${[...fields, 1, 2].map(() => '?').join(', ')}) RETURNING "id"`,
        [...fields.map((f) => values[f]), now, now],
      );
      return `video ${added.id} added: ${JSON.stringify(values.title)} by ${values.user}`;
    }
    case 'video change':
      await update(db, 'd_videos', id, values, 'video');
      return `video ${id} changed`;
    case 'video remove':
      if ((await db.change(`DELETE FROM ${db.table('d_videos')} WHERE "id" = ?`, [id])) === 0) throw new Refused(`no video with id ${id}`);
      return `video ${id} removed`;
    case 'build verify':
      await update(db, 'dbuilds', id, { verified: db.flag(true), ...values }, 'build');
      return `build ${id} verified`;
    case 'build unverify':
      await update(db, 'dbuilds', id, { verified: db.flag(false), official: db.flag(false) }, 'build');
      return `build ${id} no longer verified`;
    case 'build official':
      await update(db, 'dbuilds', id, { verified: db.flag(true), official: db.flag(true) }, 'build');
      return `build ${id} official (and verified)`;
    case 'version': {
      const version = await versionSet(db);
      return version === null
        ? `${RELEASE} (this release's: none set; server/content.sh version set VERSION sets one)`
        : `${version} (set with server/content.sh version set; this release is ${RELEASE})`;
    }
    case 'version set': {
      const was = await setVersion(db, command.version);
      const reading = appReading(command.version);
      return [`version ${command.version} set (was ${was === null ? `${RELEASE}, this release's` : was}): every server process answers it at the app's next check`, ...(reading ? [`note: ${reading}`] : [])].join('\n');
    }
    case 'demo remove':
      return removeDemo(db);
    case 'build unofficial':
      await update(db, 'dbuilds', id, { official: db.flag(false) }, 'build');
      return `build ${id} no longer official`;
    default:
      throw new Error(`no such action ${action}`);
  }
}

async function main(argv) {
  let args = argv;
  const localCluster = args[0] === '--postgres';
  if (localCluster) args = args.slice(1);
  if (args.length === 1 && ['help', '--help', '-h'].includes(args[0])) return USAGE;
  const command = parse(args);
  let settings;
  try {
    settings = serverDatabase(STATE, localCluster);
  } catch (e) {
    throw new Refused(e.message);
  }
  const db = await openDatabase(settings);
  try {
    return await perform(db, command);
  } catch (e) {
    if (e instanceof Refused) throw e;
    if (/SQLITE_BUSY/.test(String(e.code))) throw new Refused('the database stayed locked by another process for 5 s: try again');
    throw new Refused(`the database refused: ${e.message}`);
  } finally {
    await db.close().catch(() => {});
  }
}

if (require.main === module) {
  (async () => main(givenArguments()))().then(
    (text) => console.log(text),
    (e) => {
      if (e instanceof UsageError) {
        console.error(`${e.message}\n\n${USAGE}`);
        process.exitCode = 2;
      } else {
        console.error(e instanceof Refused ? e.message : e.stack);
        process.exitCode = 1;
      }
    },
  );
}

module.exports = { parse, USAGE };
