// node --test server/test/daily-backup.test.js: the daily job
// (server/daily-backup.sh) beside a backup.sh that copies a file and says
// how many builds it holds, and an rsync and ssh standing for the backup
// host (what it answers set by the test): what the job keeps here and says
// when the host does not take a copy, or the copy holds far fewer builds.
const test = require('./support/once');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { powerCutDisk } = require('./support/power-cut');

const JOB = path.join(__dirname, '..', 'daily-backup.sh');
const FAR = 'lumivane@backup.example.net';

// A data folder, a checkout whose backup.sh copies data.db and says it
// holds the builds in ROOT/builds, and the host's answers in ROOT/far
// (rsync's status, then what keep prints; its status 1 with "refused").
function machine(t, backups) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-daily-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const data = path.join(root, 'data');
  const server = path.join(root, 'server');
  const bin = path.join(root, 'bin');
  backups = backups || path.join(root, 'backups');
  for (const d of [data, server, bin, backups]) fs.mkdirSync(d, { recursive: true });
  fs.copyFileSync(JOB, path.join(server, 'daily-backup.sh'));
  fs.writeFileSync(path.join(server, 'backup.sh'), `#!/bin/bash\ncp data.db "$1" && echo "backed up $(cat ${root}/builds) builds into $1 (0.1 MB, 0.1 s)"\n`, { mode: 0o755 });
  fs.writeFileSync(path.join(bin, 'rsync'), `#!/bin/bash\necho "rsync $*" >> ${root}/sent\nexit $(sed -n 1p ${root}/far)\n`, { mode: 0o755 });
  fs.writeFileSync(path.join(bin, 'ssh'), `#!/bin/bash\nkept=$(sed -n 2p ${root}/far)\n[ "$kept" != refused ] || { echo "refused: 3 copies were kept today already" >&2; exit 1; }\necho "$kept"\n`, { mode: 0o755 });
  const files = { 'data.db': crypto.randomBytes(20000), 'data.db.ids': '41\n', 'access-token': `${crypto.randomBytes(32).toString('hex')}\n`, 'settings.env': 'LUMIVANE_PUBLIC_URL=https://builds.example.org\n' };
  for (const [f, bytes] of Object.entries(files)) fs.writeFileSync(path.join(data, f), bytes);
  const run = ({ builds, far = ['0', '2026-03-01'], flags = [] }) => {
    fs.writeFileSync(path.join(root, 'builds'), String(builds));
    fs.writeFileSync(path.join(root, 'far'), `${far.join('\n')}\n`);
    fs.rmSync(path.join(root, 'sent'), { force: true });
    const done = spawnSync('bash', [path.join(server, 'daily-backup.sh'), ...flags, backups, FAR], { env: { ...process.env, PATH: `${bin}:${process.env.PATH}`, LUMIVANE_DATA_DIR: data }, encoding: 'utf8' });
    return { status: done.status, out: done.stdout, err: done.stderr, sent: fs.existsSync(path.join(root, 'sent')) };
  };
  const kept = () => fs.readdirSync(backups).filter((d) => !d.startsWith('.')).sort();
  return { root, data, backups, files, run, kept };
}

const today = () => new Date().toISOString().slice(0, 10);

test('a copy is kept here under the name the backup host gave it, with what a restore needs and its count of builds', (t) => {
  const m = machine(t);
  const res = m.run({ builds: 120, far: ['0', '2026-03-01.2'] });
  assert.strictEqual(res.status, 0, res.err);
  assert.match(res.out, /kept as 2026-03-01\.2 here and on lumivane@backup\.example\.net/);
  assert.deepStrictEqual(m.kept(), ['2026-03-01.2']);
  const dir = path.join(m.backups, '2026-03-01.2');
  assert.deepStrictEqual(fs.readdirSync(dir).sort(), ['access-token', 'builds', 'lumivane.db', 'lumivane.db.ids', 'settings.env']);
  assert.ok(fs.readFileSync(path.join(dir, 'lumivane.db')).equals(m.files['data.db']));
  assert.strictEqual(fs.readFileSync(path.join(dir, 'builds'), 'utf8'), '120\n');
});

// [what, the host's answers, what the job says]
const UNSENT = [
  ['the host out of reach', ['255', ''], /the copy did not reach lumivane@backup\.example\.net/],
  ['the host refusing to keep it', ['0', 'refused'], /lumivane@backup\.example\.net did not keep the copy/],
  ['a name from the host that is no day', ['0', '../../etc'], /answered no name of a copy: \.\.\/\.\.\/etc/],
];
test('a copy the backup host did not take is kept here as DAY.unsent, and the job fails saying so', (t) => {
  for (const [what, far, said] of UNSENT) {
    const m = machine(t);
    assert.strictEqual(m.run({ builds: 50 }).status, 0);
    const res = m.run({ builds: 51, far });
    assert.notStrictEqual(res.status, 0, what);
    assert.match(res.err, said, what);
    assert.match(res.err, new RegExp(`kept here as .*/${today()}\\.unsent`), what);
    assert.deepStrictEqual(m.kept(), ['2026-03-01', `${today()}.unsent`], what);
    assert.strictEqual(fs.readFileSync(path.join(m.backups, `${today()}.unsent`, 'builds'), 'utf8'), '51\n', what);
  }
});

test('a copy holding fewer than half the builds of the newest here is not sent unless --fewer-builds, and the job says so', (t) => {
  const m = machine(t);
  assert.strictEqual(m.run({ builds: 400 }).status, 0);
  // Half of them is still sent: builds a player's or an operator's removal takes.
  const half = m.run({ builds: 200, far: ['0', '2026-03-02'] });
  assert.strictEqual(half.status, 0, half.err);
  const emptied = m.run({ builds: 99, far: ['0', '2026-03-03'] });
  assert.notStrictEqual(emptied.status, 0);
  assert.ok(!emptied.sent, 'nothing sent');
  assert.match(emptied.err, /not sent: the copy holds 99 builds, fewer than half the 200 of 2026-03-02 .* --fewer-builds /);
  assert.deepStrictEqual(m.kept(), ['2026-03-01', '2026-03-02', `${today()}.unsent`]);
  // Nor the next day: measured against the newest copy sent, not the one refused.
  const next = m.run({ builds: 99, far: ['0', '2026-03-03'] });
  assert.notStrictEqual(next.status, 0);
  assert.match(next.err, /fewer than half the 200 of 2026-03-02/);
  const told = m.run({ builds: 99, far: ['0', '2026-03-03'], flags: ['--fewer-builds'] });
  assert.strictEqual(told.status, 0, told.err);
  assert.ok(told.sent);
  assert.deepStrictEqual(m.kept(), ['2026-03-01', '2026-03-02', '2026-03-03', `${today()}.unsent`]);
});

// The job's own flushes by their effect: its copy made on a disk whose
// power is cut right after the job says done (test/support/power-cut.js,
// where only a flush puts a write on the device) must be there whole,
// under its name, every file with its bytes: a restore takes the folder
// for a copy. backup.sh here copies without a flush of its own (its
// flushes are tested with it).
test("the daily job's copy is on the disk once it says done", (t) => {
  const disk = powerCutDisk(t);
  if (!disk) return;
  fs.mkdirSync(path.join(disk.dir, 'lumivane'));
  const m = machine(t, path.join(disk.dir, 'lumivane'));
  const res = m.run({ builds: 7 });
  assert.strictEqual(res.status, 0, res.err);
  const after = path.join(disk.cut(), 'lumivane', '2026-03-01');
  const copy = { 'lumivane.db': 'data.db', 'lumivane.db.ids': 'data.db.ids', 'access-token': 'access-token', 'settings.env': 'settings.env' };
  for (const [name, from] of Object.entries(copy)) {
    const file = path.join(after, name);
    assert.ok(fs.existsSync(file), `${name} on the disk after the power cut`);
    assert.ok(fs.readFileSync(file).equals(Buffer.from(m.files[from])), `${name} whole after the power cut`);
  }
});
