// node --test server/test: the server processes with their database gone.
// dev.sh test runs this file last on PostgreSQL, after it has stopped the
// cluster under the processes it started (LUMIVANE_TEST_DATABASE_DOWN=1);
// anywhere else it is skipped.
const test = require('node:test');
const assert = require('node:assert');

const bases = [process.env.LUMIVANE_TEST_SERVER, process.env.LUMIVANE_TEST_SERVER_READ].filter(Boolean);

test('while the database cannot be reached, every request that needs it, the health check too, is a 503 with a JSON error and Retry-After', async (t) => {
  if (process.env.LUMIVANE_TEST_DATABASE_DOWN !== '1') return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), last, once it has stopped the cluster");
  assert.ok(bases.length > 0, 'LUMIVANE_TEST_SERVER names the server');
  const token = process.env.LUMIVANE_ACCESS_TOKEN || '0'.repeat(256);
  const requests = [
    ['GET', '/api/health'],
    ['GET', '/api/version'],
    ['GET', '/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=1&pagination[pageSize]=24'],
    ['GET', '/api/dbuilds?filters[character][$eq]=hutao&filters[verified][$eq]=true'],
    ['GET', '/api/dbuilds/1'],
    ['HEAD', '/api/dbuilds/1'],
    ['GET', '/api/d-videos?populate=*&pagination[pageSize]=24'],
    ['GET', '/api/d-videos/1'],
    ['POST', '/api/dbuilds/'],
  ];
  for (const base of bases) {
    for (const [method, path] of requests) {
      const r = await fetch(new URL(path, base), {
        method,
        headers: method === 'POST' ? { 'content-type': 'application/json', Authorization: `Bearer ${token}` } : {},
        body: method === 'POST' ? JSON.stringify({ data: { character: 'ganyu', buildinfo: '{}' } }) : undefined,
        signal: AbortSignal.timeout(15000),
      });
      const text = await r.text();
      assert.strictEqual(r.status, 503, `${base} ${method} ${path}: ${r.status} ${text.slice(0, 200)}`);
      assert.ok(Number(r.headers.get('retry-after')) > 0, `${base} ${method} ${path}: Retry-After ${r.headers.get('retry-after')}`);
      if (method !== 'HEAD') assert.strictEqual(JSON.parse(text).error.status, 503, `${method} ${path}: ${text.slice(0, 200)}`);
    }
    // The gate and the site need no database.
    assert.strictEqual((await fetch(new URL('/api/dbuilds/0', base))).status, 400);
    assert.strictEqual((await fetch(new URL('/cookie.html', base))).status, 200);
  }
});
