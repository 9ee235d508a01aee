// The one body this server takes: a build upload (lib/uploads/upload-body.js). The
// gate refuses every other request that carries one, so no general body
// parser runs at all. In order: the token, before a byte of the body is read
// (a guesser gets nowhere, whatever it sends); the declared size; then the
// body, measured and its nesting counted as it arrives, parsed only whole,
// and a few at a time from one client.
const { BODY_LIMIT, BODY_DEPTH_MAX, RECEIVING_PER_CLIENT, UPLOAD_PATH, declaredWithin, readJsonBody, refuseUnread } = require('../lib/uploads/upload-body');
const { clientKey } = require('../lib/connections/proxy');
const { refuse } = require('../lib/open/refuse');

module.exports = () => {
  // Per client, the uploads whose body is being received now.
  const receiving = new Map();
  return async (ctx, next) => {
    if (ctx.method !== 'POST' || !UPLOAD_PATH.test(ctx.path)) return next();
    // The token was checked where the upload was counted (upload-limit.js).
    if (!ctx.state.uploadToken) return refuseUnread(ctx, 401, 'Missing or invalid credentials');
    const encoding = ctx.get('content-encoding');
    if (encoding && encoding.toLowerCase() !== 'identity') return refuseUnread(ctx, 415, 'the upload is not compressed');
    const declared = ctx.get('content-length');
    if (declared && !declaredWithin(declared))
      return refuseUnread(ctx, 413, `the upload is larger than ${BODY_LIMIT} bytes`);
    const client = clientKey(ctx.request.ip, ctx.socket.remoteAddress);
    const now = receiving.get(client) || 0;
    if (now >= RECEIVING_PER_CLIENT) return refuseUnread(ctx, 429, `more than ${RECEIVING_PER_CLIENT} uploads at once`);
    receiving.set(client, now + 1);
    let read;
    try {
      read = await readJsonBody(ctx.req, { limit: BODY_LIMIT, maxDepth: BODY_DEPTH_MAX });
    } finally {
      const left = receiving.get(client) - 1;
      if (left > 0) receiving.set(client, left);
      else receiving.delete(client);
    }
    if (read.error) return read.unread ? refuseUnread(ctx, read.status, read.error, { close: read.status === 408 }) : refuse(ctx, read.status, read.error);
    ctx.request.body = read.body;
    return next();
  };
};
