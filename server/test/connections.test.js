// node --test server/test: what one client can hold of a server process
// (requests in flight, connection slots, the time to read a reply), on small
// Node http servers in this process with the server's own limits; and the
// figures a server gets against the operator's guide's. No running server
// needed.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const { EventEmitter, once } = require('node:events');
const { isDeepStrictEqual } = require('node:util');
const { TIMEOUTS, connectionLimits, limitConnections, clientGone, shareWork } = require('../src/lib/connections/connections.js');
const { addressGroup } = require('../src/lib/connections/addresses.js');
const { BODY_TIMEOUT_MS, RECEIVING_PER_CLIENT, BODY_LIMIT, BODY_DEPTH_MAX, RECORD_DEPTH_MAX, LINGER_MS, LINGER_BYTES } = require('../src/lib/uploads/upload-body.js');
const { PAGE_MAX, PAGE_SIZE_MAX, ID_MAX } = require('../src/lib/open/public-api.js');
const { SAME_UPLOAD_MS } = require('../src/lib/uploads/same-upload.js');
const { DATABASE_TIMEOUTS, NOTE_EVERY_MS } = require('../src/lib/data/database-down.js');
const { logLimits, ENTRY_MAX, MIRROR_MAX } = require('../src/lib/log/log-to-file.js');
const { PATH_MAX, REFUSED_PATH_MAX } = require('../src/middlewares/request-log.js');

const { installed } = require('./support/installed');
const { sleep, until: untilWithin } = require('./support/until.js');

// What a test waits for may take many seconds on a starved machine (a
// process given a sliver of a core beside busy ones): waits are bounded
// far past that, and end as soon as the event has come.
const until = (check, ms = 60000) => untilWithin(check, ms);

// A generous bound, on a loaded machine, for what must not happen (a close,
// a reply, a request handed on): the server acts on what it has at once, or
// a pass two rounds of the event loop later.
const STILL = 300;

// A server whose bounds are only the ones a row is about.
const QUIET = { ...TIMEOUTS, idleTimeout: 60000, keepAliveTimeout: 60000, replyTimeout: 60000, connectionsCheckingInterval: 60000, newcomerGrace: 60000 };

async function listen(t, handler, limits) {
  const server = http.createServer(handler);
  limitConnections(server, { max: 0, perAddress: 0, timeouts: QUIET, ...limits });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return server;
}

test('addresses grouped by client: an IPv6 /64 is one, a mapped IPv4 address is the IPv4 one', () => {
  // [address, group]
  const rows = [
    ['203.0.113.9', '203.0.113.9'],
    ['::ffff:198.51.100.4', '198.51.100.4'],
    ['::FFFF:198.51.100.4', '198.51.100.4'],
    ['::ffff:c633:6404', '198.51.100.4'],
    ['0:0:0:0:0:ffff:c633:6405', '198.51.100.5'],
    ['::fffe:198.51.100.4', '0:0:0:0::/64'],
    ['1::ffff:198.51.100.4', '1:0:0:0::/64'],
    ['2001:db8:1:2:3:4:5:6', '2001:db8:1:2::/64'],
    ['2001:db8:1:2::9', '2001:db8:1:2::/64'],
    ['2001:DB8:0001:0002:ffff::', '2001:db8:1:2::/64'],
    ['2001:db8:1:3::9', '2001:db8:1:3::/64'],
    ['2001:db8::2:3:4:5', '2001:db8:0:0::/64'],
    ['2001:db8:7::', '2001:db8:7:0::/64'],
    ['::1', '0:0:0:0::/64'],
    ['fe80::1%eth0', 'fe80:0:0:0::/64'],
    ['unknown', 'unknown'],
  ];
  for (const [address, group] of rows) assert.strictEqual(addressGroup(address), group, address);
});

test('the per-client cap counts an IPv6 /64 as one client', async () => {
  // Loopback has one IPv6 address: the connections are stand-ins, which
  // never send anything: at their client's cap, they are closed at once
  // when the grace is over.
  const server = Object.assign(new EventEmitter(), { setTimeout() {} });
  limitConnections(server, { max: 0, perAddress: 2, timeouts: { ...QUIET, newcomerGrace: 0 } });
  const connect = async (remoteAddress) => {
    const socket = Object.assign(new EventEmitter(), { remoteAddress, destroyed: false, bytesRead: 0 });
    socket.destroy = () => {
      socket.destroyed = true;
      socket.emit('close');
    };
    server.emit('connection', socket);
    // A newcomer's place is decided by a pass two rounds of the event loop
    // after it came.
    for (let n = 0; n < 3; n++) await new Promise(setImmediate);
    return socket;
  };
  const first = await connect('2001:db8:1:2::1');
  // [address, refused]
  const rows = [
    ['2001:db8:1:2::2', false],
    ['2001:db8:1:2:ffff::3', true],
    ['2001:db8:1:3::1', false],
    ['2001:db8:1:3::1', false],
    ['2001:db8:1:3::1', true],
  ];
  for (const [address, refused] of rows) assert.strictEqual((await connect(address)).destroyed, refused, address);
  first.destroy();
  assert.strictEqual((await connect('2001:db8:1:2::9')).destroyed, false, 'a closed connection frees its place');
});

// Node may accept a burst of connections before it reads any: past the
// queue of a client's newcomers, one of them may have its request in the
// kernel already, so it waits to be answered with the rest, never closed.
test("newcomers accepted together past their client's queue are kept to be answered, not closed", () => {
  const server = Object.assign(new EventEmitter(), { setTimeout() {} });
  limitConnections(server, { max: 0, perAddress: 2, timeouts: QUIET });
  // The cap, the queue (four times the cap), and three more.
  const sockets = Array.from({ length: 2 + 8 + 3 }, () => {
    const socket = Object.assign(new EventEmitter(), { remoteAddress: '203.0.113.7', destroyed: false, bytesRead: 0 });
    socket.destroy = () => (socket.destroyed = true);
    return socket;
  });
  for (const socket of sockets) server.emit('connection', socket);
  assert.deepStrictEqual(sockets.filter((socket) => socket.destroyed).length, 0);
});

// A client whose counted connections have all closed keeps its record while
// a newcomer of its waits: the newcomer's request, come later, is placed.
test("a newcomer waiting at its client's cap is answered once the client's other connections have closed", async (t) => {
  const server = await listen(t, (req, res) => res.end('ok'), { perAddress: 1 });
  const ours = [];
  server.on('connection', (socket) => ours.push(socket));
  const connect = async () => {
    const socket = net.connect({ port: server.address().port, host: '127.0.0.1', localAddress: '127.0.0.4' });
    socket.on('error', () => {});
    await once(socket, 'connect');
    return socket;
  };
  const counted = await connect();
  const newcomer = await connect();
  let answer = '';
  newcomer.setEncoding('utf8').on('data', (chunk) => (answer += chunk));
  await until(() => ours.length === 2);
  const gone = once(ours[0], 'close');
  counted.destroy();
  await gone;
  newcomer.write('GET / HTTP/1.1\r\nHost: x\r\n\r\n');
  await until(() => answer.endsWith('ok'));
  assert.match(answer, /^HTTP\/1\.1 200 /);
  newcomer.destroy();
});

test('pipelined requests: one in flight, a few wait unread, more close the connection', async (t) => {
  // [batches written one after another (the later ones once the first request
  // is being answered), the request whose reply closes the connection (0:
  // none), answered, handled, closed]
  const rows = [
    [[5], 0, 5, 5, false],
    [[6], 0, 0, 1, true],
    [[5, 3], 0, 8, 8, false],
    [[5, 5], 0, 4, 5, true],
    // Our side is half-closed once that reply is sent (the socket still
    // open, no longer writable): what waits behind it is never handled.
    [[4], 2, 2, 2, true],
  ];
  for (const [batches, closing, answered, handledCount, closed] of rows) {
    const name = `${JSON.stringify(batches)}${closing ? `, closed by reply ${closing}` : ''}`;
    let inFlight = 0;
    let most = 0;
    const handled = [];
    const gone = [];
    const server = await listen(t, (req, res) => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      handled.push(req.url);
      if (req.url === `/${closing}`) res.setHeader('Connection', 'close');
      setTimeout(() => {
        gone.push(clientGone(req));
        inFlight -= 1;
        res.end(req.url);
      }, 50);
    });
    const socket = net.connect(server.address().port, '127.0.0.1');
    let text = '';
    socket.setEncoding('utf8').on('data', (chunk) => (text += chunk));
    socket.on('error', () => {});
    // A connection cut off is reset: an error, then the close.
    const shut = new Promise((resolve) => socket.on('close', resolve));
    await once(socket, 'connect');
    let sent = 0;
    for (const count of batches) {
      if (sent) await until(() => handled.length > 0);
      socket.write(Array.from({ length: count }, () => `GET /${++sent} HTTP/1.1\r\nHost: x\r\n\r\n`).join(''));
    }
    const replies = () => [...text.matchAll(/\r\n\r\n(\/\d+)/g)].map((m) => m[1]);
    await Promise.race([shut, until(() => replies().length === sent)]);
    // A connection left open stays so; one cut off has closed by now.
    await Promise.race([shut, sleep(STILL)]);
    assert.deepStrictEqual(replies(), Array.from({ length: answered }, (_, i) => `/${i + 1}`), name);
    assert.strictEqual(socket.destroyed, closed, `${name} closed`);
    assert.strictEqual(most, 1, `${name} in flight`);
    // Nothing is handled for a connection that has gone, and the one being
    // handled then knows it.
    await until(() => gone.length === handled.length);
    assert.deepStrictEqual(handled, Array.from({ length: handledCount }, (_, i) => `/${i + 1}`), `${name} handled`);
    assert.deepStrictEqual(gone, handled.map((_, i) => i >= answered), `${name} gone`);
    socket.destroy();
  }
});

test("a request that came while the process stalled past its connection's keep-alive time is answered; a connection idle that long is closed", async (t) => {
  // Node closes an idle keep-alive at this and a second more.
  const keepAliveTimeout = 100;
  const server = await listen(t, (req, res) => res.end(req.url), { timeouts: { ...QUIET, keepAliveTimeout } });
  const get = (n) => `GET /${n} HTTP/1.1\r\nHost: x\r\n\r\n`;
  // [a second request sent as the process stalls, the replies]
  const rows = [
    [true, ['/1', '/2']],
    [false, ['/1']],
  ];
  for (const [second, expected] of rows) {
    const socket = net.connect(server.address().port, '127.0.0.1');
    let text = '';
    socket.setEncoding('utf8').on('data', (chunk) => (text += chunk));
    socket.on('error', () => {});
    const ended = new Promise((resolve) => socket.once('end', () => resolve(true)));
    const replies = () => [...text.matchAll(/\r\n\r\n(\/\d+)/g)].map((m) => m[1]);
    await once(socket, 'connect');
    socket.write(get(1));
    await until(() => replies().length === 1);
    if (second) socket.write(get(2));
    // The thread held past the keep-alive time set as the first reply went
    // out, as a statement waiting on another process's SQLite lock holds
    // it: the request is in the socket, unread, when the timer comes due.
    for (const end = Date.now() + keepAliveTimeout + 1300; Date.now() < end; );
    const closed = await Promise.race([ended, until(() => replies().length === expected.length).then(() => false)]);
    assert.deepStrictEqual(replies(), expected, `second request ${second}`);
    assert.strictEqual(closed, false, `second request ${second}: closed after ${JSON.stringify(text)}`);
    // Idle past its time with nothing sent, it is closed by our side.
    assert.strictEqual(await Promise.race([ended, sleep(10000).then(() => false)]), true, `second request ${second}: left open`);
    socket.destroy();
  }
});

test('a full process makes room: the connection that did nothing for longest goes, never one being answered', async (t) => {
  const held = [];
  const server = await listen(t, (req, res) => (req.url === '/slow' ? held.push(res) : res.end('ok')), { max: 3 });
  const { port } = server.address();
  const clients = {};
  const open = async (name) => {
    const seen = once(server, 'connection');
    const socket = net.connect(port, '127.0.0.1');
    socket.on('error', () => {});
    socket.resume();
    clients[name] = socket;
    await Promise.all([once(socket, 'connect'), seen]);
  };
  // A request to /slow is held unanswered; with a body, only part of it is sent.
  const ask = async (name, url, body = null) => {
    const waiting = held.length;
    const head = body === null ? '' : `Content-Length: ${body.length * 2}\r\n`;
    clients[name].write(`${body === null ? 'GET' : 'POST'} ${url} HTTP/1.1\r\nHost: x\r\n${head}\r\n${body || ''}`);
    if (url === '/slow') await until(() => held.length > waiting);
    else await once(clients[name], 'data');
  };
  const closed = () => Object.keys(clients).filter((name) => clients[name].destroyed).sort();
  // [step, the clients closed after it]
  const rows = [
    [() => open('a'), []],
    [() => open('b'), []],
    [() => open('c'), []],
    [() => ask('b', '/'), []],
    [() => open('d'), ['a']],
    [() => open('e'), ['a', 'c']],
    [() => open('f'), ['a', 'b', 'c']],
    [() => ask('d', '/slow'), ['a', 'b', 'c']],
    [() => open('g'), ['a', 'b', 'c', 'e']],
    [() => ask('f', '/slow'), ['a', 'b', 'c', 'e']],
    [() => open('h'), ['a', 'b', 'c', 'e', 'g']],
    // One whose body is still on its way is held up by its client: it goes.
    [() => ask('h', '/slow', 'half'), ['a', 'b', 'c', 'e', 'g']],
    [() => open('i'), ['a', 'b', 'c', 'e', 'g', 'h']],
    [() => ask('i', '/slow'), ['a', 'b', 'c', 'e', 'g', 'h']],
    // Every connection is being answered: the newcomer is the one refused.
    [() => open('j'), ['a', 'b', 'c', 'e', 'g', 'h', 'j']],
  ];
  for (const [index, [step, expected]] of rows.entries()) {
    await step();
    await until(() => closed().length >= expected.length);
    await sleep(STILL);
    assert.deepStrictEqual(closed(), expected, `after step ${index + 1}`);
  }
  const answer = once(clients.d, 'data');
  for (const res of held) res.end('slow');
  assert.match(String(await answer), /slow$/);
  for (const socket of Object.values(clients)) socket.destroy();
});

test('a reply must be read within its bound: a slow reader is cut off, a quick one is not', async (t) => {
  const BODY = 16 * 1024 * 1024; // more than loopback's socket buffers take
  // [bytes taken per read, pause between reads (ms), the reply bound (ms),
  // cut off]. The quick reader's bound leaves room for a starved process to
  // push 16 MiB through; no other bound of the server ends a connection
  // before the wait below does, so a cut is the reply bound's.
  const rows = [
    [2048, 100, 2000, true],
    [65536, 0, 60000, false],
  ];
  for (const [size, pause, replyTimeout, cut] of rows) {
    const server = await listen(t, (req, res) => res.end(Buffer.alloc(BODY, 120)), {
      timeouts: { ...QUIET, idleTimeout: 600000, headersTimeout: 600000, requestTimeout: 600000, replyTimeout, connectionsCheckingInterval: 100 },
    });
    let got = 0;
    const socket = net.connect({
      port: server.address().port,
      host: '127.0.0.1',
      onread: {
        buffer: Buffer.alloc(size),
        callback: (n) => {
          got += n;
          if (!pause) return true;
          setTimeout(() => socket.resume(), pause);
          return false;
        },
      },
    });
    socket.on('error', () => {});
    // The server's end: what it still had in the socket buffers reaches the
    // slow reader long after.
    const [[ours]] = await Promise.all([once(server, 'connection'), once(socket, 'connect')]);
    socket.write('GET / HTTP/1.1\r\nHost: x\r\n\r\n');
    // At 20 KiB a second the slow reader takes 13 minutes over the reply.
    await until(() => ours.destroyed || got > BODY, 120000);
    assert.deepStrictEqual([ours.destroyed && got <= BODY, got > BODY], [cut, !cut], `${size} bytes a read: ${got} read`);
    socket.destroy();
  }
});

test("replies nobody reads: the closed connection counts against its client until it has taken them, and is reset if it does not", async (t) => {
  const BODY = 512 * 1024; // more than the client's socket takes unread, less than ours
  const server = await listen(t, (req, res) => res.end(Buffer.alloc(BODY, 120)), {
    perAddress: 1,
    // Node waits a second more than the keep-alive it announces.
    // A newcomer that finds no place and sends nothing is closed after the grace.
    timeouts: { ...QUIET, keepAliveTimeout: 1, replyTimeout: 2500, newcomerGrace: 100 },
  });
  const { port } = server.address();
  let asked = 0;
  server.prependListener('request', () => (asked += 1));
  const connect = () => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: '127.0.0.2' });
    const outcome = { got: 0, closed: false };
    socket.on('data', (chunk) => (outcome.got += chunk.length));
    socket.on('error', () => {});
    socket.on('close', () => (outcome.closed = true));
    return { socket, outcome };
  };
  // Held when a connection of the same client is refused (the cap is 1):
  // closed past the grace. Asked again until it is as the row says, for 2 s
  // (the server may act late on a loaded machine; the linger is 2.5 s).
  const held = async (counted) => {
    const attempt = async () => {
      const { socket, outcome } = connect();
      await until(() => outcome.closed, counted ? 5000 : STILL);
      socket.destroy();
      return outcome.closed;
    };
    let closed;
    await until(async () => (closed = await attempt()) === counted, 2000);
    return closed;
  };
  // [the client's way, counted after the keep-alive, the whole reply read
  // when it reads at last (the rest was dropped with the connection)]
  const rows = [
    ['reads', false, true],
    ['never reads', true, false],
    ['asks to close, never reads', true, false],
    ['half-closes unread', false, false],
  ];
  const connections = () => new Promise((resolve) => server.getConnections((e, n) => resolve(n)));
  for (const [way, counted, whole] of rows) {
    await until(async () => (await connections()) === 0);
    const { socket, outcome } = connect();
    await once(socket, 'connect');
    if (way !== 'reads') socket.pause();
    const before = asked;
    socket.write(`GET / HTTP/1.1\r\nHost: x\r\n${way.startsWith('asks') ? 'Connection: close\r\n' : ''}\r\n`);
    // The reply goes out as the request is handed on.
    await until(() => asked > before);
    if (way === 'half-closes unread') socket.end();
    await sleep(1300); // past the keep-alive
    assert.strictEqual(await held(counted), counted, `${way}: counted`);
    await sleep(2300); // past the linger
    assert.strictEqual(await held(false), false, `${way}: counted after the linger`);
    socket.resume();
    await until(() => outcome.closed);
    assert.strictEqual(outcome.got > BODY, whole, `${way}: ${outcome.got} bytes read`);
  }
});

test('work: a few requests per client and per process, turns in rotation among clients, a long wait refused', async (t) => {
  const held = new Map();
  // The wait outlasts the steps from /b3's coming to /b1's end, each a
  // pause of STILL, many times over: a step slowed on a starved machine
  // must not end /b3's wait while b still has two in work (a 429).
  const waitMs = 8000;
  const server = await listen(t, (req, res) => held.set(req.url, res), { work: { perAddress: 2, atOnce: 3, waitMs } });
  const { port } = server.address();
  // Requests come to the server before their turn.
  const came = [];
  server.prependListener('request', (req) => came.push(req.url));
  const replies = {};
  const ask = (from, ...urls) =>
    urls.forEach((url) =>
      http
        .get({ port, host: '127.0.0.1', localAddress: from, path: url, agent: false }, (res) => {
          let text = '';
          res.setEncoding('utf8').on('data', (chunk) => (text += chunk));
          res.on('end', () => (replies[url] = `${res.statusCode} ${res.statusCode === 200 ? text : JSON.parse(text).error.status}`));
        })
        .on('error', () => {}),
    );
  const end = (url) => held.get(url).end(url);
  const [a, b] = ['127.0.0.2', '127.0.0.3'];
  // [step, the requests handled after it, in order]
  const rows = [
    [() => ask(b, '/b1'), ['/b1']],
    [() => ask(a, '/a1'), ['/b1', '/a1']],
    [() => ask(b, '/b2', '/b3'), ['/b1', '/a1', '/b2']],
    [() => ask(a, '/a2'), ['/b1', '/a1', '/b2']],
    // b's /b3 has waited longer, but a's last turn is older.
    [() => end('/b1'), ['/b1', '/a1', '/b2', '/a2']],
    [() => ask(a, '/a3'), ['/b1', '/a1', '/b2', '/a2']],
  ];
  // The requests that have come after each step.
  const asked = [1, 2, 4, 5, 5, 6];
  for (const [index, [step, expected]] of rows.entries()) {
    step();
    await until(() => came.length >= asked[index] && held.size >= expected.length);
    await sleep(STILL);
    assert.deepStrictEqual([...held.keys()], expected, `after step ${index + 1}`);
  }
  // a has its share in work: 429; b does not, but the process is full: 503.
  await until(() => replies['/a3'] && replies['/b3'], waitMs + 60000);
  assert.deepStrictEqual([replies['/a3'], replies['/b3']], ['429 429', '503 503']);
  for (const url of ['/a1', '/b2', '/a2']) end(url);
  await until(() => Object.keys(replies).length === 6, 60000);
  assert.strictEqual(held.size, 4, 'the refused ones were never handled');
});

// Who goes next when several clients wait: least in work first, and an
// upload (not shared) counts toward its own client only, never the process.
test('turns: the waiting client with least in work goes first; an upload leaves the shared count alone', async () => {
  const turns = shareWork({ perAddress: 3, atOnce: 2, waitMs: 60000 });
  const started = [];
  const ends = {};
  const take = (client, name, shared) => {
    ends[name] = turns.take(client, shared, () => started.push(name), () => started.push(`refused ${name}`));
  };
  // Turns are handed out in the rounds of the event loop that follow: a few
  // rounds more show that no other starts.
  const settle = async () => {
    for (let round = 0; round < 10; round++) await new Promise(setImmediate);
  };
  // [step, what has started after it, in order]
  const rows = [
    [() => take('a', 'a1', true), ['a1']],
    [() => take('b', 'upload', false), ['a1', 'upload']],
    [() => take('b', 'b1', true), ['a1', 'upload', 'b1']],
    [() => (take('a', 'a2', true), take('b', 'b2', true), take('c', 'c1', true)), ['a1', 'upload', 'b1']],
    // a and c have nothing in work, b two: c, the newcomer, then a.
    [() => ends.a1(), ['a1', 'upload', 'b1', 'c1']],
    // The upload ending frees no room among the shared.
    [() => ends.upload(), ['a1', 'upload', 'b1', 'c1']],
    [() => ends.c1(), ['a1', 'upload', 'b1', 'c1', 'a2']],
    [() => ends.a2(), ['a1', 'upload', 'b1', 'c1', 'a2', 'b2']],
    // The reads fill the process: an upload still has its turn.
    [() => take('d', 'upload2', false), ['a1', 'upload', 'b1', 'c1', 'a2', 'b2', 'upload2']],
  ];
  for (const [index, [step, expected]] of rows.entries()) {
    step();
    await settle();
    assert.deepStrictEqual(started, expected, `after step ${index + 1}`);
  }
  assert.strictEqual(turns.inWork(), 2);
  ends.b1();
  ends.b2();
  assert.strictEqual(turns.inWork(), 0);
});

// A request's wait and its turn can fall in the same round of the event loop
// (after a stall of the thread, say): the turn is handed out by a callback
// of the check phase, the wait ends in the timers phase before it.
test('turns: a request whose wait ends as room frees is worked on; refused only when it does not fit', async (t) => {
  // Only the waits are faked: the turns' callbacks run as the event loop goes.
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const waitMs = 3000;
  // [what is in work (client, shared), the one that waits (client, shared),
  // whether one in work ends in the round the wait does, the outcome]
  const rows = [
    [[['a', true], ['b', true]], ['c', true], true, 'started'],
    [[['a', true], ['b', true]], ['c', true], false, 'refused 503'],
    // An upload is not held back by the reads, only by its client's share.
    [[['c', false], ['c', false]], ['c', false], true, 'started'],
    [[['c', false], ['c', false]], ['c', false], false, 'refused 429'],
  ];
  for (const [working, [client, shared], ends, expected] of rows) {
    const name = `${JSON.stringify(working)} then ${client}${shared ? '' : ' upload'}${ends ? ', one ends' : ''}`;
    const turns = shareWork({ perAddress: 2, atOnce: 2, waitMs });
    const endings = working.map(([who, kind]) => turns.take(who, kind, () => {}, () => assert.fail(`${name}: one in work refused`)));
    let outcome = 'waiting';
    turns.take(client, shared, () => (outcome = 'started'), (status) => (outcome = `refused ${status}`));
    await new Promise(setImmediate);
    await new Promise(setImmediate);
    assert.strictEqual(outcome, 'waiting', name);
    // Its turn is queued for the check phase; the wait ends first.
    if (ends) endings[working.length - 1]();
    t.mock.timers.tick(waitMs);
    await new Promise(setImmediate);
    assert.strictEqual(outcome, expected, name);
  }
  // Two waits end together with room for one: the next turn (the client
  // with less in work) has it, though the other's wait ended first.
  const turns = shareWork({ perAddress: 2, atOnce: 2, waitMs });
  const outcomes = {};
  const take = (client, name) => turns.take(client, true, () => (outcomes[name] = 'started'), (status) => (outcomes[name] = `refused ${status}`));
  take('x', 'x1');
  const endY = take('y', 'y1');
  await new Promise(setImmediate);
  take('x', 'x2');
  take('a', 'a1');
  await new Promise(setImmediate);
  endY();
  t.mock.timers.tick(waitMs);
  await new Promise(setImmediate);
  assert.deepStrictEqual(outcomes, { x1: 'started', y1: 'started', x2: 'refused 503', a1: 'started' });
});

// After a stall of the thread the waits of many requests end in one round
// of the event loop, before its turns: every one that fits is worked on in
// the rounds that follow, not one a round; only those past the room are
// refused. Waits that end on time (a flood's, every round) go one a round.
test('turns: requests whose waits end in one round after a stall are all worked on while they fit; refused only past the room', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const waitMs = 3000;
  // [clients with a job in work throughout, clients of the jobs that wait
  // (in the order they came), whether the thread was held 4 s past their
  // wait, how many of those start, the statuses of those refused]; 3 per
  // client, 8 at once.
  const rows = [
    [['a', 'b'], ['a', 'b', 'c', 'c', 'c', 'd'], true, 6, []],
    [['a', 'b'], ['a', 'a', 'a', 'c', 'c', 'c', 'c'], true, 5, [429, 429]],
    [['a', 'a', 'b', 'b', 'c', 'c'], ['d', 'e', 'f', 'g'], true, 2, [503, 503]],
    [['a', 'a', 'a', 'b'], ['a', 'c', 'c', 'd', 'd', 'e'], true, 4, [429, 503]],
    [['a', 'b'], ['c', 'c', 'd'], false, 1, [503, 503]],
  ];
  for (const [inWork, waiting, stalled, starts, refusals] of rows) {
    const name = `${inWork.join('')} in work, ${waiting.join('')} waiting${stalled ? ', stalled' : ''}`;
    let now = 0;
    const turns = shareWork({ perAddress: 3, atOnce: 8, waitMs, roundMs: 1000, clock: () => now });
    for (const client of inWork) turns.take(client, true, () => {}, () => assert.fail(`${name}: one in work refused`));
    for (let round = 0; round < 50 && turns.inWork() < inWork.length; round++) await new Promise(setImmediate);
    assert.strictEqual(turns.inWork(), inWork.length, name);
    let started = 0;
    const refused = [];
    for (const client of waiting) turns.take(client, true, () => (started += 1), (status) => refused.push(status));
    // Their timers come before any turn, on time or, the thread held, 4 s
    // after they were due.
    now += waitMs + (stalled ? 4000 : 0);
    t.mock.timers.tick(waitMs);
    let rounds = 0;
    for (; rounds < 50 && started + refused.length < waiting.length; rounds++) await new Promise(setImmediate);
    assert.deepStrictEqual([started, refused.sort()], [starts, refusals], name);
    // Decided in the round their waits ended, started in the next.
    assert.ok(rounds <= 2, `${name}: ${rounds} rounds`);
    assert.strictEqual(turns.inWork(), inWork.length + starts, name);
  }
});

// The room kept for a request whose wait ended while it fitted does not keep
// a new client's request from its turn: a flood whose waits end every round
// would otherwise keep the new clients from every turn.
test("turns: a new client's request goes before the room kept for one whose wait ended in a stall", async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const waitMs = 3000;
  let now = 0;
  const turns = shareWork({ perAddress: 3, atOnce: 4, waitMs, roundMs: 1000, clock: () => now });
  const started = [];
  const ends = {};
  const take = (client, name) => (ends[name] = turns.take(client, true, () => started.push(name), (status) => started.push(`${name} refused ${status}`)));
  take('a', 'a1');
  take('b', 'b1');
  for (let round = 0; round < 50 && started.length < 2; round++) await new Promise(setImmediate);
  // Both wait through a stall: a2 has the round's first turn, b2 (not new)
  // keeps the room left.
  take('a', 'a2');
  take('b', 'b2');
  now += waitMs + 4000;
  t.mock.timers.tick(waitMs);
  await new Promise(setImmediate);
  take('n', 'n1');
  for (let round = 0; round < 50 && started.length < 4; round++) await new Promise(setImmediate);
  assert.deepStrictEqual(started, ['a1', 'b1', 'a2', 'n1']);
  // b2 is worked on as soon as there is room, never refused.
  ends.a1();
  for (let round = 0; round < 50 && started.length < 5; round++) await new Promise(setImmediate);
  assert.deepStrictEqual(started.slice(4), ['b2']);
});

test("one client looping on many connections: another client's request is worked on next, not after the loop's waiting ones", async (t) => {
  const handled = [];
  const server = await listen(
    t,
    (req, res) => {
      handled.push(req.url);
      // Worked on start to end without a pause, as on SQLite.
      for (const end = Date.now() + 2; Date.now() < end; );
      res.end('x');
    },
    { work: { perAddress: 2, atOnce: 8, waitMs: 60000 } },
  );
  const { port } = server.address();
  const agent = new http.Agent({ keepAlive: true, maxSockets: 24, localAddress: '127.0.0.2' });
  let looping = true;
  const loop = () =>
    http.get({ port, host: '127.0.0.1', path: '/list', agent }, (res) => res.resume().on('end', () => looping && loop())).on('error', () => {});
  for (let n = 0; n < 24; n++) loop();
  await until(() => handled.length > 300);
  // Counted from when its request has come to the server, not from its
  // send: on a busy machine loopback may take a while to deliver it, and
  // the loop goes on meanwhile.
  let came = null;
  server.prependListener('request', (req) => req.url === '/other' && (came = handled.length));
  const other = net.connect({ port, host: '127.0.0.1', localAddress: '127.0.0.3' });
  other.on('error', () => {});
  await once(other, 'connect');
  other.write('GET /other HTTP/1.1\r\nHost: x\r\n\r\n');
  await until(() => handled.includes('/other'), 60000);
  looping = false;
  agent.destroy();
  other.destroy();
  assert.ok(handled.includes('/other'), 'the other client\'s request handled while the loop went on');
  const before = handled.indexOf('/other') - came;
  assert.ok(before <= 4, `${before} of the loop's requests handled before it`);
});

// A client at its connection cap (many users behind one address): the
// newcomer takes the place of that client's own connection idle longest
// between requests, closed as a keep-alive is, and is refused only when each
// of its connections has a request in work or waiting.
test("a newcomer at its client's cap takes the place of that client's connection idle longest; refused when none is idle", async (t) => {
  const held = [];
  const server = await listen(t, (req, res) => (req.url === '/slow' ? held.push(res) : res.end('ok')), {
    perAddress: 3,
    work: { perAddress: 1, atOnce: 0, waitMs: 60000 },
  });
  const { port } = server.address();
  const clients = {};
  const outcome = {};
  let came = 0;
  server.prependListener('request', () => (came += 1));
  const open = async (name, from) => {
    const seen = once(server, 'connection');
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: from });
    outcome[name] = { error: false, ended: false };
    socket.on('error', () => (outcome[name].error = true));
    socket.on('end', () => (outcome[name].ended = true));
    socket.resume();
    clients[name] = socket;
    await Promise.all([once(socket, 'connect'), seen]);
    // Apart in time, so that which came first is plain.
    await sleep(50);
  };
  // A request that waits its turn: once it has come to the server.
  const send = async (name, url) => {
    const before = came;
    clients[name].write(`GET ${url} HTTP/1.1\r\nHost: x\r\n\r\n`);
    await until(() => came > before);
  };
  const ask = async (name, url) => {
    const waiting = held.length;
    clients[name].write(`GET ${url} HTTP/1.1\r\nHost: x\r\n\r\n`);
    if (url === '/slow') await until(() => held.length > waiting);
    else await once(clients[name], 'data');
  };
  const closed = () => Object.keys(clients).filter((name) => clients[name].destroyed).sort();
  const [a, b] = ['127.0.0.2', '127.0.0.3'];
  // [step, the clients closed after it]
  const rows = [
    // b's connection has been idle longest of all, but it is another client's.
    [() => open('b1', b).then(() => ask('b1', '/')), []],
    [() => open('a1', a), []],
    [() => open('a2', a), []],
    [() => open('a3', a), []],
    // Idle longest between requests is a2, then a1, then a3 (a1 connected first).
    [() => ask('a2', '/').then(() => ask('a1', '/')).then(() => ask('a3', '/')), []],
    // The newcomer takes a place when it asks, and is served.
    [() => open('a4', a).then(() => ask('a4', '/')), ['a2']],
    // a4's request in work, a1's waiting for its turn behind it.
    [() => ask('a4', '/slow'), ['a2']],
    [() => send('a1', '/slow'), ['a2']],
    [() => open('a5', a).then(() => send('a5', '/slow')), ['a2', 'a3']],
    // None idle: the newcomer is the one refused, with an answer.
    [() => open('a6', a).then(() => ask('a6', '/')), ['a2', 'a3', 'a6']],
  ];
  for (const [index, [step, expected]] of rows.entries()) {
    await step();
    await until(() => closed().length >= expected.length);
    await sleep(STILL);
    assert.deepStrictEqual(closed(), expected, `after step ${index + 1}`);
  }
  // Closed as a keep-alive is, by our FIN, not reset.
  assert.deepStrictEqual([outcome.a2, outcome.a3, outcome.a6], [{ error: false, ended: true }, { error: false, ended: true }, { error: false, ended: true }]);
  assert.strictEqual(held.length, 1, "a1's and a5's requests wait their turn");
  for (const res of held) res.end('slow');
  await until(() => held.length === 3);
  for (const res of held.slice(1)) res.end('slow');
  for (const socket of Object.values(clients)) socket.destroy();
});

// Which of its client's connections a newcomer at the cap may take the place
// of. The client has two places: one holds a request in work throughout, the
// other is the row's. A connection whose request has reached the server,
// read or not, is never closed for a newcomer; the newcomer is then refused
// with an answer, not a reset.
test('a newcomer at its cap takes the place of an answered idle connection or one silent past the grace, of no other', async (t) => {
  // Long enough that a row's connection, within it, is still so when the
  // newcomer is placed, on a starved machine too.
  const grace = 6000;
  const held = [];
  const server = await listen(t, (req, res) => (req.url === '/slow' ? held.push(res) : res.end('ok')), {
    perAddress: 2,
    // One read in work at once in the process: the place-holder's, so a
    // read of the row's waits its turn; the posts are not counted in it.
    work: { perAddress: 4, atOnce: 1, waitMs: 60000 },
    timeouts: { ...QUIET, newcomerGrace: grace },
  });
  const { port } = server.address();
  const from = '127.0.0.2';
  // Our side of each connection, by the client's port; and the requests come.
  const ours = new Map();
  server.on('connection', (socket) => ours.set(socket.remotePort, socket));
  let came = 0;
  server.prependListener('request', () => (came += 1));
  const connections = () => new Promise((resolve) => server.getConnections((e, n) => resolve(n)));
  const request = (method, url, extra = '') => `${method} ${url} HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n${extra}\r\n`;
  const watch = (socket) => {
    const seen = { text: '', ended: false, error: false, closed: false };
    socket.on('data', (data) => (seen.text += data));
    socket.on('end', () => (seen.ended = true));
    socket.on('error', () => (seen.error = true));
    socket.on('close', () => (seen.closed = true));
    return seen;
  };
  const connect = async () => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: from, allowHalfOpen: true });
    const seen = watch(socket);
    await once(socket, 'connect');
    return { socket, seen };
  };
  // Both connect and send a request while the server's thread is held, so
  // that it accepts them together and reads neither before it has both.
  const together = async (first, second) => {
    const signal = new Int32Array(new SharedArrayBuffer(4));
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(
      `const net = require('node:net');
      const { workerData: { port, from, texts, signal } } = require('node:worker_threads');
      let written = 0;
      const sockets = texts.map((text) => {
        const socket = net.connect({ port, host: '127.0.0.1', localAddress: from, allowHalfOpen: true });
        socket.on('connect', () => socket.write(text, () => { if (++written === texts.length) { Atomics.store(signal, 0, 1); Atomics.notify(signal, 0); } }));
        return socket;
      });
      const seen = sockets.map((socket) => { const s = { text: '', ended: false, error: false }; socket.on('data', (d) => (s.text += d)); socket.on('end', () => (s.ended = true)); socket.on('error', () => (s.error = true)); return s; });
      // Once the newcomer has its answer (or is closed), and a while more
      // for anything done to the other that must not be.
      const post = () => { require('node:worker_threads').parentPort.postMessage(seen); sockets.forEach((s) => s.destroy()); };
      const look = setInterval(() => { if (seen[1].text || seen[1].ended || seen[1].error) { clearInterval(look); setTimeout(post, ${STILL}); } }, 10);`,
      { eval: true, workerData: { port, from, texts: [first, second], signal } },
    );
    t.after(() => worker.terminate());
    // A worker starts slowly on a starved machine: the server must not go
    // on before both requests are in the kernel's buffers.
    assert.notStrictEqual(Atomics.wait(signal, 0, 0, 120000), 'timed-out', 'the worker connected and wrote');
    // The worker's writes are in the kernel's buffers; the server reads them
    // once this thread goes on.
    const [[seen1, seen2]] = await once(worker, 'message');
    return [seen1, seen2];
  };
  const status = (seen) => (seen.text ? Number(seen.text.slice(9, 12)) : seen.error ? 'reset' : seen.ended ? 'closed' : 'open');
  // [the row's connection, what becomes of it (closed by our FIN, or its
  // status and whether it is open), the newcomer's answer]
  const rows = [
    ['answered, idle', async () => {
      const c = await connect();
      c.socket.write(request('POST', '/'));
      await until(() => c.seen.text);
      return c;
    }, 'closed', 200],
    ['answered, part of its next request read', async () => {
      const c = await connect();
      c.socket.write(request('POST', '/'));
      await until(() => c.seen.text);
      const read = ours.get(c.socket.localPort).bytesRead;
      c.socket.write('GET / HTTP/1.1\r\nHo');
      await until(() => ours.get(c.socket.localPort).bytesRead > read);
      return c;
    }, 'open', 429],
    // The grace runs from its last answer, not from when it came.
    ['open past the grace, answered, part of its next request read', async () => {
      const c = await connect();
      await sleep(grace + 300);
      c.socket.write(request('POST', '/'));
      await until(() => c.seen.text);
      const read = ours.get(c.socket.localPort).bytesRead;
      c.socket.write('GET / HTTP/1.1\r\nHo');
      await until(() => ours.get(c.socket.localPort).bytesRead > read);
      return c;
    }, 'open', 429],
    ['accepted with its request in the kernel\'s buffer', null, 'open', 429],
    ['its request in work', async () => {
      const c = await connect();
      c.socket.write(request('POST', '/slow'));
      await until(() => held.length === 2);
      return c;
    }, 'open', 429],
    ['its read waiting its turn', async () => {
      const c = await connect();
      const before = came;
      c.socket.write(request('GET', '/slow'));
      await until(() => came > before);
      return c;
    }, 'open', 429],
    ['answered and closed by us, not yet by its client', async () => {
      const c = await connect();
      c.socket.write(request('POST', '/', 'Connection: close\r\n'));
      await until(() => c.seen.ended);
      c.seen.ended = false;
      return c;
    }, 'open', 429],
    ['silent past the grace', async () => {
      const c = await connect();
      await sleep(grace + 300);
      return c;
    }, 'closed', 200],
    ['silent within the grace', connect, 'open', 429],
  ];
  // The place-holder: a read in work throughout.
  const keeper = await connect();
  keeper.socket.write(request('GET', '/slow'));
  await until(() => held.length === 1);
  for (const [name, make, row, newcomer] of rows) {
    let outcome;
    if (make) {
      const c = await make();
      // The newcomer pipelines as many requests as a connection may.
      const n = await connect();
      n.socket.write(request('POST', '/').repeat(5));
      await until(() => n.seen.text && (row !== 'closed' || c.seen.ended));
      await sleep(STILL);
      outcome = [c.seen.error ? 'reset' : c.seen.ended ? 'closed' : 'open', status(n.seen)];
      // A refused newcomer is told when to try again.
      if (newcomer === 429) assert.match(n.seen.text, /\r\nRetry-After: 1\r\n/i, name);
      c.socket.destroy();
      n.socket.destroy();
    } else {
      const [c, n] = await together(request('POST', '/slow'), request('POST', '/'));
      outcome = [status(c), status(n)];
    }
    assert.deepStrictEqual(outcome, [row, newcomer], name);
    while (held.length > 1) held.pop().end('slow');
    // Only the place-holder left, for the next row.
    await until(async () => (await connections()) === 1);
  }
  // A newcomer that sends nothing is closed after the grace, and takes the
  // place of no one: the answered idle connection stays.
  const idle = await rows[0][1]();
  const silent = await connect();
  await until(() => silent.seen.ended, grace + 60000);
  assert.deepStrictEqual([silent.seen.ended, silent.seen.error, idle.seen.ended], [true, false, false]);
  for (const socket of [keeper.socket, idle.socket, silent.socket]) socket.destroy();
  for (const res of held) res.end('slow');
});

// What a newcomer at its client's cap meets, whatever the client's other
// connections send or hold. The cap is 2, so 8 newcomers may wait for a
// place. Kinds of connection: 'line' sends a request line only, 'silent'
// nothing, 'idle' a request it reads the answer to and then stays open
// (never closing its side, as a slow client), 'next' the same and then the
// line of its next request, 'work' a request that stays in work (its
// status sent at once). What each meets: of the newcomers that
// come, the status each reads; of the others, 'closed' (our FIN) or 'open'.
test("what a newcomer at its client's cap meets: an answer once its request has come, a place while one is idle", async (t) => {
  const requests = {
    line: 'GET /line HTTP/1.1\r\n',
    silent: '',
    idle: 'GET / HTTP/1.1\r\nHost: x\r\n\r\n',
    work: 'GET /work HTTP/1.1\r\nHost: x\r\n\r\n',
  };
  requests.next = requests.idle;
  // What the kinds that read an answer send after it.
  const afterAnswer = { idle: '', next: 'GET /line HTTP/1.1\r\n' };
  // [row, the newcomer's grace (ms), the connections holding the cap, the
  // newcomers waiting for a place (read since they came), the newcomers that
  // come then, at once; what each of the three meets]
  const rows = [
    ['the cap and the queue held by request lines', 60000, ['line', 'line'], Array(8).fill('line'), ['work'],
      [['open', 'open'], ['closed', ...Array(7).fill('open')], [429]]],
    ['the queue held by silent newcomers', 60000, ['line', 'line'], Array(8).fill('silent'), ['work'],
      [['open', 'open'], ['closed', ...Array(7).fill('open')], [429]]],
    ['request lines waiting past the grace', 300, ['line', 'line'], ['line', 'line', 'line'], ['work'],
      [['closed', 'open'], ['closed', 'closed', 'closed'], [200]]],
    ['request lines holding the cap past the grace', 300, ['line', 'line'], [], ['work', 'work', 'work'],
      [['closed', 'closed'], [], [200, 200, 429]]],
    ['an idle keep-alive and a connection silent past the grace', 300, ['idle', 'silent'], [], ['work'],
      [['closed', 'open'], [], [200]]],
    // The burst is placed within the grace of the first place given up, on
    // a starved machine too: the grace is long.
    ['next requests trickled past the grace since their answers', 2000, ['next', 'next'], [], ['work', 'work', 'work'],
      [['closed', 'closed'], [], [200, 200, 429]]],
    ['a burst onto idle keep-alives', 60000, ['idle', 'idle'], [], ['work', 'work', 'work', 'work'],
      [['closed', 'closed'], [], [200, 200, 429, 429]]],
  ];
  // A generous bound for what must stay as it is: a pass takes two rounds
  // of the event loop.
  const SETTLE = 500;
  for (const [name, grace, holding, queued, coming, expected] of rows) {
    const inWork = [];
    const server = await listen(t, (req, res) => {
      if (req.url !== '/work') return res.end('ok');
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.write('in work');
      return inWork.push(res);
    }, { perAddress: 2, timeouts: { ...QUIET, newcomerGrace: grace } });
    const ours = new Map(); // our side of each connection, by the client's port
    server.on('connection', (socket) => ours.set(socket.remotePort, socket));
    const connect = async (kind) => {
      const socket = net.connect({ port: server.address().port, host: '127.0.0.1', localAddress: '127.0.0.2', allowHalfOpen: true });
      const seen = { status: null, ended: false, error: false, socket };
      socket.on('data', (data) => {
        if (!seen.status && afterAnswer[kind]) socket.write(afterAnswer[kind]);
        seen.status = seen.status || Number(String(data).slice(9, 12));
      });
      socket.on('end', () => (seen.ended = true));
      socket.on('error', () => (seen.error = true));
      await once(socket, 'connect');
      socket.write(requests[kind]);
      return seen;
    };
    const outcome = (seen, g) => (g === 2 && seen.status) || (seen.error ? 'reset' : seen.ended ? 'closed' : 'open');
    // Received by the server (and, for the kinds that read one, answered).
    const arrived = async (kind, seen) => {
      const sent = requests[kind].length + (afterAnswer[kind] || '').length;
      await until(() => ours.get(seen.socket.localPort)?.bytesRead >= sent && (!(kind in afterAnswer) || seen.status));
      return seen;
    };
    const groups = [[], [], []];
    for (const kind of holding) groups[0].push(await arrived(kind, await connect(kind)));
    for (const kind of queued) groups[1].push(await arrived(kind, await connect(kind)));
    // Past the grace for what holds the cap; then a pass has read the newcomers.
    if (grace < 60000) await sleep(grace + 100);
    for (let n = 0; n < 4; n++) await new Promise(setImmediate);
    groups[2] = await Promise.all(coming.map(connect));
    const settled = () => groups.every((group, g) => group.every((one, i) => expected[g][i] === 'open' || outcome(one, g) !== 'open'));
    await until(settled);
    await sleep(SETTLE);
    const got = groups.map((group, g) => group.map((one) => outcome(one, g)));
    // Which of a burst's newcomers took a place is theirs to race for.
    got[2] = got[2].sort();
    assert.deepStrictEqual(got, [expected[0], expected[1], [...expected[2]].sort()], name);
    for (const res of inWork) res.end();
    for (const group of groups) for (const one of group) one.socket.destroy();
  }
});

// Clients of one address that each ask once and read their reply (or are
// refused), then never close their side: open() adds one, seen() is each
// one's [status, ended], settled(from, expected) waits for those outcomes
// and a while more, close(...indexes) closes some once the server sees them go.
function halfOpenClients(server, address) {
  const { port } = server.address();
  const clients = [];
  const open = async () => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: address, allowHalfOpen: true });
    const outcome = { served: false, ended: false };
    socket.on('end', () => (outcome.ended = true));
    socket.on('error', () => (outcome.ended = true));
    socket.on('data', (data) => (outcome.served = outcome.served || Number(String(data).slice(9, 12))));
    clients.push({ socket, outcome });
    await once(socket, 'connect');
    socket.write('GET / HTTP/1.1\r\nHost: x\r\n\r\n');
    await until(() => outcome.served || outcome.ended);
    // Apart in time, so that which is idle longest is plain.
    await sleep(50);
  };
  const seen = () => clients.map(({ outcome }) => [outcome.served, outcome.ended]);
  // What the server closes, it closes after its answer: that is waited for,
  // and then a while more for anything closed that must not be.
  const settled = async (from, expected) => {
    await until(() => isDeepStrictEqual(seen().slice(from, from + expected.length), expected));
    await sleep(STILL);
  };
  const connections = () => new Promise((resolve) => server.getConnections((e, n) => resolve(n)));
  // The client closes some: once the server has seen them go.
  const close = async (...indexes) => {
    const before = await connections();
    for (const index of indexes) clients[index].socket.destroy();
    await until(async () => (await connections()) === before - indexes.length);
  };
  return { clients, open, seen, settled, close };
}

// One that gave way stays in check until its client closes it: what it left
// unread of its replies stays in the kernel meanwhile. A client that leaves
// an eighth of its cap of them open past the grace (here two) has its
// newcomers refused again, until it closes one.
test('connections that gave way and were left open by their client: past an eighth of its cap, newcomers refused', async (t) => {
  const grace = 200;
  const server = await listen(t, (req, res) => res.end('ok'), { perAddress: 12, timeouts: { ...QUIET, newcomerGrace: grace } });
  const { clients, open, seen, settled, close } = halfOpenClients(server, '127.0.0.2');
  for (let n = 0; n < 12; n++) await open();
  // At the cap: two newcomers take the places of the two idle longest, which
  // are left open; once they have been left open past the grace, the third
  // is refused (and counts with them while its client leaves it open), the
  // rest untouched.
  for (let n = 0; n < 2; n++) await open();
  await sleep(grace + 50);
  await open();
  await settled(0, [[200, true], [200, true], [200, false]]);
  await settled(12, [[200, false], [200, false], [429, true]]);
  assert.deepStrictEqual(seen().slice(0, 3), [[200, true], [200, true], [200, false]]);
  assert.deepStrictEqual(seen().slice(12), [[200, false], [200, false], [429, true]]);
  // The client closes two it was left: the next newcomer takes a place again.
  await close(0, 14);
  await open();
  await settled(2, [[200, true]]);
  assert.deepStrictEqual(seen().slice(2, 3), [[200, true]]);
  assert.deepStrictEqual(seen().slice(15), [[200, false]]);
  for (const { socket } of clients) socket.destroy();
});

// However many it leaves open, a newcomer whose request has come is answered:
// users behind the address of one that reads nothing still see a 429 they
// can show, never a connection closed under them.
test('a client that leaves many of the connections closed or refused for it open: its newcomers still answered 429, never closed unanswered', async (t) => {
  const grace = 200;
  const server = await listen(t, (req, res) => res.end('ok'), { perAddress: 8, timeouts: { ...QUIET, newcomerGrace: grace } });
  const { clients, open, seen, settled, close } = halfOpenClients(server, '127.0.0.3');
  for (let n = 0; n < 8; n++) await open();
  // An eighth of 8 is one: the first newcomer takes a place; once that one
  // has been left open past the grace, every later one is refused, each
  // left open too, past twice an eighth.
  await open();
  for (let n = 0; n < 4; n++) {
    await sleep(grace + 50);
    await open();
  }
  await settled(0, [[200, true]]);
  await settled(8, [[200, false], [429, true], [429, true], [429, true], [429, true]]);
  assert.deepStrictEqual(seen().slice(0, 1), [[200, true]]);
  assert.deepStrictEqual(seen().slice(8), [[200, false], [429, true], [429, true], [429, true], [429, true]]);
  // One of them closed by its client: the rest still left open, still refused.
  await close(0);
  await open();
  await settled(13, [[429, true]]);
  assert.deepStrictEqual(seen().slice(13), [[429, true]]);
  for (const { socket } of clients) socket.destroy();
});

// Cheap turns go out many a round of the event loop: clients with nothing
// in work are not left to wait out their time one turn a round.
test('turns: as many a round as fit while the round is short, to new clients; dear ones and the rest one a round', async () => {
  // [clients, process cap, ms each job works, round bound (ms), started
  // after each round, requests each client]. A short round's bound is one
  // no round reaches, however starved the process: the thread taken from
  // it between two turns counts in the round.
  const rows = [
    [6, 8, 0, 60000, [6]],
    [12, 8, 0, 60000, [8, 12]],
    [5, 0, 0, 60000, [5]],
    [3, 8, 20, 10, [1, 2, 3]],
    // Past its first, a client's requests go one a round: only new clients
    // take the extra turns.
    [2, 8, 0, 60000, [2, 3, 4, 5, 6], 3],
  ];
  for (const [clients, atOnce, busyMs, roundMs, expected, each = 1] of rows) {
    const name = `${clients} clients × ${each}, ${atOnce} at once, ${busyMs} ms each`;
    const turns = shareWork({ perAddress: 4, atOnce, waitMs: 60000, roundMs });
    let started = 0;
    const refused = [];
    // Each job works start to end in the turn it is given, as on SQLite.
    for (let n = 0; n < clients * each; n++) {
      turns.take(`client${n % clients}`, true, (release) => {
        started += 1;
        for (const end = Date.now() + busyMs; Date.now() < end; );
        Promise.resolve().then(release);
      }, (status) => refused.push(status));
    }
    const seen = [];
    for (let round = 0; round < expected.length; round++) {
      await new Promise(setImmediate);
      seen.push(started);
    }
    assert.deepStrictEqual(seen, expected, name);
    assert.deepStrictEqual(refused, [], name);
  }
});

// A table of the operator's guide, by the header row it starts with: each
// row's first cell and the cells after it.
function guideTable(header) {
  const readme = fs.readFileSync(path.resolve(__dirname, '..', 'README.md'), 'utf8');
  const start = readme.indexOf(header);
  assert.ok(start >= 0, `server/README.md's table "${header}"`);
  const rows = readme.slice(start).split('\n').slice(2);
  const table = new Map();
  for (const row of rows) {
    if (!row.startsWith('|')) break;
    const [label, ...cells] = row.split('|').slice(1, -1).map((cell) => cell.trim());
    table.set(label, cells);
  }
  return table;
}

test("the connection limits a server gets are the operator's guide's", () => {
  const server = http.createServer();
  const ours = limitConnections(server, connectionLimits({}));
  const serverOptions = require('../config/server.js')({ env: Object.assign((name, fallback) => fallback, { int: (name, fallback) => fallback, array: () => [] }) }).http.serverOptions;
  const seconds = (ms) => `${ms / 1000} s`;
  // [the guide's label, the figure the server has]
  const rows = [
    ['request line and headers, from the first byte', seconds(server.headersTimeout)],
    ['whole request, body included', seconds(server.requestTimeout)],
    ['one reply, from its first byte until the client has taken the last', seconds(ours.replyTimeout)],
    ['nothing sent or read on a connection', seconds(server.timeout)],
    ['idle between requests on one connection', seconds(server.keepAliveTimeout)],
    ['how often the request and reply bounds are checked', seconds(serverOptions.connectionsCheckingInterval)],
    ["requests of one connection waiting behind the one answered", String(ours.queued)],
    ['connections per process (`LUMIVANE_MAX_CONNECTIONS`)', String(ours.max)],
    ['connections per client (`LUMIVANE_CONNECTIONS_PER_ADDRESS`)', String(ours.perAddress)],
    ["a newcomer at its client's cap that sends nothing, before it is closed", seconds(ours.newcomerGrace)],
    ['connections completed and waiting to be taken by the process', String(ours.backlog)],
    ["an upload's body, from when the server starts reading it", seconds(BODY_TIMEOUT_MS)],
    ['uploads of one client whose body is being received at once', String(RECEIVING_PER_CLIENT)],
    ['requests in work per client (`LUMIVANE_REQUESTS_PER_ADDRESS`)', String(ours.work.perAddress)],
    ['reads in work per process (`LUMIVANE_REQUESTS_AT_ONCE`)', String(ours.work.atOnce)],
    ['wait for a turn of work', seconds(ours.work.waitMs)],
    ['a wait that ends this late ended in a stall of the process: each that fits is worked on', seconds(ours.work.stallMs)],
  ];
  const table = guideTable('| Connection limit |');
  assert.deepStrictEqual([...table.keys()].sort(), rows.map(([label]) => label).sort());
  for (const [label, figure] of rows) assert.deepStrictEqual(table.get(label), [figure], label);
  assert.strictEqual(ours.checkEvery, serverOptions.connectionsCheckingInterval, 'our sweep and Node\'s checks alike');
});

test("the other bounds a server gets are the operator's guide's", (t) => {
  // Each figure the code holds, read from where it holds it; the upload
  // limit's module loads its store's package.
  const rateLimit = installed(t, () => require('../src/lib/uploads/rate-limit.js'));
  if (!rateLimit) return;
  const uploads = rateLimit.uploadLimits({});
  const ours = limitConnections(http.createServer(), connectionLimits({}));
  const seconds = (ms) => `${ms / 1000} s`;
  const pool = require('../config/database.js')({ env: Object.assign((name, fallback) => (name === 'DATABASE_CLIENT' ? 'postgres' : fallback), { int: (name, fallback) => fallback, bool: (name, fallback) => fallback }) }).connection.pool.max;
  const runSh = fs.readFileSync(path.resolve(__dirname, '..', 'run.sh'), 'utf8');
  const [, pgConnections, pgFree] = /PG_MAX_CONNECTIONS=(\d+) PG_HEADROOM=(\d+)/.exec(runSh).map(Number);
  assert.strictEqual(Number(/pool=\$\{DATABASE_POOL_MAX:-(\d+)\}/.exec(runSh)[1]), pool, "run.sh's pool and the server's alike");
  const logs = logLimits({});
  // The least LUMIVANE_LOG_BYTES taken, found by halving.
  const taken = (bytes) => { try { logLimits({ LUMIVANE_LOG_BYTES: String(bytes) }); return true; } catch { return false; } };
  let [refused, logMin] = [1, logs.fileBytes * logs.files];
  while (logMin - refused > 1) {
    const middle = Math.floor((refused + logMin) / 2);
    if (taken(middle)) logMin = middle; else refused = middle;
  }
  const kib = (bytes) => `${bytes / 1024} KiB`;
  const mib = (bytes) => `${bytes / 1024 / 1024} MiB`;
  const others = [
    ['uploads per client in a window', '`LUMIVANE_UPLOAD_LIMIT`', String(uploads.points)],
    ['the window of that count', '`LUMIVANE_UPLOAD_WINDOW`', `${uploads.duration} s`],
    ["an upload's body", '', kib(BODY_LIMIT)],
    ['nesting of an upload / of the record inside it', '', `${BODY_DEPTH_MAX} / ${RECORD_DEPTH_MAX} levels`],
    ['what is taken in of a refused body before the connection closes', '', `${seconds(LINGER_MS)} or ${kib(LINGER_BYTES)}`],
    ["connections closed or refused for a client's newcomers left open 1 s before its newcomers are refused again", '', `${ours.leavingMax} (an eighth of its cap)`],
    ["connections closed or refused for a client's newcomers and not yet closed by it, past which none gives way", '', `${ours.givingWayMax} (its cap and an eighth)`],
    ["a client's newcomers waiting for a place at its cap", '', `${ours.pendingMax} (four times its cap)`],
    ['list page (`pagination[page]`)', '', `1 to ${PAGE_MAX}`],
    ['list page size (`pagination[pageSize]`)', '', `1 to ${PAGE_SIZE_MAX}`],
    ['record id', '', `1 to ${ID_MAX}`],
    ['the same record of the same character counted as one upload within', '', `${SAME_UPLOAD_MS / 60000} minutes`],
    ['one statement on PostgreSQL', '', seconds(DATABASE_TIMEOUTS.query)],
    ['a sign-in to PostgreSQL / the wait for a pooled connection', '', `${seconds(DATABASE_TIMEOUTS.connect)} / ${seconds(DATABASE_TIMEOUTS.acquire)}`],
    ['database connections per process', '`DATABASE_POOL_MAX`', `${pool} (and one while it starts)`],
    [`processes on run.sh's own cluster (${pgConnections} connections, ${pgFree} kept free)`, '', String(Math.floor((pgConnections - pgFree) / (pool + 1)))],
    ["SQLite's wait for another process's lock, then no wait for", '', `${seconds(DATABASE_TIMEOUTS.sqliteBusy)}, then ${seconds(DATABASE_TIMEOUTS.sqliteCool)}`],
    ["one process's log files in all", '`LUMIVANE_LOG_BYTES`', `${mib(logs.fileBytes * logs.files)} in ${['', 'one', 'two', 'three', 'four', 'five'][logs.files]} files (${kib(logMin)} at least)`],
    ["one log entry / a request's path in its log line (a refused one)", '', `${kib(ENTRY_MAX)} / ${PATH_MAX} (${REFUSED_PATH_MAX}) characters`],
    ['notes that the database or the upload count cannot be reached', '', NOTE_EVERY_MS === 60000 ? 'one a minute' : `one every ${seconds(NOTE_EVERY_MS)}`],
    ["what `server.out` keeps of a process's start", '', mib(MIRROR_MAX)],
  ];
  const theOthers = guideTable('| Bound | Setting | Figure |');
  assert.deepStrictEqual([...theOthers.keys()].sort(), others.map(([label]) => label).sort());
  for (const [label, setting, figure] of others) assert.deepStrictEqual(theOthers.get(label), [setting, figure], label);
});
