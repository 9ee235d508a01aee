// One short line per request. A client picks its path: a long one is cut, and
// a refused one keeps only its start, so a flood of junk paths costs the log
// little (the log's total size is bounded besides: scripts/log-to-file.js).
const PATH_MAX = 256;
const REFUSED_PATH_MAX = 64;

const cut = (text, max) => (text.length > max ? `${text.slice(0, max)}… (${text.length} characters)` : text);

function requestLine(method, url, status, ms) {
  return `${method} ${cut(url, status >= 400 ? REFUSED_PATH_MAX : PATH_MAX)} (${ms} ms) ${status}`;
}

// What the framework reports past a request's own line: a connection the
// client reset or closed under its reply says nothing the request's line does
// not (no stack trace for it); anything else is one line.
const CLIENT_GONE = new Set(['ECONNRESET', 'EPIPE', 'ECONNABORTED', 'ERR_STREAM_PREMATURE_CLOSE', 'ERR_STREAM_DESTROYED']);
function serverErrorLine(error) {
  if (error && CLIENT_GONE.has(error.code)) return null;
  const name = (error && error.name) || 'Error';
  return cut(`${name}: ${String((error && error.message) || error).replace(/\s+/g, ' ')}`, 200);
}

module.exports = (config, { strapi }) => {
  // Koa prints such errors with their stacks unless silenced.
  strapi.server.app.silent = true;
  strapi.server.app.on('error', (error) => {
    const line = serverErrorLine(error);
    if (line) strapi.log.error(line);
  });
  return async (ctx, next) => {
    const start = Date.now();
    await next();
    strapi.log.http(requestLine(ctx.method, ctx.url, ctx.status, Math.ceil(Date.now() - start)));
  };
};
module.exports.requestLine = requestLine;
module.exports.serverErrorLine = serverErrorLine;
