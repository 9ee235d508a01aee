// Server processes that start together on one PostgreSQL database take turns
// from the schema sync to the end of seeding: Strapi creates tables, roles
// and permissions by "look, then insert", which two processes at once would
// both do. An advisory lock on its own connection is released by the
// database itself when a process dies, so a crash never leaves it held.
const LOCK_KEY = 4611; // any constant shared by every process of this server

async function holdStartupLock(strapi) {
  const config = strapi.config.get('database.connection');
  if (!config || config.client !== 'postgres') return null;
  const { Client } = require('pg');
  const { schema, ...connection } = config.connection;
  const client = new Client(connection);
  client.on('error', (error) => strapi.log.warn(`start-up lock connection: ${error.message}`));
  await client.connect();
  await client.query('SELECT pg_advisory_lock($1)', [LOCK_KEY]);
  return client;
}

const quote = (name) => `"${name.replace(/"/g, '""')}"`;

// The server's schema (DATABASE_SCHEMA) is made when it does not exist yet,
// on the lock's connection before the schema sync, which would otherwise
// stop on it; its name is a setting, but quoted as any identifier. Every
// start makes schemas when missing (this one, lumivane_clock and the
// others), so a role without CREATE on the database stops here, saying so.
// True when the schema was made.
async function ensureSchema(client, schema) {
  const { rows } = await client.query(
    `SELECT current_user AS role, current_database() AS database, has_database_privilege(current_database(), 'CREATE') AS "mayCreate",
            EXISTS (SELECT FROM pg_namespace WHERE nspname = $1) AS present`,
    [schema],
  );
  const { role, database, mayCreate, present } = rows[0];
  if (!mayCreate) {
    throw new Error(
      `the role ${role} needs CREATE on the database ${database}: every start makes the schemas it uses when missing (${present ? '' : `${quote(schema)}, `}lumivane_clock, lumivane_limits, lumivane_ids); as the database's owner or an administrator: GRANT CREATE ON DATABASE ${quote(database)} TO ${quote(role)}`,
    );
  }
  if (present) return false;
  await client.query(`CREATE SCHEMA IF NOT EXISTS ${quote(schema)}`);
  return true;
}

async function releaseStartupLock(client) {
  if (!client) return;
  try {
    await client.query('SELECT pg_advisory_unlock($1)', [LOCK_KEY]);
  } finally {
    await client.end().catch(() => {});
  }
}

module.exports = { holdStartupLock, ensureSchema, releaseStartupLock };
