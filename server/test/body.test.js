// node --test server/test: how an upload's body is read (lib/uploads/upload-body.js),
// without the framework: its nesting counted as it arrives, its size, and
// the widest record the app can write against the limit.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const { BODY_LIMIT, BODY_DEPTH_MAX, RECORD_DEPTH_MAX, nestingGuard, bearerToken, readJsonBody, declaredWithin } = require('../src/lib/uploads/upload-body.js');

const nested = (depth, inner = '1') => '['.repeat(depth) + inner + ']'.repeat(depth);
const objects = (depth) => '{"a":'.repeat(depth) + '1' + '}'.repeat(depth);

test('the nesting is counted outside strings, and the first level past the bound stops it', () => {
  // [text, bound, within]
  const rows = [
    [nested(2), 2, true],
    [nested(3), 2, false],
    [objects(64), 64, true],
    [objects(65), 64, false],
    ['[[1],[2],[[3]]]', 3, true],
    ['[[1],[2],[[3]]]', 2, false],
    // Levels closed count no more.
    ['[[1]][[2]][[3]]', 2, true],
    // Brackets inside strings, escaped quotes and backslashes are text.
    ['["[[[[", "\\"[[[", "\\\\"]', 1, true],
    ['["\\\\", [[1]]]', 2, false],
    ['{"k\\"[[":"]]]]"}', 1, true],
    ['"[[[[[["', 0, true],
    ['{}', 0, false],
  ];
  for (const [text, bound, within] of rows) {
    assert.strictEqual(nestingGuard(bound).feed(text), within, `${text} within ${bound}`);
    assert.strictEqual(nestingGuard(bound).feed(Buffer.from(text)), within, `${text} within ${bound}, as bytes`);
  }
});

test('the count carries over from piece to piece, an escape cut in two included', () => {
  // [pieces, bound, the piece (index) that passes it, or -1]
  const rows = [
    [['[[', '[1]]]'], 2, 1],
    [['["\\', '"[[[', '"]'], 1, -1],
    [['["\\', '\\"[[', '"]'], 1, 1],
    [['["ab', 'c"', ',[[1]]]'], 2, 2],
    [['{"日本":', '[[1]]}'], 2, 1],
  ];
  for (const [pieces, bound, stopsAt] of rows) {
    const guard = nestingGuard(bound);
    const results = pieces.map((piece) => guard.feed(Buffer.from(piece)));
    assert.strictEqual(results.indexOf(false), stopsAt, JSON.stringify(pieces));
  }
});

test('the bearer token is read as the framework reads it', () => {
  const rows = [
    ['Bearer abc', 'abc'],
    ['bearer abc', 'abc'],
    ['BEARER  abc', 'abc'],
    ['Bearer', null],
    ['Bearer ', null],
    ['Bearer a b', null],
    ['Basic abc', null],
    ['abc', null],
    ['', null],
    [undefined, null],
  ];
  for (const [header, token] of rows) assert.strictEqual(bearerToken(header), token, JSON.stringify(header));
});

test('a declared length is taken up to the limit itself, in digits only', () => {
  assert.strictEqual(BODY_LIMIT, 8192);
  // [Content-Length header, within]
  const rows = [
    ['8192', true],
    ['8193', false],
    ['8191', true],
    ['0', true],
    ['08192', true],
    ['008193', false],
    ['9'.repeat(400), false],
    ['', false],
    ['-1', false],
    ['+8', false],
    ['8e3', false],
    ['8192 ', false],
    ['0x10', false],
    [undefined, false],
  ];
  for (const [header, within] of rows) assert.strictEqual(declaredWithin(header), within, JSON.stringify(header));
  assert.strictEqual(declaredWithin('8193', 8193), true);
});

// A server whose one handler reads the body as the upload does (with less
// time for it) and answers with what it read; each reply says how many bytes
// had arrived.
const TEST_BODY_TIMEOUT_MS = 1500;
async function readerServer(t) {
  const server = http.createServer(async (req, res) => {
    // The timers the reader arms as it starts (their delays in ms): its own
    // decision of when to cut, which a busy machine cannot move.
    const armed = [];
    const setTimer = global.setTimeout;
    global.setTimeout = (fn, ms, ...rest) => {
      armed.push(ms);
      return setTimer(fn, ms, ...rest);
    };
    let reading;
    try {
      reading = readJsonBody(req, { limit: BODY_LIMIT, maxDepth: BODY_DEPTH_MAX, timeoutMs: TEST_BODY_TIMEOUT_MS });
    } finally {
      global.setTimeout = setTimer;
    }
    const read = await reading;
    res.setHeader('Connection', 'close');
    res.end(JSON.stringify({ ...read, armed }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  return server.address().port;
}

// Writes the head, then the body piece by piece (a few milliseconds apart,
// or as long as a piece made by slowly() says) until the reply comes or the
// pieces run out; resolves the reply's JSON and how many body bytes were
// written by then.
const PAUSE = Symbol('pause');
const slowly = (pieces, ms) => pieces.map((piece) => Object.assign(new String(piece), { [PAUSE]: ms }));
function send(port, head, pieces) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let reply = '';
    let written = 0;
    let answered = false;
    socket.on('data', (data) => {
      reply += data;
      answered = true;
    });
    socket.on('error', () => {});
    socket.setTimeout(10000, () => socket.destroy());
    socket.on('close', () => {
      const body = reply.slice(reply.indexOf('\r\n\r\n') + 4);
      try {
        resolve({ ...JSON.parse(body), written });
      } catch (e) {
        reject(new Error(`no reply: ${reply.slice(0, 200)}`));
      }
    });
    socket.write(head);
    const next = (i) => {
      if (answered || i >= pieces.length || socket.destroyed) return;
      socket.write(pieces[i] instanceof String ? String(pieces[i]) : pieces[i], () => {
        written += pieces[i].length;
        setTimeout(() => next(i + 1), pieces[i][PAUSE] || 2);
      });
    };
    next(0);
  });
}

const chunked = (pieces) => pieces.map((p) => `${Buffer.byteLength(p).toString(16)}\r\n${p}\r\n`).concat(['0\r\n\r\n']);
const head = (extra) => `POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n${extra}\r\n`;

test('a body is refused at the first byte past its nesting or its size, not at its end', async (t) => {
  const port = await readerServer(t);
  const upload = JSON.stringify({ data: { character: 'ganyu', buildinfo: '{"a":[1,2]}' } });
  const many = (piece, count) => Array.from({ length: count }, () => piece);
  // [name, head, pieces, status (0: read whole), most bytes written before the reply]
  const rows = [
    ['an upload, declared', head(`Content-Length: ${upload.length}\r\n`), [upload], 0, upload.length],
    ['an upload, chunked', head('Transfer-Encoding: chunked\r\n'), chunked([upload.slice(0, 9), upload.slice(9)]), 0, Infinity],
    ['a deep body without end', head('Transfer-Encoding: chunked\r\n'), chunked(many('['.repeat(1024), 4096)), 400, 64 * 1024],
    ['a deep body at the limit', head(`Content-Length: ${BODY_LIMIT}\r\n`), ['['.repeat(BODY_LIMIT)], 400, BODY_LIMIT],
    ['a wide body without end', head('Transfer-Encoding: chunked\r\n'), chunked(many(' '.repeat(1024), 4096)), 413, 64 * 1024],
    ['a body just past the limit', head('Transfer-Encoding: chunked\r\n'), chunked([' '.repeat(BODY_LIMIT - 1), '{}']), 413, Infinity],
    ['a body at the limit', head('Transfer-Encoding: chunked\r\n'), chunked([' '.repeat(BODY_LIMIT - 2), '{}']), 0, Infinity],
    ['not JSON', head('Content-Length: 4\r\n'), ['{"a"'], 400, 4],
    ['not UTF-8', head('Content-Length: 6\r\n'), [Buffer.from([0x22, 0xc3, 0x28, 0x22, 0x20, 0x20])], 400, 6],
    ['a body that stops short', head(`Content-Length: ${upload.length}\r\n`), [upload.slice(0, 9)], 408, 9],
    ['a body a byte at a time', head(`Content-Length: ${upload.length}\r\n`), slowly([...upload], 100), 408, 20],
  ];
  for (const [name, first, pieces, status, most] of rows) {
    const started = Date.now();
    const reply = await send(port, first, pieces);
    if (status === 0) assert.ok(reply.body !== undefined && !reply.error, `${name}: ${JSON.stringify(reply).slice(0, 200)}`);
    else assert.strictEqual(reply.status, status, `${name}: ${JSON.stringify(reply).slice(0, 200)}`);
    assert.ok(reply.written <= most, `${name}: ${reply.written} bytes written before the reply`);
    // Cut by the body's own timer, set to its time as the read began (not
    // at the request's bound), and not before it.
    const ms = Date.now() - started;
    assert.deepStrictEqual(reply.armed, [TEST_BODY_TIMEOUT_MS], name);
    if (status === 408) {
      assert.match(reply.error, new RegExp(`its body took longer than ${TEST_BODY_TIMEOUT_MS / 1000} s`), name);
      assert.ok(ms >= TEST_BODY_TIMEOUT_MS, `${name}: cut after ${ms} ms`);
    }
  }
});

test("the widest record the app can write fits the upload's limit, with little to spare", () => {
  // The seed template is a record the app wrote: every key it writes, each
  // value in its written form. Each value at the widest its kind is written.
  const template = fs.readFileSync(path.join(__dirname, '..', 'seed', 'record-template.txt'), 'utf8').trim();
  const widest = { string: `"${'x'.repeat(32)}"`, bool: 'false', real: '-2.2250738585072014e-308', int: '-2147483648' };
  const kinds = new Set();
  const record = template.replace(/("[^"]+":)("[^"]*"|true|false|-?[0-9][0-9.eE+-]*)/g, (m, key, value) => {
    const kind = value[0] === '"' ? 'string' : value === 'true' || value === 'false' ? 'bool' : /[.eE]/.test(value) ? 'real' : 'int';
    kinds.add(kind);
    return key + widest[kind];
  });
  assert.deepStrictEqual([...kinds].sort(), ['bool', 'int', 'real', 'string']);
  assert.strictEqual(Object.keys(JSON.parse(record)).length, 200);
  const body = Buffer.byteLength(JSON.stringify({ data: { character: 'x'.repeat(32), buildinfo: record } }));
  assert.ok(body <= BODY_LIMIT, `${body} > ${BODY_LIMIT}`);
  assert.ok(BODY_LIMIT < 2 * body, `the limit ${BODY_LIMIT} is far above the widest upload, ${body}`);
  // A real record nests one level; the record's bound is the app's own
  // reader's, so the server stores no record the app refuses to read.
  assert.ok(nestingGuard(1).feed(record));
  const reader = fs.readFileSync(path.join(__dirname, '..', '..', 'src', 'online', 'buildrecord', 'buildrecord.cpp'), 'utf8');
  const limits = /parseBoundedJson\([^,]+, \{[^,]+, ([0-9]+), [0-9]+\}/.exec(reader);
  assert.ok(limits, "the app's record reader and its limits");
  assert.strictEqual(RECORD_DEPTH_MAX, Number(limits[1]));
});
