// Counts every build upload against its client address before the body is
// read or the token checked, so neither a flood nor a token guesser gets far.
const { createUploadLimiter, uploadLimits, storeFor } = require('../lib/rate-limit');
const { refuse } = require('../lib/refuse');
const { clientKey } = require('../lib/proxy');
const { throttledNote } = require('../lib/database-down');
const { UPLOAD_PATH } = require('../lib/upload-body');

module.exports = (config, { strapi }) => {
  const limits = uploadLimits(); // a bad setting stops the start, not the first upload
  // While the database is away every upload meets this: a line now and then.
  const note = throttledNote((line) => strapi.log.error(line));
  let ready = null;
  const limiter = () => {
    ready = ready || createUploadLimiter({ limits, store: storeFor(strapi) }).catch((e) => {
      ready = null;
      throw e;
    });
    return ready;
  };
  return async (ctx, next) => {
    if (ctx.method !== 'POST' || !UPLOAD_PATH.test(ctx.path)) return next();
    let verdict;
    try {
      verdict = await (await limiter()).take(clientKey(ctx.request.ip, ctx.socket.remoteAddress));
    } catch (e) {
      note(`upload limit unavailable: ${String(e.message || e).slice(0, 200)}`);
      return refuse(ctx, 503, 'Service Unavailable');
    }
    if (!verdict.allowed) {
      ctx.set('Retry-After', String(verdict.retryAfter));
      return refuse(ctx, 429, 'Too Many Requests');
    }
    return next();
  };
};
