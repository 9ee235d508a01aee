// node --test server/test: a power cut keeps every upload answered 200 and
// the ids mark at least the highest id handed out (config/database.js,
// src/lib/uploads/ids.js). The data folder is on ext4 over a loop device of
// the test's own (as root); the disk is copied, the server still running,
// with O_DIRECT from the device: what the device holds, without what the
// page cache has not written to it yet, which a power cut takes away. The
// copy is mounted (ext4 replays its journal, as a start after the cut) and
// opened by SQLite.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { startServer } = require('./support/strapi');

const UPLOADS = 24;

function sh(command, args) {
  const done = spawnSync(command, args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`${command} ${args.join(' ')}: ${(done.stderr || String(done.error)).trim()}`);
  return done.stdout.trim();
}

// An ext4 filesystem in image, mounted at dir over a loop device; its
// unmount and detach put on undo, which the test runs last to first.
function mountImage(undo, image, dir, { make, options = [] }) {
  const device = sh('losetup', ['-f', '--show', image]);
  undo.push(() => spawnSync('losetup', ['-d', device]));
  if (make) sh('mkfs.ext4', ['-q', device]);
  fs.mkdirSync(dir, { recursive: true });
  sh('mount', [...options, device, dir]);
  undo.push(() => spawnSync('umount', [dir]));
  return device;
}

test('a power cut keeps every upload answered 200, and the ids mark at least the highest id handed out', async (t) => {
  if (process.getuid() !== 0) return t.skip('the power cut needs root, for a loop device and a mount');
  const probe = spawnSync('losetup', ['-f'], { encoding: 'utf8' });
  if (probe.status !== 0 || !fs.existsSync('/dev/loop-control')) return t.skip(`the power cut needs a loop device, and there is none here (${(probe.stderr || String(probe.error)).trim()})`);
  const Database = installed(t, () => require('better-sqlite3'));
  if (!Database) return;
  const { readMark, markFile } = require('../src/lib/uploads/ids');
  let server = null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-power-'));
  const undo = [() => fs.rmSync(work, { recursive: true, force: true })];
  t.after(async () => {
    if (server) await server.stop();
    while (undo.length) undo.pop()();
  });
  const disk = path.join(work, 'disk.img');
  fs.closeSync(fs.openSync(disk, 'w'));
  fs.truncateSync(disk, 96 << 20);
  const live = path.join(work, 'live');
  // Without ext4's own rescue of a file renamed over another unflushed
  // (auto_da_alloc), which other filesystems do not have.
  const device = mountImage(undo, disk, live, { make: true, options: ['-o', 'noauto_da_alloc'] });
  const database = path.join(live, 'data.db');
  server = await startServer(t, { DATABASE_FILENAME: database });
  if (!server) return;

  const acknowledged = new Map();
  for (let n = 1; n <= UPLOADS; n += 1) {
    const note = `before the cut ${n}`;
    acknowledged.set(await server.upload('ayaka', JSON.stringify({ character: 'ayaka', weaponref: n, note })), note);
  }
  // The cut: the device as it is this instant, the server running, nothing flushed first.
  const cut = path.join(work, 'cut.img');
  sh('dd', [`if=${device}`, `of=${cut}`, 'bs=1M', 'iflag=direct', 'status=none']);
  await server.stop();

  const after = path.join(work, 'after');
  mountImage(undo, cut, after, { make: false });
  const copy = path.join(after, 'data.db');
  assert.ok(fs.existsSync(copy), 'the database file itself was lost');
  const db = new Database(copy);
  let found;
  try {
    found = new Map(db.prepare('SELECT id, buildinfo FROM dbuilds').all().map((row) => [row.id, JSON.parse(row.buildinfo).note]));
  } finally {
    db.close();
  }
  const lost = [...acknowledged].filter(([id, note]) => found.get(id) !== note).map(([id]) => id);
  assert.deepStrictEqual(lost, [], `${lost.length} of ${acknowledged.size} builds answered 200 are not on the disk after the cut`);
  const highest = Math.max(...acknowledged.keys());
  const mark = readMark(markFile(copy));
  assert.ok(mark >= highest, `the ids mark on the disk is ${mark}, below ${highest} handed out: a start after the cut hands those ids out again`);
});
