// node --test server/test: the gate's rules, the upload key and the upload
// limit's counting, without a running server.
const test = require('./support/once');
const assert = require('node:assert');
const path = require('node:path');
const { checkRequest, readQuery } = require('../src/lib/open/public-api.js');
const { clientKey, requestClient, trustProxies } = require('../src/lib/connections/proxy.js');
const { connectionLimits, limitConnections } = require('../src/lib/connections/connections.js');
const http = require('node:http');
const net = require('node:net');
const { installed } = require('./support/installed');

const PUBLIC = path.resolve(__dirname, '..', 'public');
const BUILD_KEYS = ['populate', 'sort[0]', 'filters[character][$eq]', 'filters[verified][$eq]', 'pagination[page]', 'pagination[pageSize]'];
const VIDEO_KEYS = ['populate', 'sort[0]', 'pagination[page]', 'pagination[pageSize]'];
const q = (key, value) => `${encodeURIComponent(key)}=${encodeURIComponent(value)}`;

test('each query key takes its values up to its bounds and refuses the first past them', () => {
  // [key, value, accepted]
  const rows = [
    ['populate', '*', true],
    ['populate', '**', false],
    ['populate', '', false],
    ['sort[0]', 'updatedAt:desc', true],
    ['sort[0]', 'updatedAt:asc', false],
    ['sort[0]', 'updatedAt:desc ', false],
    ['filters[character][$eq]', 'a', true],
    ['filters[character][$eq]', 'a'.repeat(32), true],
    ['filters[character][$eq]', 'a'.repeat(33), false],
    ['filters[character][$eq]', '', false],
    ['filters[character][$eq]', 'ab1', false],
    ['filters[character][$eq]', '1ab', false],
    ['filters[character][$eq]', 'xab\n', false],
    ['filters[character][$eq]', '\nxab', false],
    ['filters[character][$eq]', 'Hutao', false],
    ['filters[character][$eq]', 'hu tao', false],
    ['filters[verified][$eq]', 'true', true],
    ['filters[verified][$eq]', 'false', false],
    ['filters[verified][$eq]', 'TRUE', false],
    ['pagination[page]', '1', true],
    ['pagination[page]', '100000', true],
    ['pagination[page]', '0', false],
    ['pagination[page]', '100001', false],
    ['pagination[page]', '01', false],
    ['pagination[page]', '-1', false],
    ['pagination[page]', '+1', false],
    ['pagination[page]', '1e3', false],
    ['pagination[page]', '1.0', false],
    ['pagination[page]', '2\n', false],
    ['pagination[page]', ' 2', false],
    ['pagination[pageSize]', '1', true],
    ['pagination[pageSize]', '24', true],
    ['pagination[pageSize]', '0', false],
    ['pagination[pageSize]', '25', false],
    ['pagination[pageSize]', '100', false],
    ['pagination[pageSize]', '024', false],
  ];
  // A page past the first goes sorted and small, as the depth rule wants.
  const beside = { 'pagination[page]': '&sort[0]=updatedAt%3Adesc&pagination[pageSize]=1' };
  for (const [key, value, accepted] of rows) {
    const error = readQuery(q(key, value) + (beside[key] || ''), BUILD_KEYS);
    if (accepted) assert.strictEqual(error, null, `${key}=${JSON.stringify(value)}`);
    else assert.strictEqual(error, `bad value for ${key}`, `${key}=${JSON.stringify(value)}`);
  }
});

test('a query: known keys once each, decoded, not too long', () => {
  const app = 'populate=*&sort[0]=updatedAt%3Adesc&filters[character][$eq]=hutao&filters[verified][$eq]=true&pagination[page]=1&pagination[pageSize]=24';
  const sorted = 'populate=*&sort[0]=updatedAt%3Adesc';
  const UNSORTED = 'a page past the first needs sort[0]';
  // [querystring, keys allowed, error or null]
  const rows = [
    [app, BUILD_KEYS, null],
    ['', BUILD_KEYS, null],
    [`filters%5Bcharacter%5D%5B%24eq%5D=hutao&pagination%5BpageSize%5D=24`, BUILD_KEYS, null],
    [`populate=*${'&'.repeat(1014)}`, BUILD_KEYS, null],
    [`populate=*${'&'.repeat(1015)}`, BUILD_KEYS, 'query too long'],
    ['populate=*&populate=*', BUILD_KEYS, 'query key given twice: populate'],
    ['filters[character][$eq]=hutao', VIDEO_KEYS, 'query key not allowed: filters[character][$eq]'],
    ['filters[character][$containsi]=a', BUILD_KEYS, 'query key not allowed: filters[character][$containsi]'],
    ['pagination[limit]=-1', BUILD_KEYS, 'query key not allowed: pagination[limit]'],
    ['populate', BUILD_KEYS, 'bad value for populate'],
    ['%zz=1', BUILD_KEYS, 'malformed query'],
    ['populate=%E0%A4%A', BUILD_KEYS, 'malformed query'],
    // A page past the first only in a sorted list, down to the app's
    // deepest page (page 100000 of 24).
    [`${sorted}&pagination[page]=100000&pagination[pageSize]=24`, BUILD_KEYS, null],
    [`${sorted}&filters[character][$eq]=hutao&filters[verified][$eq]=true&pagination[page]=100000&pagination[pageSize]=24`, BUILD_KEYS, null],
    [`${sorted}&pagination[page]=100000`, VIDEO_KEYS, null],
    [`${sorted}&pagination[page]=100001&pagination[pageSize]=1`, BUILD_KEYS, 'bad value for pagination[page]'],
    [`${sorted}&pagination[page]=2&pagination[pageSize]=25`, VIDEO_KEYS, 'bad value for pagination[pageSize]'],
    ['populate=*&pagination[pageSize]=24', BUILD_KEYS, null],
    ['populate=*&pagination[page]=1&pagination[pageSize]=24', VIDEO_KEYS, null],
    ['filters[verified][$eq]=true&pagination[page]=2&pagination[pageSize]=1', BUILD_KEYS, UNSORTED],
    ['pagination[page]=2', VIDEO_KEYS, UNSORTED],
  ];
  for (const [query, keys, error] of rows) assert.strictEqual(readQuery(query, keys), error, query.slice(0, 80));
});

test('the gate: record ids, methods, the upload and the site', () => {
  const json = 'application/json; charset=UTF-8';
  // [method, path, query, content type, status (null: let through)]
  const rows = [
    ['GET', '/api/dbuilds/1', '', '', null],
    ['GET', '/api/dbuilds/2147483647', '', '', null],
    ['GET', '/api/dbuilds/2147483647/', '', '', null],
    ['GET', '/api/d-videos/2147483647', '', '', null],
    ['HEAD', '/api/dbuilds/9', '', '', null],
    ['GET', '/api/dbuilds/2147483648', '', '', 400],
    ['GET', '/api/d-videos/2147483648', '', '', 400],
    ['GET', '/api/dbuilds/9999999999', '', '', 400],
    ['GET', '/api/dbuilds/10000000000', '', '', 400],
    ['GET', '/api/dbuilds/0', '', '', 400],
    ['GET', '/api/dbuilds/02', '', '', 400],
    ['GET', '/api/d-videos/00', '', '', 400],
    ['GET', '/api/dbuilds/-1', '', '', 400],
    ['GET', '/api/dbuilds/1e3', '', '', 400],
    ['GET', '/api/dbuilds/abc', '', '', 400],
    ['GET', '/api/dbuilds/1%20', '', '', 400],
    ['GET', '/api/dbuilds/1', 'populate=*', '', 400],
    ['GET', '/api/dbuilds/1/x', '', '', 404],
    ['GET', '/api/dbuilds//', '', '', 404],
    ['GET', '/api/users', '', '', 404],
    ['GET', '/api', '', '', 404],
    ['PUT', '/api/dbuilds/1', '', json, 405],
    ['DELETE', '/api/dbuilds', '', '', 405],
    ['POST', '/api/dbuilds/1', '', json, 405],
    ['POST', '/api/version', '', json, 405],
    ['GET', '/api/dbuilds', 'pagination[pageSize]=24', '', null],
    ['GET', '/api/d-videos', 'filters[verified][$eq]=true', '', 400],
    ['GET', '/api/version', 'populate=*', '', 400],
    ['GET', '/api/health', '', '', null],
    ['GET', '/api/health/', '', '', null],
    ['HEAD', '/api/health', '', '', 405],
    ['POST', '/api/health', '', json, 405],
    ['GET', '/api/health', 'x=1', '', 400],
    ['GET', '/api/health/1', '', '', 404],
    ['POST', '/api/dbuilds/', '', json, null],
    ['POST', '/api/dbuilds', '', 'application/json', null],
    ['POST', '/api/dbuilds/', 'populate=*', json, 400],
    ['POST', '/api/dbuilds/', '', 'text/plain', 415],
    ['POST', '/api/dbuilds/', '', 'application/jsonx', 415],
    ['POST', '/api/dbuilds/', '', 'multipart/form-data; boundary=x', 415],
    ['POST', '/api/dbuilds/', '', '', 415],
    ['GET', '/', '', '', null],
    ['GET', '/build.html', 'id=3', '', null],
    ['HEAD', '/site.css', '', '', null],
    ['POST', '/index.html', '', json, 404],
    ['GET', '/nothing.html', '', '', 404],
    ['GET', '/../package.json', '', '', 404],
    ['GET', '/%2e%2e/package.json', '', '', 404],
    ['GET', '/build.html%00', '', '', 404],
    ['GET', '/admin', '', '', 404],
  ];
  for (const [method, urlPath, querystring, contentType, status] of rows) {
    const refused = checkRequest({ method, path: urlPath, querystring, contentType }, PUBLIC);
    assert.strictEqual(refused && refused.status, status, `${method} ${urlPath}?${querystring}: ${JSON.stringify(refused)}`);
  }
  assert.deepStrictEqual(checkRequest({ method: 'GET', path: '/api/dbuilds/0', querystring: '' }, PUBLIC), { status: 400, error: 'bad record id' });
  assert.strictEqual(checkRequest({ method: 'PATCH', path: '/api/dbuilds/1', querystring: '' }, PUBLIC).allow, 'GET, HEAD');
  assert.strictEqual(checkRequest({ method: 'PUT', path: '/api/dbuilds', querystring: '' }, PUBLIC).allow, 'GET, HEAD, POST');
});

test('an upload is counted by the forwarded address only when it is an IP address, by client', () => {
  const peer = '127.0.0.1';
  // [forwarded entry, key]
  const rows = [
    ['203.0.113.9', '203.0.113.9'],
    ['2001:db8::7', '2001:db8:0:0::/64'],
    ['2001:db8:0:0:ffff:1:2:3', '2001:db8:0:0::/64'],
    ['::ffff:198.51.100.4', '198.51.100.4'],
    [peer, peer],
    ['', peer],
    ['unknown', peer],
    ['203.0.113.9:443', peer],
    ['[2001:db8::7]', peer],
    [' 203.0.113.9', peer],
    ['203.0.113.09', peer],
    ['fe80::1%eth0', peer],
    [`fe80::1%${'x'.repeat(300)}`, peer],
    ['x'.repeat(300), peer],
  ];
  for (const [forwarded, key] of rows) assert.strictEqual(clientKey(forwarded, peer), key, JSON.stringify(forwarded).slice(0, 40));
  // The peer's address is grouped alike.
  for (const [from, key] of [['::ffff:127.0.0.5', '127.0.0.5'], ['2001:db8:5:6:7::1', '2001:db8:5:6::/64']]) assert.strictEqual(clientKey('unknown', from), key, from);
});

test("a request's client before the framework sees it: the address the framework reads, grouped", (t) => {
  const Koa = installed(t, () => require('koa'));
  if (!Koa) return;
  const peer = '192.0.2.1';
  // [X-Forwarded-For, proxies in front, key]
  const rows = [
    ['198.51.100.7, 203.0.113.9', 1, '203.0.113.9'],
    ['198.51.100.7, 203.0.113.9', 2, '198.51.100.7'],
    ['198.51.100.7,2001:db8:1:2::5', 1, '2001:db8:1:2::/64'],
    ['198.51.100.7', 3, '198.51.100.7'],
    ['198.51.100.7', 0, peer],
    [undefined, 1, peer],
    ['forged, unknown', 1, peer],
  ];
  for (const [header, hops, key] of rows) {
    const req = { headers: header === undefined ? {} : { 'x-forwarded-for': header }, socket: { remoteAddress: peer } };
    const app = new Koa();
    trustProxies(app, hops);
    const framework = clientKey(app.createContext(req, {}).request.ip, peer);
    assert.deepStrictEqual([requestClient(req, hops), framework], [key, key], `${header} ${hops}`);
  }
});

// rate-limiter-flexible comes with the server's packages.
const rateLimit = (t) => installed(t, () => require('../src/lib/uploads/rate-limit.js'));

test('the upload limit: the exact wait, one count per key, a new window after it', async (t) => {
  const lib = rateLimit(t);
  if (!lib) return;
  t.mock.timers.enable({ apis: ['Date', 'setTimeout'] });
  const limiter = await lib.createUploadLimiter({ limits: { points: 3, duration: 5 } });
  const take = (key) => limiter.take(key);
  for (let n = 0; n < 3; ++n) assert.deepStrictEqual(await take('198.51.100.1'), { allowed: true }, `upload ${n + 1}`);
  assert.deepStrictEqual(await take('198.51.100.1'), { allowed: false, retryAfter: 5 });
  assert.deepStrictEqual(await take('198.51.100.2'), { allowed: true });
  // [ms since the first upload, verdict]: the wait rounds up to whole seconds.
  const rows = [
    [1, { allowed: false, retryAfter: 5 }],
    [1000, { allowed: false, retryAfter: 4 }],
    [1001, { allowed: false, retryAfter: 4 }],
    [3999, { allowed: false, retryAfter: 2 }],
    [4000, { allowed: false, retryAfter: 1 }],
    [4999, { allowed: false, retryAfter: 1 }],
    [5000, { allowed: true }],
  ];
  let now = 0;
  for (const [at, verdict] of rows) {
    t.mock.timers.tick(at - now);
    now = at;
    assert.deepStrictEqual(await take('198.51.100.1'), verdict, `at ${at} ms`);
  }
});

test('the upload limit settings: whole numbers from 1 to 9999999', (t) => {
  const lib = rateLimit(t);
  if (!lib) return;
  assert.deepStrictEqual(lib.uploadLimits({}), { points: 10, duration: 60 });
  for (const [raw, value] of [['1', 1], ['9999999', 9999999], ['', 10]])
    assert.strictEqual(lib.uploadLimits({ LUMIVANE_UPLOAD_LIMIT: raw }).points, value, raw);
  assert.strictEqual(lib.uploadLimits({ LUMIVANE_UPLOAD_WINDOW: '7' }).duration, 7);
  for (const bad of ['0', '10000000', '01', '-1', '1.5', ' 1', '1\n'])
    for (const name of ['LUMIVANE_UPLOAD_LIMIT', 'LUMIVANE_UPLOAD_WINDOW'])
      assert.throws(() => lib.uploadLimits({ [name]: bad }), new RegExp(name), `${name}=${JSON.stringify(bad)}`);
});

test('connection caps: a few per address unless a proxy stands in front, settings in range', () => {
  const work = { perAddress: 4, atOnce: 8, waitMs: 3000, roundMs: 5, stallMs: 500 };
  assert.deepStrictEqual(connectionLimits({}), { max: 1000, perAddress: 64, work, hops: 0 });
  // Behind a proxy a request's work still counts against the client it forwards.
  assert.deepStrictEqual(connectionLimits({}, 1), { max: 1000, perAddress: 0, work, hops: 1 });
  assert.deepStrictEqual(
    connectionLimits({ LUMIVANE_MAX_CONNECTIONS: '999999', LUMIVANE_CONNECTIONS_PER_ADDRESS: '0', LUMIVANE_REQUESTS_PER_ADDRESS: '2', LUMIVANE_REQUESTS_AT_ONCE: '0' }),
    { max: 999999, perAddress: 0, work: { ...work, perAddress: 2, atOnce: 0 }, hops: 0 },
  );
  for (const name of ['LUMIVANE_CONNECTIONS_PER_ADDRESS', 'LUMIVANE_REQUESTS_PER_ADDRESS', 'LUMIVANE_REQUESTS_AT_ONCE'])
    for (const bad of ['-1', '1000000', '01', 'x']) assert.throws(() => connectionLimits({ [name]: bad }), new RegExp(name), `${name}=${bad}`);
});

test('one address holds at most its share of connections; another still gets answers', async (t) => {
  // Requests to /hold are never answered: their connections are never idle,
  // so a newcomer cannot take their place.
  const server = http.createServer((req, res) => req.url !== '/hold' && res.end('ok'));
  limitConnections(server, { max: 0, perAddress: 2 });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  const { port } = server.address();
  // A connection counts as held when it is still open after `wait` ms; one
  // the cap refuses is answered 429 and closed at once, however long we are
  // willing to wait.
  const open = (wait = 300) =>
    new Promise((resolve) => {
      const socket = net.connect({ port, host: '127.0.0.1', localAddress: '127.0.0.2' });
      let text = '';
      socket.on('error', () => {});
      socket.on('data', (data) => (text += data));
      socket.on('connect', () => socket.write('GET /hold HTTP/1.1\r\nHost: x\r\n\r\n'));
      const timer = setTimeout(() => resolve({ socket, closed: false, status: text.slice(9, 12) }), wait);
      socket.on('close', () => {
        clearTimeout(timer);
        resolve({ socket, closed: true, status: text.slice(9, 12) });
      });
    });
  // The refused one may take a while to be closed on a loaded machine.
  const held = [await open(), await open(), await open(5000)];
  assert.deepStrictEqual(held.map((h) => [h.closed, h.status]), [[false, ''], [false, ''], [true, '429']]);
  const answer = await new Promise((resolve, reject) =>
    http.get({ port, host: '127.0.0.1', localAddress: '127.0.0.3', agent: false }, (res) => res.setEncoding('utf8').on('data', resolve)).on('error', reject),
  );
  assert.strictEqual(answer, 'ok');
  // A closed connection frees its place.
  // The server learns of the close a little later: try again for a while.
  held[0].socket.destroy();
  let again;
  for (let tries = 0; tries < 50; tries++) {
    again = await open();
    if (!again.closed) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.strictEqual(again.closed, false);
  for (const h of [...held, again]) h.socket.destroy();
});
