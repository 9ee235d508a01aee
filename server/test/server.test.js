// node --test server/test: the running server (LUMIVANE_TEST_SERVER, started
// by dev.sh test) as an outsider meets it. Skipped when no server answers,
// except in CI, where that is a failure.
const test = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const crypto = require('node:crypto');
const { installed } = require('./support/installed');
const { clusterConfig } = require('./support/cluster');
const { until } = require('./support/until');
const { BODY_TIMEOUT_MS } = require('../src/lib/uploads/upload-body');

// Only the server LUMIVANE_TEST_SERVER names: whichever answers on the
// service's port may be the players' own, and the shell's token its token.
const NAMED = Boolean(process.env.LUMIVANE_TEST_SERVER);
const BASE = new URL(process.env.LUMIVANE_TEST_SERVER || 'http://127.0.0.1:1');
const TOKEN = process.env.LUMIVANE_ACCESS_TOKEN || '';
const UPLOAD_LIMIT = Number(process.env.LUMIVANE_UPLOAD_LIMIT || 10);

// One request; `from` picks the loopback address it comes from, so a test
// can be a client of its own for the upload limit.
function request(method, path, { headers = {}, body, from, base = BASE } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: base.hostname, port: base.port, path, method, headers, localAddress: from, timeout: 15000 },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () => {
          let json = null;
          try {
            json = JSON.parse(text);
          } catch (e) {
            // not JSON: the caller looks at the text
          }
          resolve({ status: res.statusCode, headers: res.headers, text, json });
        });
      },
    );
    req.on('timeout', () => req.destroy(new Error(`no answer to ${method} ${path}`)));
    req.on('error', reject);
    req.end(body);
  });
}

const upload = (token, from, { base, headers = {} } = {}) =>
  request('POST', '/api/dbuilds/', {
    headers: { 'content-type': 'application/json; charset=UTF-8', ...(token ? { Authorization: `Bearer ${token}` } : {}), ...headers },
    body: JSON.stringify({ data: { character: 'ganyu', buildinfo: '{"character":"ganyu"}' } }),
    from,
    base,
  });

let serverUp = NAMED ? null : false;
async function requireServer(t) {
  // A server busy beside a loaded machine answers 503 or 429 for a while: asked again after its Retry-After.
  for (let tries = 1; serverUp === null; tries++) {
    const r = await request('GET', '/api/version').catch(() => null);
    if (r && [429, 503].includes(r.status) && tries < 20) await new Promise((resolve) => setTimeout(resolve, 1000 * Number(r.headers['retry-after'] || 1)));
    else serverUp = r !== null && r.status === 200;
  }
  if (serverUp) return true;
  if (process.env.CI === 'true') assert.fail(NAMED ? `the REST server does not answer at ${BASE.origin}` : 'LUMIVANE_TEST_SERVER names no server');
  t.skip("runs in ./dev.sh test, against the REST server it starts (or one of server/run.sh's named by LUMIVANE_TEST_SERVER)");
  return false;
}

test('no admin, account or sign-up route answers', async (t) => {
  if (!(await requireServer(t))) return;
  const admin = { email: 'x@example.com', password: 'Passw0rd!Passw0rd', firstname: 'x', lastname: 'y' };
  const cases = [
    ['GET', '/admin/init'],
    ['POST', '/admin/register-admin', admin],
    ['POST', '/admin/login', admin],
    ['GET', '/admin/users/me'],
    ['POST', '/admin/api-tokens', { name: 'x', type: 'full-access' }],
    ['GET', '/content-manager/collection-types/api::dbuild.dbuild'],
    ['GET', '/content-type-builder/content-types'],
    ['POST', '/upload', {}],
    ['GET', '/upload/files'],
    ['GET', '/users-permissions/roles'],
    ['GET', '/i18n/locales'],
    ['POST', '/api/auth/local/register', { username: 'x', email: 'x@example.com', password: 'Passw0rd!' }],
    ['POST', '/api/auth/local', { identifier: 'x@example.com', password: 'Passw0rd!' }],
    ['POST', '/api/auth/forgot-password', { email: 'x@example.com' }],
    ['GET', '/api/users'],
    ['GET', '/api/users/me'],
    ['GET', '/api/users-permissions/roles'],
    ['GET', '/api/upload/files'],
    ['GET', '/api/i18n/locales'],
    ['GET', '/ADMIN/init'],
  ];
  for (const [method, path, body] of cases) {
    const r = await request(method, path, {
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    assert.strictEqual(r.status, 404, `${method} ${path}: ${r.status} ${r.text.slice(0, 200)}`);
    assert.ok(!/hasAdmin|jwt|token|uuid/i.test(r.text), `${method} ${path} tells: ${r.text.slice(0, 200)}`);
  }
});

test('a stored build cannot be changed or deleted, with the token or without', async (t) => {
  if (!(await requireServer(t))) return;
  const before = await request('GET', '/api/dbuilds/1');
  assert.strictEqual(before.status, 200, before.text);
  const change = JSON.stringify({ data: { character: 'hutao', verified: true, official: true, buildinfo: '{}' } });
  const json = { 'content-type': 'application/json' };
  for (const auth of [{}, { Authorization: `Bearer ${TOKEN || '0'.repeat(256)}` }]) {
    for (const [method, path] of [
      ['PUT', '/api/dbuilds/1'],
      ['PATCH', '/api/dbuilds/1'],
      ['DELETE', '/api/dbuilds/1'],
      ['POST', '/api/dbuilds/1'],
      ['PUT', '/content-manager/collection-types/api::dbuild.dbuild/1'],
      ['DELETE', '/content-manager/collection-types/api::dbuild.dbuild/1'],
    ]) {
      const r = await request(method, path, { headers: { ...json, ...auth }, body: method === 'DELETE' ? undefined : change });
      assert.ok([404, 405].includes(r.status), `${method} ${path}: ${r.status} ${r.text.slice(0, 200)}`);
    }
  }
  const after = await request('GET', '/api/dbuilds/1');
  assert.deepStrictEqual(after.json, before.json);
});

test('an upload is JSON or nothing', async (t) => {
  if (!(await requireServer(t))) return;
  const auth = TOKEN ? { Authorization: `Bearer ${TOKEN}` } : {};
  const boundary = 'x1x1x1';
  const multipart = `--${boundary}\r\nContent-Disposition: form-data; name="files"; filename="a.html"\r\nContent-Type: text/html\r\n\r\n<script>alert(1)</script>\r\n--${boundary}--\r\n`;
  for (const [type, body] of [
    [`multipart/form-data; boundary=${boundary}`, multipart],
    ['text/plain', '{"data":{"character":"ganyu","buildinfo":"{}"}}'],
    [undefined, '{"data":{"character":"ganyu","buildinfo":"{}"}}'],
  ]) {
    const r = await request('POST', '/api/dbuilds/', { headers: { ...auth, ...(type ? { 'content-type': type } : {}) }, body });
    assert.strictEqual(r.status, 415, `${type}: ${r.status} ${r.text.slice(0, 200)}`);
  }
});

test('reads take only the query the app sends', async (t) => {
  if (!(await requireServer(t))) return;
  const list = '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc';
  const refused = [
    `${list}&filters[buildinfo][$containsi]=a`,
    `${list}&filters[character][$containsi]=a`,
    `${list}&filters[character][$eq]=Hu%20Tao`,
    `${list}&filters[verified][$eq]=false`,
    `${list}&filters[$or][0][character][$eq]=hutao`,
    `${list}&sort[0]=buildinfo:asc`,
    `${list}&sort[1]=character:asc`,
    '/api/dbuilds?populate=deep',
    `${list}&pagination[page]=abc`,
    `${list}&pagination[page]=0`,
    `${list}&pagination[page]=-1`,
    `${list}&pagination[page]=1e3`,
    `${list}&pagination[page]=99999999999`,
    `${list}&pagination[pageSize]=25`,
    `${list}&pagination[pageSize]=100`,
    `${list}&pagination[start]=100000000000`,
    `${list}&pagination[limit]=-1`,
    `${list}&pagination[page]=1&pagination[page]=2`,
    `${list}&fields[0]=buildinfo`,
    `${list}&%zz=1`,
    '/api/dbuilds/1?populate=*',
    '/api/dbuilds/abc',
    '/api/dbuilds/1%20or%201',
    '/api/d-videos?filters[title][$containsi]=a',
    '/api/version?populate=*',
  ];
  for (const path of refused) {
    const r = await request('GET', path);
    assert.strictEqual(r.status, 400, `${path}: ${r.status} ${r.text.slice(0, 200)}`);
    assert.strictEqual(r.json?.error?.status, 400, `${path}: ${r.text.slice(0, 200)}`);
  }
  // The same keys percent-encoded, as a client may send them, still read.
  const encoded = await request('GET', '/api/dbuilds?filters%5Bcharacter%5D%5B%24eq%5D=hutao&pagination%5BpageSize%5D=24');
  assert.strictEqual(encoded.status, 200, encoded.text.slice(0, 200));
  assert.ok(encoded.json.data.every((b) => b.attributes.character === 'hutao'));
});

test("the app's own requests still answer", async (t) => {
  if (!(await requireServer(t))) return;
  const list = '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc';
  const lists = [
    [`${list}&pagination[page]=1&pagination[pageSize]=24`, null, false],
    [`${list}&pagination[page]=1&pagination[pageSize]=24&filters[character][$eq]=hutao`, 'hutao', false],
    [`${list}&filters[verified][$eq]=true&pagination[page]=1&pagination[pageSize]=24`, null, true],
    [`${list}&filters[character][$eq]=hutao&filters[verified][$eq]=true&pagination[page]=1&pagination[pageSize]=24`, 'hutao', true],
  ];
  for (const [path, character, verified] of lists) {
    const r = await request('GET', path);
    assert.strictEqual(r.status, 200, `${path}: ${r.text.slice(0, 200)}`);
    assert.ok(r.json.data.length > 0 && r.json.data.length <= 24, path);
    assert.ok(Number.isInteger(r.json.meta.pagination.pageCount), path);
    if (character) assert.ok(r.json.data.every((b) => b.attributes.character === character), path);
    if (verified) assert.ok(r.json.data.every((b) => b.attributes.verified === true), path);
  }
  for (const path of [
    '/api/d-videos?populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=2&pagination[pageSize]=24',
    '/api/d-videos?populate=*&pagination[pageSize]=24',
  ]) {
    const r = await request('GET', path);
    assert.strictEqual(r.status, 200, `${path}: ${r.text.slice(0, 200)}`);
    assert.ok(Array.isArray(r.json.data) && r.json.data.length > 0, path);
    assert.ok(Number.isInteger(r.json.meta.pagination.pageCount), path);
  }
  const one = await request('GET', '/api/dbuilds/2');
  assert.strictEqual(one.json.data.id, 2);
  assert.strictEqual((await request('GET', '/api/version')).json.data.attributes.version.length > 0, true);
});

test('the site: its index at "/", and the API readable from its origin only, without credentials', async (t) => {
  if (!(await requireServer(t))) return;
  const index = await request('GET', '/');
  assert.strictEqual(index.status, 200);
  assert.match(index.text, /href="\/cookie.html"/);
  assert.doesNotMatch(index.text, /Strapi/i);

  // [method, path, request headers, Access-Control-Allow-Origin expected]
  const preflight = (origin) => ({ Origin: origin, 'Access-Control-Request-Method': 'GET' });
  const cases = [
    ['GET', '/api/version', {}, undefined],
    ['GET', '/api/dbuilds?pagination[pageSize]=24', {}, undefined],
    ['GET', '/', {}, undefined],
    ['GET', '/api/nothing', {}, undefined],
    ['GET', '/api/version', { Origin: 'http://evil.example' }, undefined],
    ['GET', '/api/version', { Origin: 'null' }, undefined],
    ['GET', '/api/version', { Origin: `${BASE.origin}.evil.example` }, undefined],
    ['GET', '/api/version', { Origin: BASE.origin }, BASE.origin],
    ['GET', '/api/dbuilds/1', { Origin: BASE.origin }, BASE.origin],
    ['OPTIONS', '/api/dbuilds', preflight('http://evil.example'), undefined],
    ['OPTIONS', '/api/dbuilds', preflight(BASE.origin), BASE.origin],
  ];
  for (const [method, path, headers, allowed] of cases) {
    const r = await request(method, path, { headers });
    const what = `${method} ${path} ${JSON.stringify(headers)}: ${r.status}`;
    assert.strictEqual(r.headers['access-control-allow-origin'], allowed, what);
    assert.strictEqual(r.headers['access-control-allow-credentials'], undefined, what);
    assert.match(r.headers.vary || '', /\bOrigin\b/i, what);
    if (method === 'OPTIONS' && allowed) {
      assert.strictEqual(r.status, 204, what);
      assert.strictEqual(r.headers['access-control-allow-methods'], 'GET,HEAD', what);
    } else if (method === 'OPTIONS') {
      assert.strictEqual(r.headers['access-control-allow-methods'], undefined, what);
    }
  }
});

test('uploads from one address beyond the limit get 429, token guessers too; reads still answer', async (t) => {
  if (!(await requireServer(t))) return;
  // [token, the status of each upload within the limit (null: no token here)]
  const rows = [
    [TOKEN, TOKEN ? 200 : null],
    ['0'.repeat(256), 401],
  ];
  for (const [token, within] of rows) {
    const name = token === TOKEN ? 'the token' : 'a wrong token';
    // A loopback address of this test's own, new at each run: the app's
    // tests upload from 127.0.0.1 and must not share this count.
    const bytes = crypto.randomBytes(3);
    const from = `127.${bytes[0]}.${bytes[1]}.${Math.max(2, bytes[2] % 255)}`;
    const statuses = [];
    for (let n = 0; n < UPLOAD_LIMIT; ++n) statuses.push((await upload(token, from)).status);
    assert.ok(!statuses.includes(429), `${name}: ${statuses.join(' ')}`);
    if (within) assert.deepStrictEqual(statuses, Array(UPLOAD_LIMIT).fill(within), name);
    const over = await upload(token, from);
    assert.strictEqual(over.status, 429, `${name}: ${over.text}`);
    assert.ok(Number(over.headers['retry-after']) > 0, name);
    assert.strictEqual(over.json.error.status, 429, name);
    // The limit is on uploads, and on this address only.
    const read = await request('GET', '/api/dbuilds?populate=*&pagination[pageSize]=24', { from });
    assert.strictEqual(read.status, 200, name);
    const elsewhere = `127.${bytes[0]}.${(bytes[1] + 1) % 256}.${Math.max(2, bytes[2] % 255)}`;
    assert.notStrictEqual((await upload(token, elsewhere)).status, 429, name);
    // On PostgreSQL an upload with the token is counted in the processes'
    // shared table; refusing one without it writes nothing to the database.
    if (!process.env.LUMIVANE_TEST_PG_STATE || !TOKEN) continue;
    const pg = installed(t, () => require('pg'));
    if (!pg) continue;
    const client = new pg.Client(clusterConfig(process.env.LUMIVANE_TEST_PG_STATE));
    await client.connect();
    try {
      const counted = await client.query('SELECT key FROM lumivane_limits.upload_counts WHERE key = $1', [`lumivane-upload:${from}`]);
      assert.strictEqual(counted.rows.length, token === TOKEN ? 1 : 0, `${name}: ${from}`);
    } finally {
      await client.end();
    }
  }
});

// A loopback address of a test's own, new at each run.
function ownLoopbackAddress() {
  const bytes = crypto.randomBytes(3);
  return `127.${bytes[0]}.${bytes[1]}.${Math.max(2, bytes[2] % 255)}`;
}

test('with several server processes, the upload limit is one count for all', async (t) => {
  const other = process.env.LUMIVANE_TEST_SERVER_READ ? new URL(process.env.LUMIVANE_TEST_SERVER_READ) : null;
  if (!other || other.origin === BASE.origin) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), through its second server process (LUMIVANE_TEST_SERVER_READ)");
  if (!(await requireServer(t))) return;
  const from = ownLoopbackAddress();
  const statuses = [];
  for (let n = 0; n < UPLOAD_LIMIT; ++n) statuses.push((await upload(TOKEN, from, { base: n % 2 ? other : BASE })).status);
  assert.ok(!statuses.includes(429), statuses.join(' '));
  if (TOKEN) assert.deepStrictEqual(statuses, Array(UPLOAD_LIMIT).fill(200));
  assert.strictEqual((await upload(TOKEN, from, { base: BASE })).status, 429);
  assert.strictEqual((await upload(TOKEN, from, { base: other })).status, 429);
});

test('behind a proxy, the client is the address it adds to X-Forwarded-For', async (t) => {
  if (process.env.LUMIVANE_PROXY_HOPS !== '1') return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), whose servers trust one proxy (LUMIVANE_PROXY_HOPS=1)");
  if (!(await requireServer(t))) return;
  // Every request comes from one address, the proxy's; the players differ.
  const proxy = ownLoopbackAddress();
  const bytes = crypto.randomBytes(2);
  const player = `198.18.${bytes[0]}.${bytes[1]}`;
  const via = (forwarded) => upload(TOKEN, proxy, { headers: { 'X-Forwarded-For': forwarded } });
  const statuses = [];
  for (let n = 0; n < UPLOAD_LIMIT; ++n) statuses.push((await via(player)).status);
  assert.ok(!statuses.includes(429), statuses.join(' '));
  assert.strictEqual((await via(player)).status, 429);
  // What the player wrote in the header itself comes before the proxy's entry.
  assert.strictEqual((await via(`203.0.113.9, ${player}`)).status, 429);
  assert.strictEqual((await via(`::ffff:${player}`)).status, 429);
  assert.notStrictEqual((await via(`198.19.${bytes[0]}.${bytes[1]}`)).status, 429);
  // An IPv6 player picks any address of its /64: still one count.
  const prefix = `2001:db8:${bytes[0].toString(16)}:${bytes[1].toString(16)}`;
  statuses.length = 0;
  for (let n = 0; n <= UPLOAD_LIMIT; ++n) statuses.push((await via(`${prefix}:${n.toString(16)}::1`)).status);
  assert.ok(!statuses.slice(0, UPLOAD_LIMIT).includes(429), statuses.join(' '));
  assert.strictEqual(statuses[UPLOAD_LIMIT], 429, statuses.join(' '));
});

test('ids past the 32-bit record id, zero and leading zeros are a bad record id', async (t) => {
  if (!(await requireServer(t))) return;
  for (const path of ['/api/dbuilds/2147483648', '/api/d-videos/2147483648', '/api/dbuilds/0', '/api/dbuilds/02']) {
    const r = await request('GET', path);
    assert.strictEqual(r.status, 400, `${path}: ${r.status} ${r.text.slice(0, 200)}`);
    assert.strictEqual(r.json?.error?.message, 'bad record id', path);
  }
  assert.strictEqual((await request('GET', '/api/dbuilds/2147483647')).status, 404);
});

test('no X-Powered-By, and a CSP of the site alone', async (t) => {
  if (!(await requireServer(t))) return;
  for (const path of ['/', '/build.html?id=1', '/api/version']) {
    const r = await request('GET', path);
    assert.strictEqual(r.headers['x-powered-by'], undefined, path);
    const csp = r.headers['content-security-policy'] || '';
    assert.match(csp, /(^|;)\s*default-src 'self'\s*(;|$)/, `${path}: ${csp}`);
    // Every source the policy names is the site's own ('self') or none.
    for (const directive of csp.split(';').filter((d) => d.trim()))
      assert.match(directive.trim(), /^[a-z-]+( '(self|none)')+$/, `${path}: ${directive}`);
  }
});

test('behind a proxy, a forwarded entry that is no IP address counts as the connecting address', async (t) => {
  if (process.env.LUMIVANE_PROXY_HOPS !== '1') return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), whose servers trust one proxy (LUMIVANE_PROXY_HOPS=1)");
  if (!(await requireServer(t))) return;
  const direct = ownLoopbackAddress();
  const statuses = [];
  for (let n = 0; n <= UPLOAD_LIMIT; ++n) {
    const junk = [`client-${n}`, `fe80::1%${n}`, `${'9'.repeat(300)}${n}`][n % 3];
    statuses.push((await upload(TOKEN, direct, { headers: { 'X-Forwarded-For': junk } })).status);
  }
  assert.ok(!statuses.slice(0, UPLOAD_LIMIT).includes(429), statuses.join(' '));
  assert.strictEqual(statuses[UPLOAD_LIMIT], 429, statuses.join(' '));
});

// An upload written by hand on a socket of its own: the head, then the body
// piece by piece a few milliseconds apart until a reply comes (or, with
// resetAfter, the connection is reset after that many pieces); then, on the
// same connection, a read of the version. Resolves the first reply's status
// (null without one) and JSON, the body bytes written before it, and the
// status of the read after it (null when the server closed the connection).
function rawUpload({ headers, pieces, from, resetAfter = Infinity }) {
  const net = require('node:net');
  return new Promise((resolve) => {
    const socket = net.connect({ host: BASE.hostname, port: Number(BASE.port), localAddress: from });
    let text = '';
    let written = 0;
    const replies = [];
    // Whole replies off the front of what arrived.
    const take = () => {
      for (;;) {
        const end = text.indexOf('\r\n\r\n');
        if (end < 0) return;
        const length = Number(/\r\ncontent-length: *([0-9]+)/i.exec(text.slice(0, end))?.[1] || 0);
        if (text.length < end + 4 + length) return;
        replies.push({ status: Number(text.slice(9, 12)), body: text.slice(end + 4, end + 4 + length) });
        text = text.slice(end + 4 + length);
        if (replies.length === 1) socket.write(`GET /api/version HTTP/1.1\r\nHost: ${BASE.host}\r\n\r\n`, () => {});
        else socket.destroy();
      }
    };
    socket.setTimeout(15000, () => socket.destroy());
    socket.on('data', (data) => {
      text += data;
      take();
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      let json = null;
      try {
        json = JSON.parse(replies[0].body);
      } catch (e) {
        // no reply, or not JSON
      }
      resolve({ status: replies[0]?.status ?? null, json, written, again: replies[1]?.status ?? null });
    });
    socket.write(`POST /api/dbuilds/ HTTP/1.1\r\nHost: ${BASE.host}\r\nContent-Type: application/json\r\n${headers}\r\n`);
    const next = (i) => {
      if (replies.length || socket.destroyed) return;
      if (i >= resetAfter) return socket.resetAndDestroy();
      if (i >= pieces.length) return;
      socket.write(pieces[i], () => {
        written += pieces[i].length;
        setTimeout(() => next(i + 1), 2);
      });
    };
    next(0);
  });
}

// The log's files as one text, oldest first (NAME.log.3 ... NAME.log.1, NAME.log).
function logText(log) {
  const fs = require('node:fs');
  const path = require('node:path');
  const dir = path.dirname(log);
  const name = path.basename(log);
  const turn = (f) => (f === name ? 0 : Number(f.slice(name.length + 1)));
  return fs
    .readdirSync(dir)
    .filter((f) => f === name || (f.startsWith(`${name}.`) && /^[0-9]+$/.test(f.slice(name.length + 1))))
    .sort((a, b) => turn(b) - turn(a))
    .map((f) => fs.readFileSync(path.join(dir, f), 'utf8'))
    .join('');
}

test('an upload is refused before its body is read without the token, and before it is parsed when it nests or runs too far', async (t) => {
  if (!(await requireServer(t))) return;
  const chunked = (piece, count) => Array.from({ length: count }, () => `${piece.length.toString(16)}\r\n${piece}\r\n`);
  const upload = JSON.stringify({ data: { character: 'ganyu', buildinfo: '{"character":"ganyu"}' } });
  const deepRecord = JSON.stringify({ data: { character: 'ganyu', buildinfo: `${'['.repeat(65)}${']'.repeat(65)}` } });
  const wrong = 'Authorization: Bearer ' + '0'.repeat(256) + '\r\n';
  const right = `Authorization: Bearer ${TOKEN}\r\n`;
  // [case, needs the token, headers, body pieces, status (null: none, the
  //  client resets), most body bytes written before the reply, the status of
  //  a read on the same connection after (null: the server closed it)]
  const rows = [
    ['a wrong token, 50 MB declared', false, `${wrong}Content-Length: 50000000\r\n`, Array(50000).fill('x'.repeat(1024)), 401, 256 * 1024, null],
    ['a wrong token, a small body', false, `${wrong}Content-Length: ${upload.length}\r\n`, [upload], 401, upload.length, 200],
    ['no token, nesting without end', false, 'Transfer-Encoding: chunked\r\n', chunked('['.repeat(1024), 50000), 401, 256 * 1024, null],
    ['the token, nesting without end', true, `${right}Transfer-Encoding: chunked\r\n`, chunked('['.repeat(1024), 50000), 400, 64 * 1024, null],
    ['the token, 50 MB declared', true, `${right}Content-Length: 50000000\r\n`, Array(50000).fill('x'.repeat(1024)), 413, 256 * 1024, null],
    ['the token, nesting within the size', true, `${right}Content-Length: 8000\r\n`, ['['.repeat(8000)], 400, 8000, 200],
    ['the token, a record nested too deep', true, `${right}Content-Length: ${deepRecord.length}\r\n`, [deepRecord], 400, deepRecord.length, 200],
    ['the token, not JSON', true, `${right}Content-Length: 9\r\n`, ['{"data":{'], 400, 9, 200],
    ['the token, cut off midway', true, `${right}Content-Length: ${upload.length}\r\n`, [upload.slice(0, 20), upload.slice(20)], null, upload.length, null],
  ];
  const log = process.env.LUMIVANE_TEST_SERVER_LOG;
  const mark = () => `lumivane-test-${crypto.randomBytes(6).toString('hex')}`;
  const [before, after] = [mark(), mark()];
  if (log) assert.strictEqual((await request('GET', `/api/version?${before}=1`)).status, 400);
  const statuses = [];
  for (const [name, needsToken, headers, pieces, status, most, again] of rows) {
    if (needsToken && !TOKEN) continue;
    const reply = await rawUpload({ headers, pieces, from: ownLoopbackAddress(), resetAfter: status === null ? 1 : Infinity });
    assert.strictEqual(reply.status, status, `${name}: ${JSON.stringify(reply.json)}`);
    if (status) assert.strictEqual(reply.json?.error?.status, status, name);
    assert.ok(reply.written <= most, `${name}: ${reply.written} bytes written before the reply`);
    assert.strictEqual(reply.again, again, `${name}: the connection after the reply`);
    statuses.push(status || 400);
  }
  if (!log) return;
  // One line for each of them, and nothing else: no stack trace. A line is
  // written as its request ends (a reset one's when the server notices):
  // waited for, then a marking request's line, written after them, closes
  // the stretch.
  const logNow = () => {
    try {
      return logText(log);
    } catch (e) {
      if (e.code === 'ENOENT') return ''; // a file turned between the listing and the read
      throw e;
    }
  };
  const loggedIn = (text) => text.split('\n').map((l) => /POST \/api\/dbuilds\/ \([0-9]+ ms\) ([0-9]{3})$/.exec(l)?.[1]).filter(Boolean).map(Number);
  const count = (list, status) => list.filter((s) => s === status).length;
  const allLogged = (text) => text.includes(before) && [...new Set(statuses)].every((status) => count(loggedIn(text.slice(text.indexOf(before))), status) >= count(statuses, status));
  await until(() => allLogged(logNow()), 30000);
  // On a connection of its own: one kept from the start may be closed by
  // the server just as it is used again.
  assert.strictEqual((await request('GET', `/api/version?${after}=1`, { from: ownLoopbackAddress() })).status, 400);
  await until(() => logNow().includes(after), 30000);
  const text = logNow();
  const lines = text.slice(text.indexOf(before), text.indexOf(after)).split('\n').slice(1, -1);
  for (const line of lines) assert.match(line, /^\[[0-9 :.-]+\] \S+: \S/, `a line of its own: ${line.slice(0, 200)}`);
  const logged = loggedIn(lines.join('\n'));
  for (const status of new Set(statuses)) assert.ok(count(logged, status) >= count(statuses, status), `${status}: ${logged.join(' ')}`);
});

// The log of the server dev.sh started, whose cap LUMIVANE_LOG_BYTES it set low.
test('a flood of long paths leaves the log under its cap', async (t) => {
  const log = process.env.LUMIVANE_TEST_SERVER_LOG;
  const cap = Number(process.env.LUMIVANE_LOG_BYTES || 0);
  if (!log || !cap) return t.skip("runs in ./dev.sh test, on the log of the server it starts with a small cap (LUMIVANE_TEST_SERVER_LOG, LUMIVANE_LOG_BYTES)");
  if (!(await requireServer(t))) return;
  const fs = require('node:fs');
  const path = require('node:path');
  const dir = path.dirname(log);
  const name = path.basename(log);
  const rotation = (f) => f.startsWith(`${name}.`) && /^[0-9]+$/.test(f.slice(name.length + 1));
  const files = () => fs.readdirSync(dir).filter((f) => f === name || rotation(f)).map((f) => path.join(dir, f));
  // The server goes on logging the other tests' requests, so the log may
  // turn between the listing and a read: a file gone meanwhile is listed again.
  const settled = async (read) => {
    for (let tries = 1; ; tries++) {
      try {
        return read();
      } catch (e) {
        if (e.code !== 'ENOENT' || tries === 50) throw e;
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    }
  };
  const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });
  const long = 'a'.repeat(8000);
  // A refused request's line is over 100 bytes: this fills the cap more than once.
  const count = Math.ceil(cap / 64);
  // A starved server refuses what waited past its turn's wait (429 or 503,
  // Retry-After) or whose headers it took too long to read (408), and cuts
  // off a connection idle past its bound while the process had no turn
  // (ECONNRESET; a kept one also as it is used again): sent again then, as
  // a client would, up to 30 times.
  const notFound = async (path) => {
    for (let tries = 1; ; tries++) {
      const r = await new Promise((resolve, reject) => {
        const req = http.get({ host: BASE.hostname, port: BASE.port, path, agent }, (res) => res.resume().on('end', () => resolve(res)));
        req.on('error', (e) => (e.code === 'ECONNRESET' && tries < 30 ? resolve(null) : reject(e)));
      });
      if (tries === 30 || (r && ![408, 429, 503].includes(r.statusCode))) return assert.strictEqual(r && r.statusCode, 404, `${path.slice(0, 20)}: try ${tries}`);
      await new Promise((resolve) => setTimeout(resolve, 1000 * Number((r && r.headers['retry-after']) || 0)));
    }
  };
  let next = 0;
  const worker = async () => {
    while (next < count) await notFound(`/flood${next++}/${long}`);
  };
  await Promise.all(Array.from({ length: 16 }, worker));
  // Lines are written in the order the requests end: a marking request's
  // line written, the flood's are too.
  const end = `/flood-end-${crypto.randomBytes(6).toString('hex')}`;
  await notFound(end);
  agent.destroy();
  await until(async () => (await settled(() => files().map((f) => fs.readFileSync(f, 'utf8')).join(''))).includes(end), 30000);
  const sizes = await settled(() => files().map((f) => fs.statSync(f).size));
  assert.ok(sizes.length > 1, `the log was never rotated: ${sizes.length} file`);
  // A file may pass its share by what arrives while it rotates.
  assert.ok(sizes.reduce((a, b) => a + b, 0) <= cap + cap / 8, `${sizes.join(' + ')} > ${cap}`);
  // A refused request's line keeps only the start of its path (in whichever
  // file the log has turned it into by now).
  const text = await settled(() => files().map((f) => fs.readFileSync(f, 'utf8')).join(''));
  assert.match(text, /GET \/flood[0-9]+\/a+… \(80[0-9]{2} characters\)/);
  assert.doesNotMatch(text, /\/flood[0-9]+\/a{100}/);
});

test('the health check answers 200 with the running release and commit, kept by no cache', async (t) => {
  if (!(await requireServer(t))) return;
  const version = require('../src/lib/data/version').RELEASE;
  for (const base of [BASE, ...(process.env.LUMIVANE_TEST_SERVER_READ ? [new URL(process.env.LUMIVANE_TEST_SERVER_READ)] : [])]) {
    const r = await request('GET', '/api/health', { base });
    assert.strictEqual(r.status, 200, `${base.origin}: ${r.text}`);
    // The commit of the checkout it runs from (which one: middlewares.test.js), as git names it.
    const { commit, ...rest } = r.json.data;
    assert.deepStrictEqual(rest, { status: 'up', version }, base.origin);
    assert.match(String(commit), /^[0-9a-f]{40}$/, base.origin);
    assert.strictEqual(r.headers['cache-control'], 'no-store', base.origin);
  }
});

// What a server's log holds of its latest start (run.sh marks each in the
// log; the log may have turned past the mark): its live file and the ones it
// has turned into (NAME.log.1 ..., oldest first), read again where one turns
// under the read.
async function latestLog(log) {
  const fs = require('node:fs');
  const path = require('node:path');
  const dir = path.dirname(log);
  const name = path.basename(log);
  const turn = (f) => (f === name ? 0 : Number(f.slice(name.length + 1)));
  for (let tries = 1; ; tries++) {
    try {
      const files = fs.readdirSync(dir).filter((f) => f === name || (f.startsWith(`${name}.`) && /^[0-9]+$/.test(f.slice(name.length + 1))));
      const text = files.sort((a, b) => turn(b) - turn(a)).map((f) => fs.readFileSync(path.join(dir, f), 'utf8')).join('');
      const starts = [...text.matchAll(/^---- .* start on port [0-9]+$/gm)];
      return starts.length ? text.slice(starts.at(-1).index) : text;
    } catch (e) {
      if (e.code !== 'ENOENT' || tries === 50) throw e;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }
}

test("a refused upload's log line names its client as the upload limit counts it, and the log holds no colour escapes", async (t) => {
  // The first names LUMIVANE_TEST_SERVER's log.
  const logs = (process.env.LUMIVANE_TEST_SERVER_LOGS || process.env.LUMIVANE_TEST_SERVER_LOG || '').split(/\s+/).filter(Boolean);
  if (!logs.length) return t.skip("runs in ./dev.sh test, on the logs of the servers it starts (LUMIVANE_TEST_SERVER_LOG or _LOGS)");
  if (!(await requireServer(t))) return;
  const from = ownLoopbackAddress();
  const behindProxy = process.env.LUMIVANE_PROXY_HOPS === '1';
  // Behind a proxy the client is the entry the proxy added, not what the
  // client wrote before it, nor the proxy's own address.
  const bytes = crypto.randomBytes(2);
  const client = behindProxy ? `198.18.${bytes[0]}.${bytes[1]}` : from;
  const headers = behindProxy ? { 'X-Forwarded-For': `203.0.113.${bytes[0]}, ${client}` } : {};
  const refused = await upload('0'.repeat(256), from, { headers });
  assert.strictEqual(refused.status, 401, refused.text);
  const line = new RegExp(`^\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\\] http: ${client.replace(/\./g, '\\.')} POST /api/dbuilds/ \\([0-9]+ ms\\) 401$`, 'm');
  let text = '';
  await until(async () => line.test((text = await latestLog(logs[0]))), 30000);
  assert.match(text, line, `no line for ${client} in ${logs[0]}: ${text.slice(-1000)}`);
  if (behindProxy) assert.ok(!text.includes(` ${from} POST`), `the proxy's address ${from} logged as the client`);
  assert.ok(!text.includes('\x1b'), `an escape in ${logs[0]}: ${JSON.stringify(text.slice(text.indexOf('\x1b') - 40, text.indexOf('\x1b') + 40))}`);
});

// A character key of a test's own, so the list filtered by it shows only
// what the test uploaded.
const ownCharacter = () => `test${[...crypto.randomBytes(12)].map((b) => String.fromCharCode(97 + (b % 26))).join('')}`;
const builds = async (character) => (await request('GET', `/api/dbuilds?filters[character][$eq]=${character}`)).json.data;

test('an upload whose body comes slowly is cut at its own time with the server\'s error, and one client receives two at once', async (t) => {
  if (!(await requireServer(t))) return;
  if (!TOKEN) return t.skip("runs in ./dev.sh test, which gives its server's upload token (LUMIVANE_ACCESS_TOKEN)");
  const body = JSON.stringify({ data: { character: ownCharacter(), buildinfo: '{"character":"ganyu"}' } });
  const headers = `Authorization: Bearer ${TOKEN}\r\nContent-Length: ${body.length}\r\n`;
  const from = ownLoopbackAddress();
  const started = Date.now();
  let cut = null;
  const slow = [rawUpload({ headers, pieces: [body.slice(0, 20)], from }), rawUpload({ headers, pieces: [body.slice(0, 20)], from })];
  Promise.all(slow).then(() => (cut = Date.now()), () => {});
  await new Promise((resolve) => setTimeout(resolve, 1000));
  // A process starved by a loaded machine answers "busy" (503, Retry-After)
  // before it looks at the client: asked again then, as a player's app does.
  const unlessBusy = async (send) => {
    for (let tries = 1; ; tries++) {
      const r = await send();
      if (r.status !== 503 || tries === 10 || cut !== null) return r;
      await new Promise((resolve) => setTimeout(resolve, 1000 * Number(r.headers['retry-after'] || 1)));
    }
  };
  // A third from the same client meanwhile, whole: refused at once, not
  // held until the two slow ones end.
  const third = await unlessBusy(() => upload(TOKEN, from));
  assert.strictEqual(third.status, 429, third.text);
  assert.ok(cut === null, `the third was answered only once the slow ones were cut, ${Date.now() - started} ms after they began`);
  // Another client is not held up by these.
  const other = await unlessBusy(() => upload(TOKEN, ownLoopbackAddress()));
  assert.strictEqual(other.status, 200, other.text);
  for (const reply of await Promise.all(slow)) {
    assert.strictEqual(reply.status, 408, JSON.stringify(reply.json));
    // By the body's own timer, which names its time; not before it.
    assert.strictEqual(reply.json.error.message, `the upload was cut off: its body took longer than ${BODY_TIMEOUT_MS / 1000} s`);
    assert.strictEqual(reply.again, null, 'the connection closes');
  }
  const ms = Date.now() - started;
  assert.ok(ms >= BODY_TIMEOUT_MS - 1000, `cut after ${ms} ms`);
  assert.strictEqual((await upload(TOKEN, from)).status, 200);
});

// A player whose upload was answered 503 shares again: the same record
// answers with the build stored first, through either server process, while
// another record of the same character is a build of its own. In dev.sh's
// PostgreSQL pass the first process was started in New York's zone and the
// second in UTC: one clock, so the window, the dates and the order agree.
test('the same record uploaded again answers with the build stored first', async (t) => {
  if (!(await requireServer(t))) return;
  if (!TOKEN) return t.skip("runs in ./dev.sh test, which gives its server's upload token (LUMIVANE_ACCESS_TOKEN)");
  const other = process.env.LUMIVANE_TEST_SERVER_READ ? new URL(process.env.LUMIVANE_TEST_SERVER_READ) : BASE;
  const character = ownCharacter();
  const from = ownLoopbackAddress();
  const send = (buildinfo, base) =>
    request('POST', '/api/dbuilds/', {
      headers: { 'content-type': 'application/json', Authorization: `Bearer ${TOKEN}` },
      body: JSON.stringify({ data: { character, buildinfo } }),
      from,
      base,
    });
  const first = await send(`{"character":"${character}","level":90}`, BASE);
  const again = await send(`{"character":"${character}","level":90}`, other);
  const changed = await send(`{"character":"${character}","level":80}`, other);
  const last = await send(`{"character":"${character}","level":70}`, BASE);
  for (const reply of [first, again, changed, last]) assert.strictEqual(reply.status, 200, reply.text.slice(0, 200));
  assert.strictEqual(again.json.data.id, first.json.data.id);
  assert.strictEqual(again.json.data.attributes.updatedAt, first.json.data.attributes.updatedAt);
  // Newest first, through either process, each date the moment it was sent.
  const newestFirst = [last, changed, first].map((r) => r.json.data.id);
  const dates = [];
  for (const base of [BASE, other]) {
    const list = (await request('GET', `/api/dbuilds?filters[character][$eq]=${character}&sort[0]=updatedAt%3Adesc`, { base })).json.data;
    assert.deepStrictEqual(list.map((b) => b.id), newestFirst, base.origin);
    dates.push(list.map((b) => b.attributes.updatedAt));
  }
  assert.deepStrictEqual(dates[1], dates[0]);
  for (const date of dates[0]) assert.ok(Math.abs(Date.parse(date) - Date.now()) < 60000, `${date} at ${new Date().toISOString()}`);
  // The digest a build is found by stays inside: in no reply, list or page.
  const reads = [
    await request('GET', `/api/dbuilds/${first.json.data.id}`, { base: other }),
    await request('GET', `/api/dbuilds?populate=*&filters[character][$eq]=${character}`),
    await request('GET', '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=1&pagination[pageSize]=24'),
  ];
  for (const reply of [first, again, changed, last, ...reads]) {
    assert.strictEqual(reply.status, 200);
    assert.doesNotMatch(reply.text, /digest|[0-9a-f]{64}/i);
  }
});

test('nothing a client sends after a refusal that closes the connection is run', async (t) => {
  if (!(await requireServer(t))) return;
  if (!TOKEN) return t.skip("runs in ./dev.sh test, which gives its server's upload token (LUMIVANE_ACCESS_TOKEN)");
  const net = require('node:net');
  const character = ownCharacter();
  const upload = JSON.stringify({ data: { character, buildinfo: `{"character":"${character}"}` } });
  const head = (length) =>
    `POST /api/dbuilds/ HTTP/1.1\r\nHost: ${BASE.host}\r\nContent-Type: application/json\r\nAuthorization: Bearer ${TOKEN}\r\nContent-Length: ${length}\r\n\r\n`;
  // A client that goes on writing after the server has closed its side.
  const socket = net.connect({ host: BASE.hostname, port: Number(BASE.port), localAddress: ownLoopbackAddress(), allowHalfOpen: true });
  socket.on('error', () => {});
  socket.on('end', () => setTimeout(() => socket.end(), 3000));
  let text = '';
  socket.setEncoding('utf8').on('data', (d) => (text += d));
  const closed = new Promise((resolve) => socket.on('close', resolve));
  socket.write(head(9000));
  for (const end = Date.now() + 5000; !text.includes('\r\n\r\n') && Date.now() < end; ) await new Promise((resolve) => setTimeout(resolve, 10));
  assert.match(text, /^HTTP\/1\.1 413 /);
  assert.match(text, /\r\nconnection: close\r\n/i);
  // The body it declared, and right behind it an upload that would be stored.
  socket.write('x'.repeat(9000) + head(Buffer.byteLength(upload)) + upload);
  await closed;
  assert.doesNotMatch(text, /HTTP\/1\.1 200 /);
  assert.deepStrictEqual(await builds(character), []);
});

test('an upload through either process is in the first page and the totals of its lists at once, read through both', async (t) => {
  if (!(await requireServer(t))) return;
  if (!TOKEN) return t.skip("runs in ./dev.sh test, which gives its server's upload token (LUMIVANE_ACCESS_TOKEN)");
  const bases = [BASE, process.env.LUMIVANE_TEST_SERVER_READ ? new URL(process.env.LUMIVANE_TEST_SERVER_READ) : BASE];
  // A character no other test uploads, so its totals are this test's alone.
  const character = `zz${[...crypto.randomBytes(12)].map((b) => String.fromCharCode(97 + (b % 26))).join('')}`;
  const from = ownLoopbackAddress();
  const headers = process.env.LUMIVANE_PROXY_HOPS === '1' ? { 'X-Forwarded-For': `198.51.100.${crypto.randomBytes(1)[0]}` } : {};
  const page = (base, filter) =>
    request('GET', `/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc${filter}&pagination[page]=1&pagination[pageSize]=24`, { base });
  const ids = [];
  for (let n = 0; n < 4; n++) {
    const res = await request('POST', '/api/dbuilds/', {
      headers: { 'content-type': 'application/json', Authorization: `Bearer ${TOKEN}`, ...headers },
      body: JSON.stringify({ data: { character, buildinfo: `{"character":"${character}","n":${n}}` } }),
      from,
      base: bases[n % 2],
    });
    assert.strictEqual(res.status, 200, res.text);
    ids.unshift(res.json.data.id);
    for (const base of bases) {
      const own = await page(base, `&filters[character][$eq]=${character}`);
      assert.deepStrictEqual([own.json.data.map((b) => b.id), own.json.meta.pagination], [ids, { page: 1, pageSize: 24, pageCount: 1, total: n + 1 }], `${n}, ${base.port}`);
      const verified = await page(base, `&filters[character][$eq]=${character}&filters[verified][$eq]=true`);
      assert.deepStrictEqual([verified.json.data, verified.json.meta.pagination.total], [[], 0], `${n}, ${base.port}`);
      // Other tests upload meanwhile: the newest of all is this one or newer.
      const all = await page(base, '');
      assert.ok(all.json.data[0].id >= ids[0] && all.json.meta.pagination.total >= all.json.data[0].id - ids[0] + n + 1, `${n}, ${base.port}`);
    }
  }
  // Against a plain count of the same moment, every list's total.
  if (!process.env.LUMIVANE_TEST_PG_STATE) return;
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  const client = new pg.Client(clusterConfig(process.env.LUMIVANE_TEST_PG_STATE));
  await client.connect();
  t.after(() => client.end());
  const { rows } = await client.query(
    `SELECT c.character, c.verified, c.n::int AS kept, count(b.id)::int AS plain FROM public.dbuild_counts c
       LEFT JOIN public.dbuilds b ON coalesce(b.character, '') = c.character AND coalesce(b.verified, false) = c.verified
      GROUP BY 1, 2, 3 ORDER BY 1, 2`,
  );
  assert.ok(rows.some((r) => r.character === character && r.kept === 4));
  for (const r of rows) assert.strictEqual(r.kept, r.plain, `${r.character} ${r.verified}`);
});
