// Answers every request the app and the website do not make, before any
// route, body parser or database query sees it (see lib/open/public-api.js).
const { checkRequest } = require('../lib/open/public-api');
const { refuse } = require('../lib/open/refuse');

module.exports = (config, { strapi }) => {
  const publicDir = strapi.dirs.static.public;
  return async (ctx, next) => {
    const refused = checkRequest(
      { method: ctx.method, path: ctx.path, querystring: ctx.querystring, contentType: ctx.get('content-type') },
      publicDir,
    );
    if (refused) {
      if (refused.allow) ctx.set('Allow', refused.allow);
      return refuse(ctx, refused.status, refused.error);
    }
    // The framework's own page stands at "/" otherwise; the website's index is ours.
    if (ctx.path === '/') ctx.path = '/index.html';
    return next();
  };
};
