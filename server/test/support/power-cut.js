// A disk of a test's own whose power can be cut: ext4 in a file, mounted
// over a loop device (as root). cut() reads the device with O_DIRECT, so it
// holds what the device holds and nothing the page cache has not written to
// it yet, which a power cut takes away; the copy is mounted again (ext4
// replays its journal, as a start after the cut) for the test to read.
//
// Mounted without ext4's own rescue of a file renamed over another unflushed
// (auto_da_alloc), which other filesystems do not have, and with its
// journal committed every 10 minutes rather than every 5 seconds, so that
// only a flush puts a rename on the device before the cut, however long a
// busy machine takes between the command's end and the cut.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

function sh(command, args) {
  const done = spawnSync(command, args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`${command} ${args.join(' ')}: ${(done.stderr || String(done.error)).trim()}`);
  return done.stdout.trim();
}

// An ext4 filesystem in image, mounted at dir over a loop device; its
// unmount and detach put on undo, which runs last to first.
function mountImage(undo, image, dir, { make, options = [] }) {
  const device = sh('losetup', ['-f', '--show', image]);
  undo.push(() => spawnSync('losetup', ['-d', device]));
  // Its tables written now, not by the kernel in the background while the test reads the device.
  if (make) sh('mkfs.ext4', ['-q', '-E', 'lazy_itable_init=0,lazy_journal_init=0', device]);
  fs.mkdirSync(dir, { recursive: true });
  sh('mount', [...options, device, dir]);
  // Lazily when still busy: the device then goes once the mount lets go of it.
  undo.push(() => spawnSync('umount', [dir]).status === 0 || spawnSync('umount', ['-l', dir]));
  return device;
}

// { dir, cut, device, work } or null with the test skipped where no such
// disk can be made. dir is the disk's mounted folder; cut() returns the
// folder the disk's copy is mounted at, as it was at that instant; work is
// the test's own folder, removed with the disk when the test ends (its
// t.after hooks run first to last: one that stops what writes on the disk
// goes before this call). mount: the mount's options; open: work passable
// by other users (the postgres user to a cluster on the disk).
function powerCutDisk(t, { megabytes = 64, mount = ['-o', 'noauto_da_alloc,commit=600'], open = false } = {}) {
  const skip = (why) => {
    t.skip(why);
    return null;
  };
  if (process.getuid() !== 0) return skip('the power cut needs root, for a loop device and a mount');
  const probe = spawnSync('losetup', ['-f'], { encoding: 'utf8' });
  if (probe.status !== 0 || !fs.existsSync('/dev/loop-control')) return skip(`the power cut needs a loop device, and there is none here (${(probe.stderr || String(probe.error)).trim()})`);
  if (spawnSync('mkfs.ext4', ['-V']).status !== 0) return skip("the power cut needs mkfs.ext4 (Debian's e2fsprogs)");
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-power-'));
  if (open) fs.chmodSync(work, 0o711);
  const undo = [() => fs.rmSync(work, { recursive: true, force: true })];
  t.after(() => {
    while (undo.length) undo.pop()();
  });
  const image = path.join(work, 'disk.img');
  fs.closeSync(fs.openSync(image, 'w'));
  fs.truncateSync(image, megabytes << 20);
  const dir = path.join(work, 'live');
  let device;
  try {
    device = mountImage(undo, image, dir, { make: true, options: mount });
  } catch (e) {
    return skip(`the power cut needs a filesystem on a loop device, which cannot be made here (${e.message})`);
  }
  let cuts = 0;
  const cut = () => {
    cuts += 1;
    const copy = path.join(work, `cut-${cuts}.img`);
    sh('dd', [`if=${device}`, `of=${copy}`, 'bs=1M', 'iflag=direct', 'status=none']);
    const after = path.join(work, `after-${cuts}`);
    mountImage(undo, copy, after, { make: false });
    return after;
  };
  return { dir, cut, device, work };
}

module.exports = { powerCutDisk };
