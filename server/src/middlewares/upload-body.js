// The one body this server takes: a build upload (lib/upload-body.js). The
// gate refuses every other request that carries one, so no general body
// parser runs at all. In order: the token, before a byte of the body is read
// (a guesser gets nowhere, whatever it sends); the declared size; then the
// body, measured and its nesting counted as it arrives, parsed only whole.
const { BODY_LIMIT, BODY_DEPTH_MAX, UPLOAD_PATH, declaredWithin, bearerToken, readJsonBody } = require('../lib/upload-body');
const { TOKEN_NAME } = require('../lib/access');
const { refuse } = require('../lib/refuse');

async function isUploadToken(strapi, header) {
  const token = bearerToken(header);
  if (!token) return false;
  const tokens = strapi.service('admin::api-token');
  const found = await tokens.getBy({ accessKey: tokens.hash(token) });
  return Boolean(found && found.name === TOKEN_NAME && (found.expiresAt == null || new Date(found.expiresAt) > new Date()));
}

// After a refusal, what a client still sends is taken in and dropped for a
// moment: a socket closed with bytes unread answers them with a reset, and a
// client still writing may then lose the answer before it reads it.
const LINGER_MS = 1000;
const LINGER_BYTES = 256 * 1024;
function closeAfterReply(socket) {
  socket.destroySoon = function lingerThenClose() {
    this.end();
    let left = LINGER_BYTES;
    const close = () => this.destroy();
    const timer = setTimeout(close, LINGER_MS);
    this.once('close', () => clearTimeout(timer));
    this.once('end', close);
    this.on('data', (chunk) => {
      left -= chunk.length;
      if (left <= 0) close();
    });
  };
}

// A refusal before the whole body has been read. What is left of a body the
// client declared small goes by unparsed (the HTTP server drops it), so the
// connection stays usable; a body declared large, or not declared, is not
// waited for: the connection closes after the answer.
function refuseUnread(ctx, status, message) {
  if (!declaredWithin(ctx.get('content-length'))) {
    ctx.set('Connection', 'close');
    closeAfterReply(ctx.req.socket);
  }
  return refuse(ctx, status, message);
}

module.exports = (config, { strapi }) => async (ctx, next) => {
  if (ctx.method !== 'POST' || !UPLOAD_PATH.test(ctx.path)) return next();
  if (!(await isUploadToken(strapi, ctx.get('authorization')))) return refuseUnread(ctx, 401, 'Missing or invalid credentials');
  const encoding = ctx.get('content-encoding');
  if (encoding && encoding.toLowerCase() !== 'identity') return refuseUnread(ctx, 415, 'the upload is not compressed');
  const declared = ctx.get('content-length');
  if (declared && !declaredWithin(declared))
    return refuseUnread(ctx, 413, `the upload is larger than ${BODY_LIMIT} bytes`);
  const read = await readJsonBody(ctx.req, { limit: BODY_LIMIT, maxDepth: BODY_DEPTH_MAX });
  if (read.error) return read.unread ? refuseUnread(ctx, read.status, read.error) : refuse(ctx, read.status, read.error);
  ctx.request.body = read.body;
  return next();
};
