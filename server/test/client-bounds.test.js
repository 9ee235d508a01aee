// node --test server/test: each bound a single client meets, tried where it is
// the tighter one (a test that reaches the process's bound first cannot see a
// client's own bound move), and clients that go quiet and never close, each
// let go by its own bound. Small Node http servers in this process with the
// server's limits; no running server needed.
const test = require('./support/once');
const assert = require('node:assert');
const http = require('node:http');
const net = require('node:net');
const { once } = require('node:events');
const { TIMEOUTS, IDLE_CHECK, connectionLimits, limitConnections } = require('../src/lib/connections/connections.js');
const { answerClientError } = require('../src/middlewares/request-log.js');
const { LINGER_MS, refuseUnread } = require('../src/lib/uploads/upload-body.js');

const { sleep, until } = require('./support/until');
const { loopDelays } = require('./support/lateness');

async function listen(t, handler, limits, checkEvery = 60000) {
  const server = http.createServer({ connectionsCheckingInterval: checkEvery }, handler);
  limitConnections(server, { max: 0, perAddress: 0, ...limits });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return server;
}

test("a client's share of work binds while the process has room: a fifth request waits, an upload takes a place in it", async (t) => {
  // The shipped shares; the wait long enough for the steps before the refusals.
  const work = { ...connectionLimits({}).work, waitMs: 5000 };
  // The process has room for what this test puts in work (a's, c's reads,
  // b's) and one more: a client's share is the tighter bound.
  const shared = work.perAddress + (work.perAddress - 2) + 1;
  assert.ok(shared < work.atOnce, `${shared} in work, ${work.atOnce} at once`);
  const held = new Map();
  const server = await listen(t, (req, res) => held.set(req.url, res), {
    work,
    timeouts: { ...TIMEOUTS, idleTimeout: 60000, keepAliveTimeout: 60000, replyTimeout: 60000, connectionsCheckingInterval: 60000 },
  });
  const { port } = server.address();
  // Requests parsed, whether worked on or waiting for a turn.
  let asked = 0;
  let arrived = 0;
  server.on('request', () => (arrived += 1));
  const statuses = {};
  const ask = (from, method, url) => {
    asked += 1;
    const req = http.request({ port, host: '127.0.0.1', localAddress: from, method, path: url, agent: false }, (res) => {
      res.resume().on('end', () => (statuses[url] = res.statusCode));
    });
    req.on('error', () => {});
    req.end(method === 'POST' ? '{}' : undefined);
  };
  const [a, b, c] = ['127.0.0.2', '127.0.0.3', '127.0.0.4'];
  const inWork = (client) => [...held.keys()].filter((url) => url.startsWith(`/${client}`) && !held.get(url).writableEnded).length;
  // Every request asked has arrived and `count` are in work; turns go in
  // the event loop's check phase, a round at a time: a bound of many rounds
  // for one that should not start.
  const settle = async (count) => {
    await until(() => arrived >= asked && [...held.values()].filter((res) => !res.writableEnded).length >= count, 30000);
    await sleep(300);
  };

  for (let n = 1; n <= 6; n++) ask(a, 'GET', `/a${n}`);
  await settle(4);
  assert.strictEqual(inWork('a'), work.perAddress, 'one client, six requests');
  // Uploads are not counted in the process's share but are in their client's.
  ask(c, 'POST', '/c-upload1');
  ask(c, 'POST', '/c-upload2');
  await settle(6);
  for (let n = 1; n <= 4; n++) ask(c, 'GET', `/c${n}`);
  await settle(8);
  assert.strictEqual(inWork('c'), work.perAddress, 'two uploads and four reads');
  assert.strictEqual(inWork('c-upload'), 2);
  // The process still has room: another client's request is worked on at once.
  ask(b, 'GET', '/b1');
  await settle(9);
  assert.strictEqual(inWork('b'), 1, 'another client, while the others wait');
  // One of a's ends: one more of a's, no more.
  const first = [...held.keys()].find((url) => url.startsWith('/a'));
  held.get(first).end();
  await until(() => statuses[first], 60000);
  await settle(9);
  assert.strictEqual(inWork('a'), work.perAddress, 'after one of its requests ended');
  // The rest have waited their time with their client's share in work: 429.
  await until(() => Object.keys(statuses).length === 4, 2 * work.waitMs);
  const refused = Object.keys(statuses).filter((url) => url !== first).sort();
  assert.deepStrictEqual(refused.map((url) => [url.slice(0, 2), statuses[url]]), [['/a', 429], ['/c', 429], ['/c', 429]]);
  for (const res of held.values()) res.end();
  await until(() => Object.keys(statuses).length === 13, 60000);
  assert.strictEqual(Object.values(statuses).filter((status) => status === 200).length, 10);
});

// Each way of going quiet, on a server of its own whose other bounds are far
// off, so that the bound a row is about is the one that lets it go. None of
// these clients ever closes its side: the server must, and free its place.
test('a client that goes quiet and never closes is let go by its bound: silent, headers half sent or trickled, idle after a reply or after its upload is refused', async (t) => {
  const far = { ...TIMEOUTS, idleTimeout: 60000, headersTimeout: 60000, requestTimeout: 60000, keepAliveTimeout: 60000, replyTimeout: 60000 };
  const checkEvery = 200;
  // How late a close may come at rest; on a starved machine, later by as
  // much as this process's own timers fell behind meanwhile.
  const slack = 1500;
  const delays = loopDelays(t);
  const ok = (req, res) => res.end('ok');
  // An upload refused before its body is read, as the upload's middleware
  // refuses it (a declared small body is waited for, a large one is not).
  const refusing = (status, timeoutMs) => (req, res) => {
    const ctx = { req, get: (name) => req.headers[name.toLowerCase()] || '', set: (name, value) => res.setHeader(name, value) };
    refuseUnread(ctx, status, 'refused', { timeoutMs });
    res.statusCode = ctx.status;
    res.end(JSON.stringify(ctx.body));
  };
  const upload = (length) => `POST /api/dbuilds HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: ${length}\r\n\r\n`;
  // [way, its bounds, how it is answered, what it sends at once, then a byte
  // every 300 ms, when its bound falls (ms from connecting)]
  const rows = [
    ['connects and sends nothing', { idleTimeout: 2000, replyTimeout: 8000 }, ok, '', '', 2000],
    ['sends half the headers', { idleTimeout: 2000, replyTimeout: 8000 }, ok, 'GET / HTTP/1.1\r\nHo', '', 2000],
    ['sends its headers a byte at a time', { headersTimeout: 2000 }, ok, 'GET / HTTP/1.1\r\n', 'X-Slow: abcdefghijklmnopqrstuvwxyz', 2000],
    // Our side closes behind the reply at the keep-alive (Node waits a second
    // more than it announces); the client may still be reading the reply, so
    // the connection stays its until the reply's bound.
    ['reads a reply, then stays', { keepAliveTimeout: 1, replyTimeout: 3000 }, ok, 'GET / HTTP/1.1\r\nHost: x\r\n\r\n', '', 1000 + 3000],
    ['has its upload refused and never sends the small body it declared', {}, refusing(401, 2000), upload(100), '', 2000],
    ['has its upload refused for the large body it declared, then stays', {}, refusing(413, 2000), upload(9000), '', LINGER_MS],
  ];
  const closedAfter = await Promise.all(
    rows.map(async ([, bounds, answer, first, trickle, bound]) => {
      const server = await listen(t, answer, { perAddress: 1, timeouts: { ...far, ...bounds, connectionsCheckingInterval: checkEvery } }, checkEvery);
      // Node's parser refuses a request that took too long; answered as the server does.
      server.on('clientError', (error, socket) => answerClientError(error, socket, () => {}));
      const { port } = server.address();
      const socket = net.connect({ port, host: '127.0.0.1', allowHalfOpen: true });
      socket.on('error', () => {});
      socket.resume();
      t.after(() => socket.destroy());
      // Timed from when the server took the connection, as its bounds are: on
      // a busy machine the client hears of it later.
      const taken = once(server, 'connection').then(([socket]) => [socket, Date.now()]);
      const [[ours, started]] = await Promise.all([taken, once(socket, 'connect')]);
      let ms = null;
      ours.once('close', () => (ms = Date.now() - started));
      if (first) socket.write(first);
      let at = 0;
      const timer = setInterval(() => (at < trickle.length && !socket.destroyed ? socket.write(trickle[at++]) : clearInterval(timer)), 300);
      t.after(() => clearInterval(timer));
      // The latest its close may come, by what this process's timers met up
      // to `to`. An idle connection is closed after a round of the event loop
      // quick enough to have read anything sent meanwhile: waited for, while
      // rounds are slow, for up to IDLE_CHECK.mostMs.
      const allowed = (to) => {
        const { late } = delays(started, to);
        const { round } = delays(started + bound, to);
        const idle = 'idleTimeout' in bounds && round > IDLE_CHECK.quickRoundMs;
        return { ms: bound + slack + late + (idle ? IDLE_CHECK.mostMs : 0), late, round };
      };
      await until(() => ms !== null || Date.now() - started > allowed(Date.now()).ms, 600000);
      // Its place is free again: another connection of the same client is answered.
      const again = ms !== null && (await new Promise((resolve) => http.get({ port, host: '127.0.0.1', agent: false }, (res) => resolve(res.statusCode)).on('error', () => resolve(null))));
      return [ms, again, allowed(ms === null ? Date.now() : started + ms)];
    }),
  );
  rows.forEach(([way, , , , , bound], i) => {
    const [ms, again, allowed] = closedAfter[i];
    const starved = `this process's timers fell ${allowed.late} ms behind meanwhile, its rounds took up to ${allowed.round} ms`;
    // Timed from the connection's event, which a stall may hold up after
    // the server's timers began (they count from the loop's round): as much
    // sooner after it at most.
    assert.ok(ms !== null && ms >= bound - 50 - allowed.late && ms <= allowed.ms, `${way}: closed after ${ms ?? `over ${allowed.ms}`} ms, its bound ${bound} ms, at most ${allowed.ms} ms (${starved})`);
    assert.ok(again, `${way}: its place again`);
  });
});
