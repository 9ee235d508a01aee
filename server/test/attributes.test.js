// node --test server/test: a start refuses the files the server writes when
// they carry an attribute that forbids those writes (chattr +i, +a), naming
// each (src/lib/data/attributes.js). As root, on a filesystem with the
// attributes; skipped elsewhere.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { copyServer, freePort, runCommand } = require('./support/strapi');
const { endedAtEnd } = require('./support/child');
const { writtenFiles, attributesFault } = require('../src/lib/data/attributes');

const chattr = (flags, files) => spawnSync('chattr', [flags, ...files], { encoding: 'utf8' });
// Why attributes cannot be set in folder here, or null.
function cannotSet(folder) {
  if (process.getuid() !== 0) return 'chattr +i needs root';
  const probe = path.join(folder, '.probe');
  fs.writeFileSync(probe, '');
  const made = chattr('+i', [probe]);
  chattr('-i', [probe]);
  fs.rmSync(probe);
  return made.status === 0 ? null : `chattr +i is refused here: ${(made.stderr || String(made.error)).trim()}`;
}

test('each file the server writes, its folders and a log linked elsewhere are refused when immutable or append-only, named alone; a file it only reads, or a FIFO, is not', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-attributes-'));
  const elsewhere = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-attributes-log-'));
  const set = [];
  t.after(() => {
    for (const file of set) {
      chattr('-i', [file]);
      chattr('-a', [file]);
    }
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(elsewhere, { recursive: true, force: true });
  });
  const why = cannotSet(folder);
  if (why) return t.skip(why);
  const database = path.join(folder, 'data.db');
  const logs = path.join(folder, 'logs');
  fs.mkdirSync(logs);
  const log = path.join(logs, 'server.log');
  for (const name of ['data.db', 'data.db-wal', 'data.db-shm', 'data.db.ids', 'settings.env']) fs.writeFileSync(path.join(folder, name), `${name}\n`);
  for (const name of ['server.log.1', 'server.log.2', 'server.log.x']) fs.writeFileSync(path.join(logs, name), `${name}\n`);
  // The live log is a link to another disk's file.
  const target = path.join(elsewhere, 'live.log');
  fs.writeFileSync(target, 'live\n');
  fs.symlinkSync(target, log);
  spawnSync('mkfifo', [path.join(folder, 'data.db-journal')]);
  const files = writtenFiles({ databaseFile: database, logFile: log });
  assert.strictEqual(attributesFault(files), null, 'nothing set');

  // [file, flag, named as]
  const CASES = [
    [path.join(folder, 'data.db-shm'), '+i', 'immutable'],
    [path.join(folder, 'data.db'), '+a', 'append-only'],
    [path.join(folder, 'data.db-wal'), '+i', 'immutable'],
    [path.join(folder, 'data.db.ids'), '+a', 'append-only'],
    [folder, '+i', 'immutable'],
    [path.join(logs, 'server.log.2'), '+i', 'immutable'],
    [logs, '+a', 'append-only'],
    [target, '+a', 'append-only'],
  ];
  for (const [file, flag, named] of CASES) {
    assert.strictEqual(chattr(flag, [file]).status, 0, file);
    set.push(file);
    const fault = attributesFault(files);
    chattr(flag.replace('+', '-'), [file]);
    assert.match(String(fault), /^the server cannot write what carries an attribute that forbids its writes: /, file);
    const listed = fault.slice(fault.indexOf(': ') + 2, fault.indexOf('. Take it away'));
    assert.strictEqual(listed, `${file} (${named})`);
  }
  // Both at once on one file, and two files: each named.
  assert.strictEqual(chattr('+a', [path.join(folder, 'data.db-shm'), path.join(folder, 'data.db.ids')]).status, 0);
  assert.strictEqual(chattr('+i', [path.join(folder, 'data.db-shm')]).status, 0);
  const both = attributesFault(files);
  assert.match(both, new RegExp(`: ${folder}/data\\.db-shm \\(immutable, append-only\\), ${folder}/data\\.db\\.ids \\(append-only\\)\\. `));
  chattr('-i', [path.join(folder, 'data.db-shm')]);
  chattr('-a', [path.join(folder, 'data.db-shm'), path.join(folder, 'data.db.ids')]);
  // Only read by the server (settings.env), or not its own (server.log.x): none of its business.
  chattr('+i', [path.join(folder, 'settings.env'), path.join(logs, 'server.log.x')]);
  set.push(path.join(folder, 'settings.env'), path.join(logs, 'server.log.x'));
  assert.strictEqual(attributesFault(files), null);
  return undefined;
});

test('run.sh in a data folder whose data.db-shm is immutable and ids mark append-only: refused before the database is opened, naming both; it starts once they are taken away', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(__dirname, '..', 'node_modules')));
  if (!modules) return undefined;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-attributes-'));
  const state = path.join(work, 'data');
  const marked = [path.join(state, 'data.db-shm'), path.join(state, 'data.db.ids')];
  t.after(() => {
    chattr('-i', marked);
    chattr('-a', marked);
    fs.rmSync(work, { recursive: true, force: true });
  });
  const why = cannotSet(work);
  if (why) return t.skip(why);
  const dir = path.join(work, 'server');
  copyServer(dir);
  endedAtEnd(t, work);
  fs.mkdirSync(state, { mode: 0o700 });
  const port = await freePort();
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)) };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(?!SERVER_CACHE))/.test(name)) delete env[name];
  Object.assign(env, { LUMIVANE_DATA_DIR: state, LUMIVANE_SERVER_PORT: String(port), LUMIVANE_ACCESS_TOKEN: crypto.randomBytes(32).toString('hex') });
  fs.writeFileSync(marked[0], '');
  fs.writeFileSync(marked[1], '7\n');
  assert.strictEqual(chattr('+i', [marked[0]]).status, 0);
  assert.strictEqual(chattr('+a', [marked[1]]).status, 0);

  const refused = await runCommand(dir, 'run.sh', [], env, { ms: 150000 });
  assert.strictEqual(refused.status, 1, `${refused.stdout}${refused.stderr}`);
  assert.ok(
    refused.stderr.includes(`the server cannot write what carries an attribute that forbids its writes: ${marked[0]} (immutable), ${marked[1]} (append-only). Take it away`),
    refused.stderr,
  );
  assert.ok(!fs.existsSync(path.join(state, 'data.db')), 'the database was opened');
  assert.ok(!fs.existsSync(path.join(state, 'server.pid')));

  chattr('-i', [marked[0]]);
  chattr('-a', [marked[1]]);
  const started = await runCommand(dir, 'run.sh', [], env, { ms: 150000 });
  assert.strictEqual(started.status, 0, `${started.stdout}${started.stderr}`);
  assert.strictEqual((await fetch(`http://127.0.0.1:${port}/api/health`)).status, 200);
  const stopped = await runCommand(dir, 'stop.sh', [], env, { ms: 60000 });
  assert.strictEqual(stopped.status, 0, stopped.stderr);
  assert.strictEqual(fs.readFileSync(marked[1], 'utf8'), '7\n', 'the mark as it was');
  return undefined;
});
