// A 32 MiB disk of a test's own (tmpfs), for a disk that fills: mounted as
// root, unmounted at the end; null (the test skipped, saying why) where
// mounting is not permitted.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

function smallDisk(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-disk-'));
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=32m,mode=700', 'tmpfs', dir], { encoding: 'utf8' });
  if (mounted.status !== 0) {
    fs.rmdirSync(dir);
    t.skip(`a full disk needs a small one: mounting a 32 MiB tmpfs is not permitted here (${(mounted.stderr || String(mounted.error)).trim()})`);
    return null;
  }
  const filler = path.join(dir, 'filler');
  const available = () => {
    const s = fs.statfsSync(dir);
    return s.bavail * s.bsize;
  };
  return {
    dir,
    // Leaves about `leave` bytes free; 0: until a write fails.
    fill(leave) {
      if (leave > 0) return fs.writeFileSync(filler, Buffer.alloc(Math.max(0, available() - leave)));
      const fd = fs.openSync(filler, 'a');
      try {
        for (;;) fs.writeSync(fd, Buffer.alloc(1 << 20));
      } catch (e) {
        if (e.code !== 'ENOSPC') throw e;
      } finally {
        fs.closeSync(fd);
      }
      return undefined;
    },
    free: () => fs.rmSync(filler, { force: true }),
    unmount() {
      spawnSync('umount', ['-l', dir]);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

module.exports = { smallDisk };
