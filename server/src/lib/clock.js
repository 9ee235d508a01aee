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
// lock (lib/startup-lock.js) on the lock's own connection, before the
// framework writes anything. Processes that ran in different zones left
// rows of both: start the first new process with TZ set to the zone most of
// them were written in. Returns how many rows moved, or null when the schema
// was marked already.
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
    if (!isUtc(zone)) {
      const columns = await client.query(
        `SELECT c.table_name, c.column_name FROM information_schema.columns c
           JOIN information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE'
          WHERE c.table_schema = $1 AND c.data_type = 'timestamp without time zone' ORDER BY 1, 2`,
        [schema],
      );
      for (const { table_name: table, column_name: column } of columns.rows) {
        const done = await client.query(
          `UPDATE ${quote(schema)}.${quote(table)} SET ${quote(column)} = (${quote(column)} AT TIME ZONE $1) AT TIME ZONE 'UTC' WHERE ${quote(column)} IS NOT NULL`,
          [zone],
        );
        moved += done.rowCount;
      }
    }
    await client.query(`INSERT INTO ${CLOCK_SCHEMA}.utc (schema_name, moved_from) VALUES ($1, $2)`, [schema, zone]);
    await client.query('COMMIT');
    return moved;
  } catch (e) {
    await client.query('ROLLBACK').catch(() => {});
    throw e;
  }
}

module.exports = { useUtc, isUtc, storeTimesInUtc, CLOCK_SCHEMA };
