// node --test server/test: the server's output through the rotating log
// transport (src/lib/log/log-to-file.js), in a child process, without a server:
// its cap, its format, its file removed, and a full disk under it (a tmpfs
// mounted as root, skipped where mounting is refused).
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { smallDisk } = require('./support/small-disk');
const { until } = require('./support/until');
const { whileWorking } = require('./support/working');

const SERVER = path.resolve(__dirname, '..');

const PRELOAD = path.resolve(__dirname, '..', 'src', 'lib', 'log', 'log-to-file.js');

test('whatever a process prints, its log files stay under their cap', (t) => {
  try {
    require.resolve('winston', { paths: [path.dirname(PRELOAD)] });
  } catch (e) {
    if (process.env.CI === 'true') throw e;
    return t.skip("the server's packages are not installed (server/run.sh installs them)");
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-log-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cap = 131072;
  // 200 lines at once before the file is open (more than a file's share),
  // then 6,000 of 200 bytes (nine times the cap, more than the MiB the output
  // keeps), a few at each turn of the event loop as a busy server writes
  // them, then one entry of 20,000.
  const script = `for (let k = 0; k < 200; ++k) console.log('early' + 'z'.repeat(195));
    let n = 0;
    const step = () => {
      for (let k = 0; k < 4 && n < 6000; ++k, ++n) console.log(String(n).padStart(6, '0') + 'x'.repeat(194));
      if (n < 6000) setImmediate(step);
      else setTimeout(() => process.stderr.write('E' + 'y'.repeat(19999) + '\\n'), 100);
    };
    setTimeout(step, 500);`;
  const run = spawnSync(process.execPath, ['-r', PRELOAD, '-e', script], {
    env: { ...process.env, LUMIVANE_LOG_FILE: path.join(dir, 'server-1400.log'), LUMIVANE_LOG_BYTES: String(cap) },
    encoding: 'utf8',
    // For a hang: beside busy loops the 6,000 lines take a minute or more.
    timeout: 600000,
    maxBuffer: 8 * 1024 * 1024,
  });
  assert.strictEqual(run.status, 0, run.signal ? `ended by ${run.signal}` : run.stderr);
  // Rotated names that no other port's log can have (server-14001.log is
  // the live log of port 14001).
  const files = fs.readdirSync(dir).sort();
  assert.deepStrictEqual(files, ['server-1400.log', 'server-1400.log.1', 'server-1400.log.2', 'server-1400.log.3']);
  const sizes = files.map((f) => fs.statSync(path.join(dir, f)).size);
  // A file passes its share only by the entries the transport holds as it
  // turns; the long entry comes last, into an empty stream, and can only be
  // the one that crosses.
  const { TURN_ENTRIES, LOG_FILES } = require(PRELOAD);
  const allowance = LOG_FILES * TURN_ENTRIES * 201 + Buffer.byteLength(`E${'y'.repeat(8191)}… (20000 characters)\n`);
  assert.ok(sizes.reduce((a, b) => a + b, 0) <= cap + allowance, `${sizes.join(' + ')} > ${cap} + ${allowance}`);
  // Oldest file first: every numbered line from the first one kept to the
  // last, once and in order (none lost while a file rotated), then the long
  // entry cut.
  const newest = [...files].reverse().map((f) => fs.readFileSync(path.join(dir, f), 'utf8')).join('').trimEnd().split('\n');
  const line = (n) => `${String(n).padStart(6, '0')}${'x'.repeat(194)}`;
  const first = Number(newest[0].slice(0, 6));
  // At least two files of lines kept.
  assert.ok(first > 0 && first <= 6000 - (2 * cap) / 4 / 201, newest[0].slice(0, 20));
  assert.deepStrictEqual(newest.slice(0, -1), Array.from({ length: 6000 - first }, (_, k) => line(first + k)));
  assert.strictEqual(newest.at(-1), `E${'y'.repeat(8191)}… (20000 characters)`);
  // The process's own output keeps the start, up to its bound.
  assert.ok(run.stdout.startsWith(`early${'z'.repeat(195)}\nearly`), run.stdout.slice(0, 80));
  assert.ok(run.stdout.length + run.stderr.length <= 1024 * 1024 + 8300, `${run.stdout.length}`);
});

test('a piece of an entry the disk took in part is cut off the file back to its last whole line, however many bytes its characters take', (t) => {
  const { cutTorn, ENTRY_MAX } = require(PRELOAD);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-log-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'server.log');
  // [the file, what is left of it]: an entry cut to its bound may hold
  // ENTRY_MAX characters of three bytes each.
  const rows = [
    ['first\nsecond\n', 'first\nsecond\n'],
    ['first\nsec', 'first\n'],
    ['first\n' + '\u6f22'.repeat(ENTRY_MAX), 'first\n'],
    ['torn', ''],
  ];
  for (const [text, left] of rows) {
    fs.writeFileSync(file, text);
    cutTorn(file);
    assert.strictEqual(fs.readFileSync(file, 'utf8'), left, `${Buffer.byteLength(text)} bytes`);
  }
});

test('the log cap is a whole number of bytes, room for a few entries in each file at least', () => {
  const { logLimits } = require(PRELOAD);
  assert.deepStrictEqual(logLimits({}), { fileBytes: 5 * 1024 * 1024, files: 4 });
  assert.deepStrictEqual(logLimits({ LUMIVANE_LOG_BYTES: '131072' }), { fileBytes: 32768, files: 4 });
  for (const bad of ['131071', '0', '-1', '1e9', '0131072'])
    assert.throws(() => logLimits({ LUMIVANE_LOG_BYTES: bad }), /LUMIVANE_LOG_BYTES/, bad);
});

test("a log line as the server's format writes it: its time to the millisecond on a 24-hour clock, its level, no colour escape; an error keeps its stack", (t) => {
  const winston = installed(t, () => require('winston'));
  if (!winston) return;
  const { PassThrough } = require('node:stream');
  const { format } = require('../src/lib/log/format.js');
  // An afternoon time, so a 12-hour clock shows; the process's own zone.
  t.mock.timers.enable({ apis: ['Date'], now: new Date(2026, 11, 16, 15, 4, 5, 123).getTime() });
  const stream = new PassThrough();
  let out = '';
  stream.on('data', (chunk) => (out += chunk));
  const logger = winston.createLogger({ level: 'http', format, transports: [new winston.transports.Stream({ stream })] });
  logger.http('203.0.113.7 GET /api/dbuilds/1 (3 ms) 200');
  logger.warn('the database is busy');
  const error = new Error('the start failed');
  logger.error(error);
  const lines = out.split('\n');
  assert.deepStrictEqual(lines.slice(0, 3), [
    '[2026-12-16 15:04:05.123] http: 203.0.113.7 GET /api/dbuilds/1 (3 ms) 200',
    '[2026-12-16 15:04:05.123] warn: the database is busy',
    '[2026-12-16 15:04:05.123] error: the start failed',
  ]);
  assert.strictEqual(lines.slice(3).join('\n').trim(), error.stack);
  assert.ok(!out.includes('\x1b'), JSON.stringify(out));
});

test("a request's line keeps 256 characters of an accepted path and 64 of a refused one", () => {
  const { requestLine } = require('../src/middlewares/request-log.js');
  // Distinct characters, so a cut at the wrong place shows.
  const url = (length) => Array.from({ length }, (_, i) => String.fromCharCode(97 + (i % 26))).join('');
  // [path length, status, characters kept (the whole path when equal)]
  const rows = [
    [256, 200, 256],
    [257, 200, 256],
    [256, 399, 256],
    [257, 399, 256],
    [64, 400, 64],
    [65, 400, 64],
    [65, 404, 64],
    [65, 503, 64],
    [64, 399, 64],
    [65, 399, 65],
  ];
  for (const [length, status, kept] of rows) {
    const path = url(length);
    const cut = kept < length ? `${path.slice(0, kept)}… (${length} characters)` : path;
    assert.strictEqual(requestLine('203.0.113.7', 'GET', path, status, 7), `203.0.113.7 GET ${cut} (7 ms) ${status}`, `${length} characters, ${status}`);
  }
});

test('a connection the client dropped adds no line of its own; other errors add one line', () => {
  const { serverErrorLine } = require('../src/middlewares/request-log.js');
  const error = (code, message = 'x') => Object.assign(new Error(message), { code });
  for (const code of ['ECONNRESET', 'EPIPE', 'ECONNABORTED', 'ERR_STREAM_PREMATURE_CLOSE'])
    assert.strictEqual(serverErrorLine(error(code, `read ${code}`)), null, code);
  assert.strictEqual(serverErrorLine(error('EACCES', 'permission\ndenied\n  at x')), 'Error: permission denied at x');
  const long = serverErrorLine(new TypeError('y'.repeat(500)));
  assert.match(long, /^TypeError: y{189}… \(511 characters\)$/);
});

test("a request Node's parser refuses is answered with the server's error and logged in one line; a client that leaves is not", async (t) => {
  const http = require('node:http');
  const net = require('node:net');
  const { once } = require('node:events');
  const { answerClientError } = require('../src/middlewares/request-log.js');
  const lines = [];
  const handled = [];
  // Its head given 2 s, looked at every 50 ms: a request that stops half-way times out.
  const server = http.createServer({ headersTimeout: 2000, requestTimeout: 2000, connectionsCheckingInterval: 50 }, (req, res) => {
    handled.push(req.url);
    res.end('ok');
  });
  server.on('clientError', (error, socket) => answerClientError(error, socket, (line) => lines.push(line)));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const send = async (text, { reset = false, end = false } = {}) => {
    const socket = net.connect(server.address().port, '127.0.0.1');
    let reply = '';
    socket.setEncoding('latin1').on('data', (d) => (reply += d));
    socket.on('error', () => {});
    await once(socket, 'connect');
    socket.write(text);
    if (reset) setTimeout(() => socket.resetAndDestroy(), 50);
    if (end) socket.end();
    await once(socket, 'close');
    return reply;
  };
  const head = 'POST /api/dbuilds/ HTTP/1.1\r\nHost: x\r\n';
  // [what the client sends, the status answered and logged (null: no answer, no line)]
  const rows = [
    [`${head}Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n`, 400],
    [`GET /api/version HTTP/1.1\r\nHost: x\r\nX-A: b\0c\r\n\r\n`, 400],
    [`GET /api/version HTTP/1.1\r\nHost: x\r\nX-A: b\r\n c\r\n\r\n`, 400],
    [`GET /api/version HTTP/1.1\r\nHost: x\r\nX-A: ${'a'.repeat(20000)}\r\n\r\n`, 431],
    [`${head}Content-Len`, 408],
    [head, null, { reset: true }],
    [`${head}Content-Len`, null, { end: true }],
  ];
  for (const [text, status, options] of rows) {
    const before = lines.length;
    const reply = await send(text, options);
    const name = JSON.stringify(text.slice(0, 60));
    if (status === null) {
      assert.strictEqual(reply, '', name);
      assert.deepStrictEqual(lines.slice(before), [], name);
      continue;
    }
    assert.strictEqual(reply.slice(9, 12), String(status), `${name}: ${reply.slice(0, 100)}`);
    assert.strictEqual(JSON.parse(reply.slice(reply.indexOf('\r\n\r\n') + 4)).error.status, status, name);
    assert.strictEqual(lines.length, before + 1, `${name}: ${lines.slice(before).join(' | ')}`);
    assert.match(lines.at(-1), new RegExp(`^127\\.0\\.0\\.1 \\(refused by the HTTP parser: [A-Z_]+\\) ${status}$`), name);
  }
  assert.deepStrictEqual(handled, []);
});

test('a bad request behind a reply whose headers went out: nothing written into that reply, the line logged without a status', async (t) => {
  const http = require('node:http');
  const net = require('node:net');
  const { once } = require('node:events');
  const { answerClientError } = require('../src/middlewares/request-log.js');
  const lines = [];
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/plain' });
    res.write('first part ');
  });
  server.on('clientError', (error, socket) => answerClientError(error, socket, (line) => lines.push(line)));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const socket = net.connect(server.address().port, '127.0.0.1');
  let reply = '';
  socket.setEncoding('latin1').on('data', (d) => (reply += d));
  socket.on('error', () => {});
  await once(socket, 'connect');
  socket.write('GET /held HTTP/1.1\r\nHost: x\r\n\r\n');
  await until(() => reply.includes('first part'));
  socket.write('GET /api/version HTTP/1.1\r\nHost: x\r\nX-A: b\0c\r\n\r\n');
  await once(socket, 'close');
  assert.match(reply, /^HTTP\/1\.1 200 OK\r\n/);
  assert.doesNotMatch(reply, /400/);
  assert.deepStrictEqual(lines, ['127.0.0.1 (refused by the HTTP parser: HPE_INVALID_HEADER_TOKEN) -']);
});

test("a request's line leaves out the database's password, from DATABASE_PASSWORD or DATABASE_URL, as written or percent-encoded in any part and either case of hex, a query's name too", () => {
  const { hideSecrets, logSecrets } = require('../src/middlewares/request-log.js');
  const token = 'ab'.repeat(32);
  const encodeAll = (text) => [...Buffer.from(text)].map((byte) => `%${byte.toString(16).toUpperCase().padStart(2, '0')}`).join('');
  // [the settings, the request's URL, the line's]
  const rows = [
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, '/api/dbuilds?Pw-of-the-db_42=1&page=2', '/api/dbuilds?…=…&page=…'],
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, '/api/x/the-db_42/y', '/api/x/…/y'],
    [{ DATABASE_URL: 'postgres://lum:S3cret%2Fpass@db.example/lumi' }, '/api/S3cret%2Fpass', '/api/…'],
    [{ DATABASE_URL: 'postgres://lum:S3cret%2Fpass@db.example/lumi' }, '/api/S3cret/pass', '/api/…'],
    [{ DATABASE_URL: 'postgres://lum@db.example/lumi?sslmode=require&password=QueryPassw0rd' }, '/x?QueryPassw0rd=1', '/x?…=…'],
    // Shorter than a run: whole; shorter than four: not told from a path.
    [{ DATABASE_PASSWORD: 'k9Z!' }, '/x?k9Z!=1', '/x?…=…'],
    [{ DATABASE_PASSWORD: 'api' }, '/api/version', '/api/version'],
    // The token beside it still.
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, `/api/${token.slice(3, 20)}`, '/api/…'],
    // Each character percent-encoded, in either case of hex, or some of them;
    // a run of them; one of twelve whole; one of its own with a % in it.
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, `/api/${encodeAll('Pw-of-the-db_42')}/x`, '/api/…/x'],
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, `/api/${encodeAll('Pw-of-the-db_42').toLowerCase()}/x`, '/api/…/x'],
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, `/api/Pw-o${encodeAll('f-th')}e-db/x`, '/api/…/x'],
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, `/x/${encodeAll('of-the-d')}/y`, '/x/…/y'],
    [{ DATABASE_PASSWORD: 'Pw-of-the-db_42' }, `/x/${encodeAll('of-the-')}/y`, `/x/${encodeAll('of-the-')}/y`],
    [{ DATABASE_PASSWORD: 'tWelve-chars' }, `/api/${encodeAll('tWelve-chars')}`, '/api/…'],
    [{ DATABASE_PASSWORD: 'Ünïcode-pässwörd' }, `/api/${encodeURIComponent('ïcode-pä')}`, '/api/…'],
    [{ DATABASE_URL: `postgres://lum:${encodeURIComponent('50%41off!now')}@db.example/lumi` }, '/api/50%41off!now', '/api/…'],
  ];
  for (const [settings, url, shown] of rows) assert.strictEqual(hideSecrets(url, logSecrets({ LUMIVANE_ACCESS_TOKEN: token, ...settings })), shown, `${JSON.stringify(settings)} ${url}`);
});

test('with the log to the output ("-"), every entry goes there whole up to its bound, and no file is written', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-log-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const script = `console.log('first'); process.stderr.write('E' + 'y'.repeat(19999) + '\\n'); for (let n = 0; n < 3000; ++n) console.log('line ' + n);`;
  const run = spawnSync(process.execPath, ['-r', PRELOAD, '-e', script], {
    cwd: dir,
    env: { ...process.env, LUMIVANE_LOG_FILE: '-' },
    encoding: 'utf8',
    timeout: 30000,
  });
  assert.strictEqual(run.status, 0, run.stderr.slice(0, 300));
  assert.deepStrictEqual(run.stdout.split('\n'), ['first', ...Array.from({ length: 3000 }, (_, n) => `line ${n}`), '']);
  assert.strictEqual(run.stderr, `E${'y'.repeat(8191)}… (20000 characters)\n`);
  assert.deepStrictEqual(fs.readdirSync(dir), []);
});

test('a log file removed under the process is noticed: a new one begins with a line saying so, and the entries go on there', async (t) => {
  if (!installed(t, () => require.resolve('winston', { paths: [path.dirname(PRELOAD)] }))) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-log-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const log = path.join(dir, 'server.log');
  const child = spawn(process.execPath, ['-r', PRELOAD, '-e', "let n = 0; setInterval(() => console.log('tick ' + n++), 3);"], {
    // The default cap: a small one (dev.sh exports it) turns the file before the size waited for.
    env: { ...process.env, LUMIVANE_LOG_FILE: log, LUMIVANE_LOG_BYTES: '' },
    stdio: 'ignore',
  });
  t.after(() => child.kill('SIGKILL'));
  const read = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '');
  // A process started beside busy loops may take most of a minute to load.
  assert.ok(await until(() => /tick [0-9]+\n(.*\n)*tick [0-9]+\n/.test(read()), 120000), read());
  fs.rmSync(log);
  const renewed = await until(() => /^\[[-0-9 :.]+\] warn: the log file was removed while the server wrote it: it goes on in a new one\n(tick [0-9]+\n){3}/.test(read()), 60000);
  assert.ok(renewed, read().slice(0, 300));
  // The removed file let go: no descriptor of the process holds it.
  if (!fs.existsSync(`/proc/${child.pid}/fd`)) return;
  const holding = () => fs.readdirSync(`/proc/${child.pid}/fd`).filter((fd) => {
    try {
      return fs.readlinkSync(`/proc/${child.pid}/fd/${fd}`) === `${log} (deleted)`;
    } catch (e) {
      return false;
    }
  });
  assert.ok(await until(() => holding().length === 0, 60000), `still held: ${holding()}`);
});

test("a log file replaced by a FIFO, then by a link to a device: neither is opened to wait on or written, the process's file calls go on, its health names the log until a regular file or none is there; then the log goes on in a new file", async (t) => {
  if (!installed(t, () => require.resolve('winston', { paths: [SERVER] }))) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-log-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const log = path.join(dir, 'server.log');
  // Ticks naming the fault the health check sees, and a file call on the
  // pool the log's opens share, once a second, each said when it is done.
  const script = `const fs = require('fs'); const disk = require(${JSON.stringify(path.join(SERVER, 'src/lib/data/disk.js'))});
    let n = 0; setInterval(() => { const f = disk.diskFault(); console.log('tick ' + (n++) + ' ' + (f ? f.code + ' ' + f.where : 'none')); }, 3);
    let calls = 0; setInterval(() => fs.stat(__filename === '[eval]' ? '.' : __filename, () => console.log('call ' + (calls++))), 1000);`;
  const child = spawn(process.execPath, ['-r', PRELOAD, '-e', script], {
    env: { ...process.env, LUMIVANE_LOG_FILE: log, LUMIVANE_LOG_BYTES: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  // Every fault the ticks named: the device never written (ENOSPC).
  const named = new Set();
  const seen = (chunk) => {
    const from = Math.max(0, output.length - 100);
    output += chunk;
    for (const [, code] of output.slice(from).matchAll(/tick [0-9]+ ([A-Z_]+ |none\n)/g)) named.add(code.trim());
    output = output.slice(-200000);
  };
  child.stdout.on('data', seen);
  child.stderr.on('data', seen);
  t.after(() => child.kill('SIGKILL'));
  const read = () => (fs.existsSync(log) && fs.statSync(log).isFile() ? fs.readFileSync(log, 'utf8') : '');
  const lastTick = () => (output.match(/tick [0-9]+ [^\n]*\n/g) || ['']).at(-1);
  const tickNumber = () => Number((/tick ([0-9]+)/.exec(lastTick()) || [0, 0])[1]);
  // What the process does within a second or so, failed once its ticks,
  // every 3 ms at most, went on for 5000 (15 s and more of its own time) without it.
  const byTicks = async (check, what) => {
    const from = tickNumber();
    await working(() => check() || tickNumber() > from + 5000, what);
    assert.ok(check(), `${what}: ${lastTick()}`);
  };
  const calls = () => (output.match(/call [0-9]+\n/g) || []).length;
  // Each step waited for while the process works: it loads and ticks slowly beside busy loops.
  const working = (check, what) => whileWorking(child.pid, check, () => `${what}: ${lastTick()} ${read().slice(-200)}`);
  await working(() => /tick [0-9]+ none\n(.*\n)*tick [0-9]+ none\n/.test(read()), 'the first ticks');
  // [what takes the log's place, made after the file is removed]: made
  // beside it and moved in, as the process may have begun a new file
  // meanwhile (beside busy loops, a mkfifo takes seconds to start).
  const placed = (make) => make(`${log}.new`) && (fs.renameSync(`${log}.new`, log), true);
  const rows = [
    ['a FIFO no one reads', () => placed((at) => spawnSync('mkfifo', [at]).status === 0)],
    ['a link to /dev/full', () => placed((at) => fs.symlinkSync('/dev/full', at) === undefined)],
  ];
  for (const [what, make] of rows) {
    fs.rmSync(log);
    assert.ok(make(), what);
    await byTicks(() => / NOT_A_FILE log\n$/.test(lastTick()), what);
    // A blocked open holds a thread of the pool each time it is tried
    // (once a second): five calls after, four opens would have held them all.
    const before = calls();
    await byTicks(() => calls() >= before + 5, `${what}: the process's file calls stopped`);
    assert.ok(/ NOT_A_FILE log\n$/.test(lastTick()), `${what}: ${lastTick()}`);
    fs.rmSync(log);
    await byTicks(() => / none\n$/.test(lastTick()) && /tick [0-9]+ none\n$/.test(read()), what);
    assert.ok(fs.lstatSync(log).isFile(), what);
  }
  assert.strictEqual(child.exitCode, null, output.slice(-500));
  assert.deepStrictEqual([...named].sort(), ['NOT_A_FILE', 'none']);
});

test("the log on a full disk, moved there by a link: the process goes on, its health says the log's disk is full until there is room; then the log goes on, each spell's lost entries counted exactly in a whole line with its time", async (t) => {
  if (!installed(t, () => require.resolve('winston', { paths: [SERVER] }))) return;
  const disk = smallDisk(t);
  if (!disk) return;
  // A process logging as the server does (the preload of run.sh), a line
  // every few milliseconds, numbered, naming the fault the health check sees.
  const script = `const disk = require(${JSON.stringify(path.join(SERVER, 'src/lib/data/disk.js'))});
    let n = 0; setInterval(() => { const f = disk.diskFault(); console.log('tick ' + (n++) + ' ' + (f ? f.code + ' ' + f.where : 'none') + ' ${'p'.repeat(40)}'); }, 3);`;
  // The log's name in a folder that has room; its file on the full disk.
  const named = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-log-'));
  t.after(() => fs.rmSync(named, { recursive: true, force: true }));
  const log = path.join(named, 'server.log');
  fs.symlinkSync(path.join(disk.dir, 'server.log'), log);
  const child = spawn(process.execPath, ['-r', path.join(SERVER, 'src/lib/log/log-to-file.js'), '-e', script], {
    cwd: SERVER,
    // The default cap: a small one (dev.sh exports it) turns the file before the size waited for.
    env: { ...process.env, LUMIVANE_LOG_FILE: log, LUMIVANE_LOG_BYTES: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const NOTE = /^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] warn: the log lost ([0-9]+) entries while its file could not be written$/;
  const notes = () => fs.readFileSync(log, 'utf8').split('\n').filter((line) => NOTE.test(line)).length;
  try {
    // Longer than the end of a torn entry is looked for. The process logs
    // a few hundred lines a second at rest, a few dozen beside busy loops:
    // each wait below is for lines it writes, while it works.
    const working = (check, what) => whileWorking(child.pid, check, () => `${what}: ${output.slice(-500)}`);
    await working(() => fs.existsSync(log) && fs.statSync(log).size > 40000, 'the first lines');
    for (let spell = 1; spell <= 2; spell++) {
      const before = output.length;
      disk.fill(0);
      await working(() => output.slice(before).includes('ENOSPC log'), 'no fault seen');
      const from = before + output.slice(before).indexOf('ENOSPC log');
      await working(() => output.length > from + 3000, 'it goes on');
      assert.strictEqual(child.exitCode, null, output.slice(-500));
      // Tried where the file is, the fault holds for as long as the disk is full.
      const whileFull = output.slice(from, output.lastIndexOf('\n'));
      assert.doesNotMatch(whileFull, / none p/, 'the fault ended while the disk was full');
      disk.free();
      await working(() => notes() === spell && /tick [0-9]+ none p+\n$/.test(fs.readFileSync(log, 'utf8')), `spell ${spell}: ${fs.readFileSync(log, 'utf8').slice(-500)}`);
    }
    // Every line whole: a numbered entry or a note, which counts the entries
    // missing before it and no others.
    const lines = fs.readFileSync(log, 'utf8').trimEnd().split('\n');
    let last = null;
    let counted = [];
    for (const [i, line] of lines.entries()) {
      const tick = /^tick ([0-9]+) (none|ENOSPC log) p{40}$/.exec(line);
      const note = NOTE.exec(line);
      assert.ok(tick || note, `line ${i} is neither an entry nor a note: ${JSON.stringify(line)}`);
      if (note) {
        const next = Number(/^tick ([0-9]+) /.exec(lines[i + 1])[1]);
        assert.strictEqual(Number(note[1]), next - last - 1, `note ${counted.length + 1}: ticks ${last} to ${next}`);
        counted.push(Number(note[1]));
      } else {
        if (last !== null && !NOTE.test(lines[i - 1])) assert.strictEqual(Number(tick[1]), last + 1, `line ${i}`);
        last = Number(tick[1]);
      }
    }
    assert.strictEqual(counted.length, 2);
    assert.ok(counted.every((n) => n > 0), counted.join(' '));
  } finally {
    child.kill('SIGKILL');
    await new Promise((resolve) => (child.exitCode === null && child.signalCode === null ? child.on('exit', resolve) : resolve()));
    disk.unmount();
  }
});
