// node --test server/test: restore.sh on SQLite, with the server run.sh
// started in a copy of server/ (a state folder of its own, a free port, the
// install this checkout uses). A file that is no whole copy changes nothing;
// a copy made by backup.sh is put back with the server stopped and started
// again by restore.sh: the builds after the copy are gone (404), the next
// upload's id is above every earlier one, the totals equal a count, and the
// server takes the token it ran with.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand, SERVER } = require('./support/strapi');

// A command of the copy, run from elsewhere than server/.
const command = (dir, name, args, env) => runCommand(dir, name, args, env, { cwd: os.tmpdir(), ms: 300000 });

test('on SQLite restore.sh refuses a file that is no whole copy, changing nothing, and puts a copy back under a restarted server: lost builds 404, ids go on above, totals equal a count', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const Database = require('better-sqlite3');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
  const dir = path.join(work, 'server');
  copyServer(dir);
  t.after(async () => {
    await command(dir, 'stop.sh', ['--sqlite'], process.env);
    fs.rmSync(work, { recursive: true, force: true });
  });
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_SERVER_PORT: String(port), LUMIVANE_ACCESS_TOKEN: token, LUMIVANE_SEED: '1' };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(UPLOAD|MAX|CONNECTIONS|PROXY|LOG))/.test(name)) delete env[name];
  const started = await command(dir, 'run.sh', [], env);
  assert.strictEqual(started.status, 0, started.stderr);
  // restore.sh is run from another shell, without the server's token or port.
  const { LUMIVANE_ACCESS_TOKEN, LUMIVANE_SERVER_PORT, ...shell } = env;
  const base = `http://127.0.0.1:${port}`;
  const upload = async (note) => {
    const res = await fetch(`${base}/api/dbuilds/`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ note }) } }),
    });
    const text = await res.text();
    assert.strictEqual(res.status, 200, text);
    return JSON.parse(text).data.id;
  };
  const opens = async (id) => {
    const res = await fetch(`${base}/api/dbuilds/${id}`);
    return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
  };
  const total = async () => (await (await fetch(`${base}/api/dbuilds?pagination[pageSize]=1`)).json()).meta.pagination.total;

  const kept = await upload('kept');
  const copy = path.join(work, 'lumivane.db');
  const backedUp = await command(dir, 'backup.sh', [copy], shell);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  const lost = [await upload('lost 1'), await upload('lost 2')];
  const pid = fs.readFileSync(path.join(dir, '.tmp', 'server.pid'), 'utf8');

  // [a file that is no whole copy, why it is refused]: nothing changes.
  const whole = fs.readFileSync(copy);
  const bad = [
    [whole.subarray(0, Math.floor(whole.length / 2)), /cannot be read as a database|integrity check/],
    [Buffer.from('not a database'), /cannot be read as a database/],
  ];
  for (const [content, reason] of bad) {
    const file = path.join(work, 'bad.db');
    fs.writeFileSync(file, content);
    const refused = await command(dir, 'restore.sh', [file], shell);
    assert.strictEqual(refused.status, 1, refused.stdout);
    assert.match(refused.stderr, reason);
    assert.match(refused.stderr, /nothing changed/);
    assert.strictEqual(fs.readFileSync(path.join(dir, '.tmp', 'server.pid'), 'utf8'), pid);
    assert.deepStrictEqual(await Promise.all([kept, ...lost].map(opens)), ['kept', 'lost 1', 'lost 2']);
  }

  const restored = await command(dir, 'restore.sh', [copy], shell);
  assert.strictEqual(restored.status, 0, restored.stderr);
  assert.match(restored.stdout, /^restored [0-9]+ builds from .*\nthe port was closed for [0-9.]+ s/m);
  assert.notStrictEqual(fs.readFileSync(path.join(dir, '.tmp', 'server.pid'), 'utf8'), pid);
  assert.deepStrictEqual(await Promise.all([kept, ...lost].map(opens)), ['kept', 404, 404]);
  const next = await upload('after');
  assert.ok(next > Math.max(...lost), `the upload after the restore took ${next}, the lost ones had ${lost}`);
  const db = new Database(path.join(dir, '.tmp', 'data.db'), { readonly: true });
  t.after(() => db.close());
  assert.strictEqual(await total(), db.prepare('SELECT count(*) AS n FROM dbuilds').get().n);
  assert.deepStrictEqual(fs.readdirSync(path.join(dir, '.tmp')).filter((f) => f.includes('.restore-')), []);
});

test('on SQLite a restore whose swap fails (a folder where data.db goes) exits non-zero, says why, and changes nothing', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const Database = require('better-sqlite3');
  const { tableOf } = require('./support/tables');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  fs.symlinkSync(modules, path.join(dir, 'node_modules'));
  const state = path.join(dir, '.tmp');
  fs.mkdirSync(path.join(state, 'data.db'), { recursive: true });
  fs.writeFileSync(path.join(state, 'data.db', 'kept'), 'an operator\'s file');
  // A copy as backup.sh leaves it: the server's tables, whole.
  const copy = path.join(work, 'lumivane.db');
  const db = new Database(copy);
  for (const statement of [...tableOf('dbuild'), ...tableOf('d-video')]) db.exec(statement);
  db.prepare("INSERT INTO dbuilds (character, buildinfo) VALUES ('ayaka', '{}'), ('hutao', '{}')").run();
  db.close();
  const before = fs.readdirSync(state).sort();
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('DATABASE_')));
  const failed = await command(dir, 'restore.sh', [copy], env);
  assert.strictEqual(failed.status, 1, failed.stdout);
  assert.doesNotMatch(failed.stdout, /restored/);
  assert.match(failed.stderr, /^the database was not replaced, the old one goes on: /);
  assert.deepStrictEqual(fs.readdirSync(state).sort(), before);
  assert.strictEqual(fs.readFileSync(path.join(state, 'data.db', 'kept'), 'utf8'), 'an operator\'s file');
});
