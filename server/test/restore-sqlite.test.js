// node --test server/test: restore.sh on SQLite, with the server run.sh
// started in a copy of server/ (a state folder of its own, a free port, the
// install this checkout uses). A file that is no whole copy, or no copy of
// this server's kind, changes nothing; a copy made by backup.sh is put back
// with the server stopped and started again by restore.sh: the builds after
// the copy are gone (404), the next upload's id is above every earlier one,
// the totals equal a count, and the server takes the token it ran with.
// Another server's copy keeps the live server's own tables and ids apart
// from both; a second restore while one is at work is refused.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { until } = require('./support/until');
const { copyServer, freePort, runCommand, startServer, uploadNote, SERVER } = require('./support/strapi');

// As the tests found it: an in-process server sets its own secrets there.
const SHELL = { ...process.env };

// A command of the copy, run from elsewhere than server/.
const command = (dir, name, args, env) => runCommand(dir, name, args, env, { cwd: os.tmpdir(), ms: 300000 });

// run.sh's server in a copy of server/ under work, with a token of its own
// in its settings file and its port in the environment; restore.sh and
// backup.sh are run from another shell (shell), without the server's port:
// the restart takes the settings the server ran with. With the demo's 31
// builds (ids 1 to 31), unless demo is false.
async function liveServer(t, modules, { demo = true } = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
  const dir = path.join(work, 'server');
  copyServer(dir);
  t.after(async () => {
    await command(dir, 'stop.sh', ['--sqlite'], SHELL);
    fs.rmSync(work, { recursive: true, force: true });
  });
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  const env = { ...SHELL, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_SERVER_PORT: String(port) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(ACCESS|UPLOAD|MAX|CONNECTIONS|PROXY|LOG))/.test(name)) delete env[name];
  fs.mkdirSync(path.join(dir, '.tmp'), { mode: 0o700 });
  fs.writeFileSync(path.join(dir, '.tmp', 'settings.env'), `# the server's\nLUMIVANE_ACCESS_TOKEN=${token}\n`, { mode: 0o600 });
  // With the demo: its builds take ids 1 to 31, as a copy's do.
  const started = await command(dir, 'run.sh', demo ? ['--demo'] : [], env);
  assert.strictEqual(started.status, 0, started.stderr);
  const { LUMIVANE_SERVER_PORT, ...shell } = env;
  const base = `http://127.0.0.1:${port}`;
  const upload = async (note) => {
    const { status, id, text } = await uploadNote(base, token, note);
    assert.strictEqual(status, 200, text);
    return id;
  };
  const opens = async (id) => {
    const res = await fetch(`${base}/api/dbuilds/${id}`);
    return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
  };
  const videos = async () => (await fetch(`${base}/api/d-videos?pagination[pageSize]=100`)).text();
  const state = path.join(dir, '.tmp');
  const pid = () => fs.readFileSync(path.join(state, 'server.pid'), 'utf8');
  return { work, dir, env, shell, base, token, upload, opens, videos, state, pid };
}

test("on SQLite restore.sh refuses a file that is no whole copy, changing nothing; the server's own backup over five newer builds is refused naming them, then put back when asked under a restarted server, saying it removed them: they 404, ids go on above, totals equal a count", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const Database = require('better-sqlite3');
  const { work, dir, shell, base, upload, opens, videos, state, pid: serverPid } = await liveServer(t, modules);
  const total = async () => (await (await fetch(`${base}/api/dbuilds?pagination[pageSize]=1`)).json()).meta.pagination.total;

  const kept = await upload('kept');
  const copy = path.join(work, 'lumivane.db');
  const backedUp = await command(dir, 'backup.sh', [copy], shell);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  const lost = [];
  for (let n = 1; n <= 5; n++) lost.push(await upload(`lost ${n}`));
  const lostNotes = lost.map((id, k) => `lost ${k + 1}`);
  const pid = serverPid();
  const videosBefore = await videos();

  // [a file that is no whole copy or no copy of this server's, why it is
  // refused]: nothing changes.
  const whole = fs.readFileSync(copy);
  const changed = (sql) => () => {
    const db = new Database(path.join(work, 'bad.db'));
    db.exec(sql);
    db.close();
  };
  const bad = [
    [whole.subarray(0, Math.floor(whole.length / 2)), null, /cannot be read as a database|integrity check/],
    [Buffer.from('not a database'), null, /cannot be read as a database/],
    [whole, changed('DROP TABLE d_videos; CREATE TABLE d_videos (id integer PRIMARY KEY, note text)'), /its table "d_videos" has columns this server's has not: "note"/],
    [whole, changed('CREATE TABLE notes (id integer PRIMARY KEY, note text)'), /a table this server has not: "notes"/],
    [whole, changed('DROP TABLE dbuilds'), /no table of builds/],
  ];
  for (const [content, change, reason] of bad) {
    const file = path.join(work, 'bad.db');
    fs.writeFileSync(file, content);
    if (change) change();
    const refused = await command(dir, 'restore.sh', [file], shell);
    assert.strictEqual(refused.status, 1, refused.stdout);
    assert.match(refused.stderr, reason);
    assert.match(refused.stderr, /nothing changed/);
    assert.strictEqual(serverPid(), pid);
    assert.deepStrictEqual(await Promise.all([kept, ...lost].map(opens)), ['kept', ...lostNotes]);
    assert.strictEqual(await videos(), videosBefore);
  }
  // The live database's own files, named or through a linked folder: a copy
  // of data.db alone would lose what its WAL holds.
  fs.symlinkSync(state, path.join(work, 'linked'));
  for (const file of [path.join(state, 'data.db'), path.join(state, 'data.db-wal'), path.join(work, 'linked', 'data.db')]) {
    const refused = await command(dir, 'restore.sh', [file], shell);
    assert.strictEqual(refused.status, 1, refused.stdout);
    assert.match(refused.stderr, /is the live database's own file$/m, file);
    assert.strictEqual(serverPid(), pid, file);
  }
  assert.deepStrictEqual(await Promise.all([kept, ...lost].map(opens)), ['kept', ...lostNotes]);

  // The server's own backup, bare: it would remove the five builds after it.
  const ids = `ids ${lost[0]}-${lost[4]}`;
  assert.strictEqual(lost[4], lost[0] + 4);
  const unasked = await command(dir, 'restore.sh', [copy], shell);
  assert.strictEqual(unasked.status, 1, unasked.stdout);
  assert.match(unasked.stderr, new RegExp(`^${copy}: 5 live builds \\(${ids}\\) would be removed: .* run again with --replace-links; nothing changed$`, 'm'));
  assert.strictEqual(serverPid(), pid);
  assert.deepStrictEqual(await Promise.all([kept, ...lost].map(opens)), ['kept', ...lostNotes]);

  const restored = await command(dir, 'restore.sh', ['--replace-links', copy], shell);
  assert.strictEqual(restored.status, 0, restored.stderr);
  assert.match(restored.stdout, new RegExp(`^restored [0-9]+ builds from .*; the next upload takes id [0-9]+\\nremoved 5 live builds the copy does not hold \\(${ids}\\) \\(--replace-links\\)\\nthe port was closed for [0-9.]+ s`, 'm'));
  assert.notStrictEqual(serverPid(), pid);
  assert.deepStrictEqual(await Promise.all([kept, ...lost].map(opens)), ['kept', 404, 404, 404, 404, 404]);
  const next = await upload('after');
  assert.ok(next > Math.max(...lost), `the upload after the restore took ${next}, the lost ones had ${lost}`);
  const db = new Database(path.join(state, 'data.db'), { readonly: true });
  t.after(() => db.close());
  assert.strictEqual(await total(), db.prepare('SELECT count(*) AS n FROM dbuilds').get().n);
  assert.deepStrictEqual(fs.readdirSync(state).filter((f) => f.includes('.restore-')), []);
});

test("on SQLite another server's copy is restored under the live server's own token and tables, ids above every id of both; a second restore at once is refused", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const Database = require('better-sqlite3');

  // The other server, with secrets of its own: the demo's 31 builds and 8
  // uploads (32 to 39); its mark, given beside the copy, says it handed out
  // up to 45.
  const otherDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-other-'));
  t.after(() => fs.rmSync(otherDir, { recursive: true, force: true }));
  const copy = path.join(otherDir, 'other.db');
  const other = await startServer(t, { DATABASE_FILENAME: copy });
  const theirs = {};
  for (let n = 0; n < 8; n++) theirs[await other.upload('hutao', JSON.stringify({ note: `theirs ${n}` }))] = `theirs ${n}`;
  await other.stop();
  assert.deepStrictEqual(Object.keys(theirs).map(Number), [32, 33, 34, 35, 36, 37, 38, 39]);
  fs.writeFileSync(`${copy}.ids`, '45\n');
  // A copy of an older server: without a column (and its index) added since,
  // which the restore adds, so uploads that look up a record find it.
  const older = new Database(copy);
  older.exec('DROP INDEX dbuilds_record_digest_updated_at_index; ALTER TABLE dbuilds DROP COLUMN record_digest');
  older.close();

  const { dir, shell, upload, opens, state, pid } = await liveServer(t, modules);
  const ours = [await upload('ours 1'), await upload('ours 2'), await upload('ours 3')];
  const tokenRow = () => {
    const db = new Database(path.join(state, 'data.db'), { readonly: true });
    try {
      return db.prepare('SELECT id, name, created_at FROM strapi_api_tokens ORDER BY id').all();
    } finally {
      db.close();
    }
  };
  const tokenBefore = tokenRow();

  // Both servers handed out 32 to 34, to other builds: the live links would
  // open the copy's, so the restore is refused unless asked, nothing changed.
  // The demo's builds, seeded at each server's start, have each its times.
  const unasked = await command(dir, 'restore.sh', [copy], shell);
  assert.strictEqual(unasked.status, 1, unasked.stdout);
  assert.match(unasked.stderr, /: 3 live share links \(ids 32-34\) would open another build: the copy holds those ids with another record; the createdAt of 31 live builds \(ids 1-31\) would change: the copy holds them with another; the updatedAt of 31 live builds \(ids 1-31\) would change: the copy holds them with another\. To restore it all the same, run again with --replace-links; nothing changed$/m);
  assert.deepStrictEqual(await Promise.all(ours.map(opens)), ['ours 1', 'ours 2', 'ours 3']);
  const first = await command(dir, 'restore.sh', ['--replace-links', copy], shell);
  assert.strictEqual(first.status, 0, first.stderr);
  assert.match(first.stdout, /the next upload takes id 46\n3 live share links \(ids 32-34\) now open the copy's builds; changed the createdAt of 31 live builds \(ids 1-31\) to the copy's; changed the updatedAt of 31 live builds \(ids 1-31\) to the copy's \(--replace-links\)\n/);
  // The live server's token at once, and its own row of it.
  const next = await upload('after the first restore');
  assert.strictEqual(next, 46);
  assert.deepStrictEqual(tokenRow(), tokenBefore);
  for (const [id, note] of Object.entries(theirs)) assert.strictEqual(await opens(id), note, `the copy's build ${id}`);
  assert.deepStrictEqual(ours, [32, 33, 34], 'the ids both servers handed out');

  // The live server hands out ids above the copy's (46, 47); the copy put
  // back once more must not let them open another build, nor hand them out.
  const above = [next, await upload('above the copy')];
  // Its builds under the same ids: only the two above it are removed.
  const second = await command(dir, 'restore.sh', ['--replace-links', copy], shell);
  assert.strictEqual(second.status, 0, second.stderr);
  assert.match(second.stdout, /the next upload takes id 48\nremoved 2 live builds the copy does not hold \(ids 46-47\) \(--replace-links\)\n/);
  assert.deepStrictEqual(await Promise.all(above.map(opens)), [404, 404]);
  assert.strictEqual(await upload('after the second restore'), 48);

  // Two restores at once: the first held still once it has begun (its file
  // beside the database is there), the second is refused and changes nothing.
  const before = pid();
  const held = spawn('bash', [path.join(dir, 'restore.sh'), '--replace-links', copy], { env: shell, cwd: os.tmpdir(), stdio: ['ignore', 'pipe', 'pipe'] });
  let heldOutput = '';
  held.stdout.on('data', (d) => (heldOutput += d));
  held.stderr.on('data', (d) => (heldOutput += d));
  const heldDone = new Promise((resolve) => held.on('close', (status) => resolve(status)));
  t.after(() => held.exitCode === null && held.kill('SIGKILL'));
  assert.ok(await until(() => fs.readdirSync(state).some((f) => f.startsWith('.data.db.restore-')), 60000), 'the first restore began');
  held.kill('SIGSTOP');
  try {
    const refused = await command(dir, 'restore.sh', [copy], shell);
    assert.strictEqual(refused.status, 1, refused.stdout);
    assert.match(refused.stderr, /another restore is at work here: nothing changed/);
  } finally {
    held.kill('SIGCONT');
  }
  assert.strictEqual(await heldDone, 0, heldOutput);
  assert.notStrictEqual(pid(), before);
  assert.strictEqual(await upload('after both'), 49);
});

test('on SQLite a restore whose swap fails (a folder where data.db-shm goes) exits non-zero, says why, and changes nothing', async (t) => {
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
  // The live database and its mark, and a folder where the swap removes the
  // old database's shared memory file.
  const tables = (file, rows) => {
    const db = new Database(file);
    for (const statement of [...tableOf('dbuild'), ...tableOf('d-video')]) db.exec(statement);
    db.prepare(`INSERT INTO dbuilds (character, buildinfo, verified) VALUES ${rows}`).run();
    db.close();
  };
  fs.mkdirSync(path.join(state, 'data.db-shm'), { recursive: true });
  fs.writeFileSync(path.join(state, 'data.db-shm', 'kept'), 'an operator\'s file');
  tables(path.join(state, 'data.db'), "('keqing', '{}', 0)");
  fs.writeFileSync(path.join(state, 'data.db.ids'), '1000\n');
  const live = () => Object.fromEntries(['data.db', 'data.db.ids'].map((f) => [f, fs.readFileSync(path.join(state, f)).toString('base64')]));
  const liveBefore = live();
  // A copy as backup.sh leaves it: the server's tables, whole.
  const copy = path.join(work, 'lumivane.db');
  tables(copy, "('keqing', '{}', 0), ('hutao', '{}', 1)");
  // The restore's lock and the folder's stay for the next one.
  const listing = () => fs.readdirSync(state).filter((f) => f !== 'restore.lock' && f !== 'server.lock').sort();
  const before = listing();
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('DATABASE_')));
  const failed = await command(dir, 'restore.sh', [copy], env);
  assert.strictEqual(failed.status, 1, failed.stdout);
  assert.doesNotMatch(failed.stdout, /restored/);
  assert.match(failed.stderr, /^the database was not replaced, the old one goes on: /);
  assert.deepStrictEqual(listing(), before);
  assert.deepStrictEqual(live(), liveBefore);
  assert.strictEqual(fs.readFileSync(path.join(state, 'data.db-shm', 'kept'), 'utf8'), 'an operator\'s file');
});

// Between the restore's first look and its swap, through the copy's stop.sh:
// a build uploaded just before the stop, which the server's own backup
// does not hold, is seen once the server is stopped: refused, the old
// database started again. Then stop.sh says it stopped the server, but
// another start (a service manager, an operator's shell) put one on the
// database again at once: it would keep the old file open while data.db
// is replaced, its uploads going to the unlinked file. The restore looks
// for itself and is refused.
test('on SQLite a build uploaded while the copy is read stops the restore before the server is stopped; one uploaded just before the stop, or a server started again after it, stops it after, the server started again; nothing changed', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const { work, dir, env, shell, base, token, upload, opens, state, pid } = await liveServer(t, modules);
  const curl = (file, note) => `curl -fsS -o '${file}' -H 'content-type: application/json' -H 'Authorization: Bearer ${token}' --data '${JSON.stringify({ data: { character: 'ayaka', buildinfo: JSON.stringify({ note }) } })}' ${base}/api/dbuilds/\n`;

  // The copy's restore reads the running server's settings once the copy is
  // read and the first look made: a hook there uploads, once.
  fs.appendFileSync(
    path.join(dir, 'operator', 'settings.js'),
    `\n{\n  const hook = require('path').join(__dirname, '..', 'before-look');\n  const given = module.exports.restartEnvironment;\n  module.exports.restartEnvironment = (...args) => {\n    if (require('fs').existsSync(hook)) {\n      require('child_process').execFileSync('bash', [hook], { stdio: 'ignore' });\n      require('fs').rmSync(hook);\n    }\n    return given(...args);\n  };\n}\n`,
  );
  const older = path.join(work, 'older.db');
  const olderCopy = await command(dir, 'backup.sh', [older], shell);
  assert.strictEqual(olderCopy.status, 0, olderCopy.stderr);
  const whileRead = path.join(work, 'while-read.json');
  fs.writeFileSync(path.join(dir, 'before-look'), curl(whileRead, 'while the copy was read'));
  const running = pid();
  const early = await command(dir, 'restore.sh', [older], shell);
  assert.strictEqual(early.status, 1, early.stdout);
  assert.ok(!fs.existsSync(path.join(dir, 'before-look')), 'the hook ran');
  const reading = JSON.parse(fs.readFileSync(whileRead, 'utf8')).data.id;
  assert.match(early.stderr, new RegExp(`^.*older\\.db: 1 live build \\(id ${reading}\\) would be removed: .*; 1 of them uploaded after the restore's first look\\. To restore it all the same, run again with --replace-links; nothing changed, the server left running$`, 'm'));
  assert.strictEqual(pid(), running, 'the server was stopped');
  assert.strictEqual(await opens(reading), 'while the copy was read');

  const own = path.join(work, 'own.db');
  const backedUp = await command(dir, 'backup.sh', [own], shell);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  // The copy's stop.sh: a hook before the real one and one after it, each once.
  fs.renameSync(path.join(dir, 'stop.sh'), path.join(dir, 'stop-first.sh'));
  fs.writeFileSync(
    path.join(dir, 'stop.sh'),
    '#!/usr/bin/env bash\nhere=$(dirname "$0")\nhook() { if [ -e "$here/$1" ]; then bash "$here/$1" >/dev/null 2>&1; rm "$here/$1"; fi; }\nhook before-stop\n"$here/stop-first.sh" "$@" || exit\nhook after-stop\nexit 0\n',
    { mode: 0o755 },
  );
  const uploaded = path.join(work, 'uploaded.json');
  fs.writeFileSync(path.join(dir, 'before-stop'), curl(uploaded, 'just before the stop'));
  let before = pid();
  const late = await command(dir, 'restore.sh', [own], shell);
  assert.strictEqual(late.status, 1, late.stdout);
  const racing = JSON.parse(fs.readFileSync(uploaded, 'utf8')).data.id;
  assert.match(late.stderr, new RegExp(`^the database was not replaced, the old one goes on: 1 live build \\(id ${racing}\\) would be removed: .*; 1 of them uploaded after the restore's first look\\. To restore it all the same, run again with --replace-links\nthe look just before the stop found none of them: answered while the server stopped, they keep the old database, and the server is started again on it$`, 'm'));
  assert.notStrictEqual(pid(), before);
  assert.strictEqual(await opens(racing), 'just before the stop');

  const after = await upload('after the backup');
  fs.writeFileSync(path.join(dir, 'after-stop'), `LUMIVANE_SERVER_PORT=${env.LUMIVANE_SERVER_PORT} '${path.join(dir, 'run.sh')}'\n`);
  before = pid();
  const restored = await command(dir, 'restore.sh', ['--replace-links', own], shell);
  assert.strictEqual(restored.status, 1, restored.stdout);
  assert.match(restored.stderr, /^the server did not stop: nothing changed$/m);
  assert.ok(!fs.existsSync(path.join(dir, 'after-stop')), 'the stop was tried');
  assert.notStrictEqual(pid(), before);
  assert.deepStrictEqual(await Promise.all([racing, after].map(opens)), ['just before the stop', 'after the backup']);
  assert.ok((await upload('after the restore')) > after);
  assert.deepStrictEqual(fs.readdirSync(state).filter((f) => f.includes('.restore-')), []);
});

// The database's definitions and its builds, read beside the running server.
function databaseOf(file) {
  const Database = require('better-sqlite3');
  const db = new Database(file, { readonly: true });
  try {
    return {
      definitions: db.prepare('SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name').all(),
      builds: db.prepare('SELECT id, character, buildinfo, verified FROM dbuilds ORDER BY id').all(),
    };
  } finally {
    db.close();
  }
}

// The copy's builds' table made again with its id declared as `id` and a
// table constraint `extra`, each row's id as `idValue` gives it.
const rebuiltBuilds = (id, extra = '', idValue = 'id') => (db) => {
  const columns = db.prepare("SELECT name, type FROM pragma_table_info('dbuilds') WHERE name <> 'id' ORDER BY cid").all();
  const names = columns.map((c) => `"${c.name}"`).join(', ');
  db.exec(`CREATE TABLE new_builds (id ${id}, ${columns.map((c) => `"${c.name}" ${c.type}`).join(', ')}${extra ? `, ${extra}` : ''});
    INSERT INTO new_builds (id, ${names}) SELECT ${idValue}, ${names} FROM dbuilds;
    DROP TABLE dbuilds;
    ALTER TABLE new_builds RENAME TO dbuilds;`);
};

test("on SQLite a crafted copy gives rows only: restored under the server's own definitions, uploads 200 above every id handed out, or refused with nothing changed; ids stay below the bound; the server's own backup restores after each", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const Database = require('better-sqlite3');
  const { work, dir, shell, upload, opens, state, pid } = await liveServer(t, modules);
  const live = () => databaseOf(path.join(state, 'data.db'));

  // The server's own backup (the demo's builds 1 to 31), then ids it hands
  // out after it, which a copy's own sequence would hand out again.
  const own = path.join(work, 'own.db');
  const backedUp = await command(dir, 'backup.sh', [own], shell);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  const ownBuilds = databaseOf(own).builds;
  const handedOut = [await upload('after the backup 1'), await upload('after the backup 2')];
  let ours = live();
  let highest = Math.max(...handedOut);

  const cases = [
    // [the copy's fault, its change, what becomes of it: the next id the restore says, or why it is refused]
    ['an extra UNIQUE index on the builds', (db) => db.exec('DELETE FROM dbuilds WHERE id NOT IN (SELECT min(id) FROM dbuilds GROUP BY character); CREATE UNIQUE INDEX one_a_character ON dbuilds (character)'), 'restored'],
    ['a CHECK on the builds', rebuiltBuilds('integer PRIMARY KEY AUTOINCREMENT NOT NULL', `CHECK (buildinfo NOT LIKE '{"note":%')`), 'restored'],
    ['builds without AUTOINCREMENT', rebuiltBuilds('integer PRIMARY KEY NOT NULL'), 'restored'],
    ['a TEXT id', rebuiltBuilds('text PRIMARY KEY', '', 'CAST(id AS TEXT)'), 'restored'],
    ['a TEXT id left empty', (db) => { rebuiltBuilds('text PRIMARY KEY', '', 'CAST(id AS TEXT)')(db); db.exec("INSERT INTO dbuilds (id, character, buildinfo, verified) VALUES (NULL, 'ayaka', '{}', 0)"); }, /the copy's row of dbuilds, column id: is empty/],
    ['a record that is no object', (db) => db.exec("UPDATE dbuilds SET buildinfo = '[7]' WHERE id = 7"), /the copy's row of dbuilds with id 7, column buildinfo: refused as an upload: "buildinfo" is not an object/],
    ['a flag that is no flag', (db) => db.exec("UPDATE dbuilds SET verified = 'yes' WHERE id = 8"), /the copy's row of dbuilds with id 8, column verified: "yes" is not true or false/],
    ['a build at the bound', (db) => db.exec('UPDATE dbuilds SET id = 2147483647 WHERE id = 31'), /the copy holds id 2147483647, which leaves fewer than 1000000 ids below the bound 2147483647/],
    ['its sequence near the bound', (db) => db.exec("UPDATE sqlite_sequence SET seq = 2146483648 WHERE name = 'dbuilds'"), /its sequence of build ids \(sqlite_sequence\) holds id 2146483648, which leaves fewer than 1000000/],
    ['its mark near the bound', (db, file) => fs.writeFileSync(`${file}.ids`, '2146483648\n'), /its mark .*crafted\.db\.ids holds id 2146483648, which leaves fewer than 1000000/],
  ];
  for (const [fault, change, outcome] of cases) {
    const file = path.join(work, 'crafted.db');
    fs.rmSync(`${file}.ids`, { force: true });
    fs.copyFileSync(own, file);
    const db = new Database(file);
    change(db, file);
    db.close();
    const before = pid();
    const restored = await command(dir, 'restore.sh', ['--replace-links', file], shell);
    if (outcome !== 'restored') {
      assert.strictEqual(restored.status, 1, `${fault}: ${restored.stdout}`);
      assert.match(restored.stderr, outcome, fault);
      assert.match(restored.stderr, /; nothing changed$/m, fault);
      assert.strictEqual(pid(), before, fault);
      assert.deepStrictEqual(live(), ours, fault);
      assert.deepStrictEqual(fs.readdirSync(state).filter((f) => f.includes('.restore-')), [], fault);
      continue;
    }
    assert.strictEqual(restored.status, 0, `${fault}: ${restored.stderr}`);
    assert.match(restored.stdout, new RegExp(`the next upload takes id ${highest + 1}\\n`), fault);
    assert.deepStrictEqual(live().definitions, ours.definitions, `${fault}: the server's own definitions`);
    // Two builds of one character, each a note the copy's CHECK refuses.
    const after = [await upload(`${fault} 1`), await upload(`${fault} 2`)];
    assert.deepStrictEqual(after, [highest + 1, highest + 2], fault);
    highest += 2;
    assert.deepStrictEqual(await Promise.all(after.map(opens)), [`${fault} 1`, `${fault} 2`], fault);

    const back = await command(dir, 'restore.sh', ['--replace-links', own], shell);
    assert.strictEqual(back.status, 0, `${fault}, the server's own backup after it: ${back.stderr}`);
    assert.deepStrictEqual(live().builds, ownBuilds, fault);
    assert.deepStrictEqual(await Promise.all(after.map(opens)), [404, 404], fault);
    ours = live();
  }
  assert.strictEqual(await upload('at the end'), highest + 1);
});

// A lost machine: the new machine's server started once on an empty
// database, then the lost one's daily copy restored into it. The copy's
// builds came on three days (its newest 3 hours old); the lost machine
// went on handing out ids after it, at a rate the copy does not tell.
test("on SQLite a lost machine's copy restored with --lost-machine: its builds open, the ids the lost machine may have handed out since answer 404, and the next upload takes the id past them", async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const Database = require('better-sqlite3');
  const { work, dir, shell, upload, opens } = await liveServer(t, modules, { demo: false });
  // The server's own tables, its backup of them, holding the lost machine's builds.
  const copy = path.join(work, 'lumivane.db');
  const backedUp = await command(dir, 'backup.sh', [copy], shell);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  const db = new Database(copy);
  const insert = db.prepare("INSERT INTO dbuilds (id, character, buildinfo, verified, created_at, updated_at) VALUES (?, 'ayaka', ?, 0, ?, ?)");
  const now = Date.now();
  let top = 0;
  db.transaction(() => {
    for (const [count, hours] of [[1200, 55], [1500, 30], [900, 3]])
      for (let k = 0; k < count; k++) {
        top += 1;
        const at = now - hours * 3600000 + k * 1000;
        insert.run(top, JSON.stringify({ note: `copy ${top}` }), at, at);
      }
  })();
  db.close();

  const restored = await command(dir, 'restore.sh', ['--lost-machine', copy], shell);
  assert.strictEqual(restored.status, 0, restored.stderr);
  assert.match(restored.stdout, new RegExp(`\\nnext id ${top + 10000001}: ids ${top + 1}-${top + 10000000} skipped, as the lost machine may have handed them out\\n`));
  const next = await upload('uploaded on the new machine');
  assert.strictEqual(next, top + 10000001);
  assert.deepStrictEqual(await Promise.all([1, top, top + 1, top + 5000000, top + 10000000, next].map(opens)), ['copy 1', `copy ${top}`, 404, 404, 404, 'uploaded on the new machine']);
});

// The processes whose parent is pid, by their command lines.
function childrenOf(pid) {
  const children = [];
  for (const name of fs.readdirSync('/proc').filter((n) => /^[0-9]+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) children.push({ pid: Number(name), args: fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0') });
    } catch (e) {
      // ended meanwhile
    }
  }
  return children;
}

test('on SQLite a restore killed outright once it has stopped the server: the server comes back by itself on the database as it was, the new file removed, said in restore-restart.log', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const { work, dir, shell, upload, opens, state, pid } = await liveServer(t, modules);
  const own = path.join(work, 'own.db');
  const backedUp = await command(dir, 'backup.sh', [own], shell);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  const kept = await upload('after the backup');
  const leftovers = () => fs.readdirSync(state).filter((f) => f.includes('.restore-'));
  const before = pid();

  // Killed while its stop.sh runs: the server stops all the same, and the
  // database is the one before.
  const held = spawn('bash', [path.join(dir, 'restore.sh'), '--replace-links', own], { env: shell, cwd: os.tmpdir(), stdio: 'ignore' });
  const ended = new Promise((resolve) => held.on('close', resolve));
  t.after(() => held.exitCode === null && held.kill('SIGKILL'));
  const stopping = await until(() => childrenOf(held.pid).find((c) => c.args.some((a) => a.endsWith('stop.sh'))), 120000);
  assert.ok(stopping, 'the restore stops the server');
  held.kill('SIGKILL');
  await ended;

  const log = () => (fs.existsSync(path.join(state, 'restore-restart.log')) ? fs.readFileSync(path.join(state, 'restore-restart.log'), 'utf8') : 'no log');
  const back = await until(async () => {
    try {
      return / started\n$/.test(log()) && pid() !== before && (await opens(kept)) === 'after the backup';
    } catch (e) {
      return false;
    }
  }, 300000);
  assert.ok(back, `the server is back by itself: ${log()}`);
  assert.deepStrictEqual(leftovers(), []);
  assert.match(log(), new RegExp(`^[^ ]+ the restore \\(pid ${held.pid}\\) ended before it started the server again: starting it\\n[^ ]+ removed what a restore killed earlier left: \\.data\\.db\\.restore-${held.pid}\\n`));
  assert.ok(!fs.existsSync(path.join(state, 'restore.restart')));
});

// --postgres is a flag among others: after --replace-links it still sends
// the restore to PostgreSQL (here a folder with no cluster says so), never
// to the SQLite restore, which would refuse it as a usage mistake. A folder
// moved into its cluster is restored there without the flag (here its
// cluster's settings, the cluster not running).
test('restore.sh takes --postgres wherever it stands among the flags, and a moved folder as --postgres', async (t) => {
  // The PostgreSQL restore needs the server's PostgreSQL package before it says anything else.
  if (!installed(t, () => require('pg'))) return;
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-flags-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  const copy = path.join(state, 'copy.db');
  fs.writeFileSync(copy, 'not a copy');
  const moved = () => {
    fs.writeFileSync(path.join(state, 'database'), 'postgres\n');
    fs.mkdirSync(path.join(state, 'pg'));
    fs.writeFileSync(path.join(state, 'pg', 'password'), 'cluster-pw\n');
  };
  for (const [flags, folder, reason] of [
    [['--postgres', '--replace-links'], null, /no cluster of run\.sh --postgres/],
    [['--replace-links', '--postgres'], null, /no cluster of run\.sh --postgres/],
    [['--replace-links'], moved, /the database cannot be read: connect ENOENT .*\/pg\/run\//],
  ]) {
    if (folder) folder();
    const r = await runCommand(SERVER, 'restore.sh', [...flags, copy], { ...SHELL, LUMIVANE_DATA_DIR: state }, { cwd: os.tmpdir(), ms: 60000 });
    assert.notEqual(r.status, 0, flags.join(' '));
    assert.match(r.stderr, reason, `${flags.join(' ')}: ${r.stderr}`);
  }
});
