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
// The content goes through psql as SQL in one transaction: a restore at work
// already refuses this one (an advisory lock), then the content's tables are
// locked first:
// - dbuilds alone, waiting its turn: every request that touches the builds
//   starts there and holds nothing of ours before it, so the restore waits
//   for the uploads in work to commit while the later ones queue behind it
//   (they do not pass it, so it is not starved);
// - then the others at once without waiting (NOWAIT), tried again every
//   few milliseconds: a reader holding one of them ends in a moment and
//   never waits for the restore, so no lock order of the framework's
//   statements can close a cycle with it.
// Then the tables are emptied and the copy's rows copied in (the creator
// links, which point at the server's own admin users, left empty); then,
// in the same transaction, the lists' totals counted from the builds
// (src/lib/lists/build-lists.js) and the id sequence moved past every id
// handed out by either server (src/lib/uploads/ids.js), so no upload after
// the commit sees the restored tables without them.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { postgresStatements } = require('../src/lib/lists/build-lists');
const { MARKS, readMark, markFile } = require('../src/lib/uploads/ids');
const { env, serverDatabase } = require('./cluster');
const { postgresProgram, libpqSettings } = require('./libpq');
const { CONTENT, COUNTS, BUILDS, CREATORS, copyFaults, sqliteTables, dumpTables, identifiers, said } = require('./copy-check');

const STATE = require('./data-dir').dataDir();

const USAGE = `usage: server/operator/restore-postgres.sh [--postgres] FILE
FILE is a copy written by server/backup.sh: a PostgreSQL dump, or an SQLite
copy to move into PostgreSQL (its id mark is read from FILE.ids when there);
the database is run.sh's own cluster with --postgres, else the one
DATABASE_URL or DATABASE_HOST/PORT/NAME/USERNAME/PASSWORD name.`;

// How long one round waits for the builds' table, then for the others
// (an upload holds the builds for milliseconds), and how long the restore
// goes on trying before it gives up with nothing changed.
const ROUND = { builds: 2, others: 1 };
const WAIT_SECONDS = 30;
// A restore that met a deadlock anyway (a process starting beside it reads
// the id sequence before the builds) changed nothing: it is tried again.
const TRIES = 3;
const ANOTHER = 'another restore is at work on this database';

class Refused extends Error {}

const literal = (text) => `'${String(text).replace(/'/g, "''")}'`;
const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// ---- the live server's tables ----

// Map of table to [{ name, type }], the base tables of the server's schema.
async function liveTables(connection, schema) {
  const pg = require('pg');
  // The server's own settings but for the schema (knex's) and options.
  const settings = { ...connection };
  delete settings.schema;
  delete settings.options;
  const client = new pg.Client(settings);
  await client.connect();
  try {
    const { rows } = await client.query(
      `SELECT c.table_name, c.column_name, c.data_type FROM information_schema.columns c
       JOIN information_schema.tables t USING (table_schema, table_name)
       WHERE c.table_schema = $1 AND t.table_type = 'BASE TABLE' ORDER BY c.table_name, c.ordinal_position`,
      [schema],
    );
    const tables = new Map();
    for (const row of rows) {
      if (!tables.has(row.table_name)) tables.set(row.table_name, []);
      tables.get(row.table_name).push({ name: row.column_name, type: row.data_type });
    }
    // The server's marks, limits and clock, in schemas of their own.
    const marks = await client.query("SELECT table_schema, table_name FROM information_schema.tables WHERE table_schema LIKE 'lumivane\\_%'");
    tables.own = new Set(marks.rows.map((r) => `${r.table_schema}.${r.table_name}`));
    return tables;
  } finally {
    await client.end();
  }
}

const namesOf = (tables) => new Map([...tables].map(([table, columns]) => [table, columns.map((c) => c.name)]));

// ---- the copy: a dump ----

const COPY_LINE = /^COPY (.+?) \((.*)\) FROM stdin;$/;
const columnList = (text) => [...text.matchAll(/"((?:[^"]|"")*)"|([^,\s]+)/g)].map((m) => (m[1] !== undefined ? m[1].replace(/""/g, '"') : m[2]));

// Written as psql takes it; psql gone (an error), the writing stops.
async function writeOut(out, text) {
  if (!out.destroyed && !out.write(text)) {
    await new Promise((resolve) => {
      const done = () => {
        out.off('drain', done);
        out.off('close', done);
        resolve();
      };
      out.on('drain', done);
      out.on('close', done);
    });
  }
  if (out.destroyed) throw new Refused('psql has stopped');
}

function dumpSource(file, live) {
  const read = spawnSync(postgresProgram('pg_restore', Refused), ['--schema-only', '-f', '-', file], { encoding: 'utf8', maxBuffer: 256 * 1048576 });
  if (read.status !== 0) throw new Refused(`${file} is not a copy pg_restore reads: ${(read.stderr || '').trim()}`);
  let found;
  try {
    found = dumpTables(read.stdout);
  } catch (e) {
    throw new Refused(`${file}: ${e.message}`);
  }
  const builds = found.find((t) => t.name === BUILDS);
  const home = builds ? builds.schema : 'public';
  const tables = new Map();
  const faults = [];
  for (const t of found) {
    // The server's own schemas (its marks, limits, clock) are never restored.
    // The upload counts' table is made at a server's first upload
    // (src/lib/uploads/rate-limit.js): a new machine's has none yet.
    if (t.schema === home) tables.set(t.name, t.columns);
    else if (!live.own.has(`${t.schema}.${t.name}`) && `${t.schema}.${t.name}` !== 'lumivane_limits.upload_counts') faults.push(`it holds a table this server has not: ${said(`${t.schema}.${t.name}`)}`);
  }
  let mark = 0;
  return {
    tables,
    faults,
    copyMark: () => mark,
    // pg_restore's COPY blocks of the content, into the server's schema,
    // the creator links emptied; its other statements are not run.
    write(out, schema) {
      const names = CONTENT.filter((t) => tables.has(t)).flatMap((t) => ['-t', t]);
      const dump = spawn(postgresProgram('pg_restore', Refused), ['--data-only', ...names, '-t', `${BUILDS}_id_seq`, '-f', '-', file], { stdio: ['ignore', 'pipe', 'pipe'] });
      let errors = '';
      dump.stderr.on('data', (d) => (errors += d));
      const closed = new Promise((resolve) => dump.on('close', (code) => resolve(code)));
      // pg_restore's output read as bytes, line by line: the rows pass as
      // they are (a megabyte at a time; read as text, line by line, the
      // restore took twice as long), the rest is looked at as text.
      const NEWLINE = 10;
      let table = null;
      let emptyCreators = null;
      let creators = [];
      const statement = (text) => {
        const header = COPY_LINE.exec(text);
        if (header) {
          const name = identifiers(header[1]);
          if (!name || name.length !== 2) throw new Refused(`the copy's data for ${said(header[1])} cannot be read`);
          const columns = columnList(header[2]);
          if (name[0] !== home || !CONTENT.includes(name[1]) || columns.some((c) => !tables.get(name[1]).includes(c))) throw new Refused(`the copy's data for ${said(header[1])} is not its tables'`);
          table = name[1];
          creators = columns.map((c, k) => (CREATORS.includes(c) ? k : -1)).filter((k) => k >= 0);
          // The framework's order puts them last, mostly empty: such a row goes as it is.
          emptyCreators = creators.length && creators.every((k, n) => k === columns.length - creators.length + n) ? Buffer.from(`${'\t\\N'.repeat(creators.length)}\n`) : null;
          return Buffer.from(`COPY ${quote(schema)}.${quote(table)} (${columns.map(quote).join(', ')}) FROM stdin;\n`);
        }
        const sequence = /^SELECT pg_catalog\.setval\('(.*)', ([0-9]+), (true|false)\);$/.exec(text);
        if (sequence && identifiers(sequence[1].replace(/''/g, "'"))?.pop() === `${BUILDS}_id_seq`) mark = Number(sequence[2]);
        return null;
      };
      const row = (line) => {
        if (!creators.length || (emptyCreators && line.length >= emptyCreators.length && line.subarray(line.length - emptyCreators.length).equals(emptyCreators))) return line;
        const fields = line.toString('utf8', 0, line.length - 1).split('\t');
        for (const k of creators) fields[k] = '\\N';
        return Buffer.from(`${fields.join('\t')}\n`);
      };
      const copied = (async () => {
        let rest = null;
        let parts = [];
        let size = 0;
        const flush = async () => {
          if (size) await writeOut(out, Buffer.concat(parts, size));
          parts = [];
          size = 0;
        };
        const take = (line) => {
          if (table) {
            if (line.length === 3 && line[0] === 92 && line[1] === 46) {
              table = null;
              parts.push(line);
              size += line.length;
              return;
            }
            const sent = row(line);
            parts.push(sent);
            size += sent.length;
            return;
          }
          const sent = statement(line.toString('utf8').replace(/\r?\n$/, ''));
          if (sent) {
            parts.push(sent);
            size += sent.length;
          }
        };
        for await (const chunk of dump.stdout) {
          const data = rest ? Buffer.concat([rest, chunk]) : chunk;
          let start = 0;
          for (let at = data.indexOf(NEWLINE); at !== -1; at = data.indexOf(NEWLINE, start)) {
            take(data.subarray(start, at + 1));
            start = at + 1;
          }
          rest = start < data.length ? data.subarray(start) : null;
          if (size > 1048576) await flush();
        }
        if (rest) take(Buffer.concat([rest, Buffer.from('\n')]));
        await flush();
      })();
      return Promise.all([copied.catch((e) => (dump.kill(), Promise.reject(e))), closed]).then(([, code]) => {
        if (code !== 0) throw new Refused(`pg_restore could not read the copy: ${errors.trim()}`);
      });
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

// COPY's text form of one SQLite value for a column of the live type.
const escapeText = (text) => text.replace(/[\\\n\r\t]/g, (c) => ({ '\\': '\\\\', '\n': '\\n', '\r': '\\r', '\t': '\\t' })[c]);
function copyValue(value, type, where) {
  if (value === null || value === undefined) return '\\N';
  if (Buffer.isBuffer(value)) throw new Refused(`${where} holds bytes, not a value of ${type}`);
  if (type === 'boolean') return value === 1 || value === 1n || value === true || value === '1' || value === 'true' || value === 't' ? 't' : 'f';
  if (type.startsWith('timestamp') || type === 'date') {
    // The framework keeps SQLite's times as milliseconds since 1970; a time
    // written without a zone is UTC, as the server keeps every time.
    let time = typeof value === 'bigint' ? Number(value) : value;
    if (typeof time === 'string') time = /^[0-9]+$/.test(time) ? Number(time) : /(Z|[+-][0-9]{2}:?[0-9]{2})$/.test(time) ? time : `${time.replace(' ', 'T')}Z`;
    const date = new Date(time);
    if (Number.isNaN(date.getTime())) throw new Refused(`${where} is no time: ${said(value)}`);
    return date.toISOString();
  }
  return escapeText(String(value));
}

function sqliteSource(file) {
  const Database = require('better-sqlite3');
  let db;
  try {
    // No check of the whole file first (at 200,000 builds SQLite's
    // quick_check took 17 s): the move reads every row it takes, and a
    // damaged page met there stops it with nothing restored.
    db = new Database(file, { readonly: true, fileMustExist: true });
    db.prepare('SELECT count(*) FROM sqlite_master').get();
  } catch (e) {
    if (db) db.close();
    if (e instanceof Refused) throw e;
    throw new Refused(`${file} cannot be read as a database: ${e.message}`);
  }
  const tables = sqliteTables(db);
  let mark = 0;
  if (tables.has(BUILDS)) {
    const { seq, top } = db
      .prepare(`SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = '${BUILDS}'), 0) AS seq, coalesce((SELECT max(id) FROM ${BUILDS}), 0) AS top`)
      .get();
    mark = Math.max(Number(seq), Number(top));
  }
  // The old server's mark, given beside the copy as FILE.ids.
  try {
    mark = Math.max(mark, readMark(markFile(file)));
  } catch (e) {
    throw new Refused(e.message);
  }
  return {
    tables,
    faults: [],
    copyMark: () => mark,
    close: () => db.close(),
    async write(out, schema, live) {
      for (const table of CONTENT.filter((t) => tables.has(t))) {
        const columns = tables.get(table);
        const types = columns.map((c) => live.get(table).find((l) => l.name === c).type);
        const creators = columns.map((c) => CREATORS.includes(c));
        await writeOut(out, `COPY ${quote(schema)}.${quote(table)} (${columns.map(quote).join(', ')}) FROM stdin;\n`);
        const rows = db.prepare(`SELECT ${columns.map(quote).join(', ')} FROM ${quote(table)}`).raw(true);
        let chunk = '';
        for (const row of rows.iterate()) {
          chunk += `${row.map((v, k) => (creators[k] ? '\\N' : copyValue(v, types[k], `${table} ${row[0]}, ${columns[k]},`))).join('\t')}\n`;
          if (chunk.length > 1048576) {
            await writeOut(out, chunk);
            chunk = '';
          }
        }
        await writeOut(out, `${chunk}\\.\n`);
      }
    },
  };
}

// ---- the transaction ----

// Before the copy's rows: no other restore at work, then the locks, as said
// at the top. A round that cannot have them all soon (another session
// holding a table) lets go of what it took, so requests go on, and tries
// again a second later.
function lockFirst(tables, schema) {
  const builds = `${quote(schema)}.${quote(BUILDS)}`;
  const others = tables
    .filter((t) => t !== BUILDS)
    .map((t) => `${quote(schema)}.${quote(t)}`)
    .join(', ');
  return `\\set ON_ERROR_STOP on
\\o /dev/null
BEGIN;
SET client_min_messages = warning;
DO $one$ BEGIN
  IF NOT pg_try_advisory_xact_lock(hashtext(${literal(`lumivane restore.sh ${schema}`)})) THEN
    RAISE EXCEPTION '${ANOTHER}: nothing was restored';
  END IF;
END $one$;
DO $lock$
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
END $lock$;
`;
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
  return `ALTER TABLE ${builds} DISABLE TRIGGER USER;
TRUNCATE TABLE ${names};
CREATE TEMP TABLE lumivane_restore_indexes ON COMMIT DROP AS
  SELECT i.indexrelid::regclass::text AS name, pg_get_indexdef(i.indexrelid) AS definition FROM pg_index i
  WHERE i.indrelid = ${literal(builds)}::regclass AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = i.indexrelid AND c.conrelid = i.indrelid);
DO $drop$ DECLARE r record; BEGIN
  FOR r IN SELECT name FROM lumivane_restore_indexes LOOP EXECUTE 'DROP INDEX ' || r.name; END LOOP;
END $drop$;
`;
}

// After the rows, in the same transaction: the totals, the ids, the other
// tables' sequences, and a line for the message.
function afterwards(tables, schema, copyMark) {
  const statements = postgresStatements(schema);
  const table = (name) => `${quote(schema)}.${quote(name)}`;
  const builds = table(BUILDS);
  const key = literal(`${schema}.${BUILDS}`);
  const sequence = (name) => `pg_get_serial_sequence(${literal(table(name))}, 'id')::regclass`;
  const sql = [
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
  const count = (name) => (tables.includes(name) ? `(SELECT count(*) FROM ${table(name)})` : '-1');
  return `${sql.map((s) => `${s};`).join('\n')}
SELECT ${count(BUILDS)} AS builds, ${count('d_videos')} AS videos, (SELECT last_id + 1 FROM ${MARKS}.handed_out WHERE table_name = ${key}) AS next \\gset
\\echo :builds :videos :next
COMMIT;
`;
}

// One try: psql reads the locks, the rows, the rest, and commits them as one
// transaction or nothing. The transaction is begun and committed by the
// input itself, its COMMIT last: input that ends early (this process killed
// outright) leaves it open, and it is rolled back as psql ends. psql's own
// -1 commits whatever it has read by the end of its input, rows cut short
// and the builds' indexes dropped.
function restoreOnce(source, tables, schema, live, libpq) {
  return new Promise((resolve, reject) => {
    const psql = spawn(postgresProgram('psql', Refused), ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '-d', libpq.dbname, '-f', '-'], {
      env: libpq.env,
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    let psqlErrors = '';
    let output = '';
    psql.stdout.on('data', (d) => (output += d));
    psql.stderr.on('data', (d) => {
      psqlErrors += d;
      process.stderr.write(d);
    });
    let psqlClosed = false;
    // psql gone early (an error): the rest has nowhere to go.
    psql.stdin.on('error', () => {});
    psql.stdin.write(lockFirst([...tables, COUNTS], schema) + emptied(tables, schema));
    // A copy that could not be read to its end must not be committed in
    // part: psql is stopped before its input ends, which rolls it all back.
    let copyError = null;
    const copied = source.write(psql.stdin, schema, live).then(
      () => {
        if (!psqlClosed) psql.stdin.end(afterwards(tables, schema, source.copyMark()));
      },
      (e) => {
        copyError = e;
        psql.kill();
      },
    );
    psql.on('error', reject);
    psql.on('close', async (code) => {
      psqlClosed = true;
      // psql stopped at an error: what is still being written has nowhere
      // to go, and would wait for a reader for ever.
      psql.stdin.destroy();
      await copied;
      // psql's error first: the copy's writing stops too once psql has gone.
      const errors = psqlErrors.trim() || (copyError ? copyError.message : '');
      resolve({ ok: code === 0 && !copyError, deadlock: /deadlock detected/.test(psqlErrors), errors, said: output.trim() });
    });
  });
}

async function main(args) {
  const localCluster = args[0] === '--postgres';
  if (localCluster) args = args.slice(1);
  if (args.length !== 1 || args[0].startsWith('-')) throw new Refused(USAGE);
  const file = path.resolve(args[0]);
  if (!fs.existsSync(file) || !fs.statSync(file).isFile()) throw new Refused(`no such file: ${file}`);
  const move = require('./moved').beforeRestore(STATE, file, localCluster, (why) => new Refused(why));
  if (!localCluster && env('DATABASE_CLIENT', 'sqlite') !== 'postgres') throw new Refused('DATABASE_CLIENT is not postgres: server/restore.sh restores SQLite');
  let connection;
  try {
    ({ connection } = serverDatabase(STATE, localCluster));
  } catch (e) {
    throw new Refused(e.message);
  }
  const schema = connection.schema || 'public';
  let live;
  try {
    live = await liveTables(connection, schema);
  } catch (e) {
    throw new Refused(`the database cannot be read: ${e.message}`);
  }
  if (!live.has(BUILDS)) throw new Refused(`the server's tables are not in the database yet (schema ${said(schema)}): start the server once (server/run.sh), then restore`);
  const source = isSqlite(file) ? sqliteSource(file) : dumpSource(file, live);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
  try {
    const faults = [...source.faults, ...copyFaults(source.tables, namesOf(live))];
    if (faults.length) throw new Refused(`${file} is not a copy of this server's database: ${faults.join('; ')}. Nothing changed`);
    const tables = CONTENT.filter((t) => source.tables.has(t) && live.has(t));
    const libpq = libpqSettings(connection, scratch, 'lumivane-restore');
    for (let n = 1; ; n += 1) {
      const started = Date.now();
      const result = await restoreOnce(source, tables, schema, live, libpq);
      if (result.ok) {
        const [builds, videos, next] = result.said.split(' ');
        const kept = videos === '-1' ? ' (the copy holds no videos: the server\'s stay)' : ` and ${videos} videos`;
        move.done();
        return `restored ${builds} builds${kept} from ${file} in ${((Date.now() - started) / 1000).toFixed(1)} s; the next upload takes id ${next}`;
      }
      if (!result.deadlock || n === TRIES) {
        const first = result.errors.split('\n').filter((l) => /ERROR|FATAL|error:/.test(l))[0] || result.errors;
        throw new Refused(first.includes(ANOTHER) ? `${ANOTHER}: nothing was restored; try again once it has ended` : `nothing was restored: ${first}`);
      }
      console.error(`the restore met a deadlock and changed nothing: trying again (${n + 1} of ${TRIES})`);
    }
  } finally {
    if (source.close) source.close();
    fs.rmSync(scratch, { recursive: true, force: true });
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

module.exports = { lockFirst, afterwards, copyValue };
