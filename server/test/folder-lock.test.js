// node --test server/test/folder-lock.test.js: whether a server serves a
// data folder is the folder's to say (its lock, operator/pidfile.sh). The
// commands of a second checkout of the same code (a copy of server/
// elsewhere) on the data folder of a server another checkout started: its
// restore refuses to swap data.db under it, its stop stops it, and after a
// restore with it stopped every upload the server acknowledged opens at the
// next start. The move to PostgreSQL takes a held lock for a running server,
// and a server whose PID and lock files were removed under it is still seen.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { endedAtEnd, leftOver } = require('./support/child');
const { until } = require('./support/until');
const { copyServer, freePort, runCommand, uploadNote, SERVER } = require('./support/strapi');
const { postgresBin } = require('./support/own-cluster');

// A process holding the lock file `lock` as a server holds its folder's,
// no PID file naming it; `held` once it has it.
function lockHolder(t, lock) {
  const script = 'const { takeLock } = require(process.argv[1]); while (!takeLock(process.argv[2])); console.log("held"); setInterval(() => {}, 60000)';
  const holder = spawn(process.execPath, ['-e', script, path.join(SERVER, 'operator', 'folder-lock.js'), lock], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => holder.kill('SIGKILL'));
  holder.held = new Promise((resolve, reject) => {
    holder.stdout.once('data', resolve);
    holder.once('exit', (code) => reject(new Error(`the lock holder ended (${code})`)));
  });
  return holder;
}

test("a second checkout's restore beside the server another checkout started is refused, its stop stops that server, a process holding the folder's lock keeps out a restore and a start, and after a restore every acknowledged upload opens", { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-second-'));
  // Ended before their folder is removed: a server left writing there would hold it.
  endedAtEnd(t, work);
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const [first, second, data] = ['first', 'second', 'data'].map((name) => path.join(work, name));
  copyServer(first);
  copyServer(second);
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  fs.mkdirSync(data, { mode: 0o700 });
  fs.writeFileSync(path.join(data, 'settings.env'), `LUMIVANE_ACCESS_TOKEN=${token}\nLUMIVANE_SERVER_PORT=${port}\n`, { mode: 0o600 });
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_DATA_DIR: data };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE|DATA_DIR|TEST_RUN))/.test(name)) delete env[name];
  const command = (dir, name, args = []) => runCommand(dir, name, args, env, { cwd: work, ms: 300000 });
  const base = `http://127.0.0.1:${port}`;
  // Every upload the server answered 200, by its id: its note.
  const acknowledged = new Map();
  const upload = async (note) => {
    try {
      const { status, id } = await uploadNote(base, token, note);
      if (status === 200) acknowledged.set(id, note);
      return status;
    } catch (e) {
      return 'refused';
    }
  };
  const opens = async (id) => {
    const res = await fetch(`${base}/api/dbuilds/${id}`);
    return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
  };

  // The second checkout's packages linked, as run.sh --install-only there does.
  const linked = await command(second, 'run.sh', ['--install-only']);
  assert.strictEqual(linked.status, 0, linked.stderr);
  const started = await command(first, 'run.sh');
  assert.strictEqual(started.status, 0, started.stderr);
  const pid = fs.readFileSync(path.join(data, 'server.pid'), 'utf8').trim();
  for (const note of ['first 1', 'first 2', 'first 3']) assert.strictEqual(await upload(note), 200);
  const copy = path.join(work, 'copy.db');
  const backedUp = await command(second, 'backup.sh', [copy]);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);

  // What each step of the second checkout did, looked at once the uploads are.
  const steps = [];
  steps.push(['restore beside the live server', await command(second, 'restore.sh', [copy])]);
  await upload('after the first restore');
  steps.push(['stop', await command(second, 'stop.sh')]);
  const stoppedAnswers = await upload('after the stop');
  const again = path.join(work, 'again.db');
  steps.push(['backup of the stopped database', await command(second, 'backup.sh', [again])]);
  // A process holding the folder's lock that no PID file names (a server
  // whose file was lost): neither a restore nor a start goes past it.
  const lock = path.join(data, 'server.lock');
  const holder = lockHolder(t, lock);
  await holder.held;
  const { lockFree } = require('../operator/folder-lock');
  steps.push(['restore beside a lock holder', await command(second, 'restore.sh', [again])]);
  steps.push(['start beside a lock holder', await command(second, 'run.sh')]);
  holder.kill('SIGKILL');
  assert.ok(await until(() => lockFree(lock), 30000), 'the lock was not let go');
  steps.push(['restore with no server', await command(second, 'restore.sh', [again])]);
  await upload('after the second restore');

  // The next start, whatever still runs of the first (a server the second
  // checkout left running is stopped as its own checkout would).
  for (const left of leftOver(fs.realpathSync(first))) process.kill(left, 'SIGTERM');
  assert.ok(await until(() => leftOver(fs.realpathSync(first)).length === 0, 60000), 'the first server did not stop');
  const restarted = await command(first, 'run.sh');
  assert.strictEqual(restarted.status, 0, restarted.stderr);
  const ids = [...acknowledged.keys()];
  assert.deepStrictEqual(Object.fromEntries(await Promise.all(ids.map(async (id) => [id, await opens(id)]))), Object.fromEntries(acknowledged), 'every acknowledged upload opens');

  const [beside, stop, backup, besideHolder, startBesideHolder, restore] = steps.map(([label, run]) => [label, run.status, run.stdout, run.stderr]);
  assert.deepStrictEqual(beside.slice(0, 2), ['restore beside the live server', 1], beside.join('\n'));
  assert.match(beside[3], new RegExp(`the data folder's server \\(pid ${pid}\\) was started from ${fs.realpathSync(first)}, not ${fs.realpathSync(second)}: run restore\\.sh there, or stop the server first; nothing changed`));
  assert.deepStrictEqual(stop, ['stop', 0, 'server stopped\n', ''], stop.join('\n'));
  assert.strictEqual(stoppedAnswers, 'refused');
  assert.strictEqual(backup[1], 0, backup.join('\n'));
  assert.deepStrictEqual(besideHolder.slice(0, 2), ['restore beside a lock holder', 1], besideHolder.join('\n'));
  assert.match(besideHolder[3], new RegExp(`a server process holds the data folder's lock ${lock} \\(pid ${holder.pid}[,)].*though no PID file here names it: it may write data\\.db still; stop it, then restore; nothing changed`));
  assert.deepStrictEqual(startBesideHolder.slice(0, 2), ['start beside a lock holder', 1], startBesideHolder.join('\n'));
  assert.match(startBesideHolder[3], new RegExp(`^a server of this data folder runs, or a restore is at work there: it holds ${lock} \\(pid ${holder.pid}[,)]`, 'm'));
  assert.deepStrictEqual(restore.slice(0, 2), ['restore with no server', 0], restore.join('\n'));
  assert.match(restore[2], /^no server was running: start it with server\/run\.sh$/m);
  const stopped = await command(first, 'stop.sh');
  assert.strictEqual(stopped.status, 0, stopped.stderr);
});

test("the move to PostgreSQL is refused while a process holds the folder's SQLite lock, though no PID file names it", async (t) => {
  const { beforeRestore } = require('../operator/moved');
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-lock-move-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  // Only its first bytes make it an SQLite copy to the move.
  const copy = path.join(state, 'copy.db');
  fs.writeFileSync(copy, Buffer.concat([Buffer.from('SQLite format 3\0'), Buffer.alloc(84)]));
  const lock = path.join(state, 'server.lock');
  const move = () => {
    try {
      beforeRestore(state, copy, true, (why) => new Error(why));
      return 'allowed';
    } catch (e) {
      return e.message;
    }
  };
  assert.strictEqual(move(), 'allowed');
  const holder = lockHolder(t, lock);
  await holder.held;
  assert.strictEqual(move(), `the SQLite server of this data folder (${state}) still runs (pid ${holder.pid}): stop it first (server/stop.sh --sqlite), so that no upload reaches it after its copy; nothing changed`);
});

// Its PID and lock files removed under a running server (an rm -f *.pid
// *.lock meant for a crashed one), the server still has them and data.db
// open: each command that must not act beside it sees it there, the
// server goes on acknowledging uploads meanwhile, and they all open after
// stop.sh and the next start.
test('with server.pid and server.lock removed under a live server, the restore and the move refuse naming it, run.sh starts no second one, stop.sh stops it, and every acknowledged upload opens at the next start', { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-unnamed-'));
  endedAtEnd(t, data);
  t.after(() => fs.rmSync(data, { recursive: true, force: true }));
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  fs.writeFileSync(path.join(data, 'settings.env'), `LUMIVANE_ACCESS_TOKEN=${token}\nLUMIVANE_SERVER_PORT=${port}\n`, { mode: 0o600 });
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_DATA_DIR: data };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE|DATA_DIR|TEST_RUN))/.test(name)) delete env[name];
  const command = (name, args = []) => runCommand(SERVER, name, args, env, { cwd: data, ms: 300000 });
  const base = `http://127.0.0.1:${port}`;
  const acknowledged = new Map();
  const upload = async (note) => {
    const { status, id } = await uploadNote(base, token, note);
    if (status === 200) acknowledged.set(id, note);
    return status;
  };

  const started = await command('run.sh');
  assert.strictEqual(started.status, 0, started.stderr);
  const pid = fs.readFileSync(path.join(data, 'server.pid'), 'utf8').trim();
  assert.strictEqual(await upload('before the copy'), 200);
  const copy = path.join(data, 'copy.db');
  const backedUp = await command('backup.sh', [copy]);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  for (const name of ['server.pid', 'server.lock']) fs.rmSync(path.join(data, name));

  const { beforeRestore } = require('../operator/moved');
  const move = () => {
    try {
      beforeRestore(data, copy, true, (why) => new Error(why));
      return { status: 0, stdout: '', stderr: 'moved' };
    } catch (e) {
      return { status: 1, stdout: '', stderr: e.message };
    }
  };
  // Each beside the server, an upload after each: the server lives on.
  const named = `pid ${pid} \\(a server: [^)]*server\\.lock removed while it runs[^)]*\\)`;
  const rows = [
    ['restore.sh', () => command('restore.sh', [copy]), `^a server of this data folder runs, though no PID file here names it: ${named}; it may write data\\.db still: stop it \\(server/stop\\.sh stops it\\), then restore; nothing changed$`],
    ['the move', move, `^the SQLite server of this data folder \\(${data}\\) still runs \\(${named}\\): stop it first`],
    ['run.sh', () => command('run.sh'), `^a server of this data folder runs, though no PID file here names it: ${named}; stop it \\(server/stop\\.sh stops it\\), then start again$`],
    ['run.sh --fresh', () => command('run.sh', ['--fresh']), `^a server of this data folder runs, though no PID file here names it: ${named}; stop it`],
  ];
  for (const [label, run, said] of rows) {
    const ran = await run();
    assert.strictEqual(ran.status, 1, `${label}: ${ran.stdout}${ran.stderr}`);
    assert.match(ran.stderr, new RegExp(said, 'm'), label);
    assert.doesNotMatch(ran.stderr, /another program/, label);
    assert.strictEqual(await upload(`after ${label}`), 200, label);
  }
  const stopped = await command('stop.sh');
  assert.deepStrictEqual([stopped.status, stopped.stderr], [0, ''], stopped.stdout);
  assert.match(stopped.stdout, new RegExp(`^server \\(pid ${pid}\\), which no PID file here named \\([^)]*server\\.lock removed while it runs[^)]*\\), stopped$`, 'm'));
  assert.ok(!fs.existsSync(`/proc/${pid}`) || fs.readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z '), 'the server still runs');
  await assert.rejects(upload('after the stop'));

  const again = await command('run.sh');
  assert.strictEqual(again.status, 0, again.stderr);
  const opens = async (id) => {
    const res = await fetch(`${base}/api/dbuilds/${id}`);
    return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
  };
  const ids = [...acknowledged.keys()];
  assert.deepStrictEqual(Object.fromEntries(await Promise.all(ids.map(async (id) => [id, await opens(id)]))), Object.fromEntries(acknowledged), 'every acknowledged upload opens');
  const last = await command('stop.sh');
  assert.strictEqual(last.status, 0, last.stderr);
});

// The data folder reached by another name than its server's: a bind mount
// of it (the server started there), a symlink to it, and its new name
// after a rename. Its lock removed under the server, a second checkout's
// run.sh on the real name takes the PID file still there for this
// folder's server, not another program's; with the PID file removed too,
// run.sh on each name refuses, naming the server's PID.
test('a server of the folder reached by another name (a bind mount, a symlink, a rename) is known by its files: run.sh there names its PID and starts no second one', { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  if (process.getuid() !== 0) return t.skip('a bind mount needs root');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-named-'));
  const real = path.join(work, 'real');
  const bound = path.join(work, 'bound');
  const linked = path.join(work, 'linked');
  const renamed = path.join(work, 'renamed');
  const checkout = path.join(work, 'checkout');
  fs.mkdirSync(real, { mode: 0o700 });
  fs.mkdirSync(bound);
  endedAtEnd(t, work);
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  // The bind mount in a mount namespace of the test's own, which every
  // command below enters: it goes with the namespace's last process, never
  // left on the machine by a test ended half-way.
  const space = spawn('unshare', ['--mount', '--propagation', 'private', 'sh', '-c', 'mount --bind "$0" "$1" && echo mounted && exec sleep 3600', real, bound], { detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => {
    try {
      process.kill(-space.pid, 'SIGKILL');
    } catch (e) {
      // ended already, with the test's other processes
    }
  });
  const mounted = await new Promise((resolve) => {
    let said = '';
    space.stderr.on('data', (chunk) => (said += chunk));
    space.stdout.once('data', () => resolve(null));
    space.once('exit', () => resolve(said.trim() || 'unshare ended'));
  });
  if (mounted) return t.skip(`no bind mount in a mount namespace of its own here: ${mounted}`);
  const via = ['nsenter', `--mount=/proc/${space.pid}/ns/mnt`, '--'];
  fs.symlinkSync(real, linked);
  copyServer(checkout);
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  fs.writeFileSync(path.join(real, 'settings.env'), `LUMIVANE_ACCESS_TOKEN=${token}\nLUMIVANE_SERVER_PORT=${port}\n`, { mode: 0o600 });
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  const command = (from, name, folder, args = []) => runCommand(from, name, args, { ...env, LUMIVANE_DATA_DIR: folder }, { cwd: work, ms: 300000, via });

  const started = await command(SERVER, 'run.sh', bound);
  assert.strictEqual(started.status, 0, started.stderr);
  const pid = fs.readFileSync(path.join(real, 'server.pid'), 'utf8').trim();
  fs.rmSync(path.join(real, 'server.lock'));
  const kept = await command(checkout, 'run.sh', real);
  assert.strictEqual(kept.status, 0, `${kept.stdout}${kept.stderr}`);
  assert.match(kept.stdout, new RegExp(`^server already running \\(pid ${pid}\\) on port ${port}$`, 'm'));
  assert.doesNotMatch(kept.stderr, /another program|no longer ours/);

  fs.rmSync(path.join(real, 'server.pid'));
  const named = new RegExp(`^a server of this data folder runs, though no PID file here names it: pid ${pid} \\(a server: [^)]*server\\.lock removed while it runs[^)]*\\); stop it`, 'm');
  for (const [label, folder, before] of [
    ['the real name', real],
    ['a symlink to it', linked],
    ['its new name', renamed, () => fs.renameSync(real, renamed)],
  ]) {
    if (before) before();
    const ran = await command(SERVER, 'run.sh', folder);
    assert.strictEqual(ran.status, 1, `${label}: ${ran.stdout}${ran.stderr}`);
    assert.match(ran.stderr, named, label);
    assert.ok(!fs.existsSync(path.join(folder, 'server.pid')), `${label}: a second server started`);
  }
  const stopped = await command(SERVER, 'stop.sh', bound);
  assert.strictEqual(stopped.status, 0, `${stopped.stdout}${stopped.stderr}`);
});

// run.sh's cluster started on the folder's real name, then reached by a
// symlink whose name is long (a start there once put the cluster's files
// in the postgres user's home instead, and took the running postmaster,
// named by its -D, for another program's): every command through the
// symlink acts on the running cluster, and removes none of its PID files.
test("run.sh's cluster is known by its folder through a symlink of another length: a start there keeps it and its PID files, --fresh refuses naming it, and stop.sh there stops it", { timeout: 900000 }, async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  if (!postgresBin()) return t.skip('no PostgreSQL programs (apt-get install postgresql)');
  // Short and reachable by the postgres user (the test as root), so the
  // cluster's files are in the folder itself.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-pgname-'));
  fs.chmodSync(work, 0o711);
  const real = path.join(work, 'd');
  const linked = path.join(work, `linked-${'x'.repeat(90)}`);
  fs.mkdirSync(real, { mode: 0o700 });
  fs.symlinkSync(real, linked);
  const home = require('node:child_process').execFileSync('bash', ['-c', 'getent passwd "$1" | cut -d: -f6', '-', process.getuid() === 0 ? 'postgres' : os.userInfo().username], { encoding: 'utf8' }).trim();
  // Only the names this data folder's cluster could be given there (its
  // resolved name, or the link's own as a start once hashed it): other
  // tests running beside this one keep their clusters in the same home.
  const ours = [fs.realpathSync(real), linked].map((key) => `lumivane-${crypto.createHash('sha256').update(key).digest('hex').slice(0, 16)}`);
  const homeFolders = () => (fs.existsSync(home) ? fs.readdirSync(home).filter((name) => ours.includes(name)) : []);
  const before = homeFolders();
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  const command = (name, folder, args = []) => runCommand(SERVER, name, args, { ...env, LUMIVANE_DATA_DIR: folder }, { cwd: work, ms: 300000 });
  t.after(async () => {
    await command('stop.sh', real);
    for (const name of homeFolders()) if (!before.includes(name)) fs.rmSync(path.join(home, name), { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  });
  endedAtEnd(t, work);

  const started = await command('run.sh', real, ['--postgres', '--cluster-only']);
  assert.strictEqual(started.status, 0, `${started.stdout}${started.stderr}`);
  assert.ok(!fs.existsSync(path.join(real, 'pg', 'cluster-home')), `the cluster went to ${home}: ${started.stdout}`);
  const clusterPid = fs.readFileSync(path.join(real, 'pg', 'cluster.pid'), 'utf8').trim();
  const postmaster = path.join(real, 'pg', 'data', 'postmaster.pid');
  const kept = () => [fs.existsSync(`/proc/${clusterPid}`), fs.readFileSync(path.join(real, 'pg', 'cluster.pid'), 'utf8').trim(), fs.readFileSync(postmaster, 'utf8').split('\n')[0]];
  for (const [label, args, status, said] of [
    ['a start', ['--cluster-only'], 0, null],
    ['a fresh start', ['--cluster-only', '--fresh'], 1, /^servers or the cluster of an earlier run\.sh --postgres are running: server\/stop\.sh first$/m],
  ]) {
    const ran = await command('run.sh', linked, args);
    const what = `${label} through the symlink: ${ran.stdout}${ran.stderr}`;
    assert.strictEqual(ran.status, status, what);
    if (said) assert.match(ran.stderr, said, what);
    assert.doesNotMatch(ran.stderr, /no longer ours|removed/, what);
    assert.deepStrictEqual(kept(), [true, clusterPid, clusterPid], what);
    assert.deepStrictEqual(homeFolders(), before, `${what}: a second cluster in ${home}`);
    assert.ok(!fs.existsSync(path.join(real, 'pg', 'cluster-home')), what);
  }
  const stopped = await command('stop.sh', linked);
  assert.strictEqual(stopped.status, 0, `${stopped.stdout}${stopped.stderr}`);
  assert.match(stopped.stdout, /^PostgreSQL stopped$/m);
  assert.ok(await until(() => !fs.existsSync(`/proc/${clusterPid}`) || / Z /.test(fs.readFileSync(`/proc/${clusterPid}/stat`, 'utf8').replace(/^.*\)/, ')')), 60000), 'the cluster still runs');
});
