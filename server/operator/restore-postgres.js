// The node part of operator/restore-postgres.sh: a copy made by backup.sh
// (pg_dump -Fc -N lumivane_ids) put back into the PostgreSQL database the
// server uses, found by its DATABASE_* settings, while its processes run.
//
// pg_restore --clean --single-transaction on its own deadlocked with
// uploads: it dropped the tables one by one, holding admin_users while it
// wanted dbuilds, as an upload's insert held dbuilds and wanted admin_users
// for its foreign-key check. So the copy goes through psql as SQL in one
// transaction, with every table it replaces locked first:
// - dbuilds alone, waiting its turn: every request that touches the builds
//   starts there and holds nothing of ours before it, so the restore waits
//   for the uploads in work to commit while the later ones queue behind it
//   (they do not pass it, so it is not starved);
// - then all the others at once without waiting (NOWAIT), tried again every
//   few milliseconds: a reader holding one of them ends in a moment and
//   never waits for the restore, so no lock order of the framework's
//   statements can close a cycle with it.
// Then pg_restore's statements, then, in the same transaction, the lists'
// totals counted from the builds restored with their triggers in place
// (src/lib/lists/build-lists.js) and the id sequence moved past every id
// handed out before (src/lib/uploads/ids.js), so no upload after the commit
// sees the restored tables without them.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { postgresStatements } = require('../src/lib/lists/build-lists');
const { MARKS } = require('../src/lib/uploads/ids');
const { env, serverDatabase } = require('./cluster');
const { postgresProgram, libpqSettings } = require('./libpq');

const STATE = require('./data-dir').dataDir();

const USAGE = `usage: server/operator/restore-postgres.sh [--postgres] FILE
FILE is a copy written by server/backup.sh (pg_dump -Fc -N lumivane_ids);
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

class Refused extends Error {}

const literal = (text) => `'${String(text).replace(/'/g, "''")}'`;
const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// The tables the copy replaces, from its table of contents.
function tablesOf(file) {
  const listed = spawnSync(postgresProgram('pg_restore', Refused), ['-l', '-N', MARKS, file], { encoding: 'utf8' });
  if (listed.status !== 0) throw new Refused(`${file} is not a copy pg_restore reads: ${(listed.stderr || '').trim()}`);
  const tables = [];
  for (const line of listed.stdout.split('\n')) {
    const m = /^\d+; \d+ \d+ TABLE (\S+) (\S+) /.exec(line);
    if (m) tables.push({ schema: m[1], name: m[2] });
  }
  if (!tables.length) throw new Refused(`${file} holds no table`);
  return tables;
}

// Before pg_restore's statements: the locks, as said at the top. A round
// that cannot have them all soon (another session holding a table) lets go
// of what it took, so requests go on, and tries again a second later.
function lockFirst(tables, schema) {
  const builds = `${quote(schema)}.${quote('dbuilds')}`;
  const names = tables.map((t) => `(${literal(t.schema)}, ${literal(t.name)})`).join(',\n    ');
  return `\\set ON_ERROR_STOP on
\\o /dev/null
DO $lock$
DECLARE
  others text;
  since timestamptz := clock_timestamp();
  tried timestamptz;
BEGIN
  SELECT string_agg(format('%I.%I', s, n), ', ') INTO others FROM (VALUES
    ${names}) AS t (s, n)
  WHERE to_regclass(format('%I.%I', s, n)) IS NOT NULL AND (s, n) <> (${literal(schema)}, 'dbuilds');
  LOOP
    BEGIN
      IF to_regclass(${literal(builds)}) IS NOT NULL THEN
        SET LOCAL lock_timeout = '${ROUND.builds}s';
        LOCK TABLE ${builds} IN ACCESS EXCLUSIVE MODE;
      END IF;
      tried := clock_timestamp();
      WHILE others IS NOT NULL LOOP
        BEGIN
          EXECUTE format('LOCK TABLE %s IN ACCESS EXCLUSIVE MODE NOWAIT', others);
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

// After them, in the same transaction: the totals and the ids.
function afterwards(schema) {
  const statements = postgresStatements(schema);
  const builds = `${quote(schema)}.${quote('dbuilds')}`;
  const key = literal(`${schema}.dbuilds`);
  const sequence = `pg_get_serial_sequence(${literal(builds)}, 'id')::regclass`;
  const sql = [
    statements.table,
    ...statements.functions,
    ...statements.triggers,
    ...statements.rebuild,
    `CREATE SCHEMA IF NOT EXISTS ${MARKS}`,
    `CREATE TABLE IF NOT EXISTS ${MARKS}.handed_out (table_name text PRIMARY KEY, last_id bigint NOT NULL)`,
    `INSERT INTO ${MARKS}.handed_out AS h (table_name, last_id)
       SELECT ${key}, greatest(coalesce(pg_sequence_last_value(${sequence}), 0), coalesce((SELECT max(id) FROM ${builds}), 0))
     ON CONFLICT (table_name) DO UPDATE SET last_id = greatest(h.last_id, excluded.last_id)`,
    `SELECT setval(${sequence}, last_id) FROM ${MARKS}.handed_out WHERE table_name = ${key} AND last_id > 0`,
  ];
  // Only where the copy brought the server's builds.
  return `SELECT to_regclass(${literal(builds)}) IS NOT NULL AS builds \\gset
\\if :builds
${sql.map((s) => `${s};`).join('\n')}
SELECT count(*) AS restored, (SELECT last_id FROM ${MARKS}.handed_out WHERE table_name = ${key}) AS mark FROM ${builds} \\gset
\\echo restored :restored builds, new uploads take ids above :mark
\\endif
`;
}

// One try: psql reads the locks, pg_restore's SQL, the rest, and commits
// them as one transaction or nothing.
function restoreOnce(file, tables, schema, libpq) {
  return new Promise((resolve, reject) => {
    const psql = spawn(postgresProgram('psql', Refused), ['-X', '-q', '-1', '-v', 'ON_ERROR_STOP=1', '-d', libpq.dbname, '-f', '-'], {
      env: libpq.env,
      stdio: ['pipe', 'inherit', 'pipe'],
    });
    const dump = spawn(postgresProgram('pg_restore', Refused), ['--clean', '--if-exists', '-N', MARKS, '-f', '-', file], { stdio: ['ignore', 'pipe', 'pipe'] });
    let psqlErrors = '';
    let dumpErrors = '';
    psql.stderr.on('data', (d) => {
      psqlErrors += d;
      process.stderr.write(d);
    });
    dump.stderr.on('data', (d) => (dumpErrors += d));
    // psql gone early (an error): the rest of the SQL has nowhere to go.
    psql.stdin.on('error', () => {});
    psql.stdin.write(lockFirst(tables, schema));
    dump.stdout.pipe(psql.stdin, { end: false });
    // A copy pg_restore could not read to its end must not be committed in
    // part: psql is stopped before its input ends, which rolls it all back.
    let dumpClosed = false;
    const dumpDone = new Promise((res) => {
      dump.on('close', (code) => {
        dumpClosed = true;
        if (code === 0) psql.stdin.end(afterwards(schema));
        else psql.kill();
        res(code);
      });
    });
    psql.on('error', reject);
    psql.on('close', async (code) => {
      // psql stopped at an error: what pg_restore wrote has nowhere to go,
      // and its output would wait for a reader for ever.
      if (!dumpClosed) {
        dump.kill();
        dump.stdout.destroy();
      }
      const dumpCode = await dumpDone;
      // psql's error first: pg_restore stops too once psql has gone.
      const errors = psqlErrors.trim() || (dumpCode !== 0 ? `pg_restore could not read the copy: ${dumpErrors.trim()}` : '');
      resolve({ ok: code === 0 && dumpCode === 0, deadlock: /deadlock detected/.test(psqlErrors), errors });
    });
  });
}

async function main(args) {
  const localCluster = args[0] === '--postgres';
  if (localCluster) args = args.slice(1);
  if (args.length !== 1 || args[0].startsWith('-')) throw new Refused(USAGE);
  const file = path.resolve(args[0]);
  if (!fs.existsSync(file)) throw new Refused(`no such file: ${file}`);
  if (!localCluster && env('DATABASE_CLIENT', 'sqlite') !== 'postgres') throw new Refused('DATABASE_CLIENT is not postgres: server/restore.sh restores SQLite');
  let connection;
  try {
    ({ connection } = serverDatabase(STATE, localCluster));
  } catch (e) {
    throw new Refused(e.message);
  }
  const schema = connection.schema || 'public';
  const tables = tablesOf(file);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
  try {
    const libpq = libpqSettings(connection, scratch, 'lumivane-restore');
    for (let n = 1; ; n += 1) {
      const started = Date.now();
      const result = await restoreOnce(file, tables, schema, libpq);
      if (result.ok) return `restored ${file} in ${((Date.now() - started) / 1000).toFixed(1)} s`;
      if (!result.deadlock || n === TRIES) throw new Refused(`nothing was restored: ${result.errors.split('\n').filter((l) => /ERROR|FATAL|error:/.test(l))[0] || result.errors}`);
      console.error(`the restore met a deadlock and changed nothing: trying again (${n + 1} of ${TRIES})`);
    }
  } finally {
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

module.exports = { lockFirst, afterwards, tablesOf };
