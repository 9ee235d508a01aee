// The upload's body, read by the server itself rather than a general parser:
// the token is checked before a byte of it is read, and the bytes are
// measured and their nesting counted as they arrive, so a body that could
// not be a build upload is refused before the rest is read or any of it is
// parsed.
const { refuse } = require('../open/refuse');

// How large an upload can be. The record the app writes is one flat object
// of 200 keys (3.9 KB as the seed template has it). At its widest every value
// takes the longest form its kind has in the app's writer: an int
// "-2147483648" (11), a double with 17 digits and an exponent
// "-2.2250738585072014e-308" (24), "false" (5), and each of the four strings
// (character, weapon, two set keys; 25 characters at most today) taken as 32:
// 5,383 bytes. The upload carries it as a JSON string, so each of its quotes
// gains a backslash, inside {"data":{"character":"…","buildinfo":"…"}}: 5,863
// bytes (test/body.test.js builds it). The limit leaves room for a few more
// keys, not for anything else.
const BODY_LIMIT = 8 * 1024;
// The upload nests two levels ({"data":{…}}); the record travels inside as a
// string. The record itself is flat; the app's own reader refuses records
// nested past 64 levels, and so does the server, so it never stores one the
// app cannot read.
const BODY_DEPTH_MAX = 2;
const RECORD_DEPTH_MAX = 64;
// How long the body may take to arrive once the server reads it: 8 KiB is
// one round trip on any link a player has, a few with losses. A client that
// sends it a byte at a time holds a connection for this long, not for the
// whole request's bound (lib/connections/connections.js).
const BODY_TIMEOUT_MS = 10000;
// Uploads of one client (an IPv4 address or an IPv6 /64) whose body is
// being received at once. The app sends one upload per press.
const RECEIVING_PER_CLIENT = 2;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPENERS = new Set([0x5b, 0x7b]);
const CLOSERS = new Set([0x5d, 0x7d]);

// Counts the nesting of JSON text fed to it piece by piece (Buffers of UTF-8
// or strings: neither a byte of a multi-byte sequence nor a UTF-16 unit of a
// non-ASCII character equals an ASCII bracket or quote). feed() returns false
// at the first bracket that opens a level past maxDepth and reads no further.
// Brackets inside strings do not count; text that is not JSON is left to the
// parser after.
function nestingGuard(maxDepth) {
  let depth = 0;
  let inString = false;
  let escaped = false;
  return {
    feed(piece) {
      const text = typeof piece === 'string';
      for (let i = 0; i < piece.length; ++i) {
        const c = text ? piece.charCodeAt(i) : piece[i];
        if (inString) {
          if (escaped) escaped = false;
          else if (c === BACKSLASH) escaped = true;
          else if (c === QUOTE) inString = false;
        } else if (c === QUOTE) {
          inString = true;
        } else if (OPENERS.has(c)) {
          if (++depth > maxDepth) return false;
        } else if (CLOSERS.has(c)) {
          if (depth > 0) --depth;
        }
      }
      return true;
    },
  };
}

const nestsDeeper = (text, maxDepth) => !nestingGuard(maxDepth).feed(text);

// The token of an "Authorization: Bearer X" header, read as the framework
// reads it, or null.
function bearerToken(header) {
  const parts = String(header || '').split(/\s+/);
  return parts.length === 2 && parts[0].toLowerCase() === 'bearer' && parts[1] ? parts[1] : null;
}

// Reads a request's body up to limit bytes while its nesting stays within
// maxDepth and it arrives within timeoutMs. Resolves { body } (the parsed
// JSON), or { status, error, unread } where unread says whether bytes of the
// body may still be on their way.
function readJsonBody(req, { limit = BODY_LIMIT, maxDepth = BODY_DEPTH_MAX, timeoutMs = BODY_TIMEOUT_MS } = {}) {
  return new Promise((resolve) => {
    const chunks = [];
    let size = 0;
    const guard = nestingGuard(maxDepth);
    let timer = null;
    const finish = (result) => {
      clearTimeout(timer);
      req.off('data', onData);
      req.off('end', onEnd);
      req.off('aborted', onAborted);
      req.off('close', onAborted);
      req.off('error', onAborted);
      resolve(result);
    };
    const onData = (chunk) => {
      size += chunk.length;
      if (size > limit) return finish({ status: 413, error: `the upload is larger than ${limit} bytes`, unread: true });
      if (!guard.feed(chunk)) return finish({ status: 400, error: `the upload nests deeper than ${maxDepth} levels`, unread: true });
      chunks.push(chunk);
    };
    const onEnd = () => {
      let text;
      try {
        text = new TextDecoder('utf-8', { fatal: true }).decode(Buffer.concat(chunks, size));
      } catch (e) {
        return finish({ status: 400, error: 'the upload is not UTF-8', unread: false });
      }
      try {
        finish({ body: JSON.parse(text) });
      } catch (e) {
        finish({ status: 400, error: 'the upload is not JSON', unread: false });
      }
    };
    // The client went away (or the request timed out) before the end.
    const onAborted = () => finish({ status: 400, error: 'the upload was cut off', unread: true });
    if (req.readableEnded) return onEnd();
    if (req.destroyed) return onAborted();
    req.on('data', onData);
    req.on('end', onEnd);
    req.on('aborted', onAborted);
    req.on('close', onAborted);
    req.on('error', onAborted);
    timer = setTimeout(() => finish({ status: 408, error: `the upload was cut off: its body took longer than ${timeoutMs / 1000} s`, unread: true }), timeoutMs);
  });
}

// The path of a build upload.
const UPLOAD_PATH = /^\/api\/dbuilds\/?$/;

// Whether a Content-Length header declares a body within limit bytes.
const declaredWithin = (header, limit = BODY_LIMIT) => /^[0-9]{1,15}$/.test(header) && Number(header) <= limit;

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
// connection stays usable, if the rest arrives within the body's time; a
// body declared large, or not declared, is not waited for (nor one that has
// already had its time: close): the connection closes after the answer.
function refuseUnread(ctx, status, message, { timeoutMs = BODY_TIMEOUT_MS, close = false } = {}) {
  const req = ctx.req;
  if (close || !declaredWithin(ctx.get('content-length'))) {
    ctx.set('Connection', 'close');
    closeAfterReply(req.socket);
  } else if (!req.complete) {
    const timer = setTimeout(() => {
      if (!req.complete) req.socket.destroy();
    }, timeoutMs);
    timer.unref();
    req.once('end', () => clearTimeout(timer));
  }
  return refuse(ctx, status, message);
}

module.exports = {
  BODY_LIMIT,
  BODY_DEPTH_MAX,
  RECORD_DEPTH_MAX,
  BODY_TIMEOUT_MS,
  RECEIVING_PER_CLIENT,
  LINGER_MS,
  LINGER_BYTES,
  UPLOAD_PATH,
  declaredWithin,
  nestingGuard,
  nestsDeeper,
  bearerToken,
  readJsonBody,
  refuseUnread,
};
