// node --test server/test: the guide test's stand-ins for a machine's
// programs (test/support/guide-machine.js), each on the slip that would let
// a guide's block pass there and fail on a machine: a second useradd taken,
// the service user unknown to id, sudo keeping the caller's environment, the
// daily job's days not moved on.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { writeShims, hasRsync, startSshd } = require('./support/guide-machine');

test("the machine's stand-ins: useradd, id, sudo and runuser as the machine's user, date on the days moved", (t) => {
  if (process.getuid() !== 0) return t.skip('switching to the machine\'s user needs root: ./dev.sh test as root, as in CI');
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-machine-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const bin = path.join(root, 'bin');
  writeShims(bin);
  fs.mkdirSync(path.join(root, 'etc'));
  // nobody stands for the machine's service user, as the run's account does.
  const env = { PATH: `${bin}:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin`, GUIDE_ROOT: root, GUIDE_USER: 'nobody', GUIDE_BIN: bin, CALLER_ONLY: 'kept' };
  const sh = (command) => {
    const r = spawnSync('bash', ['-c', command], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    return [r.status, r.stdout, r.stderr];
  };
  const nobody = spawnSync('id', ['-u', 'nobody'], { encoding: 'utf8' }).stdout;
  // [a command on the machine, its status, output and errors]
  const rows = [
    ['useradd --system --home-dir /var/lib/lumivane lumivane', 0, '', ''],
    ['useradd --system lumivane', 9, '', "useradd: user 'lumivane' already exists\n"],
    ['id -u lumivane', 0, nobody, ''],
    ['apt-get install -y sudo', 0, '', ''],
    ['sudo -u lumivane bash -c \'echo "$(id -un) $HOME ${CALLER_ONLY:-reset}"\'', 0, 'nobody /var/lib/lumivane reset\n', ''],
    ['runuser -u lumivane -- bash -c \'echo "$(id -un) $HOME ${CALLER_ONLY:-reset}"\'', 0, 'nobody /var/lib/lumivane kept\n', ''],
    // git 2.39 in root's shell on the service user's checkout, and as that user
    ['apt-get install -y git', 0, '', ''],
    [`git -C ${root}/checkout rev-parse HEAD`, 128, '', `fatal: detected dubious ownership in repository at '${root}/checkout'\nTo add an exception for this directory, call:\n\tgit config --global --add safe.directory ${root}/checkout\n`],
    [`sudo -u lumivane git -C ${root}/checkout rev-parse HEAD`, 0, `${'1'.repeat(40)}\n`, ''],
  ];
  fs.mkdirSync(path.join(root, 'checkout/server'), { recursive: true });
  fs.writeFileSync(path.join(root, 'checkout/server/.commit'), `${'1'.repeat(40)}\n`);
  spawnSync('chown', ['-R', 'nobody', path.join(root, 'checkout')]);
  fs.chmodSync(root, 0o755);
  for (const [command, status, stdout, stderr] of rows) assert.deepStrictEqual(sh(command), [status, stdout, stderr], command);
  // The daily job's 16 days: each run of date a whole day on.
  fs.mkdirSync(path.join(root, 'run'), { recursive: true });
  fs.writeFileSync(path.join(root, 'run', 'days'), '3\n');
  const [status, moved] = sh('date +%s; /bin/date +%s');
  const [on, now] = moved.split('\n').map(Number);
  assert.strictEqual(status, 0);
  assert.ok(Math.abs(on - now - 3 * 86400) < 60, `${on} - ${now}`);
});

// The daily job pushes its copies off the machine and a lost machine pulls
// them back: ssh reaches the backup account as it does unattended and runs
// what was asked as sshd does (a key's forced command in its place), and the
// real rsync copies through it both ways, --delete only where asked.
test("the machine's ssh and rsync to and from the backup account", (t) => {
  if (!hasRsync()) return t.skip('needs rsync, its rrsync and python3 (dev.sh installs them)');
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-machine-'));
  try {
    const bin = path.join(root, 'bin');
    writeShims(bin);
    fs.mkdirSync(path.join(root, 'run'));
    fs.writeFileSync(path.join(root, 'run/packages'), 'rsync\n');
    // backup.example.net: its account lumivane, a login shell, its home offsite.
    for (const d of ['far/etc', 'far/run', 'far/home/lumivane/.ssh']) fs.mkdirSync(path.join(root, d), { recursive: true });
    fs.writeFileSync(path.join(root, 'far/run/packages'), 'rsync\n');
    const account = (shell) => fs.writeFileSync(path.join(root, 'far/etc/passwd'), `lumivane:x:${process.getuid()}:${process.getgid()}::${root}/far/home/lumivane:${shell}\n`);
    account('/bin/bash');
    fs.symlinkSync('far/home/lumivane', path.join(root, 'offsite'));
    const env = { PATH: `${bin}:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin`, GUIDE_ROOT: root, GUIDE_BIN: bin, HOME: root, GUIDE_MACHINE: require.resolve('./support/guide-machine') };
    const sh = (command) => spawnSync('bash', ['-c', command], { env, cwd: root, encoding: 'utf8' });
    const reach = 'ssh -o StrictHostKeyChecking=accept-new lumivane@backup.example.net true';
    const keygen = (pass) => sh(`rm -f .ssh/id_ed25519* && mkdir -p -m 700 .ssh && ssh-keygen -q -t ed25519 -N '${pass}' -f .ssh/id_ed25519`).status;
    assert.strictEqual(keygen('a passphrase'), 0);
    const keys = path.join(root, 'offsite/.ssh/authorized_keys');
    const authorize = (options = '') => fs.appendFileSync(keys, `${options}${fs.readFileSync(path.join(root, '.ssh/id_ed25519.pub'))}`);
    authorize();
    assert.match(sh(reach).stderr, /Permission denied \(publickey\)/, 'a key with a passphrase, unattended');
    assert.strictEqual(keygen(''), 0);
    assert.match(sh(reach).stderr, /Permission denied \(publickey\)/, 'a key not in the account');
    authorize();
    assert.match(sh('ssh lumivane@backup.example.net true').stderr, /Host key verification failed/, "the host's key not taken");
    assert.strictEqual(sh(reach).status, 0, 'the host key taken');
    assert.strictEqual(sh('ssh lumivane@backup.example.net true').status, 0, 'the host key known');
    // A folder's files, each path with its text.
    const tree = (dir) => {
      const out = {};
      const walk = (d, rel) => {
        for (const e of fs.readdirSync(d, { withFileTypes: true })) {
          if (e.isDirectory()) walk(path.join(d, e.name), `${rel}${e.name}/`);
          else out[`${rel}${e.name}`] = fs.readFileSync(path.join(d, e.name), 'utf8');
        }
      };
      if (fs.existsSync(dir)) walk(dir, '');
      return out;
    };
    const put = (dir, files) => {
      for (const [f, text] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(dir, f)), { recursive: true });
        fs.writeFileSync(path.join(dir, f), text);
      }
    };
    const here = path.join(root, 'backups');
    const far = path.join(root, 'offsite/lumivane');
    put(here, { '2026-01-02/lumivane.db': 'day 2', '2026-01-03/lumivane.db': 'day 3' });
    put(far, { '2026-01-01/lumivane.db': 'day 1, pruned here', '2026-01-02/lumivane.db': 'day 2, older' });
    // [command, status, the far side after, here after]
    const rows = [
      [`rsync -a ${here}/ lumivane@backup.example.net:lumivane/`, 0, { '2026-01-01/lumivane.db': 'day 1, pruned here', '2026-01-02/lumivane.db': 'day 2', '2026-01-03/lumivane.db': 'day 3' }],
      [`rsync -a --delete ${here}/ lumivane@backup.example.net:lumivane/`, 0, { '2026-01-02/lumivane.db': 'day 2', '2026-01-03/lumivane.db': 'day 3' }],
      [`rm -r ${here}/2026-01-03 && echo kept > ${here}/note && rsync -a lumivane@backup.example.net:lumivane/ ${here}/`, 0, null, { '2026-01-02/lumivane.db': 'day 2', '2026-01-03/lumivane.db': 'day 3', note: 'kept\n' }],
      [`rsync -a ${here} lumivane@backup.example.net:lumivane/`, 0, { '2026-01-02/lumivane.db': 'day 2', '2026-01-03/lumivane.db': 'day 3', 'backups/2026-01-02/lumivane.db': 'day 2', 'backups/2026-01-03/lumivane.db': 'day 3', 'backups/note': 'kept\n' }],
    ];
    for (const [command, status, farAfter, hereAfter] of rows) {
      const r = sh(command);
      assert.strictEqual(r.status, status, `${command}: ${r.stderr}`);
      if (farAfter) assert.deepStrictEqual(tree(far), farAfter, command);
      if (hereAfter) assert.deepStrictEqual(tree(here), hereAfter, command);
    }
    assert.notStrictEqual(sh(`rsync -a ${here}/ lumivane@elsewhere.example.net:lumivane/`).status, 0, 'a host that does not resolve');
    // The backup host out of reach: nothing crosses, no command runs there.
    fs.writeFileSync(path.join(root, 'run/unreachable'), '');
    const cut = sh(`ssh lumivane@backup.example.net "mkdir -p lumivane/.part" || rsync -a ${here}/ lumivane@backup.example.net:lumivane/.part/`);
    assert.notStrictEqual(cut.status, 0);
    assert.match(cut.stderr, /Connection timed out/);
    assert.ok(!fs.existsSync(path.join(far, '.part')), 'nothing of it off the machine');
    fs.rmSync(path.join(root, 'run/unreachable'));
    assert.strictEqual(sh(`rsync -a ${here}/ lumivane@backup.example.net:lumivane/.part/`).status, 0);
    assert.deepStrictEqual(tree(path.join(far, '.part')), tree(here), 'once reached, the files there');
    // The key's line with a forced command: that command runs in the home,
    // whatever was asked, which it finds in SSH_ORIGINAL_COMMAND; the
    // account's login shell runs it.
    fs.mkdirSync(path.join(root, 'far/usr/local/bin'), { recursive: true });
    fs.writeFileSync(path.join(root, 'far/usr/local/bin/forced'), '#!/bin/bash\necho "forced in $PWD: $SSH_ORIGINAL_COMMAND"\n', { mode: 0o755 });
    fs.writeFileSync(keys, '');
    authorize('command="/usr/local/bin/forced",restrict ');
    const home = fs.realpathSync(path.join(root, 'far/home/lumivane'));
    // [command, status, what it prints]
    const forced = [
      ['ssh lumivane@backup.example.net "rm -rf lumivane"', 0, `forced in ${home}: rm -rf lumivane\n`],
      ['ssh lumivane@backup.example.net true', 0, `forced in ${home}: true\n`],
    ];
    for (const [command, status, said] of forced) {
      const r = sh(command);
      assert.deepStrictEqual([r.status, r.stdout], [status, said], `${command}: ${r.stderr}`);
    }
    assert.ok(fs.existsSync(far), 'nothing removed: the forced command ran in its place');
    account('/usr/sbin/nologin');
    assert.notStrictEqual(sh('ssh lumivane@backup.example.net true').status, 0, 'an account without a login shell runs nothing');
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// Run as root, the backup host's account is another one than the caller's:
// the run's sshd runs each session as that account, whoever calls (root, or
// a machine's service user who may not switch), and stdin, stdout and the
// status cross it; a backup host outside the run's folder is refused.
test("the machine's ssh runs the backup host's command as its account", (t) => {
  if (process.getuid() !== 0) return t.skip("switching to the backup host's account needs root: ./dev.sh test as root, as in CI");
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-machine-'));
  fs.chmodSync(work, 0o711);
  const account = { uid: Number(spawnSync('id', ['-u', 'nobody']).stdout), gid: Number(spawnSync('id', ['-g', 'nobody']).stdout) };
  const sshd = startSshd(work, account);
  try {
    const bin = path.join(work, 'bin');
    writeShims(bin);
    const root = path.join(work, 'one');
    const far = path.join(root, 'far');
    const home = path.join(far, 'home/lumivane');
    fs.mkdirSync(path.join(far, 'usr/local/bin'), { recursive: true });
    for (const d of ['etc', 'run', 'tmp', 'home/lumivane/.ssh']) fs.mkdirSync(path.join(far, d), { recursive: true });
    fs.writeFileSync(path.join(far, 'etc/passwd'), `lumivane:x:${account.uid}:${account.gid}::${home}:/bin/bash\n`);
    fs.writeFileSync(path.join(far, 'usr/local/bin/forced'), '#!/bin/bash\necho "$(id -u) in $PWD: $SSH_ORIGINAL_COMMAND: $(cat)"; exit 7\n', { mode: 0o755 });
    // The caller: its key, in a home of its own (daemon's when not root).
    const caller = path.join(root, 'caller');
    fs.mkdirSync(path.join(caller, '.ssh'), { recursive: true });
    assert.strictEqual(spawnSync('ssh-keygen', ['-q', '-t', 'ed25519', '-N', '', '-f', path.join(caller, '.ssh/id_ed25519')]).status, 0);
    fs.writeFileSync(path.join(home, '.ssh/authorized_keys'), `command="/usr/local/bin/forced",restrict ${fs.readFileSync(path.join(caller, '.ssh/id_ed25519.pub'))}`);
    for (const [dir, owner] of [[home, 'nobody:nogroup'], [caller, 'daemon:daemon']]) spawnSync('chown', ['-R', owner, dir]);
    fs.chmodSync(home, 0o700);
    const env = { PATH: `${bin}:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin`, GUIDE_ROOT: root, GUIDE_BIN: bin, HOME: caller, GUIDE_MACHINE: require.resolve('./support/guide-machine') };
    const ssh = 'ssh -o StrictHostKeyChecking=accept-new lumivane@backup.example.net asked';
    // [who calls, as what, what the session said, its status]
    const rows = [
      ['root', [], `${account.uid} in ${home}: asked: sent\n`, 7],
      ['daemon', ['setpriv', '--reuid=daemon', '--regid=daemon', '--clear-groups'], `${account.uid} in ${home}: asked: sent\n`, 7],
    ];
    for (const [who, as, said, status] of rows) {
      const r = spawnSync(as[0] || 'bash', [...as.slice(1), ...(as.length ? ['bash'] : []), '-c', ssh], { env, cwd: '/', input: 'sent', encoding: 'utf8' });
      assert.deepStrictEqual([r.stdout, r.status], [said, status], `called by ${who}: ${r.stderr}`);
    }
    // Another folder's backup host, its account root: no session.
    const other = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-machine-'));
    t.after(() => fs.rmSync(other, { recursive: true, force: true }));
    fs.mkdirSync(path.join(other, 'etc'));
    fs.writeFileSync(path.join(other, 'etc/passwd'), `lumivane:x:0:0::${home}:/bin/bash\n`);
    fs.rmSync(path.join(root, 'far'), { recursive: true });
    fs.symlinkSync(other, path.join(root, 'far'));
    const r = spawnSync('bash', ['-c', ssh], { env, cwd: '/', input: '', encoding: 'utf8' });
    assert.deepStrictEqual([r.stdout, r.status], ['', 255], r.stderr);
  } finally {
    sshd.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});

// Day one's proxy: certbot's certificate, refused until the players' name
// leads to the machine, is what nginx -t reads; a site naming one certbot
// never made fails it, as nginx fails (and then does not start at boot).
test("the machine's certbot and nginx -t on the site's certificate", () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-machine-'));
  try {
    const bin = path.join(root, 'bin');
    writeShims(bin);
    for (const d of ['run', 'etc/nginx/sites-enabled']) fs.mkdirSync(path.join(root, d), { recursive: true });
    fs.writeFileSync(path.join(root, 'run/packages'), 'nginx\ncertbot\n');
    const env = { PATH: `${bin}:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin`, GUIDE_ROOT: root, GUIDE_BIN: bin, HOME: root, GUIDE_MACHINE: require.resolve('./support/guide-machine'), GUIDE_PORTS: JSON.stringify({ 443: 20443, 1337: 21337 }) };
    const sh = (command) => spawnSync('bash', ['-c', command], { env, cwd: root, encoding: 'utf8' });
    const live = '/etc/letsencrypt/live/builds.example.org';
    fs.writeFileSync(
      path.join(root, 'etc/nginx/sites-enabled/lumivane'),
      `server { listen 443 ssl;\n ssl_certificate ${live}/fullchain.pem;\n ssl_certificate_key ${live}/privkey.pem;\n location / { proxy_pass http://127.0.0.1:1337; } }\n`,
    );
    const certbot = 'certbot certonly --nginx --keep-until-expiring -d builds.example.org';
    const told = 'certbot certonly --nginx --keep-until-expiring --non-interactive --agree-tos -m you@example.org -d builds.example.org';
    // [before the command, the command, its status, what it says]
    const rows = [
      [null, 'nginx -t', 1, new RegExp(`cannot load certificate "${root}${live}/fullchain\\.pem"`)],
      // Its first run asks, reading its answers from what follows it.
      [null, `${certbot} < /dev/null`, 1, /--register-unsafely-without-email must be provided/],
      [null, `printf 'nginx -t\\n' | ${certbot}`, 1, /problems with that address: nginx -t/],
      [null, certbot.replace('-d ', '--non-interactive -d '), 1, /Missing command line flag/],
      [null, told, 1, /NXDOMAIN/],
      [null, 'nginx -t', 1, /cannot load certificate/],
      // Registered once, it asks no more.
      [() => fs.writeFileSync(path.join(root, 'run/named'), ''), `${certbot} < /dev/null`, 0, /^$/],
      [null, 'nginx -t', 0, /test is successful/],
      [() => fs.rmSync(path.join(root, live.slice(1), 'privkey.pem')), 'nginx -t', 1, new RegExp(`cannot load certificate "${root}${live}/privkey\\.pem"`)],
    ];
    for (const [before, command, status, said] of rows) {
      if (before) before();
      const r = sh(command);
      assert.strictEqual(r.status, status, `${command}: ${r.stderr}`);
      assert.match(r.stderr, said, command);
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// The daily job runs as its timer says: systemctl's stand-in reads the
// timer's OnCalendar= and Persistent= as systemd does, so a schedule that
// is not daily, or a missed run not caught up, shows in the copies taken.
test("the machine's timers: their schedule and the run a stopped machine missed", () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-machine-'));
  try {
    const bin = path.join(root, 'bin');
    writeShims(bin);
    for (const d of ['run', 'etc/systemd/system']) fs.mkdirSync(path.join(root, d), { recursive: true });
    const ran = path.join(root, 'ran');
    fs.writeFileSync(path.join(root, 'job'), `#!/bin/bash\necho run >> ${ran}\n`, { mode: 0o755 });
    fs.writeFileSync(path.join(root, 'etc/systemd/system/job.service'), `[Service]\nType=oneshot\nExecStart=${root}/job\n`);
    const env = { PATH: `${bin}:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin`, GUIDE_ROOT: root, GUIDE_BIN: bin, HOME: root, GUIDE_MACHINE: require.resolve('./support/guide-machine'), GUIDE_PORTS: '{}' };
    const sh = (command) => spawnSync('bash', ['-c', command], { env, cwd: root, encoding: 'utf8' });
    // Days from today to the 5th of next month: three days on from there cross no month's first.
    const now = new Date();
    const fifth = Math.ceil((new Date(now.getFullYear(), now.getMonth() + 1, 5, 12) - now) / 86400000);
    const day = (n) => (fs.writeFileSync(path.join(root, 'run/days'), String(fifth + n)), sh('systemctl elapse'));
    // [OnCalendar=, Persistent=, runs over three days, runs once more after a day the timer was stopped over]
    const rows = [
      ['*-*-* 03:17:00', true, 3, 4],
      ['*-*-* 03:17:00', false, 3, 3],
      ['daily', true, 3, 4],
      ['monthly', true, 0, 0],
      ['Mon..Sun 03:17', true, 3, 4],
    ];
    for (const [calendar, persistent, days, after] of rows) {
      fs.rmSync(ran, { force: true });
      for (const f of fs.readdirSync(path.join(root, 'run')).filter((n) => n.startsWith('job.timer'))) fs.rmSync(path.join(root, 'run', f));
      fs.writeFileSync(path.join(root, 'etc/systemd/system/job.timer'), `[Timer]\nOnCalendar=${calendar}\n${persistent ? 'Persistent=true\n' : ''}[Install]\nWantedBy=timers.target\n`);
      fs.writeFileSync(path.join(root, 'run/days'), String(fifth));
      assert.strictEqual(sh('systemctl enable --now job.timer').status, 0);
      for (let n = 1; n <= 3; n++) assert.strictEqual(day(n).status, 0);
      const count = () => (fs.existsSync(ran) ? fs.readFileSync(ran, 'utf8').split('\n').filter(Boolean).length : 0);
      assert.strictEqual(count(), days, `${calendar}: runs over three days`);
      assert.strictEqual(sh('systemctl stop job.timer').status, 0);
      day(4);
      assert.strictEqual(sh('systemctl start job.timer').status, 0);
      assert.strictEqual(count(), after, `${calendar}${persistent ? ', Persistent=true' : ''}: the run missed while stopped`);
    }
    // The hour too: a time six hours from now is not reached in three, and is in nine.
    const at = new Date(now.getTime() + 6 * 3600000);
    const hhmm = `${String(at.getHours()).padStart(2, '0')}:${String(at.getMinutes()).padStart(2, '0')}`;
    fs.rmSync(ran, { force: true });
    for (const f of fs.readdirSync(path.join(root, 'run')).filter((n) => n.startsWith('job.timer'))) fs.rmSync(path.join(root, 'run', f));
    fs.writeFileSync(path.join(root, 'etc/systemd/system/job.timer'), `[Timer]\nOnCalendar=*-*-* ${hhmm}\n`);
    fs.writeFileSync(path.join(root, 'run/days'), String(fifth));
    assert.strictEqual(sh('systemctl enable --now job.timer').status, 0);
    const ranBy = (hours) => (day(hours / 24), fs.existsSync(ran) ? fs.readFileSync(ran, 'utf8').split('\n').filter(Boolean).length : 0);
    assert.deepStrictEqual([ranBy(3), ranBy(9)], [0, 1], `*-*-* ${hhmm}: not after three hours, once after nine`);
    fs.writeFileSync(path.join(root, 'etc/systemd/system/job.timer'), '[Timer]\nOnCalendar=*-*-* 3:17:99\n');
    const bad = day(5);
    assert.notStrictEqual(bad.status, 0);
    assert.match(bad.stderr, /Failed to parse calendar expression/);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
