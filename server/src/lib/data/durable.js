// An upload answered 200 is on the disk: a power cut right after the answer
// keeps it (server/DEVELOPING.md, Data and backup).

// SQLite in WAL mode: at NORMAL (the driver's default for a database that
// is in WAL mode when opened) a commit is answered before the WAL is
// flushed, and a power cut took every upload of the last seconds. FULL
// flushes the WAL at each commit. A setting of the connection, not of the
// file: every connection that writes the live database sets it.
function durableSqlite(db) {
  db.pragma('synchronous = FULL');
  const now = db.pragma('synchronous', { simple: true });
  if (now !== 2) throw new Error(`SQLite kept synchronous = ${now} where FULL (2) was set: commits would not be flushed`);
  return db;
}

// PostgreSQL: what a commit's answer waits for. Any of these off (in the
// cluster's files, ALTER SYSTEM, the role's or the database's own
// settings, or a connection's options) and an answered commit may be gone
// after a power cut, or the cluster itself broken by one.
const DURABLE = [
  ['fsync', (v) => v === 'on'],
  ['synchronous_commit', (v) => v !== 'off'],
  ['full_page_writes', (v) => v === 'on'],
];

// query(sql) -> rows, on the server's own sign-in (its role, its database).
async function postgresDurabilityFault(query) {
  const faults = [];
  for (const [name, durable] of DURABLE) {
    const [row] = await query(`SHOW ${name}`);
    const value = String(Object.values(row)[0]);
    if (!durable(value)) faults.push([name, value]);
  }
  if (!faults.length) return null;
  const names = faults.map(([name]) => name).join(', ');
  return `PostgreSQL runs with ${faults.map(([name, value]) => `${name} ${value}`).join(', ')}: an upload answered 200 could be lost at a power cut, so the server does not start on it. Turn ${names} on again (postgresql.conf, ALTER SYSTEM RESET, ALTER ROLE/DATABASE ... RESET for the server's role and database, or the options in DATABASE_URL), then start again`;
}

module.exports = { durableSqlite, postgresDurabilityFault };
