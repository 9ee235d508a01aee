// node --test server/test: the clean stop (src/lib/connections/stopping.js)
// on a small server in the test process: what a request in work, one sent
// on an idle keep-alive connection as the stop comes, and one that never
// ends meet.
const test = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const net = require('node:net');
const { drainOnStop } = require('../src/lib/connections/stopping');

// A server whose /hold requests wait until released; the rest answer at once.
async function server(t, options) {
  const held = [];
  const srv = http.createServer((req, res) => {
    if (req.url === '/hold') held.push(() => res.end('held'));
    else res.end('quick');
  });
  const stop = drainOnStop(srv, options);
  await new Promise((resolve) => srv.listen(0, '127.0.0.1', resolve));
  t.after(() => srv.closeAllConnections());
  return { port: srv.address().port, held, stop };
}

// A raw keep-alive connection: send(path) gives the next whole answer's
// head; ended says how the server closed it.
function connection(port) {
  const socket = net.connect(port, '127.0.0.1');
  let data = '';
  const waiting = [];
  socket.on('data', (chunk) => {
    data += chunk;
    for (;;) {
      const end = data.indexOf('\r\n\r\n');
      if (end < 0 || !waiting.length) return;
      const head = data.slice(0, end);
      const length = Number((/content-length: (\d+)/i.exec(head) || [0, 0])[1]);
      if (data.length < end + 4 + length) return;
      data = data.slice(end + 4 + length);
      waiting.shift()(head);
    }
  });
  const ended = new Promise((resolve) => {
    socket.on('end', () => resolve('end'));
    socket.on('error', (e) => resolve(e.code));
  });
  const send = (path) =>
    new Promise((resolve) => {
      waiting.push(resolve);
      socket.write(`GET ${path} HTTP/1.1\r\nHost: x\r\n\r\n`);
    });
  return { socket, send, ended };
}

const refused = (port) =>
  new Promise((resolve) => {
    const probe = net.connect(port, '127.0.0.1');
    probe.on('connect', () => probe.destroy() && resolve(false));
    probe.on('error', (e) => resolve(e.code === 'ECONNREFUSED'));
  });

test('stopped with a request in work: no new connection, the request answered with Connection: close, then done', async (t) => {
  const { port, held, stop } = await server(t);
  const client = connection(port);
  const answer = client.send('/hold');
  await new Promise((resolve) => {
    const look = () => (held.length ? resolve() : setImmediate(look));
    look();
  });
  const stopped = stop();
  assert.ok(await refused(port), 'the listener is closed');
  held[0]();
  assert.match(await answer, /^HTTP\/1\.1 200 [^]*\r\nConnection: close/i);
  assert.strictEqual(await client.ended, 'end');
  assert.strictEqual(await stopped, true);
});

test('a request sent on an idle keep-alive connection as the stop comes is answered; the connection is closed after the grace', async (t) => {
  const { port, stop } = await server(t, { idleGraceMs: 60000 });
  const client = connection(port);
  assert.match(await client.send('/first'), /^HTTP\/1\.1 200 [^]*\r\nConnection: keep-alive/i);
  const stopped = stop();
  assert.match(await client.send('/next'), /^HTTP\/1\.1 200 [^]*\r\nConnection: close/i);
  assert.strictEqual(await client.ended, 'end');
  assert.strictEqual(await stopped, true);

  // One that sends nothing more is closed once the grace is over.
  const other = await server(t, { idleGraceMs: 50 });
  const idle = connection(other.port);
  await idle.send('/first');
  const done = other.stop();
  assert.strictEqual(await idle.ended, 'end');
  assert.strictEqual(await done, true);
});

test('a request still in work at the bound is cut and the stop says so', async (t) => {
  const { port, held, stop } = await server(t, { graceMs: 200 });
  const client = connection(port);
  client.send('/hold');
  await new Promise((resolve) => {
    const look = () => (held.length ? resolve() : setImmediate(look));
    look();
  });
  assert.strictEqual(await stop(), false);
  assert.ok(['end', 'ECONNRESET'].includes(await client.ended));
});
