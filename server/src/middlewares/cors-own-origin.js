// Only the website's own pages may read the API from a browser. The
// framework's CORS (strapi::cors, which it will not start without) gives the
// site's origin its header but answers every request that has no Origin at
// all with "Access-Control-Allow-Origin: *"; this sits just outside it and
// takes every CORS header off a reply to anyone else, errors included.
const CORS_HEADERS = [
  'Access-Control-Allow-Origin',
  'Access-Control-Allow-Credentials',
  'Access-Control-Allow-Methods',
  'Access-Control-Allow-Headers',
  'Access-Control-Expose-Headers',
  'Access-Control-Max-Age',
];

module.exports = (config) => {
  const allowed = config.origin;
  return async (ctx, next) => {
    if (allowed && ctx.get('Origin') === allowed) return next();
    try {
      return await next();
    } finally {
      for (const header of CORS_HEADERS) ctx.remove(header);
    }
  };
};
