// node --test server/test: backup.sh on SQLite, offline, on a copy of
// server/ with a state folder of its own. A copy made while another
// connection writes as the server's does is whole and private, and the
// writes go in while it is made; a copy that runs out of room, or is
// stopped by a signal, fails, says why and leaves the backup's name as it was.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, SERVER } = require('./support/strapi');
const { until } = require('./support/until');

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
function backup(dir, target, { room, earlier = '', after = '', env: more = {} } = {}) {
  const env = { ...Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('DATABASE_'))), ...more };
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
  // A file complete in itself: in rollback-journal mode (its header's write
  // and read versions 1, where WAL's are 2), nothing beside it.
  const header = Buffer.alloc(20);
  const fd = fs.openSync(target, 'r');
  fs.readSync(fd, header, 0, 20, 0);
  fs.closeSync(fd);
  assert.deepStrictEqual([header[18], header[19]], [1, 1]);
  assert.deepStrictEqual(fs.readdirSync(folder), ['lumivane.db']);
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

test('on SQLite a backup stopped part-way by SIGTERM, Ctrl-C (SIGINT) or a hang-up (SIGHUP) writes nothing: no part beside the name, the earlier copy as it was', async (t) => {
  const made = serverWithBuilds(t, 40000);
  if (!made) return;
  const { work, dir, file, db } = made;
  db.pragma('wal_checkpoint(TRUNCATE)');
  const { STEP_BYTES } = require('../operator/backup');
  const whole = fs.statSync(file).size;
  const folder = path.join(work, 'backups');
  fs.mkdirSync(folder);
  const target = path.join(folder, 'lumivane.db');
  const after = path.join(work, 'after');
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    // Held still as soon as its part is seen; signalled only with more than a
    // step of the copy left (else let go to finish, and tried again).
    for (let tries = 1; ; tries++) {
      const copying = backup(dir, target, { earlier: "yesterday's copy", after });
      let part;
      await until(() => (part = partsIn(folder).find((name) => /^\.lumivane\.db\.part-[0-9]+$/.test(name))), 60000);
      assert.ok(part, 'no part was written');
      const pid = Number(part.slice(part.lastIndexOf('-') + 1));
      process.kill(pid, 'SIGSTOP');
      const size = fs.statSync(path.join(folder, part), { throwIfNoEntry: false })?.size;
      if (size !== undefined && size + 2 * STEP_BYTES < whole) {
        process.kill(pid, signal);
        process.kill(pid, 'SIGCONT');
        const stopped = await copying;
        assert.strictEqual(stopped.status, 130, `${signal}: ${stopped.stdout}`);
        assert.match(stopped.stderr, new RegExp(`^stopped by ${signal}: nothing written$`, 'm'));
        assert.strictEqual(fs.readFileSync(after, 'utf8'), "lumivane.db\nyesterday's copy", signal);
        break;
      }
      process.kill(pid, 'SIGCONT');
      assert.strictEqual((await copying).status, 0);
      assert.ok(tries < 10, `the copy was past its last steps each time it was seen (${size} of ${whole} bytes)`);
    }
  }
});

// The calls an operator command made, noted by support/record-calls.js.
const RECORD = path.join(__dirname, 'support', 'record-calls.js');
function recorded(work) {
  const file = path.join(work, `calls-${crypto.randomBytes(4).toString('hex')}`);
  return {
    env: { NODE_OPTIONS: `--require ${RECORD}`, LUMIVANE_TEST_CALLS: file },
    calls: () => fs.readFileSync(file, 'utf8').trim().split('\n').map((line) => JSON.parse(line)),
  };
}

test("on SQLite a copy takes the backup's name once flushed to the disk, and the folder is flushed after the rename", async (t) => {
  const made = serverWithBuilds(t, 300);
  if (!made) return;
  const { work, dir } = made;
  const target = path.join(work, 'lumivane.db');
  const { env, calls } = recorded(work);
  const started = Date.now();
  const done = await backup(dir, target, { env });
  const took = (Date.now() - started) / 1000;
  assert.strictEqual(done.status, 0, done.stderr);
  // What it says of the copy: its builds, its size and how long it took.
  const [, builds, megabytes, seconds] = /^backed up ([0-9]+) builds into .* \(([0-9.]+) MB, ([0-9.]+) s\)\n$/.exec(done.stdout) || [];
  assert.deepStrictEqual([Number(builds), megabytes], [300, (fs.statSync(target).size / 1048576).toFixed(1)], done.stdout);
  assert.ok(Number(seconds) <= took, `${done.stdout}: it took ${took} s`);
  const noted = calls();
  const renamed = noted.findIndex((c) => c.renamed && c.renamed[1] === target);
  assert.ok(renamed > 0, JSON.stringify(noted));
  const part = noted[renamed].renamed[0];
  assert.strictEqual(path.dirname(part), work);
  // Its last bytes before the rename, and the rename itself after it.
  assert.ok(noted.slice(0, renamed).some((c) => c.flushed === part), `the copy flushed before its rename: ${JSON.stringify(noted)}`);
  assert.ok(noted.slice(renamed + 1).some((c) => c.flushed === work), `the folder flushed after the rename: ${JSON.stringify(noted)}`);
});

test("on SQLite backup.sh refuses the live database's own files as the backup, named or through a linked folder, changing nothing", async (t) => {
  const made = serverWithBuilds(t, 300);
  if (!made) return;
  const { work, dir, file, db } = made;
  const { writeMark, readMark } = require('../src/lib/uploads/ids');
  writeMark(`${file}.ids`, 4242);
  fs.symlinkSync(path.join(dir, '.tmp'), path.join(work, 'linked'));
  const builds = db.prepare('SELECT count(*) AS n, sum(length(buildinfo)) AS bytes FROM dbuilds').get();
  // [the name given, whether it is refused]
  const rows = [
    [file, true],
    [`${file}.ids`, true],
    [`${file}-journal`, true],
    [`${file}-wal`, true],
    [`${file}-shm`, true],
    [path.join(work, 'linked', 'data.db'), true],
    [path.join(work, 'linked', 'data.db.ids'), true],
    // A link under the name is replaced by the copy, never written through.
    [path.join(work, 'link-to-data.db'), false],
  ];
  fs.symlinkSync(file, path.join(work, 'link-to-data.db'));
  for (const [target, refused] of rows) {
    const done = await backup(dir, target);
    if (refused) {
      assert.strictEqual(done.status, 1, `${target}: ${done.stdout}`);
      assert.match(done.stderr, /is the live database's own file/, target);
    } else {
      assert.strictEqual(done.status, 0, `${target}: ${done.stderr}`);
      assert.ok(fs.lstatSync(target).isFile(), target);
    }
    assert.deepStrictEqual(db.prepare('SELECT count(*) AS n, sum(length(buildinfo)) AS bytes FROM dbuilds').get(), builds, target);
    assert.strictEqual(db.pragma('integrity_check', { simple: true }), 'ok', target);
    assert.strictEqual(readMark(`${file}.ids`), 4242, target);
    assert.deepStrictEqual(partsIn(path.join(dir, '.tmp')), [], target);
  }
});

test("on SQLite a copy of a damaged database, with several problems or exactly one, is refused, saying why, and the last good copy keeps the backup's name", async (t) => {
  // [what, a character as the index holds it, then as it is damaged]: an
  // index whose entries no longer match their builds (SQLite reads on, only
  // its integrity check sees it); c17 stands for three builds, lone for one.
  const damages = [
    ['several problems', 'c17', 'c71', /^the copy fails SQLite's integrity check: row [0-9]+ missing from index dbuilds_character; row [0-9]+ missing/],
    ['exactly one problem', 'lone', 'lona', /^the copy fails SQLite's integrity check: row 301 missing from index dbuilds_character$/m],
  ];
  for (const [what, from, to, says] of damages) {
    const made = serverWithBuilds(t, 300);
    if (!made) return;
    const { work, dir, file, db } = made;
    db.prepare("INSERT INTO dbuilds (character, buildinfo) VALUES ('lone', 'one of its kind')").run();
    db.exec('CREATE INDEX dbuilds_character ON dbuilds (character)');
    const { rootpage } = db.prepare("SELECT rootpage FROM sqlite_master WHERE name = 'dbuilds_character'").get();
    const pageSize = db.pragma('page_size', { simple: true });
    db.pragma('wal_checkpoint(TRUNCATE)');
    const fd = fs.openSync(file, 'r+');
    const page = Buffer.alloc(pageSize);
    fs.readSync(fd, page, 0, pageSize, (rootpage - 1) * pageSize);
    const at = page.indexOf(from);
    assert.ok(at > 0, `the index holds ${from}`);
    fs.writeSync(fd, Buffer.from(to), 0, to.length, (rootpage - 1) * pageSize + at);
    fs.closeSync(fd);
    fs.mkdirSync(path.join(work, 'backups'));
    const target = path.join(work, 'backups', 'lumivane.db');
    const after = path.join(work, 'after');
    const failed = await backup(dir, target, { earlier: 'the last good copy', after });
    assert.strictEqual(failed.status, 1, `${what}: ${failed.stdout}`);
    assert.match(failed.stderr, says, what);
    assert.strictEqual(fs.readFileSync(after, 'utf8'), 'lumivane.db\nthe last good copy', what);
  }
});

test('on SQLite what a backup killed outright left beside the name is cleared by the next backup to it, once no backup runs under its id', async (t) => {
  const made = serverWithBuilds(t, 300);
  if (!made) return;
  const { work, dir } = made;
  const target = path.join(work, 'lumivane.db');
  // The id of a process that has ended, of one running that is no backup,
  // and of one that stands for a backup running (its command is backup.js).
  const ended = spawnSync(process.execPath, ['-e', 'process.stdout.write(String(process.pid))'], { encoding: 'utf8' }).stdout;
  const wait = ['-e', 'setTimeout(() => {}, 60000)'];
  const other = spawn(process.execPath, wait, { stdio: 'ignore' });
  const running = spawn(process.execPath, [...wait, path.join(dir, 'operator', 'backup.js')], { stdio: 'ignore' });
  t.after(() => [other, running].forEach((child) => child.kill()));
  const left = [`.lumivane.db.part-${ended}`, `.lumivane.db.part-${ended}-journal`, `.lumivane.db.part-${other.pid}`, `.lumivane.db.part-${other.pid}-wal`];
  // Not a leftover of a backup under this name: kept.
  const kept = [`.lumivane.db.part-${running.pid}`, `.other.db.part-${ended}`, `.lumivane.db.part-${ended}.note`, `.lumivane.db.part-v${ended}`, 'lumivane.db.part-1'];
  for (const name of [...left, ...kept]) fs.writeFileSync(path.join(work, name), name);
  const done = await backup(dir, target);
  assert.strictEqual(done.status, 0, done.stderr);
  for (const name of left) assert.match(done.stderr, new RegExp(name.replace(/[.]/g, '\\.')));
  assert.deepStrictEqual(fs.readdirSync(work).filter((name) => name.includes('.part')).sort(), kept.sort());
});

test('backup.sh refuses what it cannot do, saying why, and writes nothing: a usage mistake (status 2), a place or database it cannot use (1); help is its usage', (t) => {
  const made = serverWithBuilds(t, 10);
  if (!made) return;
  const { work, dir } = made;
  const here = path.join(work, 'here');
  fs.mkdirSync(here);
  // Data folders without the server's database: none at all, or another program's.
  const empty = path.join(work, 'empty');
  fs.mkdirSync(empty);
  const foreign = path.join(work, 'foreign');
  fs.mkdirSync(foreign);
  const Database = require('better-sqlite3');
  const other = new Database(path.join(foreign, 'data.db'));
  other.exec('CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)');
  other.close();
  fs.writeFileSync(path.join(work, 'a-file'), 'not a folder');
  fs.mkdirSync(path.join(work, 'a-folder'));
  const usage = /^usage: server\/backup\.sh \[--postgres\] FILE$/m;
  // [arguments, the data folder (the copy's own when null), status, what it says first]
  const rows = [
    [[], null, 2, /^name the file$/m],
    [[''], null, 2, /^name the file$/m],
    [['--postgress'], null, 2, /^unknown arguments: --postgress$/m],
    [['--postgress', 'copy.db'], null, 2, /^unknown arguments: --postgress copy\.db$/m],
    [['--postgres', '--sqlite'], null, 2, /^unknown arguments: --sqlite$/m],
    [['copy.db', 'other.db'], null, 2, /^unknown arguments: copy\.db other\.db$/m],
    [[path.join(work, 'missing', 'copy.db')], null, 1, new RegExp(`^no folder ${path.join(work, 'missing')}$`, 'm')],
    [[path.join(work, 'a-file', 'copy.db')], null, 1, new RegExp(`^no folder ${path.join(work, 'a-file')}$`, 'm')],
    [[path.join(work, 'a-folder')], null, 1, new RegExp(`^${path.join(work, 'a-folder')} is not a file$`, 'm')],
    [['copy.db'], empty, 1, new RegExp(`^no database at ${path.join(empty, 'data.db')}: start the server once`)],
    [['copy.db'], foreign, 1, /^the copy holds no table of builds \(dbuilds\): not the server's database$/m],
    [['--postgres', 'copy.db'], empty, 1, new RegExp(`^no cluster of run\\.sh --postgres in ${empty} \\(ENOENT\\): start it with server/run\\.sh --postgres$`, 'm')],
  ];
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('DATABASE_')));
  for (const [args, data, status, says] of rows) {
    const done = spawnSync('bash', [path.join(dir, 'backup.sh'), ...args], { cwd: here, env: data ? { ...env, LUMIVANE_DATA_DIR: data } : env, encoding: 'utf8', timeout: 60000 });
    const what = `backup.sh ${args.join(' ')}${data ? ` (data folder ${path.basename(data)})` : ''}`;
    assert.deepStrictEqual([done.status, done.stdout], [status, ''], `${what}: ${done.stderr}`);
    assert.match(done.stderr, says, what);
    // A mistake in the words says the usage too (an empty name is found where the name is read).
    if (status === 2 && args[0] !== '') assert.match(done.stderr, usage, what);
    assert.deepStrictEqual(fs.readdirSync(here), [], what);
  }
  assert.deepStrictEqual(fs.readdirSync(path.join(work, 'a-folder')), []);
  for (const args of [['--help'], ['help'], ['-h'], ['--postgres', 'help']]) {
    const done = spawnSync('bash', [path.join(dir, 'backup.sh'), ...args], { cwd: here, env, encoding: 'utf8', timeout: 60000 });
    assert.deepStrictEqual([done.status, done.stderr], [0, ''], args.join(' '));
    assert.match(done.stdout, usage, args.join(' '));
  }
});
