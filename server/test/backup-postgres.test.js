// node --test server/test/backup-postgres.test.js, in dev.sh's PostgreSQL
// pass beside restore.test.js (LUMIVANE_TEST_RESTORE_STATE names run.sh's
// cluster): backup.sh on PostgreSQL. A copy is whole, private, without the
// ids mark, and reaches the database with the password in the programs'
// environment only; a failed copy leaves the name as it was and no part; a
// backup killed outright leaves no pg_dump and no session, and the next one
// clears its part. It takes the tables' locks, so it runs one at a time
// with the restores.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { clusterConfig, databaseEnv, aloneOnCluster } = require('./support/cluster');
const { powerCutDisk } = require('./support/power-cut');
const { until } = require('./support/until');
const { postgresProgram } = require('../operator/libpq');
const { MARKS } = require('../src/lib/uploads/ids');

const STATE = process.env.LUMIVANE_TEST_RESTORE_STATE;
const SERVER = path.join(__dirname, '..');
const RECORD = path.join(__dirname, 'support', 'record-calls.js');

// One of server/'s commands, from a shell whose umask is 022 and whose
// DATABASE_* and PG* are only those given (and a data folder that names no
// database of its own beside them: the pass's may serve its cluster); its calls noted
// (support/record-calls.js) into calls. With room (KiB), on a disk that
// holds no more: a tmpfs of that size on the target's folder, in a mount
// namespace of its own. earlier is put under the target's name before, and
// what is left in its folder and under the name is written into after.
function command(name, args, { database, calls, room, target, earlier = '', after = '' } = {}) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !key.startsWith('DATABASE_') && !key.startsWith('PG')));
  Object.assign(env, database, { LT_TARGET: target || '', LT_EARLIER: earlier, LT_AFTER: after });
  if (calls) Object.assign(env, { NODE_OPTIONS: `--require ${RECORD}`, LUMIVANE_TEST_CALLS: calls });
  // Without work after it, the command's own process is the child (bash execs node).
  const run = after
    ? `umask 022; [ -z "$LT_EARLIER" ] || printf %s "$LT_EARLIER" > "$LT_TARGET"; bash "$@"; s=$?
       { ls -A "$(dirname "$LT_TARGET")"; cat "$LT_TARGET" 2>/dev/null; } > "$LT_AFTER"; exit $s`
    : 'umask 022; exec bash "$@"';
  const argv = room ? ['unshare', '-m', 'bash', '-c', `mount -t tmpfs -o size=${room}k tmpfs "$(dirname "$LT_TARGET")" && bash -c "$0" - "$@"`, run] : ['bash', '-c', run, '-'];
  const child = spawn(argv[0], [...argv.slice(1), path.join(SERVER, name), ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const done = new Promise((resolve) => {
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    // Bounds a hung command only.
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
  });
  return { child, done };
}

const noted = (file) => fs.readFileSync(file, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
const listed = (file) => spawnSync(postgresProgram('pg_restore'), ['--list', file], { encoding: 'utf8' });
const partsIn = (folder) => fs.readdirSync(folder).filter((name) => name.includes('.part-'));

function setting(t) {
  if (!STATE) {
    t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), against run.sh --postgres");
    return null;
  }
  const pg = installed(t, () => require('pg'));
  if (!pg) return null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-backup-pg-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  return { pg, cluster: clusterConfig(STATE), work };
}

test('on PostgreSQL a copy is whole, private and without the ids mark, and the password of DATABASE_URL reaches pg_dump through its environment only', async (t) => {
  const set = setting(t);
  if (!set) return;
  const { pg, cluster, work } = set;
  const db = await aloneOnCluster(t, pg, cluster);
  assert.ok((await db.query('SELECT to_regclass($1) IS NOT NULL AS there', [`${MARKS}.handed_out`])).rows[0].there, 'the cluster keeps an ids mark');
  // [how the database is named, backup.sh's options before the file]:
  // run.sh's cluster, and a URL with the password as a parameter (the
  // cluster asks for it).
  const secret = encodeURIComponent(cluster.password);
  // A data folder whose settings.env alone names the database, as a service's does.
  const data = path.join(work, 'data');
  fs.mkdirSync(data, { mode: 0o700 });
  fs.writeFileSync(path.join(data, 'settings.env'), Object.entries(databaseEnv(cluster)).map(([name, value]) => `${name}=${value}\n`).join(''));
  const ways = [
    ['--postgres', { LUMIVANE_DATA_DIR: STATE }, ['--postgres']],
    ['DATABASE_URL with ?password=', { DATABASE_CLIENT: 'postgres', DATABASE_URL: `postgresql://${cluster.user}@/${cluster.database}?host=${encodeURIComponent(cluster.host)}&password=${secret}`, LUMIVANE_DATA_DIR: work }, []],
    ["the data folder's settings.env", { LUMIVANE_DATA_DIR: data }, []],
  ];
  for (const [way, database, options] of ways) {
    const target = path.join(work, `copy-${ways.findIndex(([w]) => w === way)}.dump`);
    const calls = path.join(work, `calls-${crypto.randomBytes(4).toString('hex')}`);
    const { status, stdout, stderr } = await command('backup.sh', [...options, target], { database, calls }).done;
    assert.strictEqual(status, 0, `${way}: ${stderr}`);
    // The builds it says: those the dump holds.
    const [, builds] = /^backed up ([0-9]+) builds into /.exec(stdout) || [];
    const rows = spawnSync(postgresProgram('pg_restore'), ['--data-only', '--table', 'dbuilds', '--file', '-', target], { encoding: 'utf8', maxBuffer: 64 * 1048576 });
    assert.strictEqual(Number(builds), rows.stdout.split('\n').filter((line) => /^[0-9]+\t/.test(line)).length, `${way}: ${stdout}`);
    assert.strictEqual(fs.statSync(target).mode & 0o777, 0o600, way);
    assert.deepStrictEqual(partsIn(work), [], way);
    const contents = listed(target);
    assert.strictEqual(contents.status, 0, contents.stderr);
    assert.match(contents.stdout, / TABLE DATA public dbuilds /, way);
    assert.doesNotMatch(contents.stdout, new RegExp(MARKS), way);
    // Its bytes flushed before it takes the name, the folder after.
    const calls1 = noted(calls);
    const renamed = calls1.findIndex((c) => c.renamed && c.renamed[1] === target);
    assert.ok(renamed > 0 && calls1.slice(0, renamed).some((c) => c.flushed === calls1[renamed].renamed[0]), `${way}: ${JSON.stringify(calls1)}`);
    assert.ok(calls1.slice(renamed + 1).some((c) => c.flushed === work), `${way}: ${JSON.stringify(calls1)}`);
    const started = calls1.filter((c) => c.started && /pg_dump/.test(c.started.join(' ')));
    assert.strictEqual(started.length, 1, way);
    assert.ok(started[0].env.includes('PGPASSWORD'), way);
    for (const c of calls1.filter((call) => call.started)) assert.ok(!c.started.some((arg) => arg.includes(cluster.password) || arg.includes(secret)), `${way}: the password in ${c.started.join(' ')}`);
  }
});

test('on PostgreSQL a copy that fails (no database there, a disk that fills) exits 1, says why, and leaves the name as it was with no part beside it', async (t) => {
  const set = setting(t);
  if (!set) return;
  const { pg, cluster, work } = set;
  await aloneOnCluster(t, pg, cluster);
  const mounts = spawnSync('unshare', ['-m', 'mount', '-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', work], { stdio: 'ignore' }).status === 0;
  // [what fails, the database, room for the copy (KiB), what it says]
  const failures = [
    ['no database there', { ...databaseEnv(cluster), DATABASE_HOST: path.join(work, 'no-cluster'), LUMIVANE_DATA_DIR: work }, 0, /^the database cannot be read, nothing written under .*: connect ENOENT /m],
    ...(mounts ? [['a disk that fills', { ...databaseEnv(cluster), LUMIVANE_DATA_DIR: work }, 32, /^the copy failed, nothing written under .*: ENOSPC/m]] : []),
  ];
  for (const [what, database, room, says] of failures) {
    const folder = path.join(work, what.replace(/ /g, '-'));
    fs.mkdirSync(folder);
    const target = path.join(folder, 'lumivane.dump');
    const after = path.join(work, 'after');
    const { status, stdout, stderr } = await command('backup.sh', [target], { database, room, target, earlier: "yesterday's copy", after }).done;
    assert.strictEqual(status, 1, `${what}: ${stdout}`);
    assert.match(stderr, says, what);
    assert.strictEqual(fs.readFileSync(after, 'utf8'), "lumivane.dump\nyesterday's copy", what);
  }
  if (!mounts) t.diagnostic('no tmpfs could be mounted here: a disk that fills is not tried');
});

// pg_dump's output comes through a pipe, so backup.sh's own flush before
// the rename is all that puts it on the disk (test/support/power-cut.js).
test('on PostgreSQL a copy is on the disk, whole, when the power is cut right after backup.sh ends', async (t) => {
  const set = setting(t);
  if (!set) return;
  const { pg, cluster } = set;
  await aloneOnCluster(t, pg, cluster);
  const disk = powerCutDisk(t);
  if (!disk) return;
  const target = path.join(disk.dir, 'lumivane.dump');
  const { status, stdout, stderr } = await command('backup.sh', [target], { database: { ...databaseEnv(cluster), LUMIVANE_DATA_DIR: disk.dir } }).done;
  assert.strictEqual(status, 0, stderr);
  const [, builds] = /^backed up ([0-9]+) builds into /.exec(stdout) || [];
  assert.ok(Number(builds) > 0, `the cluster's server holds builds to copy: ${stdout}`);
  const copy = path.join(disk.cut(), 'lumivane.dump');
  assert.ok(fs.existsSync(copy), 'the copy is not under its name after the cut');
  const rows = spawnSync(postgresProgram('pg_restore'), ['--data-only', '--schema', 'public', '--table', 'dbuilds', '--file', '-', copy], { encoding: 'utf8', maxBuffer: 64 * 1048576 });
  assert.strictEqual(rows.status, 0, `the copy after the cut does not read back: ${rows.stderr}`);
  assert.strictEqual(rows.stdout.split('\n').filter((line) => /^[0-9]+\t/.test(line)).length, Number(builds));
});

// A process's state letter from /proc (Z: ended, not yet reaped), or null once gone.
function stateOf(pid) {
  try {
    return /^State:\s+(\S)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1];
  } catch (e) {
    return null;
  }
}
const running = (pid) => ![null, 'Z', 'X'].includes(stateOf(pid));
const childrenOf = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch (e) {
    return [];
  }
};

test('on PostgreSQL a backup killed outright leaves no pg_dump and no session, and the next backup clears its part', async (t) => {
  const set = setting(t);
  if (!set) return;
  const { pg, cluster, work } = set;
  const db = await aloneOnCluster(t, pg, cluster);
  // A table of the test's own, held by another session: the dump waits for
  // it, in progress, holding the tables it has read.
  const schema = `lumivane_backup_${crypto.randomBytes(4).toString('hex')}`;
  await db.query(`CREATE SCHEMA ${schema}`);
  await db.query(`CREATE TABLE ${schema}.held (id integer)`);
  const holder = new pg.Client(cluster);
  await holder.connect();
  const seen = {};
  try {
    await killedOutright(seen, { db, holder, schema, cluster, work });
  } finally {
    if (seen.dump && running(seen.dump)) process.kill(seen.dump, 'SIGKILL');
    await holder.end();
    await db.query(`DROP SCHEMA IF EXISTS ${schema} CASCADE`);
  }
});

async function killedOutright(seen, { db, holder, schema, cluster, work }) {
  await holder.query('BEGIN');
  await holder.query(`LOCK TABLE ${schema}.held IN ACCESS EXCLUSIVE MODE`);
  const target = path.join(work, 'lumivane.dump');
  const { child } = command('backup.sh', [target], { database: { ...databaseEnv(cluster), LUMIVANE_DATA_DIR: work } });
  const sessions = async () => (await db.query("SELECT pid, wait_event_type AS waits FROM pg_stat_activity WHERE application_name = 'lumivane-backup'")).rows;
  const waiting = await until(async () => (await sessions()).some((s) => s.waits === 'Lock'), 30000);
  assert.ok(waiting, 'the dump waits for the held table');
  // backup.sh is node by then (exec); pg_dump its child.
  const dumps = childrenOf(child.pid).filter((pid) => /pg_dump/.test(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8')));
  assert.strictEqual(dumps.length, 1, `pg_dump among ${childrenOf(child.pid)}`);
  seen.dump = dumps[0];
  // Its end, not its output's: a pg_dump left running would hold that open.
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGKILL');
  await ended;
  assert.ok(await until(() => !running(dumps[0]), 10000), 'pg_dump still runs');
  assert.ok(await until(async () => (await sessions()).length === 0, 10000), 'its session still waits for the table');
  const left = partsIn(work);
  assert.deepStrictEqual(left, [`.lumivane.dump.part-${child.pid}`]);
  await holder.query('ROLLBACK');
  // The next backup to that name.
  const next = await command('backup.sh', [target], { database: { ...databaseEnv(cluster), LUMIVANE_DATA_DIR: work } }).done;
  assert.strictEqual(next.status, 0, next.stderr);
  assert.match(next.stderr, new RegExp(`removed what a backup killed earlier left: \\.lumivane\\.dump\\.part-${child.pid}`));
  assert.deepStrictEqual(partsIn(work), []);
  assert.strictEqual(listed(target).status, 0);
}
