// The stand-ins of test/guide.test.js: a scratch folder standing for a
// machine's /, the guide's paths, ports and players' address put into its
// text, and programs on PATH in the place of those that would touch this
// machine or that it lacks. systemctl among them runs the scratch machine's
// units as systemd would, from its own process (GUIDE_* in its environment).
const fs = require('node:fs');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const PUBLIC = 'https://builds.example.org';

// A machine's paths in the guide, and where they are in the scratch one.
const PATHS = ['/var/lib/lumivane', '/var/backups/lumivane', '/var/cache/lumivane-server', '/srv/lumivane', '/etc/', '/usr/local/bin/', '/root/'];
function onMachine(text, root, ports, otherRoot) {
  const paths = new RegExp(`(?<=^|[\\s"'=:(])(${PATHS.map((p) => p.replace(/[/.-]/g, '\\$&')).join('|')})`, 'gm');
  let out = text.replace(paths, (p) => root + p);
  if (otherRoot) out = out.replaceAll(`new.example.org:${root}/`, `new.example.org:${otherRoot}/`);
  out = out.replaceAll(PUBLIC, `http://127.0.0.1:${ports[1337]}`);
  for (const [from, to] of Object.entries(ports)) out = out.replace(new RegExp(`\\b${from}\\b`, 'g'), String(to));
  return out;
}

// The stand-ins on PATH. systemctl keeps each unit's state in ROOT/run and
// runs a unit's ExecStart as systemd would: its Environment=, its
// EnvironmentFile=, its UMask=, in its WorkingDirectory=, the unit's text
// read with the machine's paths put in.
const SHIMS = {
  sudo: `#!/bin/bash
# sudo [-u USER] [-H] CMD...: CMD as the test's own user
while [ $# -gt 0 ]; do case "$1" in -u) shift 2 ;; -H | -E | -i) shift ;; *) break ;; esac; done
exec "$@"`,
  useradd: '#!/bin/sh\nexit 0',
  chown: `#!/bin/bash
# chown to the user lumivane: the test's own user; anything else (run.sh's
# cluster to postgres) as it is
for a in "$@"; do case "$a" in -*) ;; lumivane | lumivane:*) exit 0 ;; *) break ;; esac; done
exec /bin/chown "$@"`,
  'apt-get': '#!/bin/sh\nexit 0',
  certbot: '#!/bin/sh\nexit 0',
  install: `#!/bin/bash
# install without -o/-g lumivane: the user lumivane is the test's own
args=()
while [ $# -gt 0 ]; do case "$1$2" in -olumivane | -glumivane) shift 2 ;; *) args+=("$1"); shift ;; esac; done
exec /usr/bin/install "\${args[@]}"`,
  nginx: `#!/bin/bash
[ "$1" = -t ] && [ -e "$GUIDE_ROOT/etc/nginx/sites-enabled/lumivane" ] && grep -q "proxy_pass http://127.0.0.1:" "$GUIDE_ROOT/etc/nginx/sites-enabled/lumivane"`,
  git: `#!/bin/bash
# git clone URL DIR: the checkout, its commit the one recorded in it (as
# run.sh records it for a copy without .git); git -C DIR pull: the same
# files again at a newer commit; git -C DIR rev-parse HEAD: that commit
if [ "$1" = clone ]; then
  mkdir -p "$3" && cp -a "$GUIDE_SOURCE/." "$3/"
  [ -s "$3/server/.commit" ] || echo 1111111111111111111111111111111111111111 > "$3/server/.commit"
  exit
fi
if [ "$1" = -C ] && [ "$3" = pull ]; then
  newer=$(sha1sum < "$2/server/.commit" | cut -c1-40)
  cp -a "$GUIDE_SOURCE/server/." "$2/server/" && echo "$newer" > "$2/server/.commit"
  echo "Fast-forward"; exit
fi
if [ "$1" = -C ] && [ "$3 $4" = "rev-parse HEAD" ]; then cat "$2/server/.commit"; exit; fi
echo "git $*: not stood in for" >&2; exit 1`,
  rsync: `#!/bin/bash
# rsync -a [--delete] SRC/ DEST/, either of them HOST:PATH/, the far side:
# ROOT/offsite/PATH
far() { case "$1" in *:*) echo "$GUIDE_ROOT/offsite/\${1#*:}" ;; *) echo "$1" ;; esac; }
src=$(far "\${@: -2:1}") dest=$(far "\${@: -1}")
case " $* " in *" --delete "*) rm -rf "$dest" ;; esac
mkdir -p "$dest" && cp -a "$src/." "$dest/"`,
  scp: `#!/bin/bash
# scp -p FILE... HOST:DIR: the files into DIR, the host's path already the scratch one
[ "$1" = -p ] && shift
dest=\${@: -1}
cp -p "\${@:1:$#-1}" "\${dest#*:}"`,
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

function unitEnv(unit) {
  const env = { ...process.env };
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

function alive(pid) {
  try {
    process.kill(pid, 0);
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch (e) {
    return false;
  }
}

function systemctl(args) {
  const state = path.join(process.env.GUIDE_ROOT, 'run');
  fs.mkdirSync(state, { recursive: true });
  const pidFile = (name) => path.join(state, `${name}.pid`);
  const full = (name) => (/\.(service|timer)$/.test(name) ? name : `${name}.service`);
  const running = (name) => fs.existsSync(pidFile(name)) && alive(Number(fs.readFileSync(pidFile(name), 'utf8')));
  const command = (unit, key) => {
    const [program, ...rest] = unit.get(key).replace(/^-/, '').split(/\s+/);
    const umask = unit.get('UMask') || '0022';
    return ['bash', ['-c', `umask ${umask}; exec "$@"`, '-', program, ...rest], { cwd: unit.get('WorkingDirectory') || '/', env: unitEnv(unit) }];
  };
  const start = (name) => {
    if (name.endsWith('.timer') || running(name)) return 0;
    const unit = loadUnit(name);
    if (!unit) return name.startsWith('lumivane') ? (console.error(`Unit ${name} not found.`), 5) : 0;
    const [program, argv, options] = command(unit, 'ExecStart');
    const type = unit.get('Type') || 'simple';
    if (type === 'oneshot') return spawnSync(program, argv, { ...options, stdio: 'inherit' }).status;
    if (type === 'forking') {
      const status = spawnSync(program, argv, { ...options, stdio: 'inherit' }).status;
      if (status !== 0) return status;
      fs.writeFileSync(pidFile(name), fs.readFileSync(unit.get('PIDFile'), 'utf8').split('\n')[0]);
      return 0;
    }
    const journal = fs.openSync(path.join(state, `${name}.journal`), 'a');
    const child = spawn(program, argv, { ...options, stdio: ['ignore', journal, journal], detached: true });
    fs.writeFileSync(pidFile(name), String(child.pid));
    child.unref();
    return 0;
  };
  const stop = (name) => {
    if (!running(name)) return 0;
    const pid = Number(fs.readFileSync(pidFile(name), 'utf8'));
    const unit = loadUnit(name);
    if (unit && unit.get('ExecStop')) {
      const [program, argv, options] = command(unit, 'ExecStop');
      spawnSync(program, argv, { ...options, stdio: 'inherit' });
    } else {
      process.kill(pid, 'SIGTERM');
    }
    const end = Date.now() + 30000;
    while (alive(pid) && Date.now() < end) spawnSync('sleep', ['0.1']);
    if (alive(pid)) process.kill(pid, 'SIGKILL');
    fs.rmSync(pidFile(name), { force: true });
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
    case 'reload':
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

module.exports = { SHIMS, onMachine, onMachineFile, systemctl, alive };
