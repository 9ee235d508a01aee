// The node part of operator/restore-postgres.sh: the content of a copy put
// back into the PostgreSQL database the server uses, found by its
// DATABASE_* settings, while its processes run. The copy is a dump made by
// backup.sh (pg_dump -Fc -N lumivane_ids) or an SQLite copy made by
// backup.sh on SQLite (the move from SQLite to PostgreSQL).
//
// Only the content is replaced: the builds, the videos and the version
// (operator/copy-check.js). The server's own tables stay as they are, the
// upload token's row among them, so the token the processes were started
// with goes on working at once. A copy that is not this server's kind is
// refused before anything is touched.
//
// A copy is input from elsewhere: its text is never run. Its rows are read
// as data (pg_restore's COPY data of the content's tables, parsed as COPY's
// text format by operator/copy-text.js, or the SQLite copy's rows), each
// value read into the live column's kind and the row checked as an upload
// is (operator/copy-rows.js), and written through the driver with
// parameters into the server's own tables. The copy is read twice: once
// before anything is touched, to check every row, its ids against the
// bound and against the live builds (one it would remove, or give another
// record or other fields a reader sees, is refused unless --replace-links;
// a move compares with the folder's own SQLite database too, and takes its
// ids mark); then in one transaction on one session:
// - no other restore at work (an advisory lock, tried, not waited for);
// - the content's tables locked: dbuilds alone first, waiting its turn
//   (every request that touches the builds starts there and holds nothing
//   of ours before it, so the restore waits for the uploads in work to
//   commit while the later ones queue behind it, and is not starved); then
//   the others at once without waiting (NOWAIT), tried again every few
//   milliseconds (a reader holding one ends in a moment and never waits
//   for the restore, so no lock order of the framework's closes a cycle);
// - the live builds compared again, every one: those uploaded while the
//   restore waited are counted with the rest (an upload's id is taken
//   before it commits, so one may land below an id the first look saw);
// - the tables emptied and the copy's rows written (each row read and
//   checked again: the file may have changed), the creator links, which
//   point at the server's own admin users, left empty;
// - the lists' totals counted from the builds (src/lib/lists/build-lists.js)
//   and the id sequence moved past every id handed out by either server
//   (src/lib/uploads/ids.js), so no upload after the commit sees the
//   restored tables without them; with --lost-machine past the ids the
//   machine the copy came from may have handed out after it too
//   (copy-rows.js lostIds).
// Any failure rolls it all back; so does this process ending (its session
// ends with it, the transaction never committed).
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { postgresStatements } = require('../src/lib/lists/build-lists');
const { MARKS, readMark, markFile } = require('../src/lib/uploads/ids');
const { env, serverDatabase } = require('./cluster');
const { postgresProgram } = require('./libpq');
const { CONTENT, COUNTS, BUILDS, CREATORS, asFound, copyFaults, sqliteTables, dumpTables, dumpContent, said } = require('./copy-check');
const { CopyFault, idBoundFault, markRaised, lostIds, lostSaid, columnOf, fromText, fromSqlite, checkRow, faceOf, buildFace, lossesAmong } = require('./copy-rows');
const { readRow, readHeader, isEnd, isBetween, lines } = require('./copy-text');

const USAGE = `usage: server/operator/restore-postgres.sh [--postgres] [--replace-links] [--lost-machine] FILE
FILE is a copy written by server/backup.sh: a PostgreSQL dump, or an SQLite
copy to move into PostgreSQL (its id mark is read from FILE.ids when there);
the database is run.sh's own cluster with --postgres, else the one
DATABASE_URL or DATABASE_HOST/PORT/NAME/USERNAME/PASSWORD name.
--replace-links restores a copy that would remove a live build (one it
does not hold) or holds a live build's id with another record (that share
link then opens nothing, or the copy's build); without it such a copy is
refused. --lost-machine: FILE is all that is left of a machine that took
uploads after it; the ids it may have handed out since are skipped, so
their share links open nothing here.`;

// How long one round waits for the builds' table, then for the others
// (an upload holds the builds for milliseconds), and how long the restore
// goes on trying before it gives up with nothing changed.
const ROUND = { builds: 2, others: 1 };
const WAIT_SECONDS = 30;
// A restore that met a deadlock anyway (a process starting beside it reads
// the id sequence before the builds) changed nothing: it is tried again.
const TRIES = 3;
const DEADLOCK = '40P01';
const ANOTHER = 'another restore is at work on this database';
// Rows a statement: a thousand builds are some 5 MB of parameters, twelve
// thousand of them (a statement takes 65,535).
const BATCH = 1000;

class Refused extends Error {}

const literal = (text) => `'${String(text).replace(/'/g, "''")}'`;
const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// ---- the live server's tables ----

// One session with the server's own settings but for the schema (knex's);
// its options end it within a second once this process is gone.
async function connect(connection) {
  const pg = require('pg');
  const settings = { ...connection, application_name: 'lumivane-restore' };
  delete settings.schema;
  const client = new pg.Client(settings);
  await client.connect();
  return client;
}

// Map of table to [{ name, type }], the base tables of the server's schema.
async function liveTables(client, schema) {
  const { rows } = await client.query(
    `SELECT c.table_name, c.column_name, c.data_type, c.character_maximum_length FROM information_schema.columns c
     JOIN information_schema.tables t USING (table_schema, table_name)
     WHERE c.table_schema = $1 AND t.table_type = 'BASE TABLE' ORDER BY c.table_name, c.ordinal_position`,
    [schema],
  );
  const tables = new Map();
  for (const row of rows) {
    if (!tables.has(row.table_name)) tables.set(row.table_name, []);
    const type = row.character_maximum_length ? `${row.data_type}(${row.character_maximum_length})` : row.data_type;
    tables.get(row.table_name).push({ name: row.column_name, type, base: row.data_type });
  }
  // The server's marks, limits and clock, in schemas of their own.
  const marks = await client.query("SELECT table_schema, table_name FROM information_schema.tables WHERE table_schema LIKE 'lumivane\\_%'");
  tables.own = new Set(marks.rows.map((r) => `${r.table_schema}.${r.table_name}`));
  return tables;
}

const namesOf = (tables) => new Map([...tables].map(([table, columns]) => [table, columns.map((c) => c.name)]));

// ---- the copy: a dump ----

function spawnRead(file, args) {
  const child = spawn(postgresProgram('pg_restore', Refused), [...args, '-f', '-', file], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (d) => (errors += d));
  const closed = new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('close', (code) => resolve(code));
  });
  return { child, closed, errors: () => errors.trim() };
}

async function dumpSource(file, live) {
  const schemaRead = spawnRead(file, ['--schema-only']);
  const parts = [];
  for await (const chunk of schemaRead.child.stdout) parts.push(chunk);
  if ((await schemaRead.closed) !== 0) throw new Refused(`${file} is not a copy pg_restore reads: ${schemaRead.errors()}`);
  let found;
  try {
    found = dumpTables(Buffer.concat(parts).toString('utf8'));
  } catch (e) {
    throw new Refused(`${file}: ${e.message}`);
  }
  const { home, tables, faults } = dumpContent(found, live.own);
  return {
    tables,
    faults,
    read: fromText,
    // pg_restore's data of the content's tables and the builds' sequence:
    // the COPY headers and rows (each table once, wholly), the sequence's
    // setval; its other lines (settings, comments) are passed over, and a
    // line of no such kind refuses the copy.
    async each(visit) {
      const names = CONTENT.filter((t) => tables.has(t)).flatMap((t) => ['-t', t]);
      const dump = spawnRead(file, ['--data-only', ...names, '-t', `${BUILDS}_id_seq`]);
      const seen = new Set();
      // What was read, to know the second reading read the same.
      const digest = crypto.createHash('sha256');
      let mark = 0;
      let table = null;
      let count = 0;
      let row = 0;
      let ended = null;
      let cut = false;
      try {
        for await (const line of lines(dump.child.stdout)) {
          if (line.cut) {
            cut = true;
            break;
          }
          if (table) {
            digest.update(line);
            digest.update('\n');
            if (isEnd(line)) {
              await visit.end();
              ended = { table, row: row + 1 };
              table = null;
              continue;
            }
            row += 1;
            let fields;
            try {
              fields = readRow(line, count);
            } catch (e) {
              throw new Refused(`the copy's data for ${table}, its row ${row} (a line of COPY's text format), ${e.message}`);
            }
            const sent = visit.row(fields);
            if (sent) await sent;
            continue;
          }
          const text = line.toString('utf8');
          if (text.startsWith('COPY ')) {
            const header = readHeader(text);
            if (!header) throw new Refused(`the copy's data holds a COPY line that cannot be read: ${said(text.slice(0, 120))}`);
            const name = `${header.schema}.${header.table}`;
            if (header.schema !== home || !CONTENT.includes(header.table) || !tables.has(header.table)) throw new Refused(`the copy's data for ${said(name)} is not its content's`);
            if (seen.has(header.table)) throw new Refused(`the copy's data for ${said(name)} comes twice`);
            const known = tables.get(header.table);
            const odd = header.columns.filter((c, k) => !known.includes(c) || header.columns.indexOf(c) !== k);
            if (odd.length || !header.columns.includes('id')) throw new Refused(`the copy's data for ${said(name)} is not of its columns: ${header.columns.map(said).join(', ')}`);
            seen.add(header.table);
            digest.update(`${text}\n`);
            table = header.table;
            count = header.columns.length;
            row = 0;
            visit.table(table, header.columns);
            continue;
          }
          const encoding = /^SET client_encoding = '(.*)';$/.exec(text);
          if (encoding && encoding[1].toUpperCase() !== 'UTF8') throw new Refused(`the copy's text is ${said(encoding[1])}, not UTF-8`);
          const sequence = /^SELECT pg_catalog\.setval\('(.*)', ([0-9]{1,19}), (true|false)\);$/.exec(text);
          if (sequence && sequence[1].replace(/''/g, "'").split('.').pop().replace(/"/g, '') === `${BUILDS}_id_seq`) mark = Number(sequence[2]);
          if (!isBetween(text)) {
            if (ended) throw new Refused(`the copy's data for ${ended.table}, its row ${ended.row} (a line of COPY's text format), is \\. (the end of the rows) with more lines after it`);
            throw new Refused(`the copy's data holds a line that is neither a table's rows nor pg_restore's: ${said(text.slice(0, 120))}`);
          }
        }
      } catch (e) {
        dump.child.kill();
        await dump.closed.catch(() => {});
        throw e;
      }
      if ((await dump.closed) !== 0) throw new Refused(`pg_restore could not read the copy: ${dump.errors()}`);
      if (cut || table) throw new Refused(`the copy's data ends inside the rows of ${table || 'a table'}`);
      const missing = CONTENT.filter((t) => tables.has(t) && !seen.has(t));
      if (missing.length) throw new Refused(`the copy holds no COPY data of ${missing.join(', ')} (a dump of backup.sh's kind has it for each table)`);
      return { mark, digest: digest.update(String(mark)).digest('hex') };
    },
  };
}

// ---- the copy: an SQLite database ----

const isSqlite = (file) => {
  const fd = fs.openSync(file, 'r');
  try {
    const head = Buffer.alloc(16);
    fs.readSync(fd, head, 0, 16, 0);
    return head.toString('latin1') === 'SQLite format 3\0';
  } finally {
    fs.closeSync(fd);
  }
};

function sqliteSource(file) {
  const Database = require('better-sqlite3');
  const leaveCopy = asFound(file);
  let db;
  try {
    // No check of the whole file first (at 200,000 builds SQLite's
    // quick_check took 17 s): every row is read and checked, and a
    // damaged page met there stops it with nothing restored.
    db = new Database(file, { readonly: true, fileMustExist: true });
    db.defaultSafeIntegers(true);
    db.prepare('SELECT count(*) FROM sqlite_master').get();
  } catch (e) {
    if (db) db.close();
    leaveCopy();
    throw new Refused(`${file} cannot be read as a database: ${e.message}`);
  }
  // One reading of the file for both readings of its rows: the second reads
  // what the first checked.
  db.exec('BEGIN');
  const tables = sqliteTables(db);
  let mark = 0;
  if (tables.has(BUILDS)) {
    const { seq, top } = db
      .prepare(`SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = '${BUILDS}'), 0) AS seq, coalesce((SELECT max(id) FROM ${BUILDS}), 0) AS top`)
      .get();
    // Read as numbers only if they are whole: an id of text is the row check's to refuse.
    for (const value of [seq, top]) if (typeof value === 'bigint') mark = Math.max(mark, Number(value));
  }
  // The old server's mark, given beside the copy as FILE.ids.
  let given;
  try {
    given = readMark(markFile(file));
  } catch (e) {
    db.close();
    leaveCopy();
    throw new Refused(e.message);
  }
  mark = Math.max(mark, given);
  return {
    tables,
    faults: [],
    given: { mark: given, what: `its mark ${markFile(file)}` },
    read: fromSqlite,
    close: () => {
      db.close();
      leaveCopy();
    },
    async each(visit) {
      for (const table of CONTENT.filter((t) => tables.has(t))) {
        const columns = tables.get(table);
        visit.table(table, columns);
        const rows = db.prepare(`SELECT ${columns.map(quote).join(', ')} FROM ${quote(table)}`).raw(true);
        for (const row of rows.iterate()) {
          const sent = visit.row(row);
          if (sent) await sent;
        }
        await visit.end();
      }
      return { mark, digest: null };
    },
  };
}

// ---- the rows ----

// For a table of the copy (its columns in the copy's order): the columns
// read (the live kind of each; the creator links passed over) and where
// each is in the copy's row.
function planOf(table, copyColumns, live) {
  const taken = [];
  const at = [];
  copyColumns.forEach((name, k) => {
    if (CREATORS.includes(name)) return;
    const column = live.get(table).find((c) => c.name === name);
    if (!column) throw new Refused(`the copy's table ${said(table)} has a column this server's has not: ${said(name)}`);
    const kind = columnOf(name, column.type);
    if (!kind) throw new Refused(`the server's column ${table}.${name} is of a type no restore takes: ${column.type}`);
    taken.push({ ...kind, base: column.base });
    at.push(k);
  });
  return { table, columns: taken, at };
}

// Reads the copy once through: each row's values read and checked, and
// handed to take(plan, values), which may return a promise to wait for.
async function readCopy(source, live, take, upload = true) {
  let plan = null;
  return source.each({
    table(table, columns) {
      plan = planOf(table, columns, live);
    },
    row(raw) {
      const values = checkRow(
        plan.table,
        plan.columns,
        plan.at.map((k) => raw[k]),
        source.read,
        { upload },
      );
      return take(plan, values);
    },
    end() {
      return take(plan, null);
    },
  });
}

// The first reading: every row checked, ids twice or past the bound
// refused, and what each build id holds (its key) kept for the links.
async function checkCopy(source, live) {
  if (source.given) {
    const bound = idBoundFault(source.given.mark, source.given.what);
    if (bound) throw new CopyFault(bound);
  }
  const builds = new Map();
  const others = new Map();
  let highest = 0;
  const { mark, digest } = await readCopy(source, live, (plan, values) => {
    if (!values) return null;
    const id = values[plan.columns.findIndex((c) => c.name === 'id')];
    if (plan.table === BUILDS) {
      if (builds.has(id)) throw new CopyFault(`the copy holds id ${id} of ${BUILDS} twice`);
      const named = {};
      plan.columns.forEach((c, k) => (named[c.name] = values[k]));
      builds.set(id, faceOf(named));
      if (id > highest) highest = id;
    } else {
      if (!others.has(plan.table)) others.set(plan.table, new Set());
      const ids = others.get(plan.table);
      if (ids.has(id)) throw new CopyFault(`the copy holds id ${id} of ${plan.table} twice`);
      ids.add(id);
      const bound = idBoundFault(id, `its table ${plan.table}`);
      if (bound) throw new CopyFault(bound);
    }
    return null;
  });
  const bound = idBoundFault(Math.max(highest, mark), highest >= mark ? `its table ${BUILDS}` : `its builds' id sequence (or mark)`);
  if (bound) throw new CopyFault(bound);
  builds.highest = highest;
  return { builds, mark, digest };
}

// What the copy would take from the live server: every live build the
// copy does not hold, or holds with another record or other fields a
// reader sees (copy-rows.js SHOWN; digests, not the texts, are read).
// `seen`: the ids of the first look, to count the builds uploaded since;
// returned: this look's.
async function lossesOf(client, schema, copyBuilds, seen = null) {
  const { rows } = await client.query(
    `SELECT id, md5("character" || ':' || buildinfo) AS key, verified, official, md5(c_ntitle) AS title, md5(c_ninfo) AS text,
       floor(extract(epoch FROM created_at) * 1000)::float8 AS created, floor(extract(epoch FROM updated_at) * 1000)::float8 AS updated
     FROM ${quote(schema)}.${quote(BUILDS)} ORDER BY id`,
  );
  const ids = new Set(rows.map((r) => r.id));
  return { losses: lossesAmong(rows.map((r) => [r.id, buildFace(r)]), copyBuilds, seen), ids };
}

// The move's look at the data folder's own SQLite database (its server
// stopped, operator/moved.js): what of it the copy would not keep, each
// build compared as the live ones are, and the highest id it handed out
// (its sequence, its builds, its mark), which the cluster's ids go past.
function ownLosses(file, copyBuilds) {
  const Database = require('better-sqlite3');
  let db;
  try {
    db = new Database(file, { readonly: true, fileMustExist: true });
    const columns = new Set(db.prepare('SELECT name FROM pragma_table_info(?)').pluck().all(BUILDS));
    let losses = lossesAmong([], copyBuilds);
    let top = 0;
    if (columns.has('id')) {
      const face = ['character', 'buildinfo', 'verified', 'official', 'c_ntitle', 'c_ninfo', 'created_at', 'updated_at'].map((c) => (columns.has(c) ? quote(c) : `NULL AS ${quote(c)}`));
      const rows = db.prepare(`SELECT id, ${face.join(', ')} FROM ${quote(BUILDS)} ORDER BY id`);
      function* faces() {
        for (const row of rows.iterate()) yield [row.id, faceOf(row)];
      }
      losses = lossesAmong(faces(), copyBuilds);
      const sequence = db.prepare("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'").get() ? db.prepare('SELECT seq FROM sqlite_sequence WHERE name = ?').pluck().get(BUILDS) : 0;
      top = Math.max(Number(sequence) || 0, Number(db.prepare(`SELECT coalesce(max(id), 0) FROM ${quote(BUILDS)}`).pluck().get()));
    }
    return { losses, mark: Math.max(top, readMark(markFile(file))) };
  } catch (e) {
    throw new Refused(`the data folder's own SQLite database ${file}, which the move sets aside, cannot be read to compare the copy with it: ${e.message}`);
  } finally {
    if (db) db.close();
  }
}

// The highest build id the live database handed out: its sequence, its
// builds, its mark (a table made by the first upload or restore).
async function handedOut(client, schema) {
  const table = `${quote(schema)}.${quote(BUILDS)}`;
  const { rows } = await client.query(
    `SELECT greatest(coalesce(pg_sequence_last_value(pg_get_serial_sequence($1, 'id')::regclass), 0), coalesce((SELECT max(id) FROM ${table}), 0)) AS top, to_regclass($2) IS NOT NULL AS marked`,
    [table, `${MARKS}.handed_out`],
  );
  let top = Number(rows[0].top);
  if (rows[0].marked) {
    const mark = await client.query(`SELECT last_id FROM ${MARKS}.handed_out WHERE table_name = $1`, [`${schema}.${BUILDS}`]);
    if (mark.rows.length) top = Math.max(top, Number(mark.rows[0].last_id));
  }
  return top;
}

// ---- the transaction ----

// No other restore at work, then the locks, as said at the top. A round
// that cannot have them all soon (another session holding a table) lets go
// of what it took, so requests go on, and tries again a second later.
function lockFirst(tables, schema) {
  const builds = `${quote(schema)}.${quote(BUILDS)}`;
  const others = tables
    .filter((t) => t !== BUILDS)
    .map((t) => `${quote(schema)}.${quote(t)}`)
    .join(', ');
  return [
    'SET LOCAL client_min_messages = warning',
    `DO $one$ BEGIN
  IF NOT pg_try_advisory_xact_lock(hashtext(${literal(`lumivane restore.sh ${schema}`)})) THEN
    RAISE EXCEPTION '${ANOTHER}: nothing was restored';
  END IF;
END $one$`,
    `DO $lock$
DECLARE
  since timestamptz := clock_timestamp();
  tried timestamptz;
BEGIN
  LOOP
    BEGIN
      SET LOCAL lock_timeout = '${ROUND.builds}s';
      LOCK TABLE ${builds} IN ACCESS EXCLUSIVE MODE;
      tried := clock_timestamp();
      LOOP
        BEGIN
          ${others ? `LOCK TABLE ${others} IN ACCESS EXCLUSIVE MODE NOWAIT;` : ''}
          EXIT;
        EXCEPTION WHEN lock_not_available THEN
          IF clock_timestamp() - tried > interval '${ROUND.others} s' THEN RAISE; END IF;
          PERFORM pg_sleep(0.005);
        END;
      END LOOP;
      EXIT;
    EXCEPTION WHEN lock_not_available THEN
      IF clock_timestamp() - since > interval '${WAIT_SECONDS} s' THEN
        RAISE EXCEPTION 'the tables stayed in use for ${WAIT_SECONDS} s: nothing was restored';
      END IF;
      PERFORM pg_sleep(1);
    END;
  END LOOP;
END $lock$`,
  ];
}

// The content emptied; the totals are counted again at the end, so the
// triggers that keep them are off meanwhile (in this transaction only: no
// other session sees the table before the commit).
// The builds' indexes but their key are dropped too and made again once
// the rows are in: one sort each, where keeping them row by row took most
// of a move.
function emptied(tables, schema) {
  const names = tables.map((t) => `${quote(schema)}.${quote(t)}`).join(', ');
  const builds = `${quote(schema)}.${quote(BUILDS)}`;
  return [
    `ALTER TABLE ${builds} DISABLE TRIGGER USER`,
    `TRUNCATE TABLE ${names}`,
    `CREATE TEMP TABLE lumivane_restore_indexes ON COMMIT DROP AS
  SELECT i.indexrelid::regclass::text AS name, pg_get_indexdef(i.indexrelid) AS definition FROM pg_index i
  WHERE i.indrelid = ${literal(builds)}::regclass AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = i.indexrelid AND c.conrelid = i.indrelid)`,
    `DO $drop$ DECLARE r record; BEGIN
  FOR r IN SELECT name FROM lumivane_restore_indexes LOOP EXECUTE 'DROP INDEX ' || r.name; END LOOP;
END $drop$`,
  ];
}

// After the rows, in the same transaction: the totals, the ids, the other
// tables' sequences.
function afterwards(tables, schema, copyMark) {
  const statements = postgresStatements(schema);
  const table = (name) => `${quote(schema)}.${quote(name)}`;
  const builds = table(BUILDS);
  const key = literal(`${schema}.${BUILDS}`);
  const sequence = (name) => `pg_get_serial_sequence(${literal(table(name))}, 'id')::regclass`;
  return [
    `SET LOCAL maintenance_work_mem = '256MB'`,
    `DO $made$ DECLARE r record; BEGIN
  FOR r IN SELECT definition FROM lumivane_restore_indexes LOOP EXECUTE r.definition; END LOOP;
END $made$`,
    `ALTER TABLE ${builds} ENABLE TRIGGER USER`,
    statements.table,
    ...statements.functions,
    ...statements.triggers,
    ...statements.rebuild,
    `CREATE SCHEMA IF NOT EXISTS ${MARKS}`,
    `CREATE TABLE IF NOT EXISTS ${MARKS}.handed_out (table_name text PRIMARY KEY, last_id bigint NOT NULL)`,
    // Every id either server handed out: the live sequence (never set back),
    // the live mark, the copy's builds and its sequence or mark.
    `INSERT INTO ${MARKS}.handed_out AS h (table_name, last_id)
       SELECT ${key}, greatest(coalesce(pg_sequence_last_value(${sequence(BUILDS)}), 0), coalesce((SELECT max(id) FROM ${builds}), 0), ${Number(copyMark)})
     ON CONFLICT (table_name) DO UPDATE SET last_id = greatest(h.last_id, excluded.last_id)`,
    `SELECT setval(${sequence(BUILDS)}, last_id) FROM ${MARKS}.handed_out WHERE table_name = ${key} AND last_id > 0`,
    ...tables
      .filter((t) => t !== BUILDS)
      .map((t) => `SELECT setval(${sequence(t)}, top) FROM (SELECT greatest(coalesce(pg_sequence_last_value(${sequence(t)}), 0), coalesce(max(id), 0)) AS top FROM ${table(t)}) AS s WHERE top > 0`),
  ];
}

// The rows' writer: a table's rows gathered a batch at a time and sent as
// one INSERT of their values as parameters, each read by its column's type
// as PostgreSQL reads any parameter (one statement prepared for a whole
// batch). At 200,000 builds arrays of each column (unnest) took eight times
// as long (the driver writes an array's text slowly, 3 s for a thousand
// records, and PostgreSQL parses it back), JSON (json_to_recordset) three
// times. One statement is in work while the next batch is read.
function writer(client, schema) {
  let plan = null;
  let values = [];
  let count = 0;
  let insert = null;
  let inWork = Promise.resolve();
  const send = () => {
    if (!count) return null;
    const statement = count === BATCH ? { name: `lumivane-restore-${plan.table}`, text: plan.whole, values } : { text: insert(count), values };
    values = [];
    count = 0;
    const before = inWork;
    inWork = before.then(() => client.query(statement));
    // Seen by the next wait, not left unheard meanwhile.
    inWork.catch(() => {});
    return before;
  };
  return {
    take(next, row) {
      if (next !== plan) {
        plan = next;
        values = [];
        count = 0;
        const names = plan.columns.map((c) => quote(c.name)).join(', ');
        const types = plan.columns.map((c) => (c.kind === 'text' ? 'text' : c.base));
        const width = types.length;
        insert = (rows) => {
          const tuples = [];
          for (let r = 0; r < rows; r++) tuples.push(`(${types.map((type, k) => `$${r * width + k + 1}::${type}`).join(', ')})`);
          return `INSERT INTO ${quote(schema)}.${quote(plan.table)} (${names}) VALUES ${tuples.join(', ')}`;
        };
        plan.whole = insert(BATCH);
      }
      if (!row) return send();
      for (let k = 0; k < row.length; k++) values.push(row[k]);
      count += 1;
      return count >= BATCH ? send() : null;
    },
    done: () => inWork,
  };
}

// One try, in one transaction on the session: all of it or nothing.
async function restoreOnce(client, source, live, schema, tables, checked, replaceLinks) {
  await client.query('BEGIN');
  try {
    for (const statement of lockFirst([...tables, COUNTS], schema)) await client.query(statement);
    // Again, now that no more come.
    const { losses } = await lossesOf(client, schema, checked.builds, checked.liveIds);
    if (losses.count && !replaceLinks) throw new CopyFault(losses.fault());
    const liveMark = await handedOut(client, schema);
    for (const statement of emptied(tables, schema)) await client.query(statement);
    // The batch's statement planned once, not again for each batch's values
    // (half the rows' time at 200,000 builds).
    await client.query('SET LOCAL plan_cache_mode = force_generic_plan');
    // Each row read again into its column's kind; the upload's checks were
    // made on the first reading, and this one is the same (its digest).
    const rows = writer(client, schema);
    const { mark, digest } = await readCopy(source, live, rows.take, false);
    await rows.done();
    if (digest !== checked.digest) throw new CopyFault('the copy changed while it was restored');
    const copyMark = Math.max(mark, checked.own ? checked.own.mark : 0);
    for (const statement of afterwards(tables, schema, Math.max(copyMark, checked.lostTop))) await client.query(statement);
    const count = (name) => (tables.includes(name) ? `(SELECT count(*) FROM ${quote(schema)}.${quote(name)})` : '-1');
    const { rows: said } = await client.query(
      `SELECT ${count(BUILDS)}::bigint AS builds, ${count('d_videos')}::bigint AS videos, (SELECT last_id + 1 FROM ${MARKS}.handed_out WHERE table_name = $1) AS next`,
      [`${schema}.${BUILDS}`],
    );
    await client.query('COMMIT');
    return { ...said[0], losses, liveMark, before: Math.max(liveMark, copyMark, checked.builds.highest) };
  } catch (e) {
    await client.query('ROLLBACK').catch(() => {});
    throw e;
  }
}

function parseArgs(args) {
  const flags = { localCluster: false, replaceLinks: false, lostMachine: false };
  const rest = [];
  for (const arg of args) {
    if (arg === '--postgres') flags.localCluster = true;
    else if (arg === '--replace-links') flags.replaceLinks = true;
    else if (arg === '--lost-machine') flags.lostMachine = true;
    else rest.push(arg);
  }
  if (rest.length !== 1 || rest[0].startsWith('-')) throw new Refused(USAGE);
  return { ...flags, file: path.resolve(rest[0]) };
}

async function main(args) {
  const { localCluster, replaceLinks, lostMachine, file } = parseArgs(args);
  if (!fs.existsSync(file) || !fs.statSync(file).isFile()) throw new Refused(`no such file: ${file}`);
  const state = require('./data-dir').dataDir();
  const move = require('./moved').beforeRestore(state, file, localCluster, (why) => new Refused(why));
  if (!localCluster && env('DATABASE_CLIENT', 'sqlite') !== 'postgres') throw new Refused('DATABASE_CLIENT is not postgres: server/restore.sh restores SQLite');
  let connection;
  try {
    ({ connection } = serverDatabase(state, localCluster));
  } catch (e) {
    throw new Refused(e.message);
  }
  const schema = connection.schema || 'public';
  let client;
  try {
    client = await connect(connection);
  } catch (e) {
    throw new Refused(`the database cannot be read: ${e.message}`);
  }
  // A session ended under the restore is its error, said as such.
  client.on('error', () => {});
  let source;
  try {
    const live = await liveTables(client, schema);
    if (!live.has(BUILDS)) throw new Refused(`the server's tables are not in the database yet (schema ${said(schema)}): start the server once (server/run.sh), then restore`);
    source = isSqlite(file) ? sqliteSource(file) : await dumpSource(file, live);
    const faults = [...source.faults, ...copyFaults(source.tables, namesOf(live))];
    if (faults.length) throw new Refused(`${file} is not a copy of this server's database: ${faults.join('; ')}. Nothing changed`);
    const tables = CONTENT.filter((t) => source.tables.has(t) && live.has(t));
    const started = Date.now();
    let checked;
    try {
      checked = await checkCopy(source, live);
      checked.lostTop = lostMachine ? lostIds(Math.max(checked.mark, checked.builds.highest)) : 0;
      const first = await lossesOf(client, schema, checked.builds);
      checked.liveIds = first.ids;
      if (first.losses.count && !replaceLinks) throw new CopyFault(first.losses.fault());
      if (move.own) {
        // An older copy of the folder's own server would leave the builds
        // since behind in the set-aside file, and hand their ids out again.
        checked.own = ownLosses(move.own, checked.builds);
        if (checked.own.losses.count && !replaceLinks) throw new CopyFault(`the move sets aside this data folder's SQLite database (${move.own}), and the copy does not keep what it holds: ${checked.own.losses.fault()}`);
      }
    } catch (e) {
      if (e instanceof CopyFault || e instanceof Refused) throw new Refused(`nothing was restored: ${e.message}`);
      throw e;
    }
    for (let n = 1; ; n += 1) {
      try {
        const result = await restoreOnce(client, source, live, schema, tables, checked, replaceLinks);
        const kept = result.videos === '-1' ? " (the copy holds no videos: the server's stay)" : ` and ${result.videos} videos`;
        let replaced = result.losses.count ? `; ${result.losses.done()}` : '';
        if (checked.own && checked.own.losses.count) replaced += `; of the data folder's SQLite database, set aside: ${checked.own.losses.done()}`;
        // Past the live database's own ids only: into an empty one the copy's go on as they were.
        const raised = result.liveMark > 0 && markRaised(Number(result.next) - 1, result.liveMark);
        const next = raised ? `${result.next} (${raised})` : result.next;
        move.done();
        const lost = lostMachine ? `\n${lostSaid(Number(result.next), result.before + 1, checked.lostTop)}` : '';
        return `restored ${result.builds} builds${kept} from ${file} in ${((Date.now() - started) / 1000).toFixed(1)} s; the next upload takes id ${next}${replaced}${lost}`;
      } catch (e) {
        if (e.code === DEADLOCK && n < TRIES) {
          console.error(`the restore met a deadlock and changed nothing: trying again (${n + 1} of ${TRIES})`);
          continue;
        }
        const message = e.message.replace(/: nothing was restored$/, '');
        if (message === ANOTHER) throw new Refused(`${ANOTHER}: nothing was restored; try again once it has ended`);
        throw new Refused(`nothing was restored: ${message}`);
      }
    }
  } finally {
    if (source && source.close) source.close();
    await client.end().catch(() => {});
  }
}

if (require.main === module) {
  main(process.argv.slice(2)).then(
    (text) => console.log(text),
    (e) => {
      console.error(e instanceof Refused ? e.message : e.stack);
      process.exitCode = 1;
    },
  );
}

module.exports = { lockFirst, afterwards, planOf, readCopy };
