// node --test server/test: backup.sh on SQLite, offline, on a copy of
// server/ with a state folder of its own. A copy made while another
// connection writes as the server's does is whole and private, and the
// writes go in while it is made; a copy that runs out
// of room fails, says why and leaves the backup's name as it was.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, SERVER } = require('./support/strapi');

// A copy of server/ whose .tmp/data.db holds `builds` builds of about 1 KB,
// each unlike the others, and a connection to it made as the server makes
// its own (config/database.js).
function serverWithBuilds(t, builds) {
  if (process.env.LUMIVANE_TEST_PG_STATE) {
    t.skip('tried in the pass on SQLite');
    return null;
  }
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return null;
  const Database = require('better-sqlite3');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-backup-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const dir = path.join(work, 'server');
  copyServer(dir);
  fs.symlinkSync(modules, path.join(dir, 'node_modules'));
  fs.mkdirSync(path.join(dir, '.tmp'));
  const file = path.join(dir, '.tmp', 'data.db');
  const env = (name, fallback) => (name === 'DATABASE_FILENAME' ? file : fallback);
  env.int = (name, fallback) => fallback;
  env.bool = (name, fallback) => fallback;
  const { connection } = require(path.join(dir, 'config', 'database.js'))({ env });
  let db;
  connection.pool.afterCreate(new Database(file), (error, made) => {
    assert.ifError(error);
    db = made;
  });
  t.after(() => db.close());
  db.exec('CREATE TABLE dbuilds (id INTEGER PRIMARY KEY AUTOINCREMENT, character TEXT, buildinfo TEXT)');
  const insert = db.prepare('INSERT INTO dbuilds (character, buildinfo) VALUES (?, ?)');
  db.transaction(() => {
    for (let n = 0; n < builds; ++n) insert.run(`c${n % 97}`, crypto.randomBytes(512).toString('hex'));
  })();
  return { work, dir, file, db };
}

// Whether this process may mount a tmpfs in a mount namespace of its own (as root).
let mounts;
function mountsAllowed() {
  if (mounts === undefined) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mount-'));
    mounts = spawnSync('unshare', ['-m', 'mount', '-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', dir], { stdio: 'ignore' }).status === 0;
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return mounts;
}

// backup.sh in a shell whose umask is 022. With room (KiB), on a disk that
// holds no more than that: a tmpfs of that size on the target's folder, in
// a mount namespace of its own where that is allowed, else a limit on the
// size of any file the command writes; earlier is put under the name before
// (inside that disk), and what is left in the folder and under the name is
// written into the file after.
function backup(dir, target, { room, earlier = '', after = '' } = {}) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('DATABASE_')));
  const run = 'umask 022; [ -z "$4" ] || printf %s "$4" > "$1"; bash "$0" "$1"; status=$?; [ -z "$5" ] || { ls -A "$2"; cat "$1" 2>/dev/null; } > "$5"; exit $status';
  const args = [path.join(dir, 'backup.sh'), target, path.dirname(target), run, earlier, after];
  let command = ['bash', '-c', run];
  if (room && mountsAllowed()) command = ['unshare', '-m', 'bash', '-c', `mount -t tmpfs -o size=${room}k tmpfs "$2" && exec bash -c "$3" "$0" "$@"`];
  else if (room) command = ['bash', '-c', `ulimit -f ${room} && exec bash -c "$3" "$0" "$@"`];
  return new Promise((resolve) => {
    const child = spawn(command[0], [...command.slice(1), ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('close', (status) => resolve({ status, stdout, stderr }));
  });
}

const partsIn = (folder) => fs.readdirSync(folder).filter((name) => name.includes('.part-'));

test('on SQLite a copy made while the server writes holds the database as of one moment, whole and private, and the writes go in while it is made', async (t) => {
  const made = serverWithBuilds(t, 60000);
  if (!made) return;
  const { work, dir, file, db } = made;
  const Database = require('better-sqlite3');
  const folder = path.join(work, 'backups');
  fs.mkdirSync(folder);
  const target = path.join(folder, 'lumivane.db');
  // An upload's transaction as the server runs it: the sequence's move, then the insert.
  const raise = db.prepare("UPDATE sqlite_sequence SET seq = seq WHERE name = 'dbuilds'");
  const insert = db.prepare('INSERT INTO dbuilds (character, buildinfo) VALUES (?, ?)');
  const upload = db.transaction((n) => insert.run('writer', `written ${n}`));
  const before = db.prepare('SELECT count(*) AS n FROM dbuilds').get().n;
  const copying = backup(dir, target);
  let done = null;
  copying.then((result) => (done = result));
  // Writes one after another until the copy is done; each notes how far the
  // copy had got (its file beside the name, and that file's size).
  const writes = [];
  while (!done) {
    const parts = partsIn(folder);
    let failed = null;
    try {
      raise.run();
      upload(writes.length);
    } catch (e) {
      failed = e.message;
    }
    const size = parts.length ? fs.statSync(path.join(folder, parts[0]), { throwIfNoEntry: false })?.size : undefined;
    writes.push({ failed, size });
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.strictEqual(done.status, 0, done.stderr);
  assert.match(done.stdout, /^backed up [0-9]+ builds into /);
  assert.deepStrictEqual(writes.filter((w) => w.failed), []);
  // Writes went in while the copy was part-way, not only before or after
  // it (how long each took is the disk's: eight of these tests at once
  // made some take over a second).
  const whole = fs.statSync(target).size;
  const meanwhile = writes.filter((w) => w.size > 0 && w.size < whole).length;
  assert.ok(meanwhile >= 3, `${meanwhile} of ${writes.length} writes while the copy was part-way`);
  assert.strictEqual(fs.statSync(target).mode & 0o777, 0o600);
  assert.deepStrictEqual(partsIn(folder), []);
  // The copy is the database as of one moment: every build up to its last,
  // byte for byte, and nothing else.
  const copy = new Database(target, { readonly: true });
  t.after(() => copy.close());
  assert.strictEqual(copy.pragma('integrity_check', { simple: true }), 'ok');
  const digest = (d, top) => {
    const hash = crypto.createHash('sha256');
    let n = 0;
    for (const row of d.prepare('SELECT id, character, buildinfo FROM dbuilds WHERE id <= ? ORDER BY id').iterate(top)) {
      hash.update(`${row.id} ${row.character} ${row.buildinfo}\n`);
      n += 1;
    }
    return { n, text: hash.digest('hex') };
  };
  const top = copy.prepare('SELECT max(id) AS top FROM dbuilds').get().top;
  const [inCopy, inDatabase] = [digest(copy, top), digest(db, top)];
  assert.ok(inCopy.n >= before && inCopy.n < before + writes.length, `${inCopy.n} builds in the copy, ${before} before it and ${writes.length} written`);
  assert.strictEqual(inCopy.n, inDatabase.n);
  assert.strictEqual(inCopy.text, inDatabase.text, 'the copy differs from the database up to its last build');
  assert.strictEqual(copy.prepare('SELECT count(*) AS n FROM dbuilds').get().n, inCopy.n);
  assert.ok(fs.existsSync(file));
});

test('on SQLite a copy that runs out of room fails, says why, and leaves the backup\'s name as it was', async (t) => {
  const made = serverWithBuilds(t, 4000);
  if (!made) return;
  const { work, dir } = made;
  const folder = path.join(work, 'backups');
  fs.mkdirSync(folder);
  const target = path.join(folder, 'lumivane.db');
  const after = path.join(work, 'after');
  // [what is under the name before, as a nightly job keeps it]; 1 MiB of
  // room for a copy of about 5 MB.
  for (const earlier of ['', "yesterday's copy"]) {
    const failed = await backup(dir, target, { room: 1024, earlier, after });
    const what = `${earlier ? 'an earlier copy' : 'nothing'} under the name: ${failed.stderr}`;
    assert.strictEqual(failed.status, 1, what);
    assert.strictEqual(failed.stdout, '', what);
    const why = mountsAllowed() ? 'database or disk is full' : 'disk I/O error';
    assert.match(failed.stderr, new RegExp(`^the copy failed, nothing written under ${target.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}: ${why}`), what);
    // The folder holds the earlier copy as it was, or nothing.
    assert.strictEqual(fs.readFileSync(after, 'utf8'), earlier ? `lumivane.db\n${earlier}` : '', what);
  }
});
