// Counts every build upload against its client address before the body is
// read, so neither a flood nor a token guesser gets far. First in this
// process's memory, every upload, before the token is checked: a client past
// the limit costs no query at all, and one without the token no write. Then,
// where several processes share the database, an upload with the token once
// more in the count they share (lib/uploads/rate-limit.js), so N processes allow the
// limit, not N times it. The body's reader (upload-body.js) refuses an
// upload without the token.
const { createUploadLimiter, uploadLimits, storeFor, memoryStore } = require('../lib/uploads/rate-limit');
const { clientKey } = require('../lib/connections/proxy');
const { throttledNote, RETRY_AFTER_S } = require('../lib/data/database-down');
const { UPLOAD_PATH, refuseUnread } = require('../lib/uploads/upload-body');
const { isUploadToken } = require('../lib/open/access');

module.exports = (config, { strapi }) => {
  const limits = uploadLimits(); // a bad setting stops the start, not the first upload
  // While the database is away every upload meets this: a line now and then.
  const note = throttledNote((line) => strapi.log.error(line));
  let sharedStore = null;
  const made = new Map();
  const limiter = (store) => {
    if (!made.has(store))
      made.set(
        store,
        createUploadLimiter({ limits, store }).catch((e) => {
          made.delete(store);
          throw e;
        }),
      );
    return made.get(store);
  };
  const tooMany = (ctx, verdict) => {
    ctx.set('Retry-After', String(verdict.retryAfter));
    return refuseUnread(ctx, 429, 'Too Many Requests');
  };
  return async (ctx, next) => {
    if (ctx.method !== 'POST' || !UPLOAD_PATH.test(ctx.path)) return next();
    const client = clientKey(ctx.request.ip, ctx.socket.remoteAddress);
    const here = await (await limiter(memoryStore)).take(client);
    if (!here.allowed) return tooMany(ctx, here);
    // A read; a database that cannot be reached fails it, and the request is
    // a 503 (middlewares/database-down.js).
    const withToken = await isUploadToken(strapi, ctx.get('authorization'));
    sharedStore = sharedStore || storeFor(strapi);
    if (withToken && sharedStore !== memoryStore) {
      let shared;
      try {
        shared = await (await limiter(sharedStore)).take(client);
      } catch (e) {
        note(`upload limit unavailable: ${String(e.message || e).slice(0, 200)}`);
        ctx.set('Retry-After', String(RETRY_AFTER_S));
        return refuseUnread(ctx, 503, 'Service Unavailable');
      }
      if (!shared.allowed) return tooMany(ctx, shared);
    }
    ctx.state.uploadToken = withToken;
    return next();
  };
};
