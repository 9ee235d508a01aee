// The stand-ins of test/guide.test.js: a scratch folder standing for a
// machine's /, the guide's paths, ports and players' address put into its
// text, and programs on PATH in the place of those that would touch this
// machine or that it lacks. systemctl among them runs the scratch machine's
// units as systemd would, from its own process (GUIDE_* in its environment).
//
// The machine's service user is a real account of this machine's, made for
// the run and removed after it (when the test runs as root): sudo, runuser,
// install -o, chown and a unit's User= really switch to it, so a command the
// guide runs as the wrong user fails here as it would there.
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { freePorts } = require('./ports');
require('./own-settings');

const PUBLIC = 'https://builds.example.org';

// A machine's paths in the guide, and where they are in the scratch one.
const PATHS = ['/var/lib/lumivane', '/var/backups/lumivane', '/var/cache/lumivane-server', '/srv/lumivane', '/home/', '/etc/', '/usr/local/bin/', '/root/'];
// The players' address is the machine's proxy, on the port that stands for 443.
function onMachine(text, root, ports) {
  const paths = new RegExp(`(?<=^|[\\s"'=:(])(${PATHS.map((p) => p.replace(/[/.-]/g, '\\$&')).join('|')})`, 'gm');
  let out = text.replace(paths, (p) => root + p);
  out = out.replaceAll(PUBLIC, `http://127.0.0.1:${ports[443]}`);
  for (const [from, to] of Object.entries(ports)) out = out.replace(new RegExp(`\\b${from}\\b`, 'g'), String(to));
  return out;
}

const ids = (name) => ({ uid: Number(spawnSync('id', ['-u', name]).stdout), gid: Number(spawnSync('id', ['-g', name]).stdout) });

// The name of the run's own account: as root a unique one, else none.
const accountName = () => (process.getuid() === 0 ? `lvguide-${crypto.randomBytes(4).toString('hex')}` : null);

// The real account the machines' service user stands for: as root, one of
// its own named `name` (no home, no shell), and `far` another one for the
// backup host's account, both of which remove() takes away with every
// process still running as them; else the test's own user for both, and
// `skipped` says what the run then cannot show.
function account(name) {
  if (!name) {
    const own = os.userInfo().username;
    const self = { name: own, ...ids(own) };
    return {
      ...self,
      far: self,
      switches: false,
      skipped: [
        'not root: sudo -u and runuser -u run commands as the test\'s own user, so a command the guide runs as the wrong user is not seen',
        'not root: install -o and chown give nothing to another user, so a file left root\'s is not seen',
        'not root: the units run as the test\'s own user, not as their User= (a unit run as another user is not seen)',
        'not root: CacheDirectory= is the test\'s own user\'s folder, so a package cache left another user\'s is not seen',
        'not root: the backup host\'s account is the test\'s own user too, so its copies read or written by the server\'s user are not seen',
      ],
      remove: () => {},
    };
  }
  const make = (user) => {
    const made = spawnSync('useradd', ['--system', '--user-group', '--no-create-home', '--home-dir', '/nonexistent', '--shell', '/usr/sbin/nologin', user], { encoding: 'utf8' });
    if (made.status !== 0) throw new Error(`useradd ${user}: ${made.stderr}`);
    return { name: user, ...ids(user) };
  };
  const own = make(name);
  // The backup host's account is another machine's: an account of its own.
  let far;
  try {
    far = make(farName(name));
  } catch (e) {
    spawnSync('userdel', [name]);
    throw e;
  }
  return {
    ...own,
    far,
    switches: true,
    skipped: [],
    remove: () => {
      for (const a of [own, far]) {
        endProcessesOf(a.uid);
        spawnSync('userdel', [a.name], { stdio: 'inherit' });
      }
    },
  };
}
const farName = (name) => `${name}-far`;

// Every process still running as uid (the run's own account), killed, and
// waited for.
function endProcessesOf(uid) {
  const of = () =>
    fs.readdirSync('/proc').filter((p) => {
      if (!/^\d+$/.test(p)) return false;
      try {
        return Number(/^Uid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]) === uid && alive(Number(p));
      } catch (e) {
        return false;
      }
    });
  const end = Date.now() + 30000;
  for (let left = of(); left.length && Date.now() < end; left = of()) {
    for (const p of left) {
      try {
        process.kill(Number(p), 'SIGKILL');
      } catch (e) {
        // gone meanwhile
      }
    }
    spawnSync('sleep', ['0.1']);
  }
}

// The run's end, however it comes (a failing test, SIGINT or SIGTERM to
// the test's process or to node --test's alone, which kills the test's
// with SIGTERM or leaves it running on, a Ctrl-C to the whole group): a
// process of its own, in a session of its own so that no signal to the
// test's group reaches it, watches the test's process and ends what is
// left once that has ended. Under node --test it watches the runner too:
// once that is gone the test's process, which would go on starting
// machines, is killed first.
function guard({ work, name }) {
  const watch = { work, name, test: process.pid, runner: process.env.NODE_TEST_CONTEXT ? process.ppid : null };
  spawn(process.execPath, [__filename, 'guard', JSON.stringify(watch)], { detached: true, stdio: 'ignore' }).unref();
}

// Start time of a live process (field 22 of its stat), so that a pid
// taken again by another process is not taken for it; null once it ended.
function started(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return fields[0] === 'Z' ? null : fields[19];
  } catch (e) {
    return null;
  }
}

// The guard's side. A pipe from the test's process would tell its end
// only once every process the test started had let go of it too.
function guarding({ work, name, test, runner }) {
  const [testStarted, runnerStarted] = [started(test), runner && started(runner)];
  const poll = setInterval(() => {
    if (!testStarted || started(test) !== testStarted) {
      clearInterval(poll);
      reap({ work, name });
    } else if (runnerStarted && started(runner) !== runnerStarted) {
      try {
        process.kill(test, 'SIGKILL');
      } catch (e) {
        // ended meanwhile
      }
    }
  }, 200);
}

// The processes of the run: every process of a machine carries GUIDE_ROOT
// under the run's folder in its environment (the units and sudo's too), a
// cluster works in its data folder there, and as root anything the run's
// accounts run is the run's.
function processesOf(work, uids) {
  const mark = Buffer.from(`GUIDE_ROOT=${work}/`);
  return fs.readdirSync('/proc').filter((p) => {
    if (!/^\d+$/.test(p) || Number(p) === process.pid || !alive(Number(p))) return false;
    try {
      if (uids.includes(Number(/^Uid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]))) return true;
      const cwd = fs.readlinkSync(`/proc/${p}/cwd`);
      return cwd === work || cwd.startsWith(`${work}/`) || fs.readFileSync(`/proc/${p}/environ`).includes(mark);
    } catch (e) {
      // gone meanwhile, or not ours to read
      return false;
    }
  }).map(Number);
}

// After the test's process: run.sh's clusters told to shut down at once
// (they remove their shared memory), every process of the run killed until
// none is left, the account and the folder.
function reap({ work, name }) {
  const uids = (name ? [name, farName(name)] : [])
    .map((n) => spawnSync('id', ['-u', n], { encoding: 'utf8' }))
    .filter((made) => made.status === 0)
    .map((made) => Number(made.stdout));
  for (const machine of fs.existsSync(work) ? fs.readdirSync(work) : []) {
    const tmp = path.join(work, machine, 'tmp');
    const dataDirs = [path.join(work, machine, 'var/lib/lumivane'), ...(fs.existsSync(tmp) ? fs.readdirSync(tmp).map((d) => path.join(tmp, d)) : [])];
    for (const dir of dataDirs) {
      let pg = path.join(dir, 'pg');
      try {
        pg = fs.readFileSync(path.join(pg, 'cluster-home'), 'utf8').trim();
      } catch (e) {
        // the cluster in the data folder itself
      }
      try {
        const pid = Number(fs.readFileSync(path.join(pg, 'data/postmaster.pid'), 'utf8').split('\n')[0]);
        process.kill(pid, 'SIGQUIT');
        for (const end = Date.now() + 10000; alive(pid) && Date.now() < end; ) spawnSync('sleep', ['0.1']);
      } catch (e) {
        // no cluster there, or ended
      }
    }
  }
  const end = Date.now() + 60000;
  for (let left = processesOf(work, uids); left.length && Date.now() < end; left = processesOf(work, uids)) {
    for (const pid of left) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch (e) {
        // gone meanwhile
      }
    }
    spawnSync('sleep', ['0.1']);
  }
  if (name) for (const n of [name, farName(name)]) spawnSync('userdel', [n]);
  fs.rmSync(work, { recursive: true, force: true });
}

// The installed packages where the machines' user reads them: this
// machine's cache is root's and private, so as root a copy readable by all,
// made once for each install and kept for the next run (a copy and its
// removal take most of a minute on a loaded machine); else the cache itself.
function packages(cache, who) {
  if (!who.switches) return cache;
  const shared = path.join(os.tmpdir(), 'lumivane-guide-packages');
  const copy = path.join(shared, path.basename(cache));
  // Its time is its last use: another install's copy unused for a day goes.
  const now = new Date();
  if (fs.existsSync(copy)) return (fs.utimesSync(copy, now, now), copy);
  fs.mkdirSync(shared, { recursive: true });
  for (const other of fs.readdirSync(shared).map((d) => path.join(shared, d)))
    if (now - fs.statSync(other).mtime > 86400000) fs.rmSync(other, { recursive: true, force: true });
  fs.chmodSync(shared, 0o755);
  const part = fs.mkdtempSync(path.join(shared, '.part-'));
  const cp = spawnSync('cp', ['-a', `${cache}/.`, part], { encoding: 'utf8' });
  if (cp.status !== 0) throw new Error(`copying the packages: ${cp.stderr}`);
  spawnSync('chmod', ['-R', 'a+rX', part]);
  try {
    fs.renameSync(part, copy);
  } catch (e) {
    // Another run made it meanwhile.
    fs.rmSync(part, { recursive: true, force: true });
  }
  return copy;
}

// What a machine's processes keep of the machine when an environment is
// reset (sudo's, a unit's): how the scratch machine is reached, its /tmp and
// the place of its package cache.
const MACHINE_VARS = 'GUIDE_ROOT GUIDE_SOURCE GUIDE_MACHINE GUIDE_PORTS GUIDE_USER GUIDE_BIN TMPDIR LUMIVANE_SERVER_CACHE';
const SYSTEM_PATH = '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin';

// Shared by the stand-ins that switch user: the machine's user names (its
// etc/passwd, written by useradd) stand for the run's account; any other
// name is this machine's own (root, nobody).
const USERS = `machine_user() { [ -n "$1" ] && grep -q "^$1:" "$GUIDE_ROOT/etc/passwd" 2>/dev/null; }
real_name() { if machine_user "$1"; then printf %s "$GUIDE_USER"; else printf %s "$1"; fi; }
real_owner() { local u=\${1%%:*} g=; [[ $1 == *:* ]] && g=:$(real_name "\${1#*:}"); printf %s "$(real_name "$u")$g"; }
# become TOOL WHO reset|keep CMD...: CMD as WHO for real, with sudo's reset
# environment or runuser's kept one (HOME, SHELL, USER, LOGNAME set).
become() {
  local tool=$1 who=$2 mode=$3 real uid gid home shell
  shift 3
  real=$(real_name "$who")
  uid=$(id -u "$real" 2>/dev/null) || { echo "$tool: unknown user $who" >&2; exit 1; }
  gid=$(id -g "$real")
  if machine_user "$who"; then
    IFS=: read -r _ _ _ _ _ home shell < <(grep "^$who:" "$GUIDE_ROOT/etc/passwd")
  else
    IFS=: read -r _ _ _ _ _ home shell < <(getent passwd "$real")
  fi
  local vars=(HOME="$home" SHELL="$shell" USER="$real" LOGNAME="$real")
  if [ "$mode" = reset ]; then
    vars=(-i PATH="$GUIDE_BIN:${SYSTEM_PATH}" "\${vars[@]}")
    for v in ${MACHINE_VARS} LANG TERM TZ; do [ -z "\${!v+set}" ] || vars+=("$v=\${!v}"); done
  fi
  if [ "$uid" = "$(id -u)" ]; then exec env "\${vars[@]}" "$@"; fi
  [ "$(id -u)" = 0 ] || { echo "$tool: not root, so as $(id -un), not $who" >&2; exec env "\${vars[@]}" "$@"; }
  exec env "\${vars[@]}" setpriv --reuid="$uid" --regid="$gid" --init-groups -- "$@"
}`;

// The stand-ins on PATH. systemctl keeps each unit's state in ROOT/run and
// runs a unit's ExecStart as systemd would: as its User= and Group=, in a
// fresh environment with its Environment= and EnvironmentFile=, its UMask=,
// its CacheDirectory= made the user's, in its WorkingDirectory=, the unit's
// text read with the machine's paths put in.
const SHIMS = {
  sudo: `#!/bin/bash
# sudo [-u USER] [-H] [--] CMD...: CMD as USER (root by default), the
# environment reset as sudo's env_reset does
${USERS}
who=root
while [ $# -gt 0 ]; do case "$1" in -u) who=$2; shift 2 ;; -H | -n) shift ;; --) shift; break ;; -*) echo "sudo $1: not stood in for" >&2; exit 1 ;; *) break ;; esac; done
become sudo "$who" reset "$@"`,
  runuser: `#!/bin/bash
# runuser -u USER [--] CMD...: CMD as USER, the environment kept
${USERS}
[ "$1" = -u ] || { echo "runuser $1: not stood in for" >&2; exit 1; }
who=$2; shift 2; [ "$1" = -- ] && shift
become runuser "$who" keep "$@"`,
  useradd: `#!/bin/bash
# useradd [--system] [--create-home] [--home-dir DIR] [--shell SHELL] NAME:
# NAME on the machine (its etc/passwd) standing for the run's account; its
# home made, the account's and private, with --create-home
home= shell=/bin/sh create=
while [ $# -gt 1 ]; do case "$1" in -d | --home-dir) home=$2; shift 2 ;; -s | --shell) shell=$2; shift 2 ;; -m | --create-home) create=1; shift ;; *) shift ;; esac; done
name=$1 passwd=$GUIDE_ROOT/etc/passwd
if grep -q "^$name:" "$passwd" 2>/dev/null; then echo "useradd: user '$name' already exists" >&2; exit 9; fi
if [ -s "$passwd" ]; then echo "useradd $name: the test stands one account in for the machine's users" >&2; exit 1; fi
home=\${home:-$GUIDE_ROOT/home/$name}
echo "$name:x:$(/usr/bin/id -u "$GUIDE_USER"):$(/usr/bin/id -g "$GUIDE_USER")::$home:$shell" >> "$passwd"
[ -z "$create" ] || /usr/bin/install -d -m 700 -o "$(/usr/bin/id -u "$GUIDE_USER")" -g "$(/usr/bin/id -g "$GUIDE_USER")" "$home"`,
  adduser: `#!/bin/bash
# adduser [--disabled-password] [--gecos TEXT] NAME: as Debian's, a login
# shell (bash) and a private home /home/NAME, made; else as useradd above
while [ $# -gt 1 ]; do case "$1" in --gecos | --home | --shell | --uid | --gid | --ingroup) shift 2 ;; *) shift ;; esac; done
exec useradd --create-home --shell /bin/bash "$1"`,
  rrsync: `#!/bin/bash
# rrsync is a Python script, and Debian's rsync only suggests python3
grep -qx python3 "$GUIDE_ROOT/run/packages" 2>/dev/null || { echo "bash: /usr/bin/rrsync: /usr/bin/python3: bad interpreter: No such file or directory" >&2; exit 126; }
exec "$(PATH=\${PATH#*:} command -v rrsync)" "$@"`,
  usermod: `#!/bin/bash
# usermod --home DIR [--move-home] NAME: the machine user's home changed,
# its files moved along with --move-home; refused while the user runs a
# process on this machine, as usermod refuses a busy user
${USERS}
home= move=
while [ $# -gt 1 ]; do case "$1" in -d | --home) home=$2; shift 2 ;; -m | --move-home) move=1; shift ;; *) echo "usermod $1: not stood in for" >&2; exit 1 ;; esac; done
name=$1 passwd=$GUIDE_ROOT/etc/passwd
machine_user "$name" || { echo "usermod: user '$name' does not exist" >&2; exit 6; }
if [ "$(id -u)" = 0 ]; then
  for p in $(ps -o pid= -u "$(/usr/bin/id -u "$GUIDE_USER")"); do
    if tr '\\0' '\\n' 2>/dev/null < "/proc/$p/environ" | grep -qxF "GUIDE_ROOT=$GUIDE_ROOT"; then echo "usermod: user $name is currently used by process $p" >&2; exit 8; fi
  done
fi
IFS=: read -r _ _ _ _ _ old _ < <(grep "^$name:" "$passwd")
if [ -n "$move" ] && [ -d "$old" ]; then mkdir -p "$home" && cp -a "$old/." "$home/" && rm -rf "$old"; fi
sed -i "s|^\\($name:[^:]*:[^:]*:[^:]*:[^:]*:\\)[^:]*|\\1$home|" "$passwd"`,
  getent: `#!/bin/bash
# getent passwd NAME: the machine's user from its etc/passwd, any other this machine's
${USERS}
if [ "$1" = passwd ] && machine_user "$2"; then grep "^$2:" "$GUIDE_ROOT/etc/passwd"; exit; fi
exec /usr/bin/getent "$@"`,
  chown: `#!/bin/bash
# chown [-R] OWNER[:GROUP] FILE...: the machine's user is the run's account
${USERS}
args=() done=
for a in "$@"; do if [ -z "$done" ] && [[ $a != -* ]]; then a=$(real_owner "$a") done=1; fi; args+=("$a"); done
exec /bin/chown "\${args[@]}"`,
  install: `#!/bin/bash
# install -o USER -g GROUP ...: the machine's user is the run's account
${USERS}
args=()
while [ $# -gt 0 ]; do case "$1" in -o | -g) args+=("$1" "$(real_name "$2")"); shift 2 ;; *) args+=("$1"); shift ;; esac; done
exec /usr/bin/install "\${args[@]}"`,
  id: `#!/bin/bash
# id [OPTION...] [USER]: the machine's users are the run's account, so a
# block's guard (id -u lumivane || useradd ...) sees the user it made
${USERS}
args=()
for a in "$@"; do if [[ $a != -* ]]; then a=$(real_name "$a"); fi; args+=("$a"); done
exec /usr/bin/id "\${args[@]}"`,
  'apt-get': `#!/bin/bash
# apt-get update | install [-y] PACKAGE...: the packages the machine has
# (ROOT/run/packages), for the programs below that a bare Debian lacks
[ "$1" = install ] || exit 0
mkdir -p "$GUIDE_ROOT/run"
for p in "\${@:2}"; do [[ $p == -* ]] || echo "$p" >> "$GUIDE_ROOT/run/packages"; done`,
  certbot: `#!/bin/bash
# certbot certonly ... -d NAME: its first run registers an account with
# Let's Encrypt, asking for an e-mail and the terms unless told
# (--agree-tos and -m ADDRESS or --register-unsafely-without-email): asked,
# it reads the answers from its input, which in a pasted block is what was
# pasted after it. Then refused as Let's Encrypt refuses it until the name
# leads to the machine (ROOT/run/named, once the test points it there);
# then the certificate's files where nginx's site names them
name=\${@: -1} tos= email= asking=1 force=
while [ $# -gt 0 ]; do case "$1" in
  --force-renewal | --renew-by-default) force=1; shift ;;
  --agree-tos) tos=1; shift ;; -m | --email) email=$2; shift 2 ;; --email=*) email=\${1#*=}; shift ;;
  --register-unsafely-without-email) email=none; shift ;; -n | --non-interactive) asking=; shift ;; *) shift ;; esac; done
accounts=$GUIDE_ROOT/etc/letsencrypt/accounts
if [ ! -e "$accounts" ]; then
  if [ -z "$email" ]; then
    [ -n "$asking" ] || { echo "Missing command line flag or config entry for this setting: Enter email address (used for urgent renewal and security notices)" >&2; exit 1; }
    echo "Enter email address (used for urgent renewal and security notices)"
    IFS= read -r email || { echo "An e-mail address or --register-unsafely-without-email must be provided." >&2; exit 1; }
    [[ $email == *@*.* ]] || { echo "There seem to be problems with that address: $email" >&2; exit 1; }
  fi
  if [ -z "$tos" ]; then
    [ -n "$asking" ] || { echo "Missing command line flag or config entry for this setting: Please read the Terms of Service ... You must agree in order to register with the ACME server." >&2; exit 1; }
    echo "Please read the Terms of Service ... (A)gree/(C)ancel:"
    IFS= read -r answer && [[ $answer == [Aa]* ]] || { echo "Must agree to the Terms of Service to register." >&2; exit 1; }
  fi
  mkdir -p "$accounts" && echo "$email" > "$accounts/email"
fi
if [ -e "$GUIDE_ROOT/run/named" ]; then
  live=$GUIDE_ROOT/etc/letsencrypt/live/$name
  if [ -e "$live/fullchain.pem" ] && [ -z "$force" ]; then echo "Certificate not yet due for renewal; no action taken."; exit; fi
  # Let's Encrypt issues five for one name a week (ROOT/run/certificates: one a line)
  if [ "$(cat "$GUIDE_ROOT/run/certificates" 2>/dev/null | wc -l)" -ge 5 ]; then echo "An unexpected error occurred: too many certificates (5) already issued for this exact set of domains in the last 168 hours: $name" >&2; exit 1; fi
  echo "$name" >> "$GUIDE_ROOT/run/certificates"
  mkdir -p "$live" && echo certificate > "$live/fullchain.pem" && echo key > "$live/privkey.pem" && chmod 600 "$live/privkey.pem"
  exit
fi
echo "Certbot failed to authenticate some domains (authenticator: nginx). The Certificate Authority reported these problems:" >&2
echo "  Domain: $name" >&2
echo "  Type:   dns" >&2
echo "  Detail: DNS problem: NXDOMAIN looking up A for $name - check that a DNS record exists for this domain" >&2
exit 1`,
  nginx: `#!/bin/bash
# nginx -t: the enabled sites read as the proxy below reads them
exec node "$GUIDE_MACHINE" nginx "$@"`,
  git: `#!/bin/bash
# git clone URL DIR: the checkout, its commit the one recorded in it (as
# run.sh records it for a copy without .git); git -C DIR pull: the same
# files again at a newer commit, or the repository out of reach while
# ROOT/run/git-unreachable exists; git -C DIR rev-parse HEAD: that commit.
# As git 2.39: a checkout another user owns is refused (root's shell too).
if [ "$1" = -C ] && [ "$(stat -c %u "$2")" != "$(id -u)" ]; then
  echo "fatal: detected dubious ownership in repository at '$2'" >&2
  echo "To add an exception for this directory, call:" >&2
  echo "	git config --global --add safe.directory $2" >&2
  exit 128
fi
if [ "$1" = -C ] && [ "$3" = pull ] && [ -e "$GUIDE_ROOT/run/git-unreachable" ]; then
  echo "fatal: unable to access 'https://git.example.org/lumivane.git/': Could not resolve host: git.example.org" >&2; exit 1
fi
if [ "$1" = clone ]; then
  mkdir -p "$3" && cp -a "$GUIDE_SOURCE/." "$3/"
  [ -s "$3/server/.commit" ] || echo 1111111111111111111111111111111111111111 > "$3/server/.commit"
  exit
fi
if [ "$1" = -C ] && [ "$3" = pull ]; then
  newer=$(sha1sum < "$2/server/.commit" | cut -c1-40)
  cp -a "$GUIDE_SOURCE/server/." "$2/server/" || exit 1
  echo "$newer" > "$2/server/.commit" && echo "Fast-forward"; exit
fi
if [ "$1" = -C ] && [ "$3 $4" = "rev-parse HEAD" ]; then cat "$2/server/.commit"; exit; fi
echo "git $*: not stood in for" >&2; exit 1`,
  ssh: `#!/bin/bash
# ssh [-l USER] [-o OPT] [USER@]HOST COMMAND: backup.example.net is the
# machine's ROOT/far (a scratch / of its own, its account lumivane made by
# the guide's backup-host block); COMMAND runs there as sshd runs it, as
# that account (sshd() in guide-machine.js). As ssh run unattended: the
# caller's key ~/.ssh/id_ed25519 must open without a passphrase and stand
# in that account's .ssh/authorized_keys, and the host's key be known
# (taken with -o StrictHostKeyChecking=accept-new).
accept= user=$(id -un) forward=
while [ $# -gt 0 ]; do case "$1" in
  -o) [ "$2" != StrictHostKeyChecking=accept-new ] || accept=1; shift 2 ;;
  -L | -R | -D | -W) forward="$1 $2"; shift 2 ;;
  -l) user=$2; shift 2 ;; -p | -i | -e) shift 2 ;; -*) shift ;; *) break ;; esac; done
[[ $1 != *@* ]] || user=\${1%@*}
host=\${1#*@}; shift
[ "$host" = backup.example.net ] || { echo "ssh: Could not resolve hostname $host: Name or service not known" >&2; exit 255; }
# out of reach while the test says so (ROOT/run/unreachable)
[ ! -e "$GUIDE_ROOT/run/unreachable" ] || { echo "ssh: connect to host $host port 22: Connection timed out" >&2; exit 255; }
exec node "$GUIDE_MACHINE" ssh "$user" "$host" "$accept" "$forward" "$@"`,
  date: `#!/bin/bash
# date: the machine's clock, the days in ROOT/run/days on from today
for a in "$@"; do case "$a" in -d* | --date* | -r* | --reference* | -s* | --set* | -f* | --file*) exec /bin/date "$@" ;; esac; done
days=$(cat "$GUIDE_ROOT/run/days" 2>/dev/null || echo 0)
exec /bin/date -d "@$(( $(/bin/date +%s) + days * 86400 ))" "$@"`,
  journalctl: `#!/bin/bash
# journalctl [-u UNIT] [-n N] [--no-pager]: what a unit printed, as systemctl
# kept it; without -u what logger wrote
file=$GUIDE_ROOT/run/journal n=
while [ $# -gt 0 ]; do case "$1" in
  -u) u=$2; [[ $u == *.* ]] || u=$u.service; file=$GUIDE_ROOT/run/$u.journal; shift 2 ;;
  -n) n=$2; shift 2 ;; --no-pager) shift ;; *) echo "journalctl $1: not stood in for" >&2; exit 1 ;; esac; done
[ -e "$file" ] || { echo "-- No entries --"; exit 0; }
if [ -n "$n" ]; then tail -n "$n" "$file"; else cat "$file"; fi`,
  logger: `#!/bin/bash
# logger [-p PRIORITY] [-t TAG] MESSAGE: into the machine's journal
tag=$(id -un) pri=user.notice
while [ $# -gt 0 ]; do case "$1" in -p) pri=$2; shift 2 ;; -t) tag=$2; shift 2 ;; *) break ;; esac; done
mkdir -p "$GUIDE_ROOT/run" && echo "$tag[$pri]: $*" >> "$GUIDE_ROOT/run/journal"`,
  'systemd-analyze': `#!/bin/bash
# verify UNIT: the real systemd-analyze on the scratch machine's units
[ "$1" = verify ] || exit 1
real=$(PATH=\${PATH#*:} command -v systemd-analyze) || { echo "no systemd-analyze here: not verified" >&2; exit 0; }
units=$(mktemp -d)
cp -r "$GUIDE_ROOT/etc/systemd/system/." "$units/"
node -e 'const fs = require("fs"), path = require("path");
  const walk = (d) => fs.readdirSync(d, { withFileTypes: true }).flatMap((e) => e.isDirectory() ? walk(path.join(d, e.name)) : [path.join(d, e.name)]);
  for (const f of walk(process.argv[1])) fs.writeFileSync(f, require(process.env.GUIDE_MACHINE).onMachineFile(fs.readFileSync(f, "utf8")));' "$units"
SYSTEMD_UNIT_PATH="$units:" "$real" verify "$2"; status=$?
rm -rf "$units"
exit $status`,
  systemctl: `#!/usr/bin/env node
require(process.env.GUIDE_MACHINE).systemctl(process.argv.slice(2));`,
};

// Programs the guide uses that a bare Debian 12 lacks, and their packages:
// on the scratch machine they run once its apt-get installed them.
const PACKAGED = { sudo: 'sudo', git: 'git', curl: 'curl', rsync: 'rsync', rrsync: 'rsync', nginx: 'nginx', certbot: 'certbot' };

// Whether this machine has the real rsync and its restricted side, rrsync
// (Debian's rsync package; dev.sh installs it): the backup host's key runs
// nothing else.
const hasRsync = () => ['rsync', 'rrsync', 'python3'].every((name) => spawnSync('bash', ['-c', `command -v ${name}`]).status === 0);

// The stand-ins into bin, for PATH.
function writeShims(bin) {
  fs.mkdirSync(bin, { recursive: true, mode: 0o755 });
  const skipped = [];
  const shims = { ...SHIMS };
  for (const [name, pkg] of Object.entries(PACKAGED)) {
    const gate = `grep -qx ${pkg} "$GUIDE_ROOT/run/packages" 2>/dev/null || { echo "bash: ${name}: command not found" >&2; exit 127; }`;
    const [first, ...rest] = (shims[name] || `#!/bin/bash\nexec "$(PATH=\${PATH#*:} command -v ${name})" "$@"`).split('\n');
    shims[name] = [first, `# not on the machine before apt-get installs ${pkg}`, gate, ...rest].join('\n');
  }
  for (const [name, text] of Object.entries(shims)) fs.writeFileSync(path.join(bin, name), `${text}\n`, { mode: 0o755 });
  return skipped;
}

// A file's text on the machine a stand-in runs for (its environment's).
function onMachineFile(text) {
  return onMachine(text, process.env.GUIDE_ROOT, JSON.parse(process.env.GUIDE_PORTS));
}

// A unit as the scratch machine has it: its template's for an instance,
// its drop-ins after it; %i put in.
function loadUnit(name) {
  const dir = path.join(process.env.GUIDE_ROOT, 'etc/systemd/system');
  // lumivane@1337.service: the template lumivane@.service, instance 1337.
  const [, prefix, instance, kind] = /^([^@]+@)(.*)(\.[a-z]+)$/.exec(name) || [];
  const template = prefix ? `${prefix}${kind}` : name;
  const files = [path.join(dir, fs.existsSync(path.join(dir, name)) ? name : template)];
  if (!fs.existsSync(files[0])) return null;
  for (const d of [`${template}.d`, `${name}.d`].filter((v, i, a) => a.indexOf(v) === i)) {
    const dropins = path.join(dir, d);
    if (fs.existsSync(dropins)) files.push(...fs.readdirSync(dropins).filter((f) => f.endsWith('.conf')).sort().map((f) => path.join(dropins, f)));
  }
  const unit = new Map();
  for (const file of files) {
    for (const line of onMachineFile(fs.readFileSync(file, 'utf8')).split('\n')) {
      const m = /^([A-Za-z]+)=(.*)$/.exec(line.trim());
      if (!m) continue;
      const value = prefix ? m[2].replaceAll('%i', instance) : m[2];
      if (value === '') unit.set(m[1], []);
      else unit.set(m[1], [...(unit.get(m[1]) || []), value]);
    }
  }
  return { get: (key) => (unit.get(key) || []).at(-1), all: (key) => unit.get(key) || [] };
}

// A user (or group) of the scratch machine as this one's: { name, uid,
// gid, home, shell }; the machine's own users are the run's account.
function machineUser(name, db = 'passwd') {
  let line;
  try {
    line = fs.readFileSync(path.join(process.env.GUIDE_ROOT, 'etc/passwd'), 'utf8').split('\n').find((l) => l.startsWith(`${name}:`));
  } catch (e) {
    line = undefined;
  }
  const real = line ? process.env.GUIDE_USER : name;
  const found = spawnSync('getent', [db, real], { encoding: 'utf8' });
  if (found.status !== 0) return null;
  const fields = found.stdout.trim().split(':');
  if (db === 'group') return { name: real, gid: Number(fields[2]) };
  const own = line ? line.split(':') : fields;
  return { name: real, uid: Number(fields[2]), gid: Number(fields[3]), home: own[5], shell: own[6] };
}

// A unit's environment as systemd gives it: its own settings on a fresh
// one (PATH, the user's HOME, USER, LOGNAME, SHELL), nothing of the shell
// that started it but how the scratch machine is reached (run.sh's default
// package cache, /var/cache/lumivane-server, the machine's).
function unitEnv(unit, user) {
  const env = { PATH: `${process.env.GUIDE_BIN}:${SYSTEM_PATH}`, LANG: 'C.UTF-8' };
  // The machine's /tmp is the unit's own (PrivateTmp=): not the shell's.
  for (const name of MACHINE_VARS.split(' ')) if (name !== 'TMPDIR' && process.env[name] !== undefined) env[name] = process.env[name];
  if (user) Object.assign(env, { HOME: user.home, USER: user.name, LOGNAME: user.name, SHELL: user.shell });
  for (const line of unit.all('Environment')) for (const pair of line.split(/\s+/)) env[pair.slice(0, pair.indexOf('='))] = pair.slice(pair.indexOf('=') + 1);
  for (let file of unit.all('EnvironmentFile')) {
    const optional = file.startsWith('-');
    if (optional) file = file.slice(1);
    if (!fs.existsSync(file)) {
      if (optional) continue;
      throw new Error(`${file}: the unit's EnvironmentFile is missing`);
    }
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
      const m = /^\s*([A-Za-z_][A-Za-z0-9_]*)=(.*)$/.exec(line);
      if (m) env[m[1]] = m[2];
    }
  }
  return env;
}

// nginx as the machine runs it, from its enabled sites: on each site's
// `listen` port a plain HTTP proxy (TLS is no matter here) to its
// `proxy_pass` address, or round robin over the servers of the upstream it
// names, appending the client's address to X-Forwarded-For where the site
// sets $proxy_add_x_forwarded_for, refusing a body past
// client_max_body_size with 413, and answering 502 when the upstream does
// not answer, as nginx does. So a site that proxies to a port where no
// server listens fails the requests through it. A site naming a certificate
// or key file that is not there fails nginx -t and the start, as nginx
// fails them (nginx does not start at boot then, and certbot's nginx
// plugin, which runs nginx -t first, gives up).
function nginxSites() {
  const dir = path.join(process.env.GUIDE_ROOT, 'etc/nginx/sites-enabled');
  const sites = [];
  for (const name of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
    const text = onMachineFile(fs.readFileSync(path.join(dir, name), 'utf8')).replace(/#.*$/gm, '');
    const listen = /\blisten\s+(?:127\.0\.0\.1:)?(\d+)\b/.exec(text);
    const pass = /\bproxy_pass\s+http:\/\/([^;/\s]+)\/?\s*;/.exec(text);
    if (!listen || !pass) throw new Error(`${name}: no listen port or no proxy_pass http://...`);
    let upstreams = [pass[1]];
    const block = new RegExp(`\\bupstream\\s+${pass[1].replace(/[.]/g, '\\.')}\\s*\\{([^}]*)\\}`).exec(text);
    if (block) upstreams = [...block[1].matchAll(/\bserver\s+([^\s;]+)/g)].map((m) => m[1]);
    for (const u of upstreams) if (!/^[0-9.]+:\d+$/.test(u)) throw new Error(`${name}: upstream ${u} is no address:port`);
    for (const [, file] of text.matchAll(/\bssl_certificate(?:_key)?\s+([^;\s]+)\s*;/g))
      if (!fs.existsSync(file)) throw new Error(`cannot load certificate "${file}": BIO_new_file() failed (SSL: error:80000002:system library::No such file or directory)`);
    const size = /\bclient_max_body_size\s+(\d+)([km]?)\s*;/i.exec(text);
    sites.push({
      name,
      port: Number(listen[1]),
      upstreams,
      forwarded: /proxy_set_header\s+X-Forwarded-For\s+\$proxy_add_x_forwarded_for\s*;/.test(text),
      maxBody: size ? Number(size[1]) * ({ k: 1024, m: 1048576 }[size[2].toLowerCase()] || 1) : 1048576,
    });
  }
  return sites;
}

// nginx -t, as the shim's command.
function nginx(args) {
  if (args[0] !== '-t') {
    console.error(`nginx ${args.join(' ')}: not stood in for (systemctl reload nginx starts it)`);
    process.exit(1);
  }
  try {
    for (const site of nginxSites()) console.error(`nginx: ${site.name}: listen ${site.port}, proxy_pass ${site.upstreams.join(' ')}`);
  } catch (e) {
    console.error(`nginx: [emerg] ${e.message}\nnginx: configuration file test failed`);
    process.exit(1);
  }
  console.error('nginx: configuration file test is successful');
}

// The proxy's process (systemctl's nginx.service).
function serveProxy() {
  const http = require('node:http');
  for (const site of nginxSites()) {
    let turn = 0;
    const server = http.createServer((req, res) => {
      if (Number(req.headers['content-length'] || 0) > site.maxBody) {
        res.writeHead(413, { connection: 'close' }).end('413 Request Entity Too Large\n');
        return req.destroy();
      }
      const [host, port] = site.upstreams[turn++ % site.upstreams.length].split(':');
      const headers = { ...req.headers, host: `${host}:${port}`, connection: 'close' };
      const client = req.socket.remoteAddress.replace(/^::ffff:/, '');
      if (site.forwarded) headers['x-forwarded-for'] = req.headers['x-forwarded-for'] ? `${req.headers['x-forwarded-for']}, ${client}` : client;
      const up = http.request({ host, port: Number(port), method: req.method, path: req.url, headers, agent: false }, (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
      up.on('error', () => {
        if (!res.headersSent) res.writeHead(502, { 'content-type': 'text/html' }).end('<html><body><h1>502 Bad Gateway</h1></body></html>\n');
        else res.destroy();
      });
      req.pipe(up);
    });
    server.listen(site.port, '127.0.0.1', () => console.log(`${site.name}: listening on ${site.port}, to ${site.upstreams.join(' ')}`));
  }
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch (e) {
    return false;
  }
}

// Everything under dir given to uid:gid, symbolic links themselves and not
// what they point at, as systemd does to a CacheDirectory=.
function chownTree(dir, uid, gid) {
  fs.lchownSync(dir, uid, gid);
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) chownTree(p, uid, gid);
    else fs.lchownSync(p, uid, gid);
  }
}

// A timer's OnCalendar= as systemd.time(7) reads the forms a timer here is
// written in: [WEEKDAYS] [[YEAR-]MONTH-DAY] [HOUR:MINUTE[:SECOND]] [UTC],
// each field * or values, ranges a..b and repetitions a/n joined by
// commas, and the shorthands (daily, monthly, ...): whether a minute of the
// machine's clock is one it elapses in. Anything else throws, as systemd
// refuses the timer.
const WEEKDAYS = ['', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'];
const SHORTHANDS = { minutely: '*-*-* *:*:00', hourly: '*-*-* *:00:00', daily: '*-*-* 00:00:00', weekly: 'Mon *-*-* 00:00:00', monthly: '*-*-01 00:00:00', yearly: '*-01-01 00:00:00', annually: '*-01-01 00:00:00', quarterly: '*-01,04,07,10-01 00:00:00', semiannually: '*-01,07-01 00:00:00' };
function calendar(given) {
  const bad = () => {
    throw new Error(`Failed to parse calendar expression '${given}'`);
  };
  const words = (SHORTHANDS[given.trim().toLowerCase()] || given).trim().split(/\s+/);
  let utc = false;
  if (words.at(-1) === 'UTC') (utc = true), words.pop();
  // A field's values within lo..hi: null for any.
  const field = (text, lo, hi, names) => {
    if (text === '*') return null;
    const value = (v) => {
      const n = names ? names.indexOf(v.slice(0, 3).toLowerCase()) : /^\d+$/.test(v) ? Number(v) : -1;
      return n >= lo && n <= hi ? n : bad();
    };
    const set = new Set();
    for (const part of text.split(',')) {
      const [range, step] = part.split('/');
      const [a, b] = range === '*' ? [lo, hi] : range.split('..').map(value);
      const end = b === undefined ? (step ? hi : a) : b;
      const by = step === undefined ? 1 : /^\d+$/.test(step) && Number(step) > 0 ? Number(step) : bad();
      for (let n = a; n <= end; n += by) set.add(n);
    }
    return set;
  };
  let weekdays = null;
  if (words.length && /^[a-z]/i.test(words[0])) weekdays = field(words.shift().replace(/-/g, '..'), 1, 7, WEEKDAYS);
  let date = '*-*-*';
  let time = '00:00:00';
  for (const w of words) {
    if (/^[\d*,./]+-[\d*,./]+(-[\d*,./]+)?$/.test(w)) date = w;
    else if (/^[\d*,./]+:[\d*,./]+(:[\d*,./]+)?$/.test(w)) time = w;
    else bad();
  }
  const d = date.split('-');
  if (d.length === 2) d.unshift('*');
  const [years, months, days] = [field(d[0], 1970, 2199), field(d[1], 1, 12), field(d[2], 1, 31)];
  const [hours, minutes, seconds] = [...time.split(':'), '00'].slice(0, 3).map((v, i) => field(v, 0, [23, 59, 59][i]));
  if (seconds && !seconds.size) bad();
  const has = (set, v) => !set || set.has(v);
  return (ms) => {
    const at = new Date(ms);
    const get = (what) => at[`get${utc ? 'UTC' : ''}${what}`]();
    return has(years, get('FullYear')) && has(months, get('Month') + 1) && has(days, get('Date')) && has(weekdays, get('Day') || 7) && has(hours, get('Hours')) && has(minutes, get('Minutes'));
  };
}
// Whether any of a timer's calendars elapses in (after, until], by the minute.
function elapses(calendars, after, until) {
  for (let ms = Math.floor(after / 60000) * 60000 + 60000; ms <= until; ms += 60000) if (calendars.some((c) => c(ms))) return true;
  return false;
}
// The machine's clock: today's, the days of ROOT/run/days on.
const machineNow = (root) => Date.now() + Number(fs.existsSync(path.join(root, 'run/days')) ? fs.readFileSync(path.join(root, 'run/days'), 'utf8') : 0) * 86400000;

function systemctl(args) {
  const root = process.env.GUIDE_ROOT;
  const state = path.join(root, 'run');
  fs.mkdirSync(state, { recursive: true });
  const pidFile = (name) => path.join(state, `${name}.pid`);
  const full = (name) => (/\.(service|timer)$/.test(name) ? name : `${name}.service`);
  const running = (name) => fs.existsSync(pidFile(name)) && (name.endsWith('.timer') || alive(Number(fs.readFileSync(pidFile(name), 'utf8'))));
  const journal = (name) => path.join(state, `${name}.journal`);
  // A timer's last run (systemd's stamp file), its calendars and its unit.
  const stamp = (name) => path.join(state, `${name}.stamp`);
  const calendars = (name, timer) => {
    try {
      return timer.all('OnCalendar').map(calendar);
    } catch (e) {
      console.error(`${name}: ${e.message}`);
      process.exit(1);
    }
  };
  const timerUnit = (name, timer) => full(timer.get('Unit') || name.replace(/\.timer$/, ''));
  // Each unit's start and end, in order: the test reads whether every old
  // process ended before a new one began.
  const happened = (what, name) => fs.appendFileSync(path.join(state, 'units.log'), `${what} ${name}\n`);
  // [program, argv, options] of a unit's ExecStart= or ExecStop=.
  const command = (name, unit, key) => {
    const [program, ...rest] = unit.get(key).replace(/^-/, '').split(/\s+/);
    const umask = unit.get('UMask') || '0022';
    const options = { cwd: unit.get('WorkingDirectory') || '/' };
    let user = null;
    if (unit.get('User')) {
      user = machineUser(unit.get('User'));
      if (!user) throw new Error(`${name}: User=${unit.get('User')} is no user of the machine`);
      if (unit.get('Group')) {
        const group = machineUser(unit.get('Group'), 'group');
        if (!group) throw new Error(`${name}: Group=${unit.get('Group')} is no group of the machine`);
        user.gid = group.gid;
      }
      // As root systemd switches; a test that is not root cannot, and says so.
      if (process.getuid() === 0) Object.assign(options, { uid: user.uid, gid: user.gid });
    }
    options.env = unitEnv(unit, user);
    for (const cache of unit.all('CacheDirectory').flatMap((v) => v.split(/\s+/))) {
      const dir = path.join(root, 'var/cache', cache);
      fs.mkdirSync(dir, { recursive: true, mode: 0o755 });
      if (user && process.getuid() === 0) chownTree(dir, user.uid, user.gid);
      options.env.CACHE_DIRECTORY = dir;
    }
    return ['bash', ['-c', `umask ${umask}; exec "$@"`, '-', program, ...rest], options];
  };
  const start = (name) => {
    if (running(name)) return 0;
    if (name === 'nginx.service') return startProxy();
    if (name.endsWith('.timer')) {
      const timer = loadUnit(name);
      if (!timer) return (console.error(`Unit ${name} not found.`), 5);
      fs.writeFileSync(pidFile(name), 'timer');
      // Started, a Persistent= timer runs its unit at once when it would
      // have elapsed since its last run (the machine off, the timer
      // stopped); any other counts from now.
      const now = machineNow(root);
      const last = fs.existsSync(stamp(name)) ? Number(fs.readFileSync(stamp(name), 'utf8')) : null;
      fs.writeFileSync(stamp(name), String(now));
      if (last !== null && timer.get('Persistent') === 'true' && elapses(calendars(name, timer), last, now)) start(timerUnit(name, timer));
      return 0;
    }
    const unit = loadUnit(name);
    if (!unit) return name.startsWith('lumivane') ? (console.error(`Unit ${name} not found.`), 5) : 0;
    const [program, argv, options] = command(name, unit, 'ExecStart');
    const type = unit.get('Type') || 'simple';
    const out = fs.openSync(journal(name), 'a');
    // A oneshot or forking unit's start waits for its command; its output
    // goes to the journal, and a failure is said as systemctl says it.
    const waited = (status) => {
      if (status === 0) return 0;
      console.error(`Job for ${name} failed because the control process exited with error code.\nSee "systemctl status ${name}" and "journalctl -xeu ${name}" for details.`);
      console.error(fs.readFileSync(journal(name), 'utf8').split('\n').slice(-30).join('\n'));
      return 1;
    };
    if (type === 'oneshot') return waited(spawnSync(program, argv, { ...options, stdio: ['ignore', out, out] }).status);
    if (type === 'forking') {
      const status = waited(spawnSync(program, argv, { ...options, stdio: ['ignore', out, out] }).status);
      if (status !== 0) return status;
      fs.writeFileSync(pidFile(name), fs.readFileSync(unit.get('PIDFile'), 'utf8').split('\n')[0]);
      return 0;
    }
    const child = spawn(program, argv, { ...options, stdio: ['ignore', out, out], detached: true });
    fs.writeFileSync(pidFile(name), String(child.pid));
    child.unref();
    happened('started', name);
    return 0;
  };
  // nginx, once installed: its proxy from the sites, waited for until each listens.
  const startProxy = () => {
    const name = 'nginx.service';
    const installed = fs.existsSync(path.join(state, 'packages')) && fs.readFileSync(path.join(state, 'packages'), 'utf8').split('\n').includes('nginx');
    if (!installed) return (console.error(`Unit ${name} not found.`), 5);
    const ports = nginxSites().map((site) => site.port);
    const out = fs.openSync(journal(name), 'a');
    const child = spawn(process.execPath, [process.env.GUIDE_MACHINE, 'proxy'], { cwd: '/', env: process.env, stdio: ['ignore', out, out], detached: true });
    fs.writeFileSync(pidFile(name), String(child.pid));
    child.unref();
    const listening = (port) => spawnSync('bash', ['-c', `exec 3<>/dev/tcp/127.0.0.1/${port}`], { stdio: 'ignore' }).status === 0;
    for (const end = Date.now() + 30000; Date.now() < end && alive(child.pid) && !ports.every(listening); ) spawnSync('sleep', ['0.1']);
    if (alive(child.pid) && ports.every(listening)) return 0;
    console.error(`Job for ${name} failed.\n${fs.readFileSync(journal(name), 'utf8').split('\n').slice(-10).join('\n')}`);
    return 1;
  };
  const stop = (name) => {
    if (!running(name)) return 0;
    if (name.endsWith('.timer')) return (fs.rmSync(pidFile(name), { force: true }), 0);
    const pid = Number(fs.readFileSync(pidFile(name), 'utf8'));
    const unit = loadUnit(name);
    if (unit && unit.get('ExecStop')) {
      const [program, argv, options] = command(name, unit, 'ExecStop');
      const out = fs.openSync(journal(name), 'a');
      spawnSync(program, argv, { ...options, stdio: ['ignore', out, out] });
    } else {
      process.kill(pid, 'SIGTERM');
    }
    const end = Date.now() + 30000;
    while (alive(pid) && Date.now() < end) spawnSync('sleep', ['0.1']);
    if (alive(pid)) process.kill(pid, 'SIGKILL');
    fs.rmSync(pidFile(name), { force: true });
    happened('ended', name);
    return 0;
  };
  const [verb, ...rest] = args;
  const now = rest.includes('--now');
  const names = rest.filter((a) => !a.startsWith('--'));
  const matching = (pattern) => {
    if (!pattern.includes('*')) return [full(pattern)];
    const re = new RegExp(`^${full(pattern).replace(/[.@]/g, '\\$&').replace('*', '.*')}$`);
    return fs.readdirSync(state).filter((f) => f.endsWith('.pid')).map((f) => f.slice(0, -4)).filter((n) => re.test(n));
  };
  let status = 0;
  const each = (fn) => {
    for (const n of names.flatMap(matching)) status = fn(n) || status;
  };
  switch (verb) {
    case 'daemon-reload':
      break;
    // Not systemctl's: the test's clock moved on (ROOT/run/days), each
    // running timer runs its unit once if it elapsed meanwhile, as systemd
    // would have; the status of the units it ran.
    case 'elapse':
      for (const n of fs.readdirSync(state).filter((f) => f.endsWith('.timer.pid')).map((f) => f.slice(0, -4))) {
        const timer = loadUnit(n);
        const now = machineNow(root);
        const last = fs.existsSync(stamp(n)) ? Number(fs.readFileSync(stamp(n), 'utf8')) : now;
        fs.writeFileSync(stamp(n), String(now));
        if (timer && elapses(calendars(n, timer), last, now)) status = start(timerUnit(n, timer)) || status;
      }
      break;
    // nginx reads its sites again; the others here have nothing to reload.
    case 'reload':
      each((n) => (n === 'nginx.service' ? stop(n) || start(n) : 0));
      break;
    case 'enable':
      each((n) => (fs.writeFileSync(path.join(state, `${n}.enabled`), ''), now ? start(n) : 0));
      break;
    case 'disable':
      each((n) => (fs.rmSync(path.join(state, `${n}.enabled`), { force: true }), now ? stop(n) : 0));
      break;
    case 'start':
      each(start);
      break;
    case 'stop':
      each(stop);
      break;
    case 'restart':
      each((n) => stop(n) || start(n));
      break;
    // The units running, as systemd lists them: NAME loaded active running DESCRIPTION.
    case 'list-units':
      for (const n of names.flatMap(matching).filter(running)) console.log(`${n} loaded active running ${(loadUnit(n) && loadUnit(n).get('Description')) || ''}`);
      break;
    case 'status':
    case 'is-active':
      each((n) => (console.log(`${n}: ${running(n) ? 'active' : 'inactive'}`), running(n) ? 0 : 3));
      break;
    default:
      console.error(`systemctl ${verb}: not stood in for`);
      status = 1;
  }
  process.exit(status);
}

// sshd on the backup host, for a caller holding a key whose public half is
// `pub`: { error: { status, stdout, stderr } } as sshd and ssh say a refusal,
// or the session: the command sshd runs (a key's command="..." in place of
// what was asked, which it finds in SSH_ORIGINAL_COMMAND), through the
// account's shell in its home, in a fresh environment, as the account's uid
// and gid. A forwarding asked for (-L, -R, -D, -W) is refused where the
// key's line says restrict or no-port-forwarding, else it stands open
// ("forwarded" said).
function sshd({ far, user, host, pub, forward, args }, bin) {
  const refused = (stderr, status = 255, stdout = '') => ({ error: { status, stdout, stderr } });
  const denied = () => refused(`${user}@${host}: Permission denied (publickey).\n`);
  const read = (file) => {
    try {
      return fs.readFileSync(file, 'utf8');
    } catch (e) {
      return '';
    }
  };
  const entry = read(path.join(far, 'etc/passwd')).split('\n').find((l) => l.startsWith(`${user}:`));
  if (!entry || !pub) return denied();
  const [, , uid, gid, , home, shell] = entry.split(':');
  const key = pub.split(' ').slice(0, 2).join(' ');
  const line = read(path.join(home, '.ssh/authorized_keys')).split('\n').find((l) => l.includes(key));
  if (!line) return denied();
  const options = line.slice(0, line.indexOf('ssh-ed25519 '));
  if (forward) {
    if (/(^|,)(restrict|no-port-forwarding)([ ,]|$)/.test(options)) return refused('channel 0: open failed: administratively prohibited: open failed\n');
    return refused('', 0, `forwarded: ${forward}\n`);
  }
  let command = args.join(' ');
  const name = spawnSync('/usr/bin/id', ['-nu', uid], { encoding: 'utf8' }).stdout.trim() || uid;
  const env = { PATH: `${bin}:${SYSTEM_PATH}`, LANG: 'C.UTF-8', HOME: home, USER: name, LOGNAME: name, SHELL: shell, GUIDE_ROOT: far, GUIDE_BIN: bin, GUIDE_MACHINE: __filename, GUIDE_USER: name, TMPDIR: path.join(far, 'tmp') };
  const forced = /(^|,)command="([^"]*)"/.exec(options);
  if (forced) {
    command = forced[2].includes('/usr/local/bin/') ? path.join(far, 'usr/local/bin', forced[2].split('/usr/local/bin/').at(-1)) : forced[2];
    env.SSH_ORIGINAL_COMMAND = args.join(' ');
  }
  if (!command) return refused('ssh: a login shell is not stood in for\n');
  let program = shell;
  try {
    fs.accessSync(shell, fs.constants.X_OK);
  } catch (e) {
    program = '/bin/sh';
  }
  return { session: { uid: Number(uid), gid: Number(gid), home, program, command, env } };
}

// The session's command, as its account: switched to where this process
// may (root), else the caller's own, which must be the account's.
function sshdSpawn({ uid, gid, home, program, command, env }, stdio) {
  const as = uid === process.getuid() ? [] : ['setpriv', `--reuid=${uid}`, `--regid=${gid}`, '--init-groups', '--'];
  const [first, ...rest] = [...as, program, '-c', command];
  return spawn(first, rest, { cwd: home, env, stdio });
}

// Frames between ssh and the backup host's sshd: a type, a length, the bytes.
const FRAME = { hello: 0, stdin: 1, stdinEnd: 2, go: 5, stdout: 1, stderr: 2, exit: 3, authorized: 4 };
const frame = (type, data = '') => {
  const body = Buffer.from(data);
  const head = Buffer.alloc(5);
  head[0] = type;
  head.writeUInt32BE(body.length, 1);
  return Buffer.concat([head, body]);
};
function frames(socket, onFrame) {
  let buf = Buffer.alloc(0);
  socket.on('data', (chunk) => {
    buf = Buffer.concat([buf, chunk]);
    while (buf.length >= 5 && buf.length >= 5 + buf.readUInt32BE(1)) {
      const len = buf.readUInt32BE(1);
      onFrame(buf[0], buf.subarray(5, 5 + len));
      buf = buf.subarray(5 + len);
    }
  });
}
const sshdSocket = (bin) => path.join(path.dirname(bin), 'sshd.sock');

// The ssh stand-in's side, as the caller: its key, then the backup host's
// sshd (the run's own, as root, when the caller may not switch to the
// account; else this process), then the host's key known, then the session
// with this process's input and output, ended with its status.
function sshClient([user, host, accept, forward, ...args]) {
  const bin = process.env.GUIDE_BIN;
  const far = fs.realpathSync(path.join(process.env.GUIDE_ROOT, 'far'));
  const keyFile = path.join(process.env.HOME, '.ssh/id_ed25519');
  const derived = spawnSync('ssh-keygen', ['-y', '-P', '', '-f', keyFile], { encoding: 'utf8' });
  const pub = derived.status === 0 ? derived.stdout.trim() : '';
  const request = { far, user, host, pub, forward, args };
  const knownHost = () => {
    const known = path.join(process.env.HOME, '.ssh/known_hosts');
    let text = '';
    try {
      text = fs.readFileSync(known, 'utf8');
    } catch (e) {
      // none known yet
    }
    if (text.split('\n').some((l) => l.startsWith(`${host} `))) return true;
    if (!accept) return (process.stderr.write('Host key verification failed.\n'), false);
    fs.appendFileSync(known, `${host} ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBackupExampleNetHostKeyStandsHere\n`);
    process.stderr.write(`Warning: Permanently added '${host}' (ED25519) to the list of known hosts.\n`);
    return true;
  };
  const socket = sshdSocket(bin);
  if (!fs.existsSync(socket)) {
    const res = sshd(request, bin);
    if (res.error) {
      process.stdout.write(res.error.stdout);
      process.stderr.write(res.error.stderr);
      process.exit(res.error.status);
    }
    if (!knownHost()) process.exit(255);
    sshdSpawn(res.session, 'inherit').on('close', (code) => process.exit(code === null ? 255 : code));
    return;
  }
  const net = require('node:net');
  const conn = net.connect(socket, () => conn.write(frame(FRAME.hello, JSON.stringify(request))));
  conn.on('error', (e) => {
    process.stderr.write(`ssh: connect to host ${host} port 22: ${e.code === 'ECONNREFUSED' || e.code === 'ENOENT' ? 'Connection refused' : e.message}\n`);
    process.exit(255);
  });
  frames(conn, (type, data) => {
    if (type === FRAME.stdout) process.stdout.write(data);
    else if (type === FRAME.stderr) process.stderr.write(data);
    else if (type === FRAME.exit) process.stdout.write('', () => process.exit(Number(data.toString())));
    else if (type === FRAME.authorized) {
      if (!knownHost()) process.exit(255);
      conn.write(frame(FRAME.go));
      process.stdin.on('data', (d) => conn.write(frame(FRAME.stdin, d)) || (process.stdin.pause(), conn.once('drain', () => process.stdin.resume())));
      process.stdin.on('end', () => conn.write(frame(FRAME.stdinEnd)));
      process.stdin.on('error', () => conn.write(frame(FRAME.stdinEnd)));
    }
  });
}

// The backup host's sshd of a run (as root): the sessions of the run's
// machines' backup hosts (under work), for the run's backup account alone.
function serveSshd({ work, uid }) {
  const net = require('node:net');
  const bin = path.join(work, 'bin');
  const socket = sshdSocket(bin);
  const server = net.createServer((conn) => {
    let child = null;
    let session = null;
    const send = (type, data) => !conn.destroyed && conn.write(frame(type, data));
    const end = (status, stderr = '', stdout = '') => {
      if (stdout) send(FRAME.stdout, stdout);
      if (stderr) send(FRAME.stderr, stderr);
      send(FRAME.exit, String(status));
      conn.end();
    };
    conn.on('error', () => {});
    conn.on('close', () => child && child.exitCode === null && child.kill('SIGHUP'));
    frames(conn, (type, data) => {
      if (!session && !child && type === FRAME.hello) {
        const request = JSON.parse(data.toString());
        let far;
        try {
          far = fs.realpathSync(request.far);
        } catch (e) {
          return end(255, 'ssh: no such backup host\n');
        }
        if (!far.startsWith(`${work}/`)) return end(255, 'ssh: not a backup host of this run\n');
        const res = sshd({ ...request, far }, bin);
        if (res.error) return end(res.error.status, res.error.stderr, res.error.stdout);
        if (res.session.uid !== uid) return end(255, "ssh: not the run's backup account\n");
        session = res.session;
        send(FRAME.authorized);
      } else if (session && !child && type === FRAME.go) {
        child = sshdSpawn(session, ['pipe', 'pipe', 'pipe']);
        child.stdin.on('error', () => {});
        child.stdout.on('data', (d) => send(FRAME.stdout, d) || (child.stdout.pause(), conn.once('drain', () => child.stdout.resume())));
        child.stderr.on('data', (d) => send(FRAME.stderr, d));
        child.on('error', (e) => end(255, `${e.message}\n`));
        child.on('close', (code) => end(code === null ? 255 : code));
      } else if (child && type === FRAME.stdin) {
        child.stdin.write(data);
      } else if (child && type === FRAME.stdinEnd) {
        child.stdin.end();
      }
    });
  });
  fs.rmSync(socket, { force: true });
  server.listen(socket, () => {
    // Reached by the machines' service user too, as sshd by anyone.
    fs.chmodSync(socket, 0o666);
  });
}

// The run's sshd started, as root, for its backup account: waited for until
// it listens; stop() ends it.
function startSshd(work, far) {
  const socket = sshdSocket(path.join(work, 'bin'));
  const child = spawn(process.execPath, [__filename, 'sshd', JSON.stringify({ work, uid: far.uid })], { cwd: work, detached: true, stdio: ['ignore', 'ignore', 'inherit'] });
  child.unref();
  const listening = () => {
    try {
      return (fs.statSync(socket).mode & 0o777) === 0o666;
    } catch (e) {
      return false;
    }
  };
  for (const end = Date.now() + 30000; !listening() && alive(child.pid) && Date.now() < end; ) spawnSync('sleep', ['0.1']);
  if (!listening()) throw new Error("the backup host's sshd did not start");
  return {
    stop: () => {
      try {
        process.kill(child.pid, 'SIGKILL');
      } catch (e) {
        // ended already
      }
    },
  };
}

module.exports = { startSshd, guard, accountName, hasRsync, SHIMS, onMachine, onMachineFile, systemctl, alive, freePorts, account, packages, writeShims, endProcessesOf };

if (require.main === module && process.argv[2] === 'guard') guarding(JSON.parse(process.argv[3]));
if (require.main === module && process.argv[2] === 'nginx') nginx(process.argv.slice(3));
if (require.main === module && process.argv[2] === 'proxy') serveProxy();
if (require.main === module && process.argv[2] === 'ssh') sshClient(process.argv.slice(3));
if (require.main === module && process.argv[2] === 'sshd') serveSshd(JSON.parse(process.argv[3]));
