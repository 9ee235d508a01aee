// node --test server/test: what the health check's tries cost the disk
// (src/middlewares/health.js). A monitor or a balancer asks every second;
// each try of what an upload writes is counted at the device: the data
// folder is ext4 over a loop device of the test's own (as root), and the
// sectors it was written (its journal and the files' metadata included)
// are read from /sys/block.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { startServer } = require('./support/strapi');
const { until } = require('./support/until');
const { powerCutDisk } = require('./support/power-cut');

const TRIES = 60;
// What TRIES a second apart may write, all told.
const MOST_BYTES = 2 * 1000 * 1000;

function sh(command, args) {
  const done = spawnSync(command, args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`${command} ${args.join(' ')}: ${(done.stderr || String(done.error)).trim()}`);
  return done.stdout.trim();
}

test(`${TRIES} health checks a second apart, each trying what an upload writes, write at most ${MOST_BYTES / 1e6} MB to the disk`, async (t) => {
  let server = null;
  t.after(async () => {
    if (server) await server.stop();
  });
  // Mounted as ext4 is by default: the writes counted are those a machine's disk gets.
  const disk = powerCutDisk(t, { megabytes: 96, mount: [] });
  if (!disk) return undefined;
  const { device } = disk;
  const live = disk.dir;
  const database = path.join(live, 'data.db');
  server = await startServer(t, { DATABASE_FILENAME: database });
  if (!server) return undefined;
  // A connection the loaded server resets (its bounds on connections) is no answer: null.
  const health = async () => {
    try {
      const res = await fetch(`${server.base}/api/health`);
      await res.text();
      return res.status;
    } catch (e) {
      if (e.name !== 'TypeError') throw e;
      return null;
    }
  };
  assert.strictEqual(await until(health, 120000), 200);
  // The start's own writes out of the count: its WAL put into the
  // database (and begun again from its start, as once an upload's writes
  // are in), everything on the device.
  await server.app.db.connection.raw('PRAGMA wal_checkpoint(RESTART)');
  const written = () => {
    sh('sync', ['-f', live]);
    return Number(fs.readFileSync(`/sys/block/${path.basename(device)}/stat`, 'utf8').trim().split(/\s+/)[6]) * 512;
  };
  const wal = `${database}-wal`;
  const changed = () => fs.statSync(wal, { bigint: true }).mtimeNs;
  const before = written();
  // A try commits a write of the database: each is waited for by its WAL's
  // change, a second after the last, or longer on a starved machine.
  let last = changed();
  for (let n = 0; n < TRIES; n++) {
    const tried = await until(async () => {
      const status = await health();
      if (status === null) return false;
      assert.strictEqual(status, 200);
      const now = changed();
      return now !== last && now;
    }, 120000);
    assert.ok(tried, `try ${n + 1} was never made`);
    last = tried;
  }
  const bytes = written() - before;
  t.diagnostic(`${TRIES} tries wrote ${bytes} bytes to the device, ${Math.round(bytes / TRIES)} a try`);
  assert.ok(bytes <= MOST_BYTES, `${TRIES} tries wrote ${bytes} bytes to the device, ${Math.round(bytes / TRIES)} a try`);
  return undefined;
});
