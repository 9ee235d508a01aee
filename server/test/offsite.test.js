// node --test server/test/offsite.test.js: the backup host's side of the
// daily job (server/offsite.sh), as sshd runs it for the servers' key: the
// real rsync and rrsync, an ssh that hands what the client asks to it in
// SSH_ORIGINAL_COMMAND, and the host's clock moved on by the test. What a
// key in an intruder's hands can do to the copies kept there, by effect.
const test = require('./support/once');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { powerCutDisk } = require('./support/power-cut');
const { until } = require('./support/until');

const OFFSITE = path.join(__dirname, '..', 'offsite.sh');
const DAY = 86400;
// A Monday: the host's first day in these tests.
const START = Date.UTC(2026, 0, 5) / 1000;
const hasRsync = () => ['rsync', 'rrsync', 'python3'].every((name) => spawnSync('bash', ['-c', `command -v ${name}`]).status === 0);

// The backup account's home, its clock (seconds, OFFSITE_NOW) and the
// programs that reach it: ssh(command) as the key asks, send(files) as the
// daily job sends and keeps a copy, fetch() as a lost machine reads them all back.
function host(t, { most, home } = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-offsite-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  home = home || path.join(work, 'home');
  const bin = path.join(work, 'bin');
  fs.mkdirSync(home, { recursive: true, mode: 0o755 });
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'date'), `#!/bin/bash\nfor a in "$@"; do case "$a" in -d* | -f*) exec /bin/date "$@" ;; esac; done\nexec /bin/date -d "@$OFFSITE_NOW" "$@"\n`, { mode: 0o755 });
  // sshd's part: the forced command in the account's home, what was asked
  // beside it; a process of its own, which the client's end (rsync kills its
  // ssh on an error) leaves to see its input close, as sshd's session would.
  fs.writeFileSync(path.join(bin, 'ssh'), `#!/bin/bash\nshift\nexport SSH_ORIGINAL_COMMAND="$*"\ncd "$HOME" && bash ${OFFSITE} ${most || ''}\n`, { mode: 0o755 });
  const clock = { now: START };
  const env = () => ({ ...process.env, PATH: `${bin}:${process.env.PATH}`, HOME: home, OFFSITE_NOW: String(clock.now) });
  const run = (program, args) => {
    const done = spawnSync(program, args, { env: env(), encoding: 'utf8' });
    return { status: done.status, out: done.stdout.trim(), err: done.stderr.trim() };
  };
  const ssh = (command) => run(path.join(bin, 'ssh'), ['backup.example.net', command]);
  let sends = 0;
  // files: { name: bytes or { link } }; rsync's own options beside -a.
  const send = (files, options = []) => {
    const dir = path.join(work, `send-${++sends}`);
    fs.mkdirSync(dir, { mode: 0o700 });
    for (const [name, bytes] of Object.entries(files)) {
      if (bytes.link !== undefined && typeof bytes.link === 'string') fs.symlinkSync(bytes.link, path.join(dir, name));
      else fs.writeFileSync(path.join(dir, name), bytes, { mode: 0o600 });
    }
    const sent = run('rsync', ['-a', ...options, '-e', path.join(bin, 'ssh'), `${dir}/`, 'backup.example.net:']);
    if (sent.status !== 0) return { ...sent, sent: false };
    return { ...ssh('keep'), sent: true };
  };
  // As send, the copy put where rsync receives it (a quicker send).
  const put = (files) => {
    const part = path.join(home, '.lumivane-part');
    fs.mkdirSync(part, { mode: 0o700 });
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(part, name), bytes, { mode: 0o600 });
    return ssh('keep');
  };
  const fetch = () => {
    const to = path.join(work, `fetched-${++sends}`);
    const got = run('rsync', ['-a', '-e', path.join(bin, 'ssh'), 'backup.example.net:', `${to}/`]);
    assert.strictEqual(got.status, 0, got.err);
    return to;
  };
  const store = path.join(home, 'lumivane');
  const kept = () => (fs.existsSync(store) ? fs.readdirSync(store).sort() : []);
  const bytes = (name, file = 'lumivane.db') => fs.readFileSync(path.join(store, name, file), 'utf8');
  return { work, home, store, clock, ssh, send, put, fetch, kept, bytes };
}

const skipped = (t) => {
  if (hasRsync()) return false;
  if (process.env.CI === 'true') assert.fail("rsync, its rrsync and python3 are needed: dev.sh installs them");
  t.skip('needs rsync, its rrsync and python3 (dev.sh installs them)');
  return true;
};

test('a second and third send on one day are kept beside the first, a fourth refused: no kept copy is replaced', (t) => {
  if (skipped(t)) return;
  const h = host(t);
  const names = ['the job', 'an intruder', 'a move'].map((what) => {
    const res = h.send({ 'lumivane.db': what });
    assert.strictEqual(res.status, 0, res.err);
    return res.out;
  });
  assert.deepStrictEqual(names, ['2026-01-05', '2026-01-05.2', '2026-01-05.3']);
  const fourth = h.send({ 'lumivane.db': 'one more' });
  assert.notStrictEqual(fourth.status, 0);
  assert.match(fourth.err, /3 copies were kept today already/);
  assert.deepStrictEqual(h.kept(), names);
  assert.deepStrictEqual(names.map((n) => h.bytes(n)), ['the job', 'an intruder', 'a move']);
  // The next day is a day of its own.
  h.clock.now += DAY;
  assert.strictEqual(h.send({ 'lumivane.db': 'the next day' }).out, '2026-01-06');
});

// The job sends daily for 4 weeks; then only an intruder with the key,
// three junk copies a day for 3 weeks (the server emptied, or in his
// hands): the job's copies of the weeks before are still there, and what is
// kept stays bounded.
test("daily sends push out no copy younger than two weeks, and leave weeks and months behind them: three weeks of an intruder's sends keep the job's", (t) => {
  if (skipped(t)) return;
  const h = host(t);
  for (let day = 0; day < 28; day++, h.clock.now += DAY) assert.strictEqual(h.put({ 'lumivane.db': `good ${day}` }).status, 0);
  for (let day = 28; day < 49; day++, h.clock.now += DAY)
    for (let k = 0; k < 3; k++) assert.strictEqual(h.put({ 'lumivane.db': `junk ${day}.${k}` }).status, 0);
  const good = h.kept().filter((n) => h.bytes(n).startsWith('good'));
  // The first of each of its 4 weeks (Mondays), and of February (a Sunday).
  assert.deepStrictEqual(good, ['2026-01-05', '2026-01-12', '2026-01-19', '2026-01-26', '2026-02-01']);
  // The newest 14 days whole (3 copies each), then a day a week or a month.
  const days = [...new Set(h.kept().map((n) => n.slice(0, 10)))];
  const last = (day) => new Date((START + day * DAY) * 1000).toISOString().slice(0, 10);
  assert.deepStrictEqual(days.slice(-14), Array.from({ length: 14 }, (_, k) => last(35 + k)));
  assert.deepStrictEqual(days.slice(0, -14), ['2026-01-05', '2026-01-12', '2026-01-19', '2026-01-26', '2026-02-01', '2026-02-02']);
  assert.strictEqual(h.kept().length, 5 + 3 + 14 * 3);
});

test('a send is bounded: one past the host\'s most is refused and removed, compressed or sparse, and the next send is kept', async (t) => {
  if (skipped(t)) return;
  const h = host(t, { most: 1 });
  const zeros = Buffer.alloc(3 << 20);
  for (const options of [['-z'], ['-S'], []]) {
    const res = h.send({ 'lumivane.db': zeros }, options);
    assert.notStrictEqual(res.status, 0, `sent with ${options}: ${res.out}`);
    assert.deepStrictEqual(h.kept(), [], `nothing kept (${options})`);
    assert.ok(await until(() => !fs.existsSync(path.join(h.home, '.lumivane-part')), 60000), `nothing left of it (${options})`);
  }
  // Many small files add up as one large one.
  const many = Object.fromEntries(Array.from({ length: 100 }, (_, k) => [`f${k}`, 'x']));
  assert.notStrictEqual(h.send(many).status, 0, 'a hundred files');
  assert.deepStrictEqual(h.kept(), []);
  const res = h.send({ 'lumivane.db': crypto.randomBytes(200000) });
  assert.strictEqual(res.status, 0, res.err);
  assert.deepStrictEqual(h.kept(), ['2026-01-05']);
});

test("the copies kept are the account's alone, whatever modes they were sent with", (t) => {
  if (skipped(t)) return;
  const h = host(t);
  const sent = path.join(h.work, 'open');
  const res = h.send({ 'lumivane.db': 'the players\' builds', 'access-token': 'a token' }, ['--chmod=D755,F644']);
  assert.strictEqual(res.status, 0, res.err);
  for (const f of ['', 'lumivane.db', 'access-token']) assert.strictEqual(fs.statSync(path.join(h.store, res.out, f)).mode & 0o077, 0, `${res.out}/${f} private`);
  assert.strictEqual(fs.statSync(h.store).mode & 0o077, 0, 'the folder of copies private');
  if (process.getuid() !== 0) return t.diagnostic('not root: another user\'s read not tried');
  // Another user of the host (nobody), the home open to all as adduser may leave it.
  fs.chmodSync(h.work, 0o755);
  const read = spawnSync('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', 'cat', path.join(h.store, res.out, 'access-token')], { encoding: 'utf8' });
  assert.notStrictEqual(read.status, 0, `another user read it: ${read.stdout}`);
  assert.ok(!fs.existsSync(sent));
});

// A symlink sent with the key, to a file of the machine that later fetches
// the copies back (as a lost machine's block does, then installs what it
// fetched as root): what comes back leads nowhere.
test('a symlink sent with the key comes back leading nowhere', (t) => {
  if (skipped(t)) return;
  const h = host(t);
  const secret = path.join(h.work, 'secret');
  fs.writeFileSync(secret, 'root only\n', { mode: 0o600 });
  const res = h.send({ 'lumivane.db': 'builds', 'settings.env': { link: secret } });
  assert.strictEqual(res.status, 0, res.err);
  const back = path.join(h.fetch(), res.out, 'settings.env');
  assert.throws(() => fs.readFileSync(back), /ENOENT/, `the fetched ${back} leads to ${fs.readlinkSync(back)}`);
});

test("the host's check fails once no copy was kept in 26 hours, and names the newest", (t) => {
  if (skipped(t)) return;
  const h = host(t);
  assert.match(h.ssh('fresh').err, /no copy was ever kept here/);
  assert.strictEqual(h.send({ 'lumivane.db': 'day one' }).status, 0);
  for (const [hours, ok] of [[1, true], [25, true], [27, false], [50, false]]) {
    h.clock.now = START + hours * 3600;
    const res = h.ssh('fresh');
    assert.strictEqual(res.status === 0, ok, `after ${hours} hours: ${res.err}`);
    if (!ok) assert.match(res.err, new RegExp(`the newest copy kept here \\(2026-01-05\\) is ${hours} hours old`));
  }
});

test('the key runs nothing but its requests', (t) => {
  if (skipped(t)) return;
  const h = host(t);
  assert.strictEqual(h.send({ 'lumivane.db': 'kept' }).status, 0);
  for (const command of ['rm -rf ~/lumivane', 'sh -c "echo > lumivane/2026-01-05/lumivane.db"', 'bash', '']) {
    const res = h.ssh(command);
    assert.notStrictEqual(res.status, 0, command);
    assert.match(res.err, /refused/, command);
  }
  assert.deepStrictEqual([h.kept(), h.bytes('2026-01-05')], [['2026-01-05'], 'kept']);
});

// The host's power cut once keep has answered: the copy is there whole
// under the name it said (test/support/power-cut.js: only a flush puts a
// write on the device).
test("a copy kept is on the host's disk once keep names it", (t) => {
  if (skipped(t)) return;
  const disk = powerCutDisk(t);
  if (!disk) return;
  const h = host(t, { home: path.join(disk.dir, 'home') });
  const files = { 'lumivane.db': crypto.randomBytes(300000), 'lumivane.db.ids': '41\n', 'access-token': crypto.randomBytes(32).toString('hex') };
  const res = h.send(files);
  assert.strictEqual(res.status, 0, res.err);
  const after = path.join(disk.cut(), 'home/lumivane', res.out);
  for (const [name, bytes] of Object.entries(files)) assert.ok(fs.existsSync(path.join(after, name)) && fs.readFileSync(path.join(after, name)).equals(Buffer.from(bytes)), `${res.out}/${name} whole after the power cut`);
});
