// node --test server/test: a build's id is never handed out twice, a
// restored database's included (src/lib/uploads/ids.js). Backup, upload, restore,
// upload: the last upload's id is above the one the restore lost, whose
// share link then opens nothing. SQLite offline, restored with the server
// stopped as the guide says; PostgreSQL on the cluster of run.sh --postgres
// when dev.sh's pass names it (LUMIVANE_TEST_PG_STATE), in a schema of the
// test's own, restored under the running server.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { promisify } = require('node:util');
const { installed } = require('./support/installed');
const { scratchSchema } = require('./support/cluster');
const { startServer, freePort, runCommand, uploadNote, SERVER } = require('./support/strapi');
const { endedAtEnd } = require('./support/child');

const run = promisify(execFile);
const record = (n) => JSON.stringify({ character: 'ayaka', weaponref: n, note: `upload ${n}` });

// A build's share link opens it (200) or nothing (404), never another's.
async function opens(base, id) {
  const res = await fetch(`${base}/api/dbuilds/${id}`);
  const body = await res.json();
  return res.status === 200 ? JSON.parse(body.data.attributes.buildinfo).note : res.status;
}

function workDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-ids-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('on SQLite an upload after a restore takes an id above every id handed out before it', async (t) => {
  const Database = installed(t, () => require('better-sqlite3'));
  if (!Database) return;
  const dir = workDir(t);
  const settings = { DATABASE_FILENAME: path.join(dir, 'data.db') };
  const first = await startServer(t, settings);
  const kept = await first.upload('ayaka', record(1));
  // The guide's backup (sqlite3's .backup is this same online copy).
  const db = new Database(settings.DATABASE_FILENAME, { readonly: true });
  await db.backup(path.join(dir, 'copy.db'));
  db.close();
  const lost = await first.upload('ayaka', record(2));
  await first.stop();
  fs.copyFileSync(path.join(dir, 'copy.db'), settings.DATABASE_FILENAME);
  const second = await startServer(t, settings);
  assert.deepStrictEqual([await opens(second.base, kept), await opens(second.base, lost)], ['upload 1', 404]);
  const next = await second.upload('ayaka', record(3));
  assert.ok(next > lost, `the upload after the restore took ${next}, the lost one had ${lost}`);
  assert.strictEqual(await opens(second.base, lost), 404);
});

function postgresBin(name) {
  const dirs = fs.existsSync('/usr/lib/postgresql') ? fs.readdirSync('/usr/lib/postgresql').sort((a, b) => Number(b) - Number(a)) : [];
  const found = dirs.map((v) => path.join('/usr/lib/postgresql', v, 'bin', name)).find((file) => fs.existsSync(file));
  return found || name;
}

test('on PostgreSQL an upload after a restore under the running server takes an id above every id handed out before it', async (t) => {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  const { cluster, schema, database } = await scratchSchema(t, pg, state, 'ids_test');
  const server = await startServer(t, database);
  const tools = { env: { ...process.env, PGPASSWORD: cluster.password } };
  const connect = ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user];
  const dump = path.join(workDir(t), 'copy.dump');
  const kept = await server.upload('ayaka', record(1));
  // The schema of the test only; the guide's backup leaves out the marks' schema likewise.
  await run(postgresBin('pg_dump'), [...connect, '-Fc', '-n', schema, '-f', dump, cluster.database], tools);
  const lost = await server.upload('ayaka', record(2));
  await run(postgresBin('pg_restore'), [...connect, '--clean', '--if-exists', '--single-transaction', '-n', schema, '-d', cluster.database, dump], tools);
  assert.deepStrictEqual([await opens(server.base, kept), await opens(server.base, lost)], ['upload 1', 404]);
  const next = await server.upload('ayaka', record(3));
  assert.ok(next > lost, `the upload after the restore took ${next}, the lost one had ${lost}`);
  assert.strictEqual(await opens(server.base, lost), 404);
});

test('a mark that cannot be put in place leaves the one before it and no part-written file, and its own failure told', (t) => {
  const { writeMark, readMark } = require('../src/lib/uploads/ids');
  const dir = workDir(t);
  const file = path.join(dir, 'data.db.ids');
  writeMark(file, 41);
  // Its new file written, the rename refused (as a disk refuses the write
  // itself): a folder in the way of the file's name.
  const blocked = path.join(dir, 'blocked.ids');
  fs.mkdirSync(path.join(blocked, 'inside'), { recursive: true });
  assert.throws(() => writeMark(blocked, 42), (e) => ['EISDIR', 'ENOTEMPTY', 'EEXIST'].includes(e.code));
  assert.strictEqual(readMark(file), 41);
  assert.deepStrictEqual(fs.readdirSync(dir).sort(), ['blocked.ids', 'data.db.ids']);
  // Its new file never made: the write's own failure comes out, not the clean-up's.
  const nowhere = path.join(file, 'inside.ids');
  assert.throws(() => writeMark(nowhere, 43), (e) => e.code === 'ENOTDIR' && e.syscall === 'open');
});

test('the mark written again and again, flushed with its folder, leaves no file open (a leak per upload ran the process out of files)', (t) => {
  if (!fs.existsSync('/proc/self/fd')) return t.skip('counts the open files in /proc/self/fd (Linux)');
  const { writeMark, readMark } = require('../src/lib/uploads/ids');
  const file = path.join(workDir(t), 'data.db.ids');
  const open = () => fs.readdirSync('/proc/self/fd').length;
  writeMark(file, 1);
  const before = open();
  for (let id = 2; id <= 300; id += 1) writeMark(file, id);
  assert.strictEqual(readMark(file), 300);
  assert.strictEqual(open(), before);
});

// A damaged mark stops the start naming the file and what to write into
// it: the command it gives, run as given from anywhere, puts there the
// highest id the database holds (the sequence's, above the builds' once
// the top build is removed), and the mark reads again. The data folder's
// path with a space and a quote, as a shell must be given it.
test('a damaged ids mark stops the start with the command that writes the highest id its database holds into it', async (t) => {
  const Database = installed(t, () => require('better-sqlite3'));
  if (!Database) return;
  const { readMark, readLiveMark, markFile } = require('../src/lib/uploads/ids');
  const folder = path.join(workDir(t), "the players' data");
  fs.mkdirSync(folder);
  const database = path.join(folder, 'data.db');
  const db = new Database(database);
  db.exec('CREATE TABLE dbuilds (id integer PRIMARY KEY AUTOINCREMENT, character varchar(255), buildinfo text)');
  for (let n = 1; n <= 7; n += 1) db.prepare('INSERT INTO dbuilds (character, buildinfo) VALUES (?, ?)').run('ayaka', record(n));
  db.exec('DELETE FROM dbuilds WHERE id = 7');
  db.close();
  const mark = markFile(database);
  for (const [damage, bytes] of [
    ['empty', ''],
    ['NUL bytes', '\0\0\0\0'],
    ['not a number', 'seven\n'],
  ]) {
    fs.writeFileSync(mark, bytes);
    let said = '';
    assert.throws(() => readLiveMark(mark), (e) => (said = e.message) && true);
    assert.ok(said.startsWith(`${mark} should hold the highest build id handed out, and holds ${JSON.stringify(bytes)}: with the server stopped, write into it the highest id ${database} holds`), `${damage}: ${said}`);
    const command = said.slice(said.indexOf('cd '));
    const { stdout } = await run('bash', ['-c', command], { cwd: os.tmpdir() });
    assert.strictEqual(stdout, '7\n', damage);
    assert.strictEqual(readMark(mark), 7, damage);
  }
});

// The same by its effect: run.sh's start on a damaged mark ends saying so
// with the command; the command run as given, the start comes up and the
// next upload's id is above every id handed out, the removed top build's
// too.
test("run.sh refuses a start on a damaged ids mark, giving the command; after it the start comes up and hands out no id again", { timeout: 600000 }, async (t) => {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const Database = require('better-sqlite3');
  const data = path.join(workDir(t), 'data');
  fs.mkdirSync(data, { mode: 0o700 });
  endedAtEnd(t, data);
  const port = await freePort();
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_DATA_DIR: data, LUMIVANE_SERVER_PORT: String(port) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE|DATA_DIR|SERVER_PORT|TEST_RUN))/.test(name)) delete env[name];
  const command = (name) => runCommand(SERVER, name, [], env, { cwd: os.tmpdir(), ms: 300000 });
  t.after(() => command('stop.sh'));
  const started = await command('run.sh');
  assert.strictEqual(started.status, 0, started.stderr);
  const token = fs.readFileSync(path.join(data, 'access-token'), 'utf8');
  const ids = [];
  for (let n = 1; n <= 3; n += 1) ids.push((await uploadNote(`http://127.0.0.1:${port}`, token, `before ${n}`)).id);
  assert.strictEqual((await command('stop.sh')).status, 0);
  const db = new Database(path.join(data, 'data.db'));
  db.prepare('DELETE FROM dbuilds WHERE id = ?').run(Math.max(...ids));
  db.close();
  fs.writeFileSync(path.join(data, 'data.db.ids'), '');

  const refused = await command('run.sh');
  assert.notStrictEqual(refused.status, 0, refused.stdout);
  const said = `${refused.stdout}${refused.stderr}`;
  assert.match(said, new RegExp(`${path.join(data, 'data.db.ids').replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} should hold the highest build id handed out, and holds "": with the server stopped, write into it the highest id`));
  const remedy = /(cd .*)$/m.exec(said)[1];
  const { stdout } = await run('bash', ['-c', remedy], { cwd: os.tmpdir() });
  assert.strictEqual(Number(stdout), Math.max(...ids));
  const again = await command('run.sh');
  assert.strictEqual(again.status, 0, again.stderr);
  const next = (await uploadNote(`http://127.0.0.1:${port}`, token, 'after')).id;
  assert.ok(next > Math.max(...ids), `the upload after took id ${next}, handed out before (${ids})`);
});
