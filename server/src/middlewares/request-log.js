// One short line per request. A client picks its path: a long one is cut, and
// a refused one keeps only its start, so a flood of junk paths costs the log
// little (the log's total size is bounded besides: scripts/log-to-file.js).
const PATH_MAX = 256;
const REFUSED_PATH_MAX = 64;

const cut = (text, max) => (text.length > max ? `${text.slice(0, max)}… (${text.length} characters)` : text);

function requestLine(method, url, status, ms) {
  return `${method} ${cut(url, status >= 400 ? REFUSED_PATH_MAX : PATH_MAX)} (${ms} ms) ${status}`;
}

module.exports = (config, { strapi }) => async (ctx, next) => {
  const start = Date.now();
  await next();
  strapi.log.http(requestLine(ctx.method, ctx.url, ctx.status, Math.ceil(Date.now() - start)));
};
module.exports.requestLine = requestLine;
