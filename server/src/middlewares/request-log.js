// One short line per request, naming its client as the limits count it (the
// address behind LUMIVANE_PROXY_HOPS proxies, an IPv6 client's /64), so a
// client's abuse can be traced and handed to a firewall. A client picks its
// path: a long one is cut, and a refused one keeps only its start, so a flood
// of junk paths costs the log little (the log's total size is bounded
// besides: lib/log/log-to-file.js).
const http = require('http');
const { clientKey } = require('../lib/connections/proxy');
const { addressGroup } = require('../lib/connections/addresses');

const PATH_MAX = 256;
const REFUSED_PATH_MAX = 64;

const cut = (text, max) => (text.length > max ? `${text.slice(0, max)}… (${text.length} characters)` : text);

// The log is read by more people than hold the token: a query string's
// values are left out (a person testing by hand put the token in one), and
// so is any run of a secret wherever it stands (a refused path kept most of
// a token; a query's name is kept, and a password was seen given as one):
// the token's and the database password's (DATABASE_PASSWORD, or
// DATABASE_URL's, before the host or as ?password=), as written and
// percent-encoded in any part and either case, each as runs of TOKEN_RUN
// bytes, one shorter whole.
// One shorter than SECRET_MIN cannot be told from a path: not looked for.
const TOKEN_RUN = 8;
const SECRET_MIN = 4;
let secretsOf = { key: null, secrets: [] };
function logSecrets(env = process.env) {
  const key = [env.LUMIVANE_ACCESS_TOKEN, env.DATABASE_PASSWORD, env.DATABASE_URL].join('\0');
  if (secretsOf.key !== key) {
    const secrets = [env.LUMIVANE_ACCESS_TOKEN, env.DATABASE_PASSWORD];
    try {
      const url = new URL(env.DATABASE_URL);
      secrets.push(decodeURIComponent(url.password), url.searchParams.get('password'));
    } catch (e) {
      // none, or one the driver cannot read either
    }
    secretsOf = { key, secrets };
  }
  return secretsOf.secrets;
}
// A text as the bytes a client sent: each %XX one byte (either case of
// hex), any other character its UTF-8 bytes, each a character of the
// result, with the span of text it came from. A secret sent encoded, in
// whole or in part, reads as itself there; one holding a % is looked for in
// the text as it stands too (decode false).
function clientBytes(text, decode = true) {
  let bytes = '';
  const spans = [];
  for (let i = 0; i < text.length; ) {
    if (decode && text[i] === '%' && /^[0-9a-fA-F]{2}$/.test(text.slice(i + 1, i + 3))) {
      bytes += String.fromCharCode(parseInt(text.slice(i + 1, i + 3), 16));
      spans.push([i, i + 3]);
      i += 3;
    } else {
      const character = String.fromCodePoint(text.codePointAt(i));
      for (const byte of Buffer.from(character)) {
        bytes += String.fromCharCode(byte);
        spans.push([i, i + character.length]);
      }
      i += character.length;
    }
  }
  return { bytes, spans };
}
// length -> the runs of that length to leave out, of the secrets' bytes
let runsOf = { key: null, runs: new Map() };
function secretRuns(secrets) {
  const key = secrets.join('\0');
  if (runsOf.key !== key) {
    const runs = new Map();
    for (const secret of secrets) {
      const form = Buffer.from(secret).toString('latin1').toLowerCase();
      const length = Math.min(TOKEN_RUN, form.length);
      if (!runs.has(length)) runs.set(length, new Set());
      for (let i = 0; i + length <= form.length; i++) runs.get(length).add(form.slice(i, i + length));
    }
    runsOf = { key, runs };
  }
  return runsOf.runs;
}
// secrets: by default the process's own.
function hideSecrets(url, secrets = logSecrets()) {
  const at = url.indexOf('?');
  const query =
    at < 0
      ? ''
      : `?${url
          .slice(at + 1)
          .split('&')
          .map((part) => (part.includes('=') ? `${part.slice(0, part.indexOf('='))}=…` : '…'))
          .join('&')}`;
  const shown = (at < 0 ? url : url.slice(0, at)) + query;
  const runs = secretRuns(secrets.filter((secret) => secret && secret.length >= SECRET_MIN));
  if (!runs.size) return shown;
  const hidden = new Array(shown.length).fill(false);
  for (const decode of [true, false]) {
    const { bytes, spans } = clientBytes(shown, decode);
    const lower = bytes.toLowerCase();
    for (const [length, set] of runs)
      for (let i = 0; i + length <= lower.length; i++) if (set.has(lower.slice(i, i + length))) hidden.fill(true, spans[i][0], spans[i + length - 1][1]);
  }
  let out = '';
  for (let i = 0; i < shown.length; i++) if (!hidden[i]) out += shown[i];
  else if (!hidden[i - 1]) out += '…';
  return out;
}

// client: a key of lib/connections/proxy.js (clientKey, requestClient), never
// text of the client's own making. build: the id an upload was given, so a
// player's upload is found by its id.
function requestLine(client, method, url, status, ms, build) {
  const shown = cut(hideSecrets(url), status >= 400 ? REFUSED_PATH_MAX : PATH_MAX);
  return `${client || '-'} ${method} ${shown}${build === undefined ? '' : ` build ${build}`} (${ms} ms) ${status}`;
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

// A request Node's own parser refuses (a malformed head, both a length and
// chunks, a NUL, a folded header line, a request that took too long) never
// reaches a middleware. Answered as Node would, with the server's own error,
// and logged in one line like every other request (its client the
// connecting peer: no header has been read); a socket error (the client
// reset the connection) is neither.
const PARSER_STATUS = { HPE_HEADER_OVERFLOW: 431, HPE_CHUNK_EXTENSIONS_OVERFLOW: 413, ERR_HTTP_REQUEST_TIMEOUT: 408 };
const PARSER_ERROR = { 400: 'BadRequestError', 408: 'RequestTimeoutError', 413: 'PayloadTooLargeError', 431: 'RequestHeaderFieldsTooLargeError' };
function answerClientError(error, socket, log) {
  const code = String((error && error.code) || 'unknown');
  // The client closed its side in the middle of a request: it has left.
  if (CLIENT_GONE.has(code) || code === 'HPE_INVALID_EOF_STATE') return socket.destroy();
  const status = PARSER_STATUS[code] || 400;
  const message = status === 408 ? 'the request took too long to arrive' : 'the request is not HTTP this server reads';
  const answer = socket.writable && !(socket._httpMessage && socket._httpMessage.headersSent);
  if (answer) {
    const body = JSON.stringify({ data: null, error: { status, name: PARSER_ERROR[status], message } });
    socket.write(
      `HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\nContent-Type: application/json; charset=utf-8\r\n` +
        `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
    );
  }
  const peer = socket.remoteAddress ? addressGroup(socket.remoteAddress) : '-';
  log(`${peer} (refused by the HTTP parser: ${cut(code, 64)}) ${answer ? status : '-'}`);
  return socket.destroy();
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
    // Read as the upload limit reads it (middlewares/upload-limit.js), while
    // the connection is surely open.
    const client = clientKey(ctx.request.ip, ctx.socket.remoteAddress);
    await next();
    const data = ctx.method === 'POST' && ctx.status === 200 && ctx.body && ctx.body.data;
    const build = data && /^\/api\/dbuilds\/?$/.test(ctx.path) && Number.isSafeInteger(data.id) ? data.id : undefined;
    strapi.log.http(requestLine(client, ctx.method, ctx.url, ctx.status, Math.ceil(Date.now() - start), build));
  };
};
module.exports.requestLine = requestLine;
module.exports.hideSecrets = hideSecrets;
module.exports.logSecrets = logSecrets;
module.exports.serverErrorLine = serverErrorLine;
module.exports.answerClientError = answerClientError;
module.exports.PATH_MAX = PATH_MAX;
module.exports.REFUSED_PATH_MAX = REFUSED_PATH_MAX;
