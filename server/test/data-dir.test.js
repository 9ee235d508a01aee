// node --test server/test: the data folder LUMIVANE_DATA_DIR names, outside
// a copy of server/ (a free port, the install this checkout uses). run.sh
// makes it private and keeps everything there; content.sh, backup.sh,
// restore.sh and stop.sh, run from another folder, act on that server and
// its database; nothing is written into the copy's own .tmp. A relative
// path is refused by every command before it touches anything.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand, uploadNote, SERVER } = require('./support/strapi');

test('every operator command finds the data folder LUMIVANE_DATA_DIR names outside the checkout, and refuses a relative one', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-data-dir-'));
  const dir = path.join(work, 'server');
  copyServer(dir);
  // Missing, two levels deep: run.sh makes it. A space in its path, as an
  // operator's folder may have: every command's words about it quoted.
  const data = path.join(work, 'srv', 'lumivane data');
  // One whose settings file holds a line no command can take.
  const badSettings = path.join(work, 'bad-settings');
  // Run from a folder of their own, as an operator's shell would be.
  const shellDir = path.join(work, 'shell');
  fs.mkdirSync(shellDir);
  const command = (name, args, env) => runCommand(dir, name, args, env, { cwd: shellDir, ms: 300000 });
  const port = await freePort();
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_SERVER_PORT: String(port), LUMIVANE_DATA_DIR: data };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(ACCESS_TOKEN|SEED|UPLOAD|MAX|CONNECTIONS|PROXY|LOG))/.test(name)) delete env[name];
  t.after(async () => {
    await command('stop.sh', [], env);
    // A server stop.sh did not find (a case failing) is stopped all the same.
    for (const folder of [data, badSettings]) {
      try {
        process.kill(Number(fs.readFileSync(path.join(folder, 'server.pid'), 'utf8')));
      } catch (e) {
        // none left
      }
    }
    fs.rmSync(work, { recursive: true, force: true });
  });

  // [command, its arguments]: each refuses "data" (which would be
  // shell/data here and server/data once run.sh changed folder).
  const commands = [
    ['run.sh', []],
    ['stop.sh', []],
    ['content.sh', ['list']],
    ['backup.sh', [path.join(work, 'never.db')]],
    ['restore.sh', [path.join(work, 'never.db')]],
  ];
  const relative = await Promise.all(commands.map(([name, args]) => command(name, args, { ...env, LUMIVANE_DATA_DIR: 'data' })));
  commands.forEach(([name], n) => {
    const { status, stdout, stderr } = relative[n];
    assert.strictEqual(status, 2, `${name}: ${stdout}${stderr}`);
    assert.match(stderr, /^LUMIVANE_DATA_DIR must be an absolute path, not data /, name);
  });
  assert.deepStrictEqual(fs.readdirSync(shellDir), []);
  assert.ok(!fs.existsSync(path.join(dir, 'data')) && !fs.existsSync(data), 'a refused folder made');

  // A settings file with a line that is no setting of the server's: every
  // command that reads it names the line, never its text, and stops before
  // it acts on any database (run.sh starts no server).
  fs.mkdirSync(badSettings, { mode: 0o700 });
  fs.writeFileSync(path.join(badSettings, 'settings.env'), 'LUMIVANE_UPLOAD_LIMIT=3\nexport LUMIVANE_ACCESS_TOKEN=not-to-be-shown\n');
  const readers = commands.filter(([name]) => name !== 'stop.sh');
  const badFile = await Promise.all(readers.map(([name, args]) => command(name, args, { ...env, LUMIVANE_DATA_DIR: badSettings })));
  readers.forEach(([name], n) => {
    const { status, stdout, stderr } = badFile[n];
    assert.strictEqual(status, 2, `${name}: ${stdout}${stderr}`);
    assert.match(stderr, new RegExp(`^${badSettings}/settings\\.env line 2: not a LUMIVANE_ or DATABASE_ setting as NAME=VALUE$`, 'm'), name);
    assert.doesNotMatch(`${stdout}${stderr}`, /not-to-be-shown/, name);
  });
  assert.deepStrictEqual(fs.readdirSync(badSettings), ['settings.env']);

  // Named with a trailing slash, as a shell's completion writes it.
  const started = await command('run.sh', [], { ...env, LUMIVANE_DATA_DIR: `${data}/` });
  assert.strictEqual(started.status, 0, started.stderr);
  assert.match(started.stdout, new RegExp(`server up at http://127\\.0\\.0\\.1:${port} .*log ${data}/server\\.log\\)`));
  assert.strictEqual(fs.statSync(data).mode & 0o777, 0o700);
  const token = fs.readFileSync(path.join(data, 'access-token'), 'utf8');
  const base = `http://127.0.0.1:${port}`;
  const upload = async (note) => {
    const { status, id, text } = await uploadNote(base, token, note);
    assert.strictEqual(status, 200, text);
    return id;
  };
  const opens = async (id) => {
    const res = await fetch(`${base}/api/dbuilds/${id}`);
    if (res.status !== 200) return res.status;
    const { attributes } = (await res.json()).data;
    return `${JSON.parse(attributes.buildinfo).note}${attributes.verified ? ` verified as ${attributes.CNtitle}` : ''}`;
  };

  const kept = await upload('kept');
  // content.sh changes the database the running server reads.
  const verified = await command('content.sh', ['build', 'verify', String(kept), '--title', 'Freeze team'], env);
  assert.strictEqual(verified.status, 0, verified.stderr);
  assert.strictEqual(await opens(kept), 'kept verified as Freeze team');
  const listed = await command('content.sh', ['list'], env);
  assert.match(listed.stdout, new RegExp(`^ +${kept} .*"Freeze team"`, 'm'));

  const copy = path.join(work, 'copy.db');
  const backedUp = await command('backup.sh', [copy], env);
  assert.strictEqual(backedUp.status, 0, backedUp.stderr);
  assert.match(backedUp.stdout, new RegExp(`^backed up [0-9]+ builds into ${copy} `));
  const lost = await upload('lost');

  // restore.sh finds the database and the running server, stops it and
  // starts it again with the same folder; the build uploaded since the copy
  // goes only when asked.
  const pid = fs.readFileSync(path.join(data, 'server.pid'), 'utf8');
  const restored = await command('restore.sh', ['--replace-links', copy], env);
  assert.strictEqual(restored.status, 0, restored.stderr);
  assert.notStrictEqual(fs.readFileSync(path.join(data, 'server.pid'), 'utf8'), pid);
  assert.deepStrictEqual([await opens(kept), await opens(lost)], ['kept verified as Freeze team', 404]);
  assert.ok((await upload('after')) > lost, 'an id handed out twice');

  const stopped = await command('stop.sh', [], env);
  assert.strictEqual(stopped.status, 0, stopped.stderr);
  assert.match(stopped.stdout, /^server stopped$/m);
  await assert.rejects(fetch(`${base}/api/version`));
  assert.ok(!fs.existsSync(path.join(data, 'server.pid')), 'the PID file left');

  assert.ok(!fs.existsSync(path.join(dir, '.tmp')), `written into the checkout: ${fs.existsSync(path.join(dir, '.tmp')) && fs.readdirSync(path.join(dir, '.tmp'))}`);
  for (const file of ['data.db', 'data.db.ids', 'access-token', 'server.log']) assert.ok(fs.existsSync(path.join(data, file)), `${file} is not in the data folder`);
});

test('the shell and node parts of the commands find one data folder, and refuse a relative one alike', (t) => {
  const { execFileSync } = require('node:child_process');
  const { dataDir } = require('../operator/data-dir');
  const own = path.join(SERVER, '.tmp');
  const shell = (value) => {
    const env = { ...process.env };
    delete env.LUMIVANE_DATA_DIR;
    if (value !== undefined) env.LUMIVANE_DATA_DIR = value;
    try {
      return execFileSync('bash', ['-c', '. "$1" && data_dir "$2"', '-', path.join(SERVER, 'operator', 'data-dir.sh'), SERVER], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
    } catch (e) {
      return { status: e.status, said: e.stderr };
    }
  };
  const saved = process.env.LUMIVANE_DATA_DIR;
  t.after(() => (saved === undefined ? delete process.env.LUMIVANE_DATA_DIR : (process.env.LUMIVANE_DATA_DIR = saved)));
  // A folder named through a link: kept as named, as the cluster's folder is named from it.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-data-dir-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  fs.mkdirSync(path.join(work, 'disk', 'lumivane'), { recursive: true });
  fs.symlinkSync(path.join(work, 'disk'), path.join(work, 'linked'));
  const node = (value) => {
    if (value === undefined) delete process.env.LUMIVANE_DATA_DIR;
    else process.env.LUMIVANE_DATA_DIR = value;
    try {
      return dataDir();
    } catch (e) {
      return { status: 2, said: `${e.message}\n` };
    }
  };
  // [LUMIVANE_DATA_DIR, the folder, or null: refused]
  const rows = [
    [undefined, own],
    ['', own],
    ['/srv/lumivane/', '/srv/lumivane'],
    ['/srv//lumivane/./data', '/srv/lumivane/data'],
    ['/srv/lumivane/../other', '/srv/other'],
    [path.join(work, 'linked', 'lumivane/'), path.join(work, 'linked', 'lumivane')],
    ['data', null],
    ['./srv/lumivane', null],
  ];
  for (const [value, folder] of rows) {
    const expected = folder === null ? { status: 2, said: `LUMIVANE_DATA_DIR must be an absolute path, not ${value} (as in LUMIVANE_DATA_DIR=/var/lib/lumivane)\n` } : folder;
    assert.deepStrictEqual(shell(value), expected, `data-dir.sh: ${value}`);
    assert.deepStrictEqual(node(value), expected, `data-dir.js: ${value}`);
  }
});

test("run.sh's cluster, when the postgres user cannot reach the data folder, goes to a folder of that user's home of its data folder's own", () => {
  const { execFileSync } = require('node:child_process');
  const home = (server, data) => execFileSync('bash', ['-c', '. "$1" && cluster_home_name "$2" "$3"', '-', path.join(SERVER, 'operator', 'data-dir.sh'), server, data], { encoding: 'utf8' }).trim();
  const hashed = (text) => `lumivane-${crypto.createHash('sha256').update(text).digest('hex').slice(0, 16)}`;
  // Two checkouts, two data folders outside them, and each checkout's own .tmp.
  const [a, b] = ['/srv/checkout-a/server', '/srv/checkout-b/server'];
  const [one, two] = ['/var/lib/lumivane', '/var/lib/lumivane-test'];
  // The folder a checkout's .tmp had before there were other data folders,
  // so an existing cluster is found again.
  assert.strictEqual(home(a, `${a}/.tmp`), hashed(a));
  assert.strictEqual(home(b, `${b}/.tmp`), hashed(b));
  // One data folder, whichever checkout runs it (a new checkout, the same data).
  assert.strictEqual(home(a, one), hashed(one));
  assert.strictEqual(home(b, one), hashed(one));
  // Every data folder a cluster of its own.
  const names = [home(a, one), home(a, two), home(a, `${a}/.tmp`), home(b, `${b}/.tmp`)];
  assert.strictEqual(new Set(names).size, names.length, names.join(' '));
  // A folder reached through a symlink, or by a name with one in it: its own name still.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-home-'));
  try {
    const real = fs.realpathSync(work);
    fs.mkdirSync(path.join(real, 'data'));
    fs.symlinkSync(path.join(real, 'data'), path.join(real, 'linked'));
    fs.symlinkSync(real, path.join(real, 'above'));
    for (const name of ['linked', 'above/data', 'above/linked']) assert.strictEqual(home(a, path.join(real, name)), hashed(path.join(real, 'data')), name);
    // A checkout's .tmp reached so keeps the checkout's name.
    fs.mkdirSync(path.join(real, 'server', '.tmp'), { recursive: true });
    assert.strictEqual(home(path.join(real, 'above', 'server'), path.join(real, 'server', '.tmp')), hashed(path.join(real, 'server')));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
