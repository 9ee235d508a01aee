// GET /api/health, for a balancer or a monitor: 200 with the server's release
// and the commit its checkout was at when it started (src/lib/data/version.js:
// an upgrade shows in it) once the database has answered a read. While it
// cannot be reached the read fails and database-down.js, which runs this,
// answers 503 with Retry-After; while what an upload writes cannot be written
// (lib/data/disk.js: a disk full, files it may not write or made immutable,
// no descriptor left), 503 saying so. Once a second at most it tries what an
// upload writes: descriptors, the data folder, the ids mark and a committed
// write of the database itself; a fault an upload met holds until those
// tries go through (or an upload does), so a folder that takes a write
// beside a database that takes none is no "up".
const { RELEASE, checkoutCommit } = require('../lib/data/version');
const disk = require('../lib/data/disk');
const { outsideRequest } = require('../lib/data/database-down');
const { refuse } = require('../lib/open/refuse');
const { databaseFiles } = require('./database-down');
const { markFile } = require('../lib/uploads/ids');

// A committed write that changes nothing: SQLite writes no page whose row
// is set to what it holds, so its sequence's row is moved and moved back
// inside the transaction; PostgreSQL writes a row set to itself anyway.
async function writeDatabase(strapi) {
  const { client, connection } = strapi.config.get('database.connection');
  const knex = strapi.db.connection;
  if (client === 'postgres') {
    const key = `${(connection && connection.schema) || 'public'}.dbuilds`;
    return knex.transaction((trx) => trx.raw('UPDATE lumivane_ids.handed_out SET last_id = last_id WHERE table_name = ?', [key]));
  }
  return knex.transaction(async (trx) => {
    await trx.raw("UPDATE sqlite_sequence SET seq = seq + 1 WHERE name = 'dbuilds'");
    await trx.raw("UPDATE sqlite_sequence SET seq = seq - 1 WHERE name = 'dbuilds'");
  });
}

// The first try that failed: { error, where, folder, files }, or null. One
// that failed otherwise than by a fault of the server's (the database away
// or busy, the folder gone) ends no fault and notes none: the read and
// uploads tell those.
async function tries(strapi) {
  const { folder, files } = databaseFiles(strapi);
  const found = (error, where) => (error ? { error, where, folder, files } : null);
  const sync = [
    () => found(disk.descriptorsError(), 'server'),
    () => folder && found(disk.writeError(folder), 'data folder'),
    () => files.length && found(disk.openError(markFile(files[0])), 'ids mark'),
  ];
  for (const one of sync) {
    const failed = one();
    if (failed) return failed;
  }
  try {
    await outsideRequest(() => writeDatabase(strapi));
    return null;
  } catch (e) {
    return found(e, 'database');
  }
}

module.exports = (config, { strapi }) => {
  // Read as the server starts: a commit checked out later shows after a restart.
  const commit = checkoutCommit();
  return async (ctx, next) => {
    // The gate lets only a plain GET reach this path.
    if (ctx.path !== '/api/health' && ctx.path !== '/api/health/') return next();
    ctx.set('Cache-Control', 'no-store');
    await disk.tryAgain(() => tries(strapi), { log: (line) => strapi.log.error(line) });
    const fault = disk.diskFault();
    if (fault) {
      ctx.set('Retry-After', String(disk.RETRY_AFTER_S));
      return refuse(ctx, 503, `${fault.text} (${fault.code}, met by the ${fault.where}): writes fail until ${fault.until}`);
    }
    await strapi.db.query('api::version.version').findOne({ select: ['id'] });
    ctx.body = { data: { status: 'up', version: RELEASE, commit } };
    return undefined;
  };
};
