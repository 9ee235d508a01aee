// node --test server/test: the clean stop (src/lib/connections/stopping.js)
// on a small server in the test process: what a request in work, one sent
// on an idle keep-alive connection as the stop comes, one that arrives
// behind another in work, and one that never ends meet; and the exit status
// a service manager reads, from a small server in a child process.
const test = require('./support/once');
const assert = require('node:assert');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const { watchedChild } = require('./support/child');
const { drainOnStop } = require('../src/lib/connections/stopping');

// A server whose /hold requests wait until released, /stream ones send their
// head and then wait; the rest answer at once.
// Node's own keep-alive timeout is off: only the stop closes an idle connection.
async function server(t, options) {
  const held = [];
  const arrived = [];
  const srv = http.createServer((req, res) => {
    arrived.push(req.url);
    if (req.url === '/hold') held.push(() => res.end('held'));
    else if (req.url === '/stream') {
      // Its head (keep-alive) and a first part go out at once, the rest when released.
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.write('part');
      held.push(() => res.end('rest'));
    } else res.end('quick');
  });
  srv.keepAliveTimeout = 0;
  const stop = drainOnStop(srv, options);
  await new Promise((resolve) => srv.listen(0, '127.0.0.1', resolve));
  t.after(() => srv.closeAllConnections());
  return { port: srv.address().port, held, arrived, stop };
}

// Until check() holds, looked at each turn of the event loop.
const turns = (check) =>
  new Promise((resolve) => {
    const look = () => (check() ? resolve() : setImmediate(look));
    look();
  });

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
  await turns(() => held.length > 0);
  const stopped = stop();
  assert.ok(await refused(port), 'the listener is closed');
  held[0]();
  assert.match(await answer, /^HTTP\/1\.1 200 [^]*\r\nConnection: close/i);
  assert.strictEqual(await client.ended, 'end');
  assert.strictEqual(await stopped, true);
});

// (Bounded: a connection the stop never closes would hold the test for ever.)
test('a request sent on an idle keep-alive connection as the stop comes is answered; the connection is closed after the grace', { timeout: 60000 }, async (t) => {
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

// Half the grace the server runs with: the next upload of an app on its
// keep-alive connection, a moment into a restart.
test('with the grace the server runs with, a request sent on an idle keep-alive connection half a second after the stop is answered', async (t) => {
  const { port, stop } = await server(t);
  const client = connection(port);
  await client.send('/first');
  const stopped = stop();
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.match(await Promise.race([client.send('/next'), client.ended]), /^HTTP\/1\.1 200 [^]*\r\nConnection: close/i);
  assert.strictEqual(await client.ended, 'end');
  assert.strictEqual(await stopped, true);
});

test('a keep-alive reply still being written when the idle grace ends closes its connection as it ends, and the stop is done', async (t) => {
  const { port, held, stop } = await server(t, { idleGraceMs: 50, graceMs: 10000 });
  const streaming = connection(port);
  assert.match(await streaming.send('/stream'), /^HTTP\/1\.1 200 [^]*\r\nConnection: keep-alive/i);
  const idle = connection(port);
  await idle.send('/quick');
  const stopped = stop();
  // The idle one closed: the grace is over.
  assert.strictEqual(await idle.ended, 'end');
  held[0]();
  assert.strictEqual(await streaming.ended, 'end');
  assert.strictEqual(await stopped, true);
});

test('two requests on one connection, the second in work at the stop or arrived as it comes, are both answered and the last answer closes the connection', async (t) => {
  // What the answers were by the time the connection closed (a connection
  // left open ends at the bound, 5 s).
  const answered = (reply) => Promise.race([reply, 'never answered']);
  // [when the second arrives: before the stop, with the first still in work
  // or answered already; or as the stop comes]
  for (const when of ['both in work at the stop', 'the first answered before the stop', 'the second as the stop comes']) {
    const { port, held, arrived, stop } = await server(t, { idleGraceMs: 60000, graceMs: 5000 });
    const client = connection(port);
    const first = client.send('/hold');
    let next;
    if (when === 'the second as the stop comes') await turns(() => held.length === 1);
    else {
      next = client.send('/hold');
      await turns(() => held.length === 2);
    }
    if (when === 'the first answered before the stop') {
      held.shift()();
      await first;
    }
    const stopped = stop();
    if (when === 'the second as the stop comes') {
      next = client.send('/next');
      await turns(() => arrived.includes('/next'));
    }
    for (const release of held) release();
    assert.strictEqual(await client.ended, 'end', when);
    assert.match(await answered(first), /^HTTP\/1\.1 200 [^]*\r\nConnection: keep-alive/i, when);
    assert.match(await answered(next), /^HTTP\/1\.1 200 [^]*\r\nConnection: close/i, when);
    assert.strictEqual(await stopped, true, when);
  }
});

// (Bounded: a connection the bound never cuts would hold the test for ever.)
test('a request still in work at the bound is cut and the stop says so', { timeout: 60000 }, async (t) => {
  const { port, held, stop } = await server(t, { graceMs: 200 });
  const client = connection(port);
  client.send('/hold');
  await turns(() => held.length > 0);
  assert.strictEqual(await stop(), false);
  assert.ok(['end', 'ECONNRESET'].includes(await client.ended));
});

// A small server that stops on the signals as the server does, its bound
// 300 ms; the framework's end fails when told to. It says its port, each
// /hold request as it arrives, and what it logs.
const CHILD = `
const http = require('http');
const { stopOnSignals } = require(process.argv[1]);
const srv = http.createServer((req, res) => (req.url === '/hold' ? console.log('holding') : res.end('quick')));
const say = (line) => console.log(line);
const strapi = { log: { info: say, warn: say, error: say }, destroy: async () => { if (process.argv[2] === 'fails') throw new Error('the database did not close'); } };
stopOnSignals(strapi, srv, { graceMs: Number(process.argv[3]) });
srv.listen(0, '127.0.0.1', () => console.log('port ' + srv.address().port));
`;

test('the stop exits 0 once every request was answered, 1 when one was cut, the framework\'s end failed or a second signal came', { timeout: 60000 }, async (t) => {
  // [what, a request held, the framework's end fails, the bound (ms), a second signal, exit status, what it logs]
  const rows = [
    ['nothing in work', false, false, 300, false, 0, /^SIGTERM: stopping, the requests in work answered first$/m],
    ['a request still in work at the bound', true, false, 300, false, 1, /^requests still in work after 300 ms were cut$/m],
    ["the framework's end failing", false, true, 300, false, 1, /^stopping: the database did not close$/m],
    ['a second signal while a request is in work', true, false, 600000, true, 1, /^SIGTERM: stopping/m],
  ];
  for (const [what, hold, fails, graceMs, twice, status, says] of rows) {
    const { ended, heard, out: said, child } = watchedChild(t, ['-e', CHILD, path.join(__dirname, '..', 'src', 'lib', 'connections', 'stopping.js'), fails ? 'fails' : 'closes', String(graceMs)], {}, what);
    const exited = ended.then(({ code }) => code);
    await heard('port ');
    const port = Number(/port ([0-9]+)/.exec(said())[1]);
    let socket = null;
    if (hold) {
      socket = net.connect(port, '127.0.0.1');
      t.after(() => socket.destroy());
      socket.on('error', () => {});
      socket.write('GET /hold HTTP/1.1\r\nHost: x\r\n\r\n');
      await heard('holding');
    }
    child.kill('SIGTERM');
    if (twice) {
      await heard('SIGTERM: stopping');
      child.kill('SIGINT');
    }
    assert.strictEqual(await exited, status, `${what}: ${said()}`);
    assert.match(said(), says, what);
    // A stop that answered everything says nothing was cut.
    if (status === 0) assert.doesNotMatch(said(), /were cut/, what);
    if (socket) socket.destroy();
  }
});

test("a listen that fails: one line naming why (a port below 1024 said so), no stack from the framework's listener, the process ended 1; a port taken and errors once listening still the framework's", async (t) => {
  const { endIfNotListening } = require('../src/lib/connections/stopping');
  const { until } = require('./support/until');
  const exitCode = process.exitCode;
  t.after(() => (process.exitCode = exitCode));
  const listenError = (code, address, port) => Object.assign(new Error(`listen ${code}: ${address}:${port}`), { code, address, port, syscall: 'listen' });
  // [the error (null: a real listen on an address of the documentation's range, on no machine), the line, the framework hears it]
  const rows = [
    [null, /^the server cannot listen on 192\.0\.2\.1 port 3464 \(EADDRNOTAVAIL: listen EADDRNOTAVAIL: [^\n]*\): stopping$/, false],
    [listenError('EACCES', '0.0.0.0', 80), /^the server cannot listen on 0\.0\.0\.0 port 80 \(EACCES: listen EACCES: 0\.0\.0\.0:80\); a port below 1024 is root's: take one above it, behind the proxy: stopping$/, false],
    [listenError('EACCES', '0.0.0.0', 1024), /^the server cannot listen on 0\.0\.0\.0 port 1024 \(EACCES: listen EACCES: 0\.0\.0\.0:1024\): stopping$/, false],
    [listenError('EADDRNOTAVAIL', '192.0.2.1', 443), /^the server cannot listen on 192\.0\.2\.1 port 443 \(EADDRNOTAVAIL: listen EADDRNOTAVAIL: 192\.0\.2\.1:443\): stopping$/, false],
    [listenError('EADDRINUSE', '127.0.0.1', 1337), null, true],
  ];
  for (const [error, said, framework] of rows) {
    const server = http.createServer();
    const heard = [];
    server.on('error', (e) => heard.push(e.code)); // the framework's own
    const lines = [];
    const exits = [];
    endIfNotListening({ log: { error: (line) => lines.push(line) } }, server, (code) => exits.push(code));
    if (error) server.emit('error', error);
    else server.listen(3464, '192.0.2.1');
    if (said) {
      assert.ok(await until(() => exits.length > 0), String(error));
      assert.deepStrictEqual(exits, [1]);
      assert.strictEqual(lines.length, 1);
      assert.match(lines[0], said);
    } else assert.deepStrictEqual(lines, []);
    assert.deepStrictEqual(heard, framework ? [error.code] : []);
  }
  // Once listening, every error is the framework's.
  const server = http.createServer();
  const heard = [];
  server.on('error', (e) => heard.push(e.code));
  endIfNotListening({ log: { error: assert.fail } }, server, assert.fail);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  server.emit('error', Object.assign(new Error('accept EMFILE'), { code: 'EMFILE' }));
  assert.deepStrictEqual(heard, ['EMFILE']);
});
