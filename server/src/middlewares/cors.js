// Only the website's own pages may read the API from a browser, and never
// with the visitor's cookies. The one origin named gets itself back; any
// other origin, and a request with no Origin at all (the app, curl, a page of
// this very site), gets no CORS header: the framework's own CORS answered
// those with "*", which lets every page on the web read the replies.
module.exports = (config) => {
  const allowed = config.origin;
  const methods = (config.methods || ['GET', 'HEAD']).join(',');
  const headers = (config.headers || []).join(',');
  const maxAge = String(config.maxAge || 86400);
  return async (ctx, next) => {
    ctx.vary('Origin');
    if (!allowed || ctx.get('Origin') !== allowed) return next();
    ctx.set('Access-Control-Allow-Origin', allowed);
    // A preflight is answered here; anything else goes on to the gate.
    if (ctx.method === 'OPTIONS' && ctx.get('Access-Control-Request-Method')) {
      ctx.set('Access-Control-Allow-Methods', methods);
      if (headers) ctx.set('Access-Control-Allow-Headers', headers);
      ctx.set('Access-Control-Max-Age', maxAge);
      ctx.status = 204;
      return undefined;
    }
    return next();
  };
};
