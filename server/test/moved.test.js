// node --test server/test/moved.test.js: a data folder whose SQLite content
// was moved into run.sh's cluster (restore.sh --postgres COPY.db) records
// it (DATA/database), and every command then acts on PostgreSQL without
// --postgres. First the record as the shell (operator/data-dir.sh) and the
// node parts (operator/data-dir.js, operator/cluster.js) read it, alike;
// then, in dev.sh's PostgreSQL pass, the guide's move in a data folder and
// cluster of its own, and the bare commands after it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand, uploadNote } = require('./support/strapi');
const { postgresProgram } = require('../operator/libpq');
const { movedDatabase } = require('../operator/data-dir');
const { serverDatabase } = require('../operator/cluster');
const { setAsideFault, beforeRestore } = require('../operator/moved');
const { watchedChild, endedAtEnd } = require('./support/child');
const { until } = require('./support/until');

const SERVER = path.join(__dirname, '..');

// As moved_database prints it: { said, refused } (the reason, or null).
function shellReads(state, client) {
  const env = { ...process.env };
  delete env.DATABASE_CLIENT;
  if (client) env.DATABASE_CLIENT = client;
  const run = spawnSync('bash', ['-c', '. "$1/operator/data-dir.sh" && moved_database "$2"', '-', SERVER, state], { env, encoding: 'utf8' });
  assert.strictEqual(run.status === 0 ? '' : run.stdout, '', 'a refusal prints nothing on its output');
  return { said: run.stdout.trim() || null, refused: run.status === 0 ? null : `${run.status} ${run.stderr.trim()}` };
}

function nodeReads(state, client) {
  try {
    return { said: movedDatabase(state, client ? { DATABASE_CLIENT: client } : {}), refused: null };
  } catch (e) {
    return { said: null, refused: `2 ${e.message}` };
  }
}

// [the folder's record (null: none, a function: made so), DATABASE_CLIENT,
// what both read: 'postgres', null (not moved) or the refusal's words].
const RECORDS = [
  [null, undefined, null],
  [null, 'sqlite', null],
  ['postgres\n', undefined, 'postgres'],
  ['postgres', undefined, 'postgres'],
  ['postgres\n', 'postgres', 'postgres'],
  ['postgres\n', 'sqlite', /serves PostgreSQL \(.*database, written by run\.sh --postgres or the move .*: remove DATABASE_CLIENT=sqlite/],
  ['sqlite\n', undefined, /names no database this server knows/],
  ['postgres \n', undefined, /names no database this server knows/],
  ['Postgres\n', undefined, /names no database this server knows/],
  ['', undefined, /names no database this server knows/],
  [`postgres\n${'#'.repeat(80)}`, undefined, /names no database this server knows/],
  [(file) => fs.mkdirSync(file), undefined, /^2 cannot read .*database, which names the data folder's database$/],
];

test('the data folder names its database alike to the shell and the node parts: postgres once moved, an unreadable record or DATABASE_CLIENT=sqlite beside it refused', (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-moved-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  RECORDS.forEach(([record, client, expected], n) => {
    const state = path.join(work, `data-${n}`);
    fs.mkdirSync(state);
    const file = path.join(state, 'database');
    if (typeof record === 'function') record(file);
    else if (record !== null) fs.writeFileSync(file, record);
    const what = `${JSON.stringify(typeof record === 'function' ? 'a folder' : record)} with DATABASE_CLIENT=${client}`;
    const shell = shellReads(state, client);
    assert.deepStrictEqual(nodeReads(state, client), shell, `${what}: the node parts read what the shell reads`);
    if (expected instanceof RegExp) {
      assert.strictEqual(shell.said, null, what);
      assert.match(shell.refused, /^2 /, what);
      assert.match(shell.refused, expected, what);
    } else {
      assert.deepStrictEqual(shell, { said: expected, refused: null }, what);
    }
  });
});

// [what the folder holds, DATABASE_CLIENT, the record after run.sh's start
// of its cluster (null: none), what it says (stdout, stderr)].
const STARTS = [
  [[], undefined, 'postgres\n', [/^this data folder serves PostgreSQL from now on \(.*\/database\): run\.sh, stop\.sh, backup\.sh, content\.sh and restore\.sh act on its cluster without --postgres$/, /^$/]],
  [['data.db'], undefined, null, [/^$/, /^this data folder holds an SQLite database \(.*\/data\.db\), which run\.sh, backup\.sh, content\.sh and restore\.sh go on acting on without --postgres: .*move the SQLite content into it/]],
  [[], 'sqlite', null, [/^$/, /^DATABASE_CLIENT=sqlite: .* go on acting on SQLite/]],
  [[], 'postgres', 'postgres\n', [/serves PostgreSQL from now on/, /^$/]],
  [['database'], undefined, 'postgres\n', [/^$/, /^$/]],
];

test("run.sh's start of a folder's own cluster records that the folder serves it, as a move does, unless an SQLite database or DATABASE_CLIENT=sqlite there stays what bare commands act on, said so", (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-moved-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  STARTS.forEach(([holds, client, record, [out, err]], n) => {
    const state = path.join(work, `data-${n}`);
    fs.mkdirSync(state);
    for (const name of holds) fs.writeFileSync(path.join(state, name), name === 'database' ? 'postgres\n' : 'SQLite format 3\0');
    const env = { ...process.env };
    delete env.DATABASE_CLIENT;
    if (client) env.DATABASE_CLIENT = client;
    const run = spawnSync('bash', ['-c', 'umask 077 && . "$1/operator/data-dir.sh" && record_postgres "$2"', '-', SERVER, state], { env, encoding: 'utf8' });
    const what = `${JSON.stringify(holds)} with DATABASE_CLIENT=${client}`;
    assert.strictEqual(run.status, 0, `${what}: ${run.stderr}`);
    assert.match(run.stdout.trim(), out, what);
    assert.match(run.stderr.trim(), err, what);
    const file = path.join(state, 'database');
    assert.strictEqual(fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null, record, what);
    assert.deepStrictEqual(fs.readdirSync(state).sort(), [...new Set([...holds, ...(record ? ['database'] : [])])].sort(), `${what}: nothing else left`);
    // Read back by every command, the shell's and the node parts' alike.
    if (record) assert.deepStrictEqual([shellReads(state).said, nodeReads(state).said], ['postgres', 'postgres'], what);
  });
});

test("a bare restore.sh in a folder of run.sh's cluster that records nothing (started so by an earlier version) and holds no SQLite database says to add --postgres, changing nothing", (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-moved-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  fs.mkdirSync(path.join(state, 'pg'));
  fs.writeFileSync(path.join(state, 'pg', 'password'), 'cluster-pw-9\n');
  const env = { ...process.env, LUMIVANE_DATA_DIR: state };
  for (const name of Object.keys(env)) if (/^(DATABASE_|PG)/.test(name)) delete env[name];
  const copy = path.join(state, 'copy.dump');
  fs.writeFileSync(copy, 'PGDMP');
  const run = spawnSync('bash', [path.join(SERVER, 'restore.sh'), '--replace-links', copy], { env, encoding: 'utf8' });
  assert.strictEqual(run.status, 1, run.stderr);
  assert.strictEqual(run.stderr, `this data folder holds run.sh's PostgreSQL cluster (${path.join(state, 'pg')}) and no SQLite database: restore into the cluster with server/restore.sh --postgres --replace-links ${copy}; a start with server/run.sh --postgres records that the folder serves it, and bare commands then act on it. Nothing changed\n`);
  assert.deepStrictEqual(fs.readdirSync(state).sort(), ['copy.dump', 'pg']);
});

test("a moved folder's commands reach its cluster without --postgres, whatever the shell exports for another database; a set-aside SQLite file is no copy to read or write", (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-moved-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  fs.mkdirSync(path.join(state, 'pg'));
  fs.writeFileSync(path.join(state, 'pg', 'password'), 'cluster-pw-9\n');
  const saved = { ...process.env };
  Object.assign(process.env, { DATABASE_CLIENT: 'postgres', DATABASE_URL: 'postgres://other:elsewhere@other.example:6432/otherdb', DATABASE_PASSWORD: 'not-ours' });
  t.after(() => {
    for (const name of Object.keys(process.env)) if (!(name in saved)) delete process.env[name];
    Object.assign(process.env, saved);
  });
  const reached = () => {
    const { client, connection } = serverDatabase(state, false);
    return { client, host: connection.host, password: connection.password, url: connection.connectionString };
  };
  // Not moved: the database the shell names.
  assert.deepStrictEqual(reached(), { client: 'postgres', host: undefined, password: undefined, url: 'postgres://other:elsewhere@other.example:6432/otherdb' });
  fs.writeFileSync(path.join(state, 'database'), 'postgres\n');
  assert.deepStrictEqual(reached(), { client: 'postgres', host: path.join(state, 'pg', 'run'), password: 'cluster-pw-9', url: undefined });
  process.env.DATABASE_CLIENT = 'sqlite';
  assert.throws(reached, /serves PostgreSQL \(.*database, written by run\.sh --postgres or the move/);

  // [a file named to backup.sh or restore.sh, refused]
  const names = [
    [path.join(state, 'data.db.moved-to-postgres'), true],
    [path.join(state, 'data.db.moved-to-postgres-wal'), true],
    [path.join(state, 'data.db.moved-to-postgres-20260101T000000.ids'), true],
    ['/backups/data.db.moved-to-postgres', true],
    [path.join(state, 'data.db'), false],
    ['/backups/lumivane.db', false],
    ['/backups/moved-to-postgres.db', false],
  ];
  for (const [file, refused] of names) {
    const fault = setAsideFault(file);
    if (refused) assert.match(fault || '', /set aside so that it is never served, copied or changed again/, file);
    else assert.strictEqual(fault, null, file);
  }
});

// The move as restore-postgres.js calls it, without a cluster: what
// beforeRestore refuses, and what its done() records and sets aside, with
// what it says (console.log, console.error) and the exit status it leaves.
function moveOf(state, file, localCluster) {
  let move;
  try {
    move = beforeRestore(state, file, localCluster, (why) => new Error(`refused: ${why}`));
  } catch (e) {
    return { refused: e.message };
  }
  const said = [];
  const [log, error, status] = [console.log, console.error, process.exitCode];
  console.log = (line) => said.push(`out: ${line}`);
  console.error = (line) => said.push(`err: ${line}`);
  // The test runner's own status (1 after a failure) is not the move's.
  process.exitCode = undefined;
  try {
    move.done();
    return { said, status: process.exitCode };
  } finally {
    [console.log, console.error, process.exitCode] = [log, error, status];
  }
}

test("a move records that the folder serves PostgreSQL and sets its SQLite files aside under a name of their own; a dump, or a restore not into the folder's cluster, moves nothing; a running SQLite server refuses it", async (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-move-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const sqlite = path.join(work, 'copy.db');
  fs.writeFileSync(sqlite, Buffer.concat([Buffer.from('SQLite format 3\0', 'latin1'), Buffer.alloc(84)]));
  const dump = path.join(work, 'copy.dump');
  fs.writeFileSync(dump, 'PGDMP\x01\x0e\x00'.repeat(4));
  const short = path.join(work, 'short.db');
  fs.writeFileSync(short, 'SQLite format 3');
  let n = 0;
  // A data folder with these files, each holding its own name.
  const folder = (files, record) => {
    const state = path.join(work, `data-${n++}`);
    fs.mkdirSync(state);
    for (const name of files) fs.writeFileSync(path.join(state, name), name);
    if (record) fs.writeFileSync(path.join(state, 'database'), record);
    return state;
  };
  const listing = (state) => Object.fromEntries(fs.readdirSync(state).sort().map((f) => [f, fs.readFileSync(path.join(state, f), 'utf8')]));
  const LIVE = ['data.db', 'data.db-wal', 'data.db.ids', 'settings.env'];

  // Nothing moves: [the copy, into the folder's cluster, the folder's record].
  for (const [file, localCluster, record] of [
    [sqlite, false, null],
    [dump, true, null],
    [short, true, null],
    [dump, false, 'postgres\n'],
  ]) {
    const state = folder(LIVE, record);
    const before = listing(state);
    const what = `${path.basename(file)} ${localCluster} ${record}`;
    assert.deepStrictEqual(moveOf(state, file, localCluster), { said: [], status: undefined }, what);
    assert.deepStrictEqual(listing(state), before, what);
  }

  // Refused, nothing changed: a set-aside file named as the copy, a record
  // that names no database.
  const state = folder(LIVE, 'sqlite\n');
  const before = listing(state);
  assert.match(moveOf(state, path.join(work, 'data.db.moved-to-postgres'), true).refused, /^refused: .* set aside so that it is never served, copied or changed again.*; nothing changed$/);
  assert.match(moveOf(state, sqlite, false).refused, /^refused: .*database names no database this server knows/);
  assert.deepStrictEqual(listing(state), before);

  // The move: the record, and the live files set aside, the others kept.
  const moved = folder(LIVE);
  const first = moveOf(moved, sqlite, true);
  assert.deepStrictEqual(first.status, undefined);
  assert.deepStrictEqual(first.said, [
    `out: this data folder serves PostgreSQL from now on (${path.join(moved, 'database')}): run.sh, stop.sh, backup.sh, content.sh and restore.sh act on it without --postgres; its SQLite files (data.db, data.db-wal, data.db.ids) are set aside as data.db.moved-to-postgres..., never served, copied or changed again`,
  ]);
  const setAside = { 'data.db.moved-to-postgres': 'data.db', 'data.db.moved-to-postgres-wal': 'data.db-wal', 'data.db.moved-to-postgres.ids': 'data.db.ids' };
  assert.deepStrictEqual(listing(moved), { ...setAside, database: 'postgres\n', 'settings.env': 'settings.env' });
  // Into a new folder with no SQLite file, a PID file left by a server long
  // gone (its number another program's now): the record alone, said so.
  const fresh = folder(['settings.env']);
  fs.writeFileSync(path.join(fresh, 'server.pid'), `${process.pid}\n`);
  assert.deepStrictEqual(moveOf(fresh, sqlite, true), {
    said: [`out: this data folder serves PostgreSQL from now on (${path.join(fresh, 'database')}): run.sh, stop.sh, backup.sh, content.sh and restore.sh act on it without --postgres`],
    status: undefined,
  });
  // Again in the moved folder, with an SQLite file made meanwhile: the files
  // of the first move kept, these beside them under a name of their own.
  fs.writeFileSync(path.join(moved, 'data.db'), 'again');
  const second = moveOf(moved, sqlite, false);
  assert.match(second.said.join('\n'), /^out: this data folder serves PostgreSQL .*; its SQLite files \(data\.db\) are set aside as data\.db\.moved-to-postgres-[0-9]{8}T[0-9]{6}\.\.\./);
  const after = listing(moved);
  const again = Object.keys(after).filter((f) => /^data\.db\.moved-to-postgres-[0-9]{8}T[0-9]{6}$/.test(f));
  assert.deepStrictEqual(again.map((f) => after[f]), ['again']);
  assert.deepStrictEqual(Object.keys(after).length, 6);
  for (const [name, content] of Object.entries(setAside)) assert.strictEqual(after[name], content, name);

  // The folder's SQLite server, running: refused before, and when it was
  // started after that, the record alone is written and it keeps its file.
  const server = watchedChild(t, ['-e', 'console.log("up"); setInterval(() => {}, 60000)', 'node_modules/@strapi/strapi/bin/strapi.js'], { cwd: SERVER }, 'the stand-in');
  await server.heard('up');
  const running = folder(LIVE);
  fs.writeFileSync(path.join(running, 'server.pid'), `${server.child.pid}\n`);
  assert.match(moveOf(running, sqlite, true).refused, /^refused: the SQLite server of this data folder \(.*\) still runs \(pid [0-9]+\): stop it first \(server\/stop\.sh --sqlite\).*; nothing changed$/);
  const late = folder(LIVE);
  const move = beforeRestore(late, sqlite, true, (why) => new Error(why));
  fs.writeFileSync(path.join(late, 'server.pid'), `${server.child.pid}\n`);
  const [log, lines] = [console.log, []];
  console.log = (line) => lines.push(line);
  try {
    move.done();
  } finally {
    console.log = log;
  }
  assert.match(lines.join('\n'), /^this data folder serves PostgreSQL from now on .*; its SQLite server was started meanwhile and still runs on data\.db \(pid [0-9]+\): stop it/);
  assert.deepStrictEqual(Object.keys(listing(late)), ['data.db', 'data.db-wal', 'data.db.ids', 'database', 'server.pid', 'settings.env']);

  // A record that cannot be written: the move is said not recorded, and the
  // restore exits non-zero, the files where they were.
  const unrecorded = folder(LIVE);
  fs.mkdirSync(path.join(unrecorded, 'database'));
  const failed = moveOf(unrecorded, sqlite, true);
  assert.strictEqual(failed.status, 1);
  assert.match(failed.said.join('\n'), /^err: the content is in PostgreSQL, but the data folder could not record the move .*: put the line postgres into .*database and rename data\.db/);
  assert.deepStrictEqual(fs.readdirSync(unrecorded).sort(), ['data.db', 'data.db-wal', 'data.db.ids', 'database', 'settings.env']);
});

// run.sh in a moved folder, up to the PostgreSQL half (operator/run-shared.sh,
// which starts the cluster and the servers): in a copy of server/ where that
// half only writes down what it was asked, so no cluster is needed.
test('run.sh in a moved folder hands the start to the PostgreSQL half, in the background and the foreground, and makes no SQLite file', async (t) => {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-moved-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  // An SQLite server the slip would start is ended, whatever the test's result.
  endedAtEnd(t, work);
  const copy = path.join(work, 'server');
  copyServer(copy);
  const asked = path.join(work, 'asked');
  fs.writeFileSync(path.join(copy, 'operator', 'run-shared.sh'), `#!/usr/bin/env bash\necho "$*" >> ${asked}\n`);
  const data = path.join(work, 'data');
  fs.mkdirSync(data, { mode: 0o700 });
  fs.writeFileSync(path.join(data, 'database'), 'postgres\n');
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_DATA_DIR: data, LUMIVANE_SERVER_PORT: String(await freePort()) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|PG|LUMIVANE_(ACCESS_TOKEN|SEED|UPLOAD|MAX|CONNECTIONS|PROXY|LOG|TEST))/.test(name)) delete env[name];
  // [run.sh's arguments, what the PostgreSQL half is asked: fresh, its own
  // cluster, processes, connections, foreground, --replace-links]
  const rows = [
    [[], '0 1 1 300 0 0'],
    [['--foreground'], '0 1 1 300 1 0'],
    [['--fresh', '--replace-links'], '1 1 1 300 0 1'],
  ];
  for (const [args, half] of rows) {
    fs.rmSync(asked, { force: true });
    const run = await runCommand(copy, 'run.sh', args, env, { cwd: os.tmpdir(), ms: 300000 });
    const what = `run.sh ${args.join(' ')}: ${said(run)}`;
    assert.strictEqual(run.status, 0, what);
    assert.strictEqual(fs.existsSync(asked) ? fs.readFileSync(asked, 'utf8') : null, `${half}\n`, what);
    // The foreground's mark is the PostgreSQL half's too (a unit's start); no SQLite server's files.
    assert.deepStrictEqual(fs.readdirSync(data).filter((name) => /^(data\.db|server\.)/.test(name) && name !== 'server.foreground'), [], what);
  }
});

// One of server/'s commands in the test's data folder, as an operator's shell runs it.
function command(env, name, args = [], more = {}) {
  return runCommand(SERVER, name, args, { ...env, ...more }, { cwd: os.tmpdir(), ms: 300000 });
}

const said = ({ status, stdout, stderr }) => `exit ${status}\n${stdout}${stderr}`;
const digest = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

// A data folder of the test's own in a folder the cluster's user can reach
// (run.sh runs it as postgres when root), its commands' environment on the
// given port, and, whatever the test's end, its server and cluster stopped
// (stop.sh with stopArgs) and every file removed.
function clusterFolder(t, modules, prefix, port, stopArgs) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  fs.chmodSync(work, 0o711);
  const data = path.join(work, 'data');
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_DATA_DIR: data, LUMIVANE_SERVER_PORT: String(port) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|PG|LUMIVANE_(ACCESS_TOKEN|SEED|UPLOAD|MAX|CONNECTIONS|PROXY|LOG|TEST))/.test(name)) delete env[name];
  t.after(async () => {
    await command(env, 'stop.sh', stopArgs);
    let home = null;
    try {
      home = fs.readFileSync(path.join(data, 'pg', 'cluster-home'), 'utf8').trim();
    } catch (e) {
      // the cluster's files were in the data folder
    }
    if (home) fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  });
  const ok = async (...args) => {
    const run = await command(env, ...args);
    assert.strictEqual(run.status, 0, `${args[0]} ${(args[1] || []).join(' ')}: ${said(run)}`);
    return run;
  };
  return { work, data, env, ok };
}

test("the guide's move in a data folder of its own: then bare commands act on PostgreSQL (backup.sh's copy holds the latest upload, run.sh serves it, content.sh sets its version), the set-aside SQLite file is refused, and so is the copy the move began with, whatever its name, which would remove the builds since", async (t) => {
  if (!process.env.LUMIVANE_TEST_PG_STATE) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), with a cluster of its own beside run.sh --postgres");
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const [players, aside] = [await freePort(), await freePort()];
  const { work, data, env, ok } = clusterFolder(t, modules, 'lumivane-moved-', players, []);
  const backups = path.join(work, 'backups');
  fs.mkdirSync(backups);
  const base = `http://127.0.0.1:${players}`;

  // The SQLite server, the players' builds, and beforehand the cluster and
  // its tables on a port no player reaches.
  await ok('run.sh');
  const token = fs.readFileSync(path.join(data, 'access-token'), 'utf8').trim();
  const before = await uploadNote(base, token, 'on SQLite');
  assert.strictEqual(before.status, 200, before.text);
  await ok('run.sh', ['--postgres'], { LUMIVANE_SERVER_PORT: String(aside) });
  const move = path.join(backups, 'move.db');
  await ok('backup.sh', [move]);
  // Builds after that copy: it is yesterday's from here on.
  const since = [];
  for (const note of ['since one', 'since two', 'since three']) {
    const sent = await uploadNote(base, token, note);
    assert.strictEqual(sent.status, 200, sent.text);
    since.push(sent.id);
  }

  // A move while the SQLite server still takes uploads sets nothing aside.
  const early = await command(env, 'restore.sh', ['--postgres', move]);
  assert.strictEqual(early.status, 1, said(early));
  assert.match(early.stderr, /the SQLite server of this data folder .* still runs \(pid [0-9]+\): stop it first \(server\/stop\.sh --sqlite\)/);
  assert.ok(fs.existsSync(path.join(data, 'data.db')) && !fs.existsSync(path.join(data, 'database')), 'the live file kept, no record');

  // The guide's move from yesterday's copy, not one made once the server
  // stopped: the cluster holds no build to miss, the folder's own database
  // the three since. Refused naming them; they open on SQLite as before.
  await ok('stop.sh', ['--sqlite']);
  const older = await command(env, 'restore.sh', ['--postgres', move]);
  assert.strictEqual(older.status, 1, said(older));
  assert.match(older.stderr, new RegExp(`^nothing was restored: the move sets aside this data folder's SQLite database \\(${path.join(data, 'data.db')}\\), and the copy does not keep what it holds: 3 live builds \\(ids ${since[0]}-${since[2]}\\) would be removed: .* run again with --replace-links$`, 'm'));
  assert.ok(fs.existsSync(path.join(data, 'data.db')) && !fs.existsSync(path.join(data, 'database')), 'the live file kept, no record');
  await ok('run.sh');
  for (const [k, id] of since.entries()) {
    const res = await fetch(`${base}/api/dbuilds/${id}`);
    assert.strictEqual(res.status, 200, `build ${id}`);
    assert.strictEqual(JSON.parse((await res.json()).data.attributes.buildinfo).note, ['since one', 'since two', 'since three'][k]);
  }

  // The guide's move.
  await ok('stop.sh', ['--sqlite']);
  await ok('backup.sh', [move]);
  fs.copyFileSync(path.join(data, 'data.db.ids'), `${move}.ids`);
  // The folder's own mark counts even when the one beside the copy is older.
  const handedOut = since[2] + 40;
  fs.writeFileSync(path.join(data, 'data.db.ids'), `${handedOut}\n`);
  const moved = await ok('restore.sh', ['--postgres', move]);
  assert.match(moved.stdout, /this data folder serves PostgreSQL from now on/);
  assert.strictEqual(fs.readFileSync(path.join(data, 'database'), 'utf8'), 'postgres\n');
  const setAside = path.join(data, 'data.db.moved-to-postgres');
  assert.ok(!fs.existsSync(path.join(data, 'data.db')) && !fs.existsSync(path.join(data, 'data.db.ids')), 'data.db and its mark set aside');
  assert.ok(fs.existsSync(setAside) && fs.existsSync(`${setAside}.ids`), 'the set-aside files');
  const kept = digest(setAside);

  // Bare from here on, as after a reboot.
  await ok('stop.sh');
  const started = await ok('run.sh');
  assert.ok(fs.existsSync(path.join(data, `server-${players}.pid`)) && !fs.existsSync(path.join(data, 'server.pid')), `not the SQLite server: ${started.stdout}`);
  const opened = await fetch(`${base}/api/dbuilds/${before.id}`);
  assert.strictEqual(opened.status, 200, 'the moved build opens');
  assert.strictEqual(JSON.parse((await opened.json()).data.attributes.buildinfo).note, 'on SQLite');
  const latest = await uploadNote(base, token, 'on PostgreSQL after the move');
  assert.strictEqual(latest.status, 200, latest.text);
  assert.ok(latest.id > handedOut, `id ${latest.id} after ${handedOut}, the SQLite database's mark`);

  // The copy the move began with, bare, by its name or as the set-aside
  // file under another: it would remove the build uploaded since the move.
  const renamed = path.join(backups, 'before.db');
  fs.copyFileSync(setAside, renamed);
  for (const file of [move, renamed]) {
    const run = await command(env, 'restore.sh', [file]);
    assert.strictEqual(run.status, 1, said(run));
    assert.match(run.stderr, new RegExp(`^nothing was restored: 1 live build \\(id ${latest.id}\\) would be removed: .* run again with --replace-links$`, 'm'), file);
    assert.strictEqual((await fetch(`${base}/api/dbuilds/${latest.id}`)).status, 200, file);
  }

  // The guide's daily line: a PostgreSQL dump holding that upload, which says what it is.
  const daily = path.join(backups, 'lumivane.db');
  const backedUp = await ok('backup.sh', [daily]);
  assert.match(backedUp.stdout, /a PostgreSQL dump whatever its name ends in/);
  assert.strictEqual(fs.readFileSync(daily).subarray(0, 5).toString(), 'PGDMP');
  const rows = spawnSync(postgresProgram('pg_restore'), ['--data-only', '--table', 'dbuilds', '--file', '-', daily], { encoding: 'utf8', maxBuffer: 64 * 1048576 });
  assert.strictEqual(rows.status, 0, rows.stderr);
  assert.match(rows.stdout, new RegExp(`^${latest.id}\\t[^\\n]*on PostgreSQL after the move`, 'm'));

  // content.sh: the version every process answers.
  await ok('content.sh', ['version', 'set', '7.4.1']);
  assert.strictEqual((await (await fetch(`${base}/api/version`)).json()).data.attributes.version, '7.4.1');

  // Pointed at the set-aside file, or at SQLite by name: each says why, nothing changed.
  const refusals = [
    ['restore.sh', [setAside], {}, 1, /set aside so that it is never served, copied or changed again/],
    ['backup.sh', [setAside], {}, 1, /set aside so that it is never served, copied or changed again/],
    ['run.sh', [], { DATABASE_CLIENT: 'sqlite' }, 2, /serves PostgreSQL \(.*database, written by run\.sh --postgres or the move/],
    ['content.sh', ['version', 'set', '7.5'], { DATABASE_CLIENT: 'sqlite' }, 1, /serves PostgreSQL \(.*database, written by run\.sh --postgres or the move/],
    ['backup.sh', [path.join(backups, 'sqlite.db')], { DATABASE_CLIENT: 'sqlite' }, 1, /serves PostgreSQL \(.*database, written by run\.sh --postgres or the move/],
    ['restore.sh', [move], { DATABASE_CLIENT: 'sqlite' }, 2, /serves PostgreSQL \(.*database, written by run\.sh --postgres or the move/],
  ];
  for (const [name, args, more, status, reason] of refusals) {
    const run = await command(env, name, args, more);
    const what = `${name} ${args.join(' ')} ${JSON.stringify(more)}: ${said(run)}`;
    assert.strictEqual(run.status, status, what);
    assert.match(run.stderr, reason, what);
  }
  assert.strictEqual(digest(setAside), kept, 'the set-aside file changed');
  assert.ok(!fs.existsSync(path.join(data, 'data.db')) && !fs.existsSync(path.join(backups, 'sqlite.db')), 'an SQLite file made');
  assert.strictEqual((await (await fetch(`${base}/api/version`)).json()).data.attributes.version, '7.4.1');

  // restore.sh puts the daily copy back into PostgreSQL once asked to
  // remove the upload made after it: then it is gone, the latest one before
  // it there.
  const after = await uploadNote(base, token, 'after the daily copy');
  assert.strictEqual(after.status, 200, after.text);
  const bare = await command(env, 'restore.sh', [daily]);
  assert.strictEqual(bare.status, 1, said(bare));
  assert.match(bare.stderr, new RegExp(`^nothing was restored: 1 live build \\(id ${after.id}\\) would be removed: `, 'm'));
  assert.strictEqual((await fetch(`${base}/api/dbuilds/${after.id}`)).status, 200);
  const asked = await ok('restore.sh', ['--replace-links', daily]);
  assert.match(asked.stdout, new RegExp(`; removed 1 live build the copy does not hold \\(id ${after.id}\\) \\(--replace-links\\)$`, 'm'));
  assert.deepStrictEqual([(await fetch(`${base}/api/dbuilds/${after.id}`)).status, (await fetch(`${base}/api/dbuilds/${latest.id}`)).status], [404, 200]);
  assert.ok(!fs.existsSync(path.join(data, 'data.db')), 'an SQLite file made');
});

test('a data folder started with run.sh --postgres serves its cluster to bare commands: backup.sh copies it saying its builds, restore.sh puts that copy back, content.sh sets its version, stop.sh stops it and the cluster', async (t) => {
  if (!process.env.LUMIVANE_TEST_PG_STATE) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), with a cluster of its own beside run.sh --postgres");
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const port = await freePort();
  const { work, data, env, ok } = clusterFolder(t, modules, 'lumivane-started-', port, ['--postgres']);
  const base = `http://127.0.0.1:${port}`;

  const started = await ok('run.sh', ['--postgres']);
  assert.match(started.stdout, /^this data folder serves PostgreSQL from now on \(.*\/data\/database\)/m);
  const token = fs.readFileSync(path.join(data, 'access-token'), 'utf8').trim();
  const first = await uploadNote(base, token, 'on the cluster of run.sh --postgres');
  assert.strictEqual(first.status, 200, first.text);

  const copy = path.join(work, 'copy.dump');
  const backedUp = await ok('backup.sh', [copy]);
  assert.match(backedUp.stdout, /^backed up 1 builds into /);
  assert.strictEqual(fs.readFileSync(copy).subarray(0, 5).toString(), 'PGDMP');
  const restored = await ok('restore.sh', [copy]);
  assert.match(restored.stdout, /^restored 1 builds and 0 videos from /);
  await ok('content.sh', ['version', 'set', '4.2']);
  assert.strictEqual((await (await fetch(`${base}/api/version`)).json()).data.attributes.version, '4.2');
  assert.strictEqual((await fetch(`${base}/api/dbuilds/${first.id}`)).status, 200);

  const clusterPid = Number(fs.readFileSync(path.join(data, 'pg', 'cluster.pid'), 'utf8'));
  const stopped = await ok('stop.sh');
  assert.match(stopped.stdout, new RegExp(`^server on port ${port} stopped$[\\s\\S]*^PostgreSQL stopped$`, 'm'));
  // pg_ctl's stop returns once the cluster's PID file is gone; its process
  // may end, or be reaped, a moment after.
  const ended = () => {
    try {
      return /^\S+ \(.*\) Z/.test(fs.readFileSync(`/proc/${clusterPid}/stat`, 'utf8'));
    } catch (e) {
      return e.code === 'ENOENT';
    }
  };
  assert.ok(await until(ended, 30000), 'the cluster still runs');
  assert.ok(!fs.existsSync(path.join(data, 'data.db')), 'an SQLite database made');
});
