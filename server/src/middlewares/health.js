// GET /api/health, for a balancer or a monitor: 200 with the server's release
// and the commit its checkout was at when it started (src/lib/data/version.js:
// an upgrade shows in it) once the database has answered a read. While it
// cannot be reached the read fails and database-down.js, which runs this,
// answers 503 with Retry-After; while what an upload writes cannot be written
// (lib/data/disk.js: a disk full, files it may not write or made immutable,
// no descriptor left), 503 saying so. Once a second at most it tries what an
// upload writes, as the upload writes it: descriptors, the data folder's
// free room, and in one committed write of the database the ids mark
// written again and flushed with its folder; a fault an upload met holds
// until those tries go through (or an upload does), so a folder that takes
// a write beside a database that takes none is no "up". A try writes a few
// pages (server/MEASUREMENTS.md): a monitor may ask every second.
const { RELEASE, checkoutCommit } = require('../lib/data/version');
const disk = require('../lib/data/disk');
const { outsideRequest } = require('../lib/data/database-down');
const { refuse } = require('../lib/open/refuse');
const { databaseFiles } = require('./database-down');
const { markFile, readMark, writeMark } = require('../lib/uploads/ids');

// A committed write that changes nothing: SQLite writes no page whose row
// is set to what it holds, so its sequence's row is moved and moved back
// inside the transaction; PostgreSQL writes a row set to itself anyway.
// SQLite's ids mark (mark) is written again with what it holds, as an upload
// writes it (a new file flushed, put in place, its folder flushed), inside
// the write: the database's lock keeps every upload's own write of it out
// meanwhile. Its failure is named as the mark's (where).
async function writeDatabase(strapi, mark) {
  const { client, connection } = strapi.config.get('database.connection');
  const knex = strapi.db.connection;
  if (client === 'postgres') {
    const key = `${(connection && connection.schema) || 'public'}.dbuilds`;
    return knex.transaction((trx) => trx.raw('UPDATE lumivane_ids.handed_out SET last_id = last_id WHERE table_name = ?', [key]));
  }
  return knex.transaction(async (trx) => {
    await trx.raw("UPDATE sqlite_sequence SET seq = seq + 1 WHERE name = 'dbuilds'");
    if (mark) {
      try {
        writeMark(mark, readMark(mark));
      } catch (e) {
        throw Object.assign(e, { where: 'ids mark' });
      }
    }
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
  const sync = [() => found(disk.descriptorsError(), 'server'), () => folder && found(disk.roomError(folder), 'data folder')];
  for (const one of sync) {
    const failed = one();
    if (failed) return failed;
  }
  try {
    await outsideRequest(() => writeDatabase(strapi, files.length ? markFile(files[0]) : null));
    return null;
  } catch (e) {
    return found(e, e.where || 'database');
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
