// A build's id is handed out once. Its share link (/build.html?id=N) is out
// in the world as soon as the upload is answered; a database restored from a
// copy made before that upload has its id sequence behind, and the next
// upload took N again, so the link opened another player's build. So the
// highest id ever handed out is kept where a restore does not reach it as
// well, and every insert first moves the sequence past it:
// - SQLite: a file beside the database (data.db.ids), which a copy put in
//   place of data.db leaves as it is;
// - PostgreSQL: a row in schema lumivane_ids, which the backup leaves out
//   (pg_dump -N lumivane_ids), so even a restore under running processes
//   does not take it back. restore.sh moves the sequence past it in the
//   restore's own transaction (operator/restore-postgres.js). Uploads are
//   not put in turn for the move: after a restore by other means two that
//   move the sequence at the same instant may meet on one id, which the
//   primary key refuses (that upload fails and is sent again), never a
//   second build under it.
// The mark is written in the upload's own transaction before the commit: a
// commit that fails leaves it ahead (an id skipped), never behind.
const fs = require('fs');
const path = require('path');

const TABLE = 'dbuilds';
const MARKS = 'lumivane_ids';
const quote = (name) => `"${name.replace(/"/g, '""')}"`;

function databaseOf(strapi) {
  const { client, connection } = strapi.config.get('database.connection');
  if (client === 'postgres') {
    const schema = (connection && connection.schema) || 'public';
    return { postgres: true, schema, table: `${quote(schema)}.${quote(TABLE)}`, key: `${schema}.${TABLE}` };
  }
  if (!connection || !connection.filename) throw new Error('the SQLite database has no file name');
  return { postgres: false, file: markFile(connection.filename) };
}

// ---- SQLite: the mark is a file of one number ----

const markFile = (databaseFile) => `${databaseFile}.ids`;

function readMark(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (e) {
    if (e.code === 'ENOENT') return 0;
    throw e;
  }
  if (!/^[0-9]{1,15}\n?$/.test(text)) throw new DamagedMark(`${file} should hold the highest build id handed out, and holds ${JSON.stringify(text.slice(0, 40))}`);
  return Number(text);
}

class DamagedMark extends Error {}

// The live mark as a start reads it: damaged, the start stops saying what
// to write into it.
function readLiveMark(file) {
  try {
    return readMark(file);
  } catch (e) {
    if (e instanceof DamagedMark) throw new DamagedMark(`${e.message}: ${markRemedy(file)}`);
    throw e;
  }
}

// What to write into a damaged mark: the highest id its database holds, the
// builds' or the sequence's (ids of builds since removed), read with the
// server's own SQLite package; a backup's own mark, when higher, instead.
function markRemedy(file) {
  const database = file.replace(/\.ids$/, '');
  const server = path.resolve(__dirname, '..', '..', '..');
  const script = `const D = require("better-sqlite3"), f = process.argv[1], d = new D(f), { id } = d.prepare("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), coalesce((SELECT max(id) FROM ${TABLE}), 0)) AS id").get("${TABLE}"); d.close(); require("fs").writeFileSync(f + ".ids", id + "\\n"); console.log(id)`;
  return `with the server stopped, write into it the highest id ${database} holds, as the user the server runs as (or the id in the newest backup's lumivane.db.ids, if higher): cd ${shellWord(server)} && node -e '${script}' ${shellWord(database)}`;
}

const shellWord = (word) => (/^[A-Za-z0-9_/.,:+@%=-]+$/.test(word) ? word : `'${word.replace(/'/g, "'\\''")}'`);

// Whole or not at all: a new file put in the old one's place. One that
// failed (a full disk) is not left in the data folder. On the disk before
// the upload's commit: the new file's bytes, then its name in the folder.
// Renamed unflushed, a power cut left the mark behind ids the database kept
// or answered, and they were handed out again.
function writeMark(file, id) {
  const part = `${file}.part`;
  try {
    const fd = fs.openSync(part, 'w', 0o600);
    try {
      fs.writeFileSync(fd, `${id}\n`);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(part, file);
    syncFolder(path.dirname(file));
  } catch (e) {
    // The write's own failure is the one told (database-down.js reads it).
    try {
      fs.unlinkSync(part);
    } catch (never) {
      // never made
    }
    throw e;
  }
}

// A filesystem that cannot flush a folder at all says EINVAL: as PostgreSQL
// does, that is no fault of the write.
function syncFolder(dir) {
  const fd = fs.openSync(dir, 'r');
  try {
    fs.fsyncSync(fd);
  } catch (e) {
    if (e.code !== 'EINVAL') throw e;
  } finally {
    fs.closeSync(fd);
  }
}

const SQLITE_SEQUENCE = `SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = '${TABLE}'), 0) AS seq, coalesce((SELECT max(id) FROM ${quote(TABLE)}), 0) AS top`;

async function raiseSqliteSequence(trx, mark) {
  await trx.raw(`UPDATE sqlite_sequence SET seq = ? WHERE name = '${TABLE}' AND seq < ?`, [mark, mark]);
  await trx.raw(`INSERT INTO sqlite_sequence (name, seq) SELECT '${TABLE}', ? WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = '${TABLE}')`, [mark]);
}

// ---- PostgreSQL: a row per builds' table, its sequence found by the column ----

const SEQUENCE = `pg_get_serial_sequence(?, 'id')::regclass`;
const SEQUENCE_VALUE = `coalesce(pg_sequence_last_value(${SEQUENCE}), 0)`;

async function raisePostgresSequence(trx, db, mark) {
  await trx.raw(`SELECT setval(${SEQUENCE}, ?) WHERE ${SEQUENCE_VALUE} < ?`, [db.table, mark, db.table, mark]);
}

// At start, inside the start-up lock: the mark takes in every id the
// database holds or its sequence has handed out (a database of before the
// mark, the demo content), and the sequence is moved past the mark (a
// database restored while the server was stopped). Returns the mark and the
// sequence's value found, which is below the mark after such a restore.
async function keepIdsAhead(strapi) {
  const db = databaseOf(strapi);
  return strapi.db.connection.transaction(async (trx) => {
    if (!db.postgres) {
      const [{ seq, top }] = await trx.raw(SQLITE_SEQUENCE);
      const mark = Math.max(readLiveMark(db.file), Number(seq), Number(top));
      await raiseSqliteSequence(trx, mark);
      writeMark(db.file, mark);
      return { mark, sequence: Number(seq) };
    }
    await trx.raw(`CREATE SCHEMA IF NOT EXISTS ${MARKS}`);
    await trx.raw(`CREATE TABLE IF NOT EXISTS ${MARKS}.handed_out (table_name text PRIMARY KEY, last_id bigint NOT NULL)`);
    const { rows: [{ sequence }] } = await trx.raw(`SELECT ${SEQUENCE_VALUE} AS sequence`, [db.table]);
    const { rows: [{ mark }] } = await trx.raw(
      `INSERT INTO ${MARKS}.handed_out AS h (table_name, last_id)
         SELECT ?, greatest(?::bigint, coalesce((SELECT max(id) FROM ${db.table}), 0))
       ON CONFLICT (table_name) DO UPDATE SET last_id = greatest(h.last_id, excluded.last_id) RETURNING last_id AS mark`,
      [db.key, sequence],
    );
    await raisePostgresSequence(trx, db, Number(mark));
    return { mark: Number(mark), sequence: Number(sequence) };
  });
}

// In the upload's transaction, before its insert.
async function beforeInsert(strapi, trx) {
  const db = databaseOf(strapi);
  if (!db.postgres) return raiseSqliteSequence(trx, readMark(db.file));
  const { rows } = await trx.raw(`SELECT last_id FROM ${MARKS}.handed_out WHERE table_name = ?`, [db.key]);
  if (rows.length) await raisePostgresSequence(trx, db, Number(rows[0].last_id));
  return undefined;
}

// In the upload's transaction, once the insert has given its id.
async function handedOut(strapi, trx, id) {
  const db = databaseOf(strapi);
  if (!db.postgres) {
    if (id > readMark(db.file)) writeMark(db.file, id);
    return;
  }
  await trx.raw(
    `INSERT INTO ${MARKS}.handed_out AS h (table_name, last_id) VALUES (?, ?)
     ON CONFLICT (table_name) DO UPDATE SET last_id = greatest(h.last_id, excluded.last_id)`,
    [db.key, id],
  );
}

module.exports = { keepIdsAhead, beforeInsert, handedOut, markFile, readMark, readLiveMark, writeMark, MARKS };
