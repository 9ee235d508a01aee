// One clock for every server process: times are stored and compared in UTC
// whatever zone the machine, the shell or a service manager gave the process.
// On PostgreSQL the framework's dates are timestamps without a zone, written
// and read in the process's local time, so processes of two zones sharing a
// database stored one record twice (the same-upload window missed) and
// sorted each other's builds hours apart; a zone with daylight saving did
// the same to one process at the change. Node honours TZ set at run time,
// and config/database.js asks for UTC before the database is configured, so
// this holds however the process is started. (SQLite keeps the framework's
// dates as milliseconds since 1970: no zone there.)

const UTC_NAMES = /^(Etc\/)?(UTC|UCT|Universal|Zulu|Greenwich|GMT([+-]?0)?)$/;

let startedIn = null;

// The zone the process was started in ('UTC' for one without an offset in
// winter or summer, an unknown zone included); the first call moves it to UTC.
function useUtc() {
  if (startedIn === null) {
    const year = new Date().getFullYear();
    const offset = (month) => new Date(year, month, 1).getTimezoneOffset();
    startedIn = offset(0) === 0 && offset(6) === 0 ? 'UTC' : Intl.DateTimeFormat().resolvedOptions().timeZone;
    process.env.TZ = 'UTC';
  }
  return startedIn;
}

const isUtc = (zone) => UTC_NAMES.test(zone);

// Where a database records that its times are UTC; a schema of its own, as
// the framework drops tables it does not know from its schema at start.
const CLOCK_SCHEMA = 'lumivane_clock';
const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// Rows written before there was one clock hold their writer's local time.
// Once per database schema, the first process to start on it moves every
// zoneless timestamp of the schema from the zone that process was started in
// to UTC, so they read as they did, and marks the schema; a database whose
// processes ran in UTC keeps its rows as they are. Runs inside the start-up
// lock (lib/data/startup-lock.js) on the lock's own connection, before the
// framework writes anything. Processes that ran in different zones left
// rows of both: start the first new process with TZ set to the zone most of
// them were written in. Returns the zone, how many times moved and how many
// were stored, or null when the schema was marked already.
async function storeTimesInUtc(client, { schema = 'public', zone = useUtc() } = {}) {
  await client.query('BEGIN');
  try {
    await client.query(`CREATE SCHEMA IF NOT EXISTS ${CLOCK_SCHEMA}`);
    await client.query(
      `CREATE TABLE IF NOT EXISTS ${CLOCK_SCHEMA}.utc (schema_name text PRIMARY KEY, moved_from text NOT NULL, since timestamptz NOT NULL DEFAULT now())`,
    );
    const marked = await client.query(`SELECT 1 FROM ${CLOCK_SCHEMA}.utc WHERE schema_name = $1`, [schema]);
    if (marked.rowCount) {
      await client.query('COMMIT');
      return null;
    }
    let moved = 0;
    let stored = 0;
    const columns = await client.query(
      `SELECT c.table_name, c.column_name FROM information_schema.columns c
         JOIN information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE'
        WHERE c.table_schema = $1 AND c.data_type = 'timestamp without time zone' ORDER BY 1, 2`,
      [schema],
    );
    for (const { table_name: table, column_name: column } of columns.rows) {
      const [at, col] = [`${quote(schema)}.${quote(table)}`, quote(column)];
      if (isUtc(zone)) {
        // Nothing to move; counted so the log can say what was taken as UTC.
        const { rows } = await client.query(`SELECT count(*)::int AS n FROM ${at} WHERE ${col} IS NOT NULL`);
        stored += rows[0].n;
      } else {
        const done = await client.query(`UPDATE ${at} SET ${col} = (${col} AT TIME ZONE $1) AT TIME ZONE 'UTC' WHERE ${col} IS NOT NULL`, [zone]);
        moved += done.rowCount;
        stored += done.rowCount;
      }
    }
    await client.query(`INSERT INTO ${CLOCK_SCHEMA}.utc (schema_name, moved_from) VALUES ($1, $2)`, [schema, zone]);
    await client.query('COMMIT');
    return { zone, moved, stored };
  } catch (e) {
    await client.query('ROLLBACK').catch(() => {});
    throw e;
  }
}

// Two zone names for the same clock: the same offsets in winter and summer.
function sameZone(a, b) {
  if (isUtc(a) && isUtc(b)) return true;
  const year = new Date().getUTCFullYear();
  try {
    const offsets = (zone) =>
      [0, 6].map((month) => new Intl.DateTimeFormat('en', { timeZone: zone, timeZoneName: 'longOffset' }).format(Date.UTC(year, month, 1)).split(' ').pop());
    return JSON.stringify(offsets(a)) === JSON.stringify(offsets(b));
  } catch (e) {
    return a === b; // a name Intl does not know
  }
}

// What the log says of the move: [level, line] pairs. run.sh's cluster is
// made in the zone of the shell that first ran it (clusterZone), most likely
// the zone its older processes wrote in too: stored times taken in another
// zone are then hours off, and only the operator can tell.
function clockNotes({ zone, moved, stored }, clusterZone) {
  const notes = [
    isUtc(zone)
      ? ['info', `the database's times are kept in UTC from now on: this process was started in UTC, so its ${stored} stored times were taken as UTC and left as they were`]
      : ['info', `the database's times are kept in UTC from now on: ${moved} stored times moved from ${zone} to UTC`],
  ];
  if (stored > 0 && clusterZone && !sameZone(zone, clusterZone)) {
    notes.push([
      'warn',
      `the stored times were taken as written in ${zone}, but run.sh's cluster was made in ${clusterZone}: if the older processes ran in ${clusterZone}, their times now read hours off; redo the move as server/DEVELOPING.md says (Redoing the move of stored times to UTC)`,
    ]);
  }
  return notes;
}

module.exports = { useUtc, isUtc, sameZone, storeTimesInUtc, clockNotes, CLOCK_SCHEMA };
