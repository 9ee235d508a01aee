// node --test server/test/holders.test.js: who has a data folder's database
// open (operator/holders.js), as the commands that must not act beside a
// live server ask it: by the files themselves, removed or not, never by
// another file that shares a name's start, and never the asking command's
// own processes.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { folderHolders, described } = require('../operator/holders');

const HOLDERS = path.join(__dirname, '..', 'operator', 'holders.js');

const ENTRY = 'node_modules/@strapi/strapi/bin/strapi.js';

// A process that opens `file` (from `cwd`), removes it when asked, says
// "ready" and sleeps; named argv0 with `args` after it, as a server or a
// PostgreSQL process names itself.
// via: the start of its command line, as unshare's into a mount namespace.
function holder(t, { file, cwd, remove = false, argv0 = 'sleeper', args = [], via = [] }) {
  const script = 'exec 3<>"$1"; [ "$2" = 0 ] || rm -f "$1"; echo ready; sleep 600 >/dev/null 3>&-; :';
  const command = [...via, 'bash', '-c', `exec -a "$0" bash -c '${script}' "$0" "$@"`, argv0, file || '/dev/null', remove ? '1' : '0', ...args];
  const child = spawn(command[0], command.slice(1), { cwd, detached: true, stdio: ['ignore', 'pipe', 'inherit'] });
  // Its sleep too: the whole group.
  t.after(() => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch (e) {
      // ended already
    }
  });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', () => resolve(child.pid));
    child.once('exit', (code) => reject(new Error(`the holder ended (${code})`)));
  });
}

test("the folder's files are seen open, removed or not, each in its scope, with the kind of process that holds them", async (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-holders-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  const other = path.join(state, 'other');
  const data = path.join(state, 'pg', 'data');
  fs.mkdirSync(path.join(data, 'base'), { recursive: true });
  fs.mkdirSync(other);
  const at = (name) => path.join(state, name);
  for (const file of ['data.db', 'data.db-wal', 'data.db-shm', 'data.db.ids', 'server.lock', 'servers.lock', 'pg/data/base/1'].map(at).concat(path.join(other, 'data.db'), path.join(other, 'shm'))) fs.writeFileSync(file, '');
  // -shm kept on another disk, a link to it in the folder.
  fs.rmSync(at('data.db-shm'));
  fs.symlinkSync(path.join(other, 'shm'), at('data.db-shm'));
  // [the case, what it holds, the scopes asked, what the command sees: null
  // for nothing, else the holder's kind and what it has open].
  const rows = [
    ['data.db', { file: at('data.db') }, ['sqlite'], ['other', 'data.db open']],
    ['the WAL, removed under it', { file: at('data.db-wal'), remove: true }, ['sqlite'], ['other', 'data.db-wal removed while it runs']],
    ['a server with the lock removed under it', { file: at('server.lock'), remove: true, argv0: 'node', args: [ENTRY, 'start'] }, ['sqlite'], ['server', 'server.lock removed while it runs']],
    ['the ids mark alone', { file: at('data.db.ids') }, ['sqlite', 'servers', 'cluster'], null],
    ['-shm linked to another disk', { file: path.join(other, 'shm') }, ['sqlite'], ['other', 'shm open']],
    ["another folder's data.db", { file: path.join(other, 'data.db') }, ['sqlite', 'servers', 'cluster'], null],
    ['servers.lock, SQLite asked', { file: at('servers.lock') }, ['sqlite'], null],
    ['data.db, the servers and the cluster asked', { file: at('data.db') }, ['servers', 'cluster'], null],
    ['servers.lock, removed', { file: at('servers.lock'), remove: true, argv0: 'node', args: [ENTRY, 'start'] }, ['servers'], ['server', 'servers.lock removed while it runs']],
    ["the cluster's postmaster, working in its folder", { cwd: data, argv0: '/usr/lib/postgresql/15/bin/postgres', args: ['-D', data] }, ['cluster'], ['cluster', 'data open']],
    ["a cluster's process with a file of it removed", { file: at('pg/data/base/1'), remove: true, argv0: 'postgres: checkpointer' }, ['cluster'], ['postgres', '1 removed while it runs']],
    ["the cluster's folder, SQLite asked", { cwd: data, file: at('pg/data/base/1'), argv0: 'postgres' }, ['sqlite', 'servers'], null],
  ];
  for (const [label, holds, scopes, seen] of rows) {
    await t.test(label, async (t) => {
      if (holds.file && !fs.existsSync(holds.file)) fs.writeFileSync(holds.file, '');
      const pid = await holder(t, holds);
      // Nothing started by EXCEPT_PID 0 is left out.
      const found = folderHolders(state, scopes, 0).filter((h) => h.pid === pid);
      assert.deepStrictEqual(
        found.map((h) => [h.kind, described(h)]),
        seen ? [[seen[0], `pid ${pid} (${{ server: 'a server', cluster: 'the PostgreSQL cluster', postgres: 'PostgreSQL' }[seen[0]] || 'bash'}: ${seen[1]})`]] : [],
      );
    });
  }
});

test("the asking command's own processes are left out, and one it did not start is not", async (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-holders-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  fs.writeFileSync(path.join(state, 'data.db'), '');
  const pid = await holder(t, { file: path.join(state, 'data.db') });
  const seen = (except) => folderHolders(state, ['sqlite'], except).map((h) => h.pid);
  assert.deepStrictEqual(seen(process.pid), []);
  assert.deepStrictEqual(seen(pid), []);
  assert.deepStrictEqual(seen(process.ppid), []);
  assert.deepStrictEqual(seen(0), [pid]);
});

// The folder reached by another name than the one its holder opened it
// by: /proc names the file by the holder's path, the asking command by its
// own; both are the same device and inode. A bind mount is made in a mount
// namespace of the holder's own (gone with it, however the test ends), and
// the folder asked from there, as operator/holders.js the command.
test('a holder of the folder reached by another name (a bind mount, a symlink, a rename) is seen, its files removed or not', async (t) => {
  const root = process.getuid() === 0;
  // [the case, the name the holder opens by, the name asked, what it holds, what is seen]
  const rows = [
    ['a bind mount, the lock removed', 'bound', 'real', { name: 'server.lock', remove: true }, ['server', 'server.lock removed while it runs']],
    ['a bind mount, data.db open', 'bound', 'real', { name: 'data.db' }, ['other', 'data.db open']],
    ['the real name, asked through a bind mount', 'real', 'bound', { name: 'server.lock', remove: true }, ['server', 'server.lock removed while it runs']],
    ['a symlink, the lock removed', 'linked', 'real', { name: 'server.lock', remove: true }, ['server', 'server.lock removed while it runs']],
    ['the real name, asked through a symlink', 'real', 'linked', { name: 'data.db-wal', remove: true }, ['other', 'data.db-wal removed while it runs']],
    ['a rename, the lock removed', 'real', 'renamed', { name: 'server.lock', remove: true }, ['server', 'server.lock removed while it runs']],
  ];
  for (const [label, opened, asked, holds, seen] of rows) {
    await t.test(label, async (t) => {
      const mount = [opened, asked].includes('bound');
      if (mount && !root) return t.skip('a bind mount needs root');
      const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-holders-'));
      t.after(() => fs.rmSync(work, { recursive: true, force: true }));
      const at = (name) => path.join(work, name);
      fs.mkdirSync(at('real'));
      fs.mkdirSync(at('bound'));
      fs.symlinkSync(at('real'), at('linked'));
      fs.writeFileSync(path.join(at('real'), holds.name), '');
      const via = mount ? ['unshare', '--mount', '--propagation', 'private', 'sh', '-c', 'mount --bind "$0" "$1" && shift && exec "$@"', at('real'), at('bound')] : [];
      const server = holds.name === 'server.lock' ? { argv0: 'node', args: [ENTRY, 'start'] } : {};
      let pid;
      try {
        pid = await holder(t, { file: path.join(at(opened), holds.name), remove: holds.remove, via, ...server });
      } catch (e) {
        if (mount) return t.skip(`no bind mount in a mount namespace of its own here (${e.message})`);
        throw e;
      }
      if (asked === 'renamed') fs.renameSync(at('real'), at('renamed'));
      const ask = [...(mount ? ['nsenter', `--mount=/proc/${pid}/ns/mnt`, '--'] : []), process.execPath, HOLDERS, at(asked), 'sqlite', '0'];
      const asking = spawnSync(ask[0], ask.slice(1), { encoding: 'utf8' });
      assert.strictEqual(asking.status, 0, asking.stderr);
      const found = asking.stdout.split('\n').map((line) => line.split('\t')).filter(([held]) => Number(held) === pid);
      assert.deepStrictEqual(
        found.map(([, kind, , said]) => [kind, said]),
        [[seen[0], `pid ${pid} (${seen[0] === 'server' ? 'a server' : 'bash'}: ${seen[1]})`]],
      );
    });
  }
});
