// GET /api/health, for a balancer or a monitor: 200 with the server's release
// and the commit its checkout was at when it started (src/lib/data/version.js:
// an upgrade shows in it) once the database has answered a read. While it
// cannot be reached the read fails and database-down.js, which runs this,
// answers 503 with Retry-After; while a write met a fault of the server's
// (lib/data/disk.js: a disk full, files it may not write, no descriptor
// left), 503 saying so, until a try in its folder goes through.
const { RELEASE, checkoutCommit } = require('../lib/data/version');
const disk = require('../lib/data/disk');
const { refuse } = require('../lib/open/refuse');

module.exports = (config, { strapi }) => {
  // Read as the server starts: a commit checked out later shows after a restart.
  const commit = checkoutCommit();
  return async (ctx, next) => {
    // The gate lets only a plain GET reach this path.
    if (ctx.path !== '/api/health' && ctx.path !== '/api/health/') return next();
    ctx.set('Cache-Control', 'no-store');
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
