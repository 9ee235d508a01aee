// The one body this server takes: a build upload (lib/upload-body.js). The
// gate refuses every other request that carries one, so no general body
// parser runs at all. In order: the token, before a byte of the body is read
// (a guesser gets nowhere, whatever it sends); the declared size; then the
// body, measured and its nesting counted as it arrives, parsed only whole.
const { BODY_LIMIT, BODY_DEPTH_MAX, bearerToken, readJsonBody } = require('../lib/upload-body');
const { TOKEN_NAME } = require('../lib/access');
const { refuse } = require('../lib/refuse');

const UPLOAD = /^\/api\/dbuilds\/?$/;

async function isUploadToken(strapi, header) {
  const token = bearerToken(header);
  if (!token) return false;
  const tokens = strapi.service('admin::api-token');
  const found = await tokens.getBy({ accessKey: tokens.hash(token) });
  return Boolean(found && found.name === TOKEN_NAME && (found.expiresAt == null || new Date(found.expiresAt) > new Date()));
}

// A refusal before the whole body has been read. What is left of a body the
// client declared small is drained unread, so the connection stays usable and
// the client, still writing, is not met with a reset before it reads the
// answer; a body declared large, or not declared, is not waited for: the
// connection closes after the answer.
function refuseUnread(ctx, status, message) {
  const declared = ctx.get('content-length');
  if (/^[0-9]{1,15}$/.test(declared) && Number(declared) <= BODY_LIMIT && !ctx.req.destroyed) {
    ctx.req.removeAllListeners('data');
    ctx.req.resume();
  } else {
    ctx.set('Connection', 'close');
  }
  return refuse(ctx, status, message);
}

module.exports = (config, { strapi }) => async (ctx, next) => {
  if (ctx.method !== 'POST' || !UPLOAD.test(ctx.path)) return next();
  if (!(await isUploadToken(strapi, ctx.get('authorization')))) return refuseUnread(ctx, 401, 'Missing or invalid credentials');
  const encoding = ctx.get('content-encoding');
  if (encoding && encoding.toLowerCase() !== 'identity') return refuseUnread(ctx, 415, 'the upload is not compressed');
  const declared = ctx.get('content-length');
  if (declared && !(/^[0-9]{1,15}$/.test(declared) && Number(declared) <= BODY_LIMIT))
    return refuseUnread(ctx, 413, `the upload is larger than ${BODY_LIMIT} bytes`);
  const read = await readJsonBody(ctx.req, { limit: BODY_LIMIT, maxDepth: BODY_DEPTH_MAX });
  if (read.error) return read.unread ? refuseUnread(ctx, read.status, read.error) : refuse(ctx, read.status, read.error);
  ctx.request.body = read.body;
  return next();
};
