// node --test server/test: the server's own middlewares in the order
// config/middlewares.js gives them, on a small Koa server in this process,
// the framework's ones stood in for and the database a stand-in too: which
// refusal a request meets, whether any of its body had been read by then,
// what reached the parsers and the database, and what the log says. No
// database and no running server needed.
const test = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { EventEmitter } = require('node:events');
const { execFileSync, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { until } = require('./support/until');
const { TOKEN_NAME } = require('../src/lib/open/access.js');
const { RELEASE } = require('../src/lib/data/version.js');

const TOKEN = 'c0ffee'.repeat(40);
// The commit this checkout is at, which its server's health check names.
const git = (cwd, ...args) => execFileSync('git', ['-c', 'user.name=t', '-c', 'user.email=t@example.org', ...args], { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
const HEAD = (() => {
  try {
    return git(path.resolve(__dirname, '..', '..'), 'rev-parse', 'HEAD');
  } catch (e) {
    return null;
  }
})();
const PUBLIC = path.resolve(__dirname, '..', 'public');
const UPLOAD_LIMIT = 10;

// The database: every use takes a connection and runs a statement; while
// `down` holds an error, taking one fails with it, as a pool does when the
// database is away; the statements fail in turn with the errors in `failing`.
function database() {
  const knex = new EventEmitter();
  Object.assign(knex, { down: null, failing: [], used: 0 });
  knex.client = {
    acquireConnection: async () => {
      knex.used += 1;
      if (knex.down) throw knex.down;
      return {};
    },
    query: async (connection, statement) => {
      const error = knex.failing.shift();
      if (error) {
        knex.emit('query-error', error, statement);
        throw error;
      }
      return [];
    },
  };
  // Looked up at each use: the database-down middleware wraps both in place.
  knex.use = async () => knex.client.query(await knex.client.acquireConnection(), { sql: 'select 1' });
  // The health check's committed write.
  knex.transaction = async (work) => work({ raw: () => knex.use() });
  return knex;
}

// The framework's middlewares, each noting that the request reached it.
const reached = (name) => async (ctx, next) => {
  ctx.req.reached.push(name);
  await next();
};
const FRAMEWORK = {
  'strapi::errors': () => async (ctx, next) => {
    try {
      await next();
    } catch (e) {
      ctx.status = 500;
      ctx.body = { data: null, error: { status: 500, name: 'InternalServerError', message: 'Internal Server Error' } };
    }
  },
  'strapi::security': () => async (ctx, next) => {
    ctx.set('Content-Security-Policy', "default-src 'self'");
    await next();
  },
  // It answers a request without an Origin with "*", like the framework's.
  'strapi::cors': () => async (ctx, next) => {
    ctx.set('Access-Control-Allow-Origin', ctx.get('Origin') || '*');
    await next();
  },
  'strapi::query': () => reached('query'),
  'strapi::body': () => reached('body'),
  'strapi::session': () => reached('session'),
  'strapi::favicon': () => reached('favicon'),
  'strapi::public': () => async (ctx, next) => {
    ctx.req.reached.push('public');
    if (ctx.path.startsWith('/api/')) return next();
    ctx.type = 'html';
    ctx.body = '<!doctype html>';
  },
};

// The routes behind them: a list read and the upload, both from the
// database; the version fails as a fault of our own would.
const routes = (knex) => async (ctx) => {
  ctx.req.reached.push('route');
  if (ctx.path === '/api/version') throw new TypeError('a fault of our own');
  await knex.use();
  // An upload of a record stored before is answered its build, writing nothing.
  if (ctx.method === 'POST' && !ctx.get('x-stand-in-earlier')) ctx.state.buildStored = true;
  ctx.body = ctx.method === 'POST' ? { data: { id: 7, attributes: ctx.request.body.data } } : { data: [], meta: {} };
};

// The chain as config/middlewares.js orders it, serving on loopback.
// connection: the database's connection settings, SQLite's file by default.
async function chain(t, { client = 'sqlite', connection = { client, connection: { filename: '/nowhere/data.db' } } } = {}) {
  const Koa = installed(t, () => require('koa'));
  if (!Koa) return null;
  const env = Object.assign((name, fallback) => fallback, { int: (name, fallback) => fallback, bool: (name, fallback) => fallback });
  const order = require('../config/middlewares.js')({ env });
  const app = new Koa();
  const knex = database();
  const logged = [];
  const strapi = {
    server: { app },
    log: { http: (line) => logged.push(line), error: (line) => logged.push(line), warn: (line) => logged.push(line), info: () => {} },
    // The health check's read (the version record) uses the database too.
    db: { connection: knex, query: () => ({ findOne: () => knex.use() }) },
    dirs: { static: { public: PUBLIC } },
    config: {
      get: (key) => ({ 'database.connection.client': client, 'database.connection': connection })[key],
    },
    service: (name) => {
      assert.strictEqual(name, 'admin::api-token');
      return {
        hash: (token) => `hashed ${token}`,
        getBy: async ({ accessKey }) => {
          await knex.use();
          return accessKey === `hashed ${TOKEN}` ? { name: TOKEN_NAME, expiresAt: null } : null;
        },
      };
    },
  };
  for (const entry of order) {
    const { name, config = {} } = typeof entry === 'string' ? { name: entry } : entry;
    if (name.startsWith('global::')) app.use(require(`../src/middlewares/${name.slice('global::'.length)}.js`)(config, { strapi }));
    else if (FRAMEWORK[name]) app.use(FRAMEWORK[name](config));
    else assert.fail(`a middleware this test has no stand-in for: ${name}`);
  }
  app.use(routes(knex));
  const handle = app.callback();
  const server = http.createServer((req, res) => {
    req.reached = [];
    // Whether anyone had begun to read the body when the answer was given.
    const writeHead = res.writeHead;
    res.writeHead = function noteBody(...args) {
      req.bodyRead = req.readableFlowing !== null;
      server.emit('answered', req);
      return writeHead.apply(this, args);
    };
    handle(req, res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return { port: server.address().port, server, knex, logged };
}

// One request from a loopback address of its own. With `head` only the head
// is sent: an answer must come without the body.
function ask({ port, server }, { method = 'GET', path: urlPath, headers = {}, body, from = '127.0.0.1', head = false }) {
  return new Promise((resolve, reject) => {
    let seen = null;
    const onAnswered = (req) => {
      if (req.socket.remotePort === client.socket?.localPort) seen = req;
    };
    server.on('answered', onAnswered);
    const client = http.request({ host: '127.0.0.1', port, method, path: urlPath, headers, localAddress: from, agent: false }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => {
        server.off('answered', onAnswered);
        client.destroy();
        resolve({ status: res.statusCode, headers: res.headers, text, bodyRead: seen && seen.bodyRead, reached: seen && seen.reached });
      });
    });
    client.setTimeout(10000, () => client.destroy(new Error(`no answer to ${method} ${urlPath}${head ? ' without its body' : ''}`)));
    client.on('error', reject);
    if (head) client.flushHeaders();
    else client.end(body);
  });
}

const upload = (character) => JSON.stringify({ data: { character, buildinfo: `{"character":"${character}"}` } });
// An upload of exactly `size` bytes: the record padded with spaces.
const uploadOf = (size) => {
  const body = upload('yoimiya');
  return body.replace('"}}', `"}${' '.repeat(size - body.length)}}`);
};
const json = { 'content-type': 'application/json' };
const bearer = (token) => ({ ...json, authorization: `Bearer ${token}` });

test('the middlewares in their order: each refusal before any body is read or parser reached, counted, logged, with the headers of every reply', async (t) => {
  const served = await chain(t);
  if (!served) return;
  const guesser = '127.0.3.1';
  const player = '127.0.3.2';
  const visitor = '127.0.3.3';
  const sender = '127.0.3.4';
  const wrong = bearer('0'.repeat(256));
  const failure = (code, message) => Object.assign(new Error(message), { code });
  const DEADLOCK = failure('40P01', 'deadlock detected');
  const BUSY = failure('SQLITE_BUSY', 'database is locked');
  const LOCK_TIMEOUT = failure('55P03', 'canceling statement due to lock timeout');
  // [what, request, the database (away, or its statements' failures in
  //  turn), status, body read, reached the framework's parsers, used the database]
  const rows = [
    // Token guessers are counted: every upload is, before its token is looked at.
    ...Array.from({ length: UPLOAD_LIMIT }, (_, n) => [`wrong token ${n + 1}`, { method: 'POST', path: '/api/dbuilds/', headers: wrong, body: upload('ayaka'), from: guesser }, false, 401, false, true, true]),
    ['wrong token past the limit', { method: 'POST', path: '/api/dbuilds/', headers: wrong, body: upload('ayaka'), from: guesser }, false, 429, false, false, false],
    ['the limit is per client', { method: 'POST', path: '/api/dbuilds/', headers: bearer(TOKEN), body: upload('hutao'), from: player }, false, 200, true, true, true],
    // The declared length is checked before a byte of the body is read.
    ['8,192 bytes declared', { method: 'POST', path: '/api/dbuilds/', headers: { ...bearer(TOKEN), 'content-length': '8192' }, body: uploadOf(8192), from: player }, false, 200, true, true, true],
    ['8,193 bytes declared', { method: 'POST', path: '/api/dbuilds/', headers: { ...bearer(TOKEN), 'content-length': '8193' }, head: true, from: player }, false, 413, false, true, true],
    // The gate answers first: no parser, no count, no token looked up.
    ['an upload of text', { method: 'POST', path: '/api/dbuilds/', headers: { ...bearer(TOKEN), 'content-type': 'text/plain', 'content-length': '50000000' }, head: true, from: player }, false, 415, false, false, false],
    ...Array.from({ length: UPLOAD_LIMIT + 1 }, (_, n) => [`an upload with a query ${n + 1}`, { method: 'POST', path: '/api/dbuilds/?populate=*', headers: bearer(TOKEN), body: upload('xiao'), from: sender }, false, 400, false, false, false]),
    ['an upload after those', { method: 'POST', path: '/api/dbuilds/', headers: bearer(TOKEN), body: upload('xiao'), from: sender }, false, 200, true, true, true],
    ['a body where none is taken', { method: 'POST', path: '/api/d-videos', headers: { ...json, 'content-length': '50000000' }, head: true, from: visitor }, false, 405, false, false, false],
    ['a query of our own', { path: '/api/dbuilds?filters[id][$gt]=1', from: visitor }, false, 400, false, false, false],
    ['a fault of our own', { path: '/api/version', from: visitor }, false, 500, false, true, false],
    ['a list', { path: '/api/dbuilds?populate=*&pagination[pageSize]=24', from: visitor }, false, 200, false, true, true],
    // While the database is away: whatever needs it is a 503, an upload's
    // token check included; the gate and the site answer as before.
    ['a list, the database away', { path: '/api/dbuilds?populate=*&pagination[pageSize]=24', from: visitor }, true, 503, false, true, true],
    ['an upload, the database away', { method: 'POST', path: '/api/dbuilds/', headers: bearer(TOKEN), body: upload('eula'), from: player }, true, 503, false, false, true],
    ['a bad record id, the database away', { path: '/api/dbuilds/0', from: visitor }, true, 400, false, false, false],
    ['a page of the site, the database away', { path: '/cookie.html', from: visitor }, true, 200, false, true, false],
    // The health check reads the database: up only when it answers.
    ['the health check', { path: '/api/health', from: visitor }, false, 200, false, false, true],
    ['the health check, its path with a slash', { path: '/api/health/', from: visitor }, false, 200, false, false, true],
    ['the health check, the database away', { path: '/api/health', from: visitor }, true, 503, false, false, true],
    // Another transaction's locks: the work is tried once more, then a 503.
    ['a list, a deadlock once', { path: '/api/dbuilds?populate=*&pagination[pageSize]=24', from: visitor }, [DEADLOCK], 200, false, true, true],
    ['a list, a deadlock twice', { path: '/api/dbuilds?populate=*&pagination[pageSize]=24', from: visitor }, [DEADLOCK, DEADLOCK], 503, false, true, true],
    ['an upload, SQLite busy once', { method: 'POST', path: '/api/dbuilds/', headers: bearer(TOKEN), body: upload('eula'), from: player }, [BUSY], 200, true, true, true],
    ['an upload, a lock timeout', { method: 'POST', path: '/api/dbuilds/', headers: bearer(TOKEN), body: upload('eula'), from: player }, [LOCK_TIMEOUT], 503, false, false, true],
  ];
  const DOWN = Object.assign(new Error(`select "t0".* from "dbuilds" as "t0" where ${'"t0"."id" = $1 and '.repeat(20)}1 - connect ECONNREFUSED /run/postgresql/.s.PGSQL.5432`), { code: 'ECONNREFUSED' });
  for (const [what, request, away, status, bodyRead, parsed, used] of rows) {
    served.knex.down = away === true ? DOWN : null;
    served.knex.failing = Array.isArray(away) ? [...away] : [];
    const usedBefore = served.knex.used;
    const linesBefore = served.logged.length;
    const reply = await ask(served, request);
    assert.strictEqual(reply.status, status, `${what}: ${reply.text.slice(0, 200)}`);
    if (reply.status >= 400) assert.strictEqual(JSON.parse(reply.text).error.status, status, what);
    // The database's refusal says when to come again.
    if (status === 503) assert.strictEqual(reply.headers['retry-after'], '1', what);
    assert.strictEqual(reply.bodyRead, bodyRead, `${what}: the body read before the answer`);
    assert.strictEqual(reply.reached.includes('query'), parsed, `${what}: reached ${reply.reached.join(', ')}`);
    assert.strictEqual(served.knex.used > usedBefore, used, `${what}: the database used`);
    // Every reply carries the site's policy, and no CORS header for a client
    // that is not the site.
    assert.ok(reply.headers['content-security-policy'], `${what}: no CSP`);
    assert.strictEqual(reply.headers['access-control-allow-origin'], undefined, `${what}: a CORS header`);
    const method = request.method || 'GET';
    // Its line names the client it came from.
    const line = served.logged.slice(linesBefore).find((l) => l.startsWith(`${request.from || '127.0.0.1'} ${method} `) && l.endsWith(` ${status}`));
    assert.ok(line, `${what}: no log line of ${status} in ${JSON.stringify(served.logged.slice(linesBefore))}`);
    // A stored upload's line names the build it made; no other line names one.
    assert.strictEqual(/ build 7 \(/.test(line), method === 'POST' && status === 200, `${what}: ${line}`);
  }
  // The database's absence is noted once, with its cause: the end of the
  // error (a statement's message starts with its SQL), not its start.
  const notes = served.logged.filter((line) => line.includes('the database cannot be reached'));
  assert.strictEqual(notes.length, 1, notes.join('\n'));
  assert.match(notes[0], /connect ECONNREFUSED \/run\/postgresql\/\.s\.PGSQL\.5432$/);
  assert.ok(notes[0].length < 300, notes[0]);
  // Locks that kept a request's work out: noted too, with the cause.
  assert.strictEqual(served.logged.find((line) => line.startsWith('the database is busy')), 'the database is busy: deadlock detected');
});

test('on PostgreSQL an upload whose count shared by the processes cannot be taken is a 503 with Retry-After, its body unread, noted once', async (t) => {
  const served = await chain(t, { client: 'postgres' });
  if (!served) return;
  // The token's look-up goes through; the shared count's table cannot be reached.
  let tried = 0;
  served.knex.transaction = async () => {
    tried += 1;
    throw Object.assign(new Error('read ECONNRESET'), { code: 'ECONNRESET' });
  };
  for (const [n, from] of [[1, '127.0.4.1'], [2, '127.0.4.2']]) {
    const reply = await ask(served, { method: 'POST', path: '/api/dbuilds/', headers: bearer(TOKEN), body: upload('ayaka'), from });
    assert.strictEqual(reply.status, 503, `upload ${n}: ${reply.text}`);
    assert.strictEqual(JSON.parse(reply.text).error.status, 503);
    assert.strictEqual(reply.headers['retry-after'], '1', `upload ${n}`);
    assert.strictEqual(reply.bodyRead, false, `upload ${n}`);
    assert.deepStrictEqual(reply.reached, [], `upload ${n}`);
    assert.strictEqual(tried, n, `upload ${n}: the count tried anew`);
  }
  const notes = served.logged.filter((line) => line.startsWith('upload limit unavailable'));
  assert.deepStrictEqual(notes, ['upload limit unavailable: read ECONNRESET']);
  // Without the token the shared count is never asked: 401.
  const guessed = await ask(served, { method: 'POST', path: '/api/dbuilds/', headers: bearer('0'.repeat(256)), body: upload('ayaka'), from: '127.0.4.3' });
  assert.deepStrictEqual([guessed.status, tried], [401, 2]);
});

test('a disk that cannot take a write: the upload that meets it and every one after are 503s with Retry-After 30, the health check a 503 naming it while reads go on, until the disk takes a write again', async (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-disk-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  // SQLite's folder: missing, a try to write there fails as on a full disk.
  const folder = path.join(scratch, 'data');
  const fault = (code, message) => Object.assign(new Error(message), { code });
  const FULL = fault('SQLITE_FULL', 'database or disk is full');
  const PG_FULL = fault('53100', 'could not extend file "base/16384/16417": No space left on device');
  const send = (n) => ({ method: 'POST', path: '/api/dbuilds/', headers: bearer(TOKEN), body: upload('nahida'), from: `127.0.5.${n}` });
  const list = { path: '/api/dbuilds?populate=*&pagination[pageSize]=24', from: '127.0.5.100' };
  const health = { path: '/api/health', from: '127.0.5.101' };
  // [database, request, the statements' failures in turn (the token's
  //  look-up first), status, Retry-After, the error's message]
  const steps = [
    ['sqlite', health, [], 200, undefined, undefined],
    ['sqlite', send(1), [null, FULL], 503, '30', 'the disk is full: uploads are refused until there is room'],
    ['sqlite', send(6), [null, FULL], 503, '30', 'the disk is full: uploads are refused until there is room'],
    ['sqlite', health, [], 503, '30', 'the disk is full (SQLITE_FULL, met by the database): writes fail until there is room'],
    ['sqlite', list, [], 200, undefined, undefined],
    ['sqlite', health, [], 503, '30', 'the disk is full (SQLITE_FULL, met by the database): writes fail until there is room'],
    // A database whose disk is not ours to try: an upload stored ends it, a
    // read does not, nor an upload answered with an earlier build.
    ['postgres', send(2), [null, PG_FULL], 503, '30', 'the disk is full: uploads are refused until there is room'],
    ['postgres', list, [], 200, undefined, undefined],
    ['postgres', { ...send(7), headers: bearer('0'.repeat(256)) }, [], 401, undefined, 'Missing or invalid credentials'],
    ['postgres', health, [], 503, '30', 'the disk is full (53100: ENOSPC, met by the database): writes fail until there is room'],
    ['postgres', { ...send(8), headers: { ...bearer(TOKEN), 'x-stand-in-earlier': '1' } }, [], 200, undefined, undefined],
    ['postgres', health, [], 503, '30', 'the disk is full (53100: ENOSPC, met by the database): writes fail until there is room'],
    ['postgres', send(3), [], 200, undefined, undefined],
    ['postgres', health, [], 200, undefined, undefined],
  ];
  // PostgreSQL's connection with the upload count kept in memory (the count
  // shared in the database is the test's above).
  const served = {
    sqlite: await chain(t, { connection: { client: 'sqlite', connection: { filename: path.join(folder, 'data.db') } } }),
    postgres: await chain(t, { connection: { client: 'postgres', connection: { host: 'db.example.org', database: 'builds' } } }),
  };
  if (!served.sqlite) return;
  const said = (reply) => (reply.status === 200 ? undefined : JSON.parse(reply.text).error.message);
  for (const [n, [client, request, failing, status, retryAfter, message]] of steps.entries()) {
    served[client].knex.failing = [...failing];
    const reply = await ask(served[client], request);
    const what = `step ${n} (${client} ${request.method || 'GET'} ${request.path})`;
    assert.deepStrictEqual([reply.status, reply.headers['retry-after'], said(reply)], [status, retryAfter, message], `${what}: ${reply.text.slice(0, 300)}`);
    if (request === health) {
      // Never kept by a cache between the server and the monitor; up with the running release and commit.
      assert.strictEqual(reply.headers['cache-control'], 'no-store', what);
      if (status === 200) assert.deepStrictEqual(JSON.parse(reply.text), { data: { status: 'up', version: RELEASE, commit: HEAD } }, what);
    }
    if (n === 5) {
      // Room again (the folder there): the health check tries it, at most once a second.
      fs.mkdirSync(folder);
      assert.ok(await until(async () => (await ask(served.sqlite, health)).status === 200, 60000), 'the health check up once the disk takes a write');
      assert.strictEqual((await ask(served.sqlite, send(4))).status, 200);
    }
  }
  // Each fault said once in the log, with its code and the cause's end.
  const notes = served.sqlite.logged.concat(served.postgres.logged).filter((line) => line.includes('uploads are refused until there is room'));
  assert.deepStrictEqual(notes, ['the disk is full: uploads are refused until there is room (SQLITE_FULL: database or disk is full)', 'the disk is full: uploads are refused until there is room (53100: ENOSPC: could not extend file "base/16384/16417": No space left on device)']);
});

test("the health check's commit is the checkout's as the server starts: HEAD, the newer one after a commit and a start, the one run.sh recorded in a copy without .git, never another repository's", (t) => {
  if (spawnSync('git', ['--version']).status !== 0) return t.skip('no git here');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'commit-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  // A checkout holding the code that reads it; each start a new process.
  const VERSION = path.join('server', 'src', 'lib', 'data', 'version.js');
  const checkout = path.join(work, 'checkout');
  fs.mkdirSync(path.dirname(path.join(checkout, VERSION)), { recursive: true });
  fs.copyFileSync(path.resolve(__dirname, '..', 'src', 'lib', 'data', 'version.js'), path.join(checkout, VERSION));
  const commit = (repo, name) => {
    fs.writeFileSync(path.join(repo, name), name);
    git(repo, 'add', '-A');
    git(repo, 'commit', '-qm', name);
    return git(repo, 'rev-parse', 'HEAD');
  };
  const started = (root) => execFileSync(process.execPath, ['-p', `require(${JSON.stringify(path.join(root, VERSION))}).checkoutCommit()`], { encoding: 'utf8' }).trim();
  const recorded = (root) => execFileSync(process.execPath, [path.join(root, VERSION), '--record-commit']);
  git(checkout, 'init', '-q');
  const first = commit(checkout, 'first');
  assert.strictEqual(started(checkout), first);
  recorded(checkout);
  const second = commit(checkout, 'second');
  assert.strictEqual(started(checkout), second, 'the newer commit, not the one recorded before it');
  recorded(checkout);
  // A copy without .git, inside a repository of its own.
  const outer = path.join(work, 'outer');
  fs.mkdirSync(outer);
  git(outer, 'init', '-q');
  const others = commit(outer, 'other');
  const copy = path.join(outer, 'copy');
  fs.cpSync(checkout, copy, { recursive: true, filter: (from) => path.basename(from) !== '.git' });
  assert.strictEqual(started(copy), second, 'the commit recorded in the copy');
  fs.rmSync(path.join(copy, 'server', '.commit'));
  assert.strictEqual(started(copy), 'null', `none, not the other repository's ${others}`);
  return undefined;
});
