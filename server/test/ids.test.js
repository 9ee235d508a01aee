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
const { startServer } = require('./support/strapi');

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
test('a damaged ids mark is refused with the command that writes the highest id its database holds into it', async (t) => {
  const Database = installed(t, () => require('better-sqlite3'));
  if (!Database) return;
  const { readMark, markFile } = require('../src/lib/uploads/ids');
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
    assert.throws(() => readMark(mark), (e) => (said = e.message) && true);
    assert.ok(said.startsWith(`${mark} should hold the highest build id handed out, and holds ${JSON.stringify(bytes)}: with the server stopped, write into it the highest id ${database} holds`), `${damage}: ${said}`);
    const command = said.slice(said.indexOf('cd '));
    const { stdout } = await run('bash', ['-c', command], { cwd: os.tmpdir() });
    assert.strictEqual(stdout, '7\n', damage);
    assert.strictEqual(readMark(mark), 7, damage);
  }
});
