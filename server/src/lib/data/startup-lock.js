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

async function releaseStartupLock(client) {
  if (!client) return;
  try {
    await client.query('SELECT pg_advisory_unlock($1)', [LOCK_KEY]);
  } finally {
    await client.end().catch(() => {});
  }
}

module.exports = { holdStartupLock, releaseStartupLock };
