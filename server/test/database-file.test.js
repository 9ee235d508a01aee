// node --test server/test/database-file.test.js: SQLite's file taken from
// under the running server (the data folder emptied, the file removed or
// replaced, the folder renamed). The server says so in its log on its own,
// within seconds, once; then health and uploads answer 503 and no upload is
// acknowledged into a file the next start would not find. Put back, the
// file is served again.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer } = require('./support/strapi');
const { until } = require('./support/until');

// Generous: the server looks every second, the machine may be busy.
const BOUND_MS = 30000;

const scratch = (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-file-'));
  t.after(() => fs.rmSync(`${dir}.renamed`, { recursive: true, force: true }));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
};

// The server's error and warning lines, as they are logged.
function logged(app) {
  const lines = [];
  for (const level of ['error', 'warn']) {
    const write = app.log[level].bind(app.log);
    app.log[level] = (line, ...rest) => {
      lines.push(`${level} ${line}`);
      return write(line, ...rest);
    };
  }
  return lines;
}

const gone = (lines) => lines.filter((line) => /database file .* is no longer the one the server opened/.test(line));
const health = async (base) => (await fetch(`${base}/api/health`)).status;

// [what, the slip done to the data folder dir, its reason in the log, undo or null]
const SLIPS = [
  ['the data folder emptied (rm -rf its contents)', (dir) => fs.readdirSync(dir).forEach((name) => fs.rmSync(path.join(dir, name), { recursive: true })), /no file is at its path/, null],
  [
    'another file put in its place',
    (dir) => {
      fs.copyFileSync(path.join(dir, 'data.db'), path.join(dir, 'copy.db'));
      fs.renameSync(path.join(dir, 'copy.db'), path.join(dir, 'data.db'));
    },
    /another file is at its path/,
    null,
  ],
  [
    'the database file renamed aside in its folder',
    (dir) => fs.renameSync(path.join(dir, 'data.db'), path.join(dir, 'data.db.old')),
    /no file is at its path/,
    (dir) => fs.renameSync(path.join(dir, 'data.db.old'), path.join(dir, 'data.db')),
  ],
  ['the data folder renamed', (dir) => fs.renameSync(dir, `${dir}.renamed`), /no file is at its path/, (dir) => fs.renameSync(`${dir}.renamed`, dir)],
];

for (const [what, slip, reason, undo] of SLIPS) {
  test(`${what} under the running server: told in its log at once, then health and uploads 503, none acknowledged${undo ? '; served again once put back' : ''}`, async (t) => {
    const dir = scratch(t);
    const server = await startServer(t, { DATABASE_FILENAME: path.join(dir, 'data.db'), LUMIVANE_SEED: '0' });
    if (!server) return;
    const { app, base, send, upload } = server;
    const lines = logged(app);
    await upload('ayaka', JSON.stringify({ note: 'before' }));
    assert.strictEqual(await health(base), 200);
    assert.deepStrictEqual(gone(lines), []);

    slip(dir);
    // No request yet: the server notices by itself.
    assert.ok(await until(() => gone(lines).length > 0, BOUND_MS), `no line in the log: ${lines.join('\n')}`);
    assert.match(gone(lines)[0], reason);

    const answers = [];
    for (let i = 0; i < 3; i += 1) {
      const sent = await send('ganyu', JSON.stringify({ note: `after ${i}` }));
      answers.push(['upload', sent.status]);
      assert.ok(Number(sent.retryAfter) > 0, `Retry-After ${sent.retryAfter}`);
      assert.match(sent.body.error.message, /database file/);
      answers.push(['health', await health(base)]);
    }
    assert.deepStrictEqual(answers.filter(([, status]) => status !== 503), []);
    assert.strictEqual(gone(lines).length, 1, `told more than once:\n${lines.join('\n')}`);

    if (!undo) return;
    undo(dir);
    assert.strictEqual(await until(async () => (await health(base)) === 200, BOUND_MS), true);
    await upload('ayaka', JSON.stringify({ note: 'back' }));
    // Refused before its work: no upload answered 503 went into the file.
    const listed = await (await fetch(`${base}/api/dbuilds?pagination[pageSize]=24`)).json();
    assert.deepStrictEqual(listed.data.map((b) => JSON.parse(b.attributes.buildinfo).note).sort(), ['back', 'before']);
    assert.ok(lines.some((line) => /is back at its path/.test(line)), lines.join('\n'));
  });
}

test('a file removed while an upload is written into it: the upload is answered 503, not 200', async (t) => {
  const dir = scratch(t);
  const server = await startServer(t, { DATABASE_FILENAME: path.join(dir, 'data.db'), LUMIVANE_SEED: '0' });
  if (!server) return;
  const { app, send } = server;
  // Between the server's look before the work and its commit: as the build's
  // row goes in.
  let removed = false;
  app.db.connection.on('query', ({ sql }) => {
    if (removed || !/^insert into [`"]dbuilds[`"]/i.test(sql)) return;
    removed = true;
    fs.rmSync(path.join(dir, 'data.db'));
  });
  const sent = await send('ayaka', JSON.stringify({ note: 'while removed' }));
  assert.strictEqual(removed, true, 'the build was never inserted');
  assert.strictEqual(sent.status, 503, JSON.stringify(sent.body));
});
