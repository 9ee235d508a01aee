// GET /api/health, for a balancer or a monitor: 200 with the server's version
// once the database has answered a read. While it cannot be reached the read
// fails and database-down.js, which runs this, answers 503 with Retry-After.
const { version } = require('../../package.json');

module.exports = (config, { strapi }) => async (ctx, next) => {
  // The gate lets only a plain GET reach this path.
  if (ctx.path !== '/api/health' && ctx.path !== '/api/health/') return next();
  await strapi.db.query('api::version.version').findOne({ select: ['id'] });
  ctx.set('Cache-Control', 'no-store');
  ctx.body = { data: { status: 'up', version } };
  return undefined;
};
