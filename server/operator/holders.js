// Who has a data folder's database open, as fuser sees it through /proc:
// for the commands that must not act beside a live server (run.sh and its
// --fresh, stop.sh, both restores and the move). The lock and PID files
// say so only while their names are there: removed under a running server
// (an rm -f *.pid *.lock meant for a crashed one, a cleaner, the folder put
// back from a file backup) the server goes on writing into its data.db, and
// still holds the lock it took, as open files whose names end " (deleted)".
// So the files themselves are asked, deleted or not:
//   sqlite   server.lock, data.db and its -wal, -shm and -journal;
//   servers  servers.lock (the processes of run.sh --postgres);
//   cluster  every file under run.sh's cluster's data folder, or working
//            there (a PostgreSQL process's folder is its cluster's).
// Processes of other users are seen only by root, as with fuser.
//
// node operator/holders.js STATE SCOPES [EXCEPT_PID] prints one line a
// holder: PID, its kind, what it has open, the line that names it; SCOPES
// joined by commas; EXCEPT_PID and the processes it started are left out
// (the shell asking, which may hold the lock it has just taken).
const fs = require('fs');
const path = require('path');

const ENTRY = 'node_modules/@strapi/strapi/bin/strapi.js';
const SQLITE = ['server.lock', 'data.db', 'data.db-wal', 'data.db-shm', 'data.db-journal'];
const DELETED = ' (deleted)';

// A file or folder known by its device and inode: the same through a bind
// mount, a symlink or a rename, whose names differ.
const idOf = (file) => {
  try {
    const st = fs.statSync(file);
    return `${st.dev}:${st.ino}`;
  } catch (e) {
    return null;
  }
};

// The cluster's data folder, as run.sh names it to postgres.
function clusterData(state) {
  let home = path.join(state, 'pg');
  try {
    home = fs.readFileSync(path.join(state, 'pg', 'cluster-home'), 'utf8').trim() || home;
  } catch (e) {
    // the cluster in the folder itself
  }
  return path.join(home, 'data');
}

const read = (file) => {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (e) {
    return null;
  }
};
const link = (file) => {
  try {
    return fs.readlinkSync(file);
  } catch (e) {
    return null;
  }
};
const stat = (pid) => {
  const text = read(`/proc/${pid}/stat`);
  if (!text) return null;
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { state: fields[0], ppid: Number(fields[1]) };
};

// What a holder is: 'server' (node running the framework's entry file, a
// server of whichever checkout), 'cluster' (the postmaster of this cluster,
// its data folder among its arguments), 'postgres' (one of its processes)
// or 'other'. data: the cluster's data folder's device and inode.
function kindOf(args, data) {
  const program = path.basename(args[0] || '');
  if (program === 'node' && args.includes(ENTRY)) return 'server';
  if (program === 'postgres' && data && args.some((arg) => arg.startsWith('/') && idOf(arg) === data)) return 'cluster';
  if (program === 'postgres' || /^postgres: /.test(args[0] || '')) return 'postgres';
  return 'other';
}

// The holders of STATE's files in SCOPES: [{ pid, kind, files, name }],
// `files` the paths as /proc names them, `name` the process's. Each open
// file is compared by device and inode (the kernel's file behind
// /proc/PID/fd/N, removed or not) with the folder's files; one removed is
// of the folder when its name's folder is (a rename or a bind mount names
// it otherwise in /proc).
function folderHolders(state, scopes = ['sqlite', 'servers', 'cluster'], except = process.pid) {
  const base = new Set();
  if (scopes.includes('sqlite')) for (const name of SQLITE) base.add(name);
  if (scopes.includes('servers')) base.add('servers.lock');
  const files = new Set([...base].map((name) => idOf(path.join(state, name))).filter(Boolean));
  const folder = idOf(state);
  const named = scopes.includes('cluster') ? clusterData(state) : null;
  const data = named === null ? null : idOf(named);
  const dataDevice = data === null ? null : data.split(':')[0];
  // Whether the folder at dir, or one above it, is the cluster's.
  const folders = new Map();
  const folderId = (dir) => {
    if (!folders.has(dir)) folders.set(dir, idOf(dir));
    return folders.get(dir);
  };
  const underData = (dir) => {
    for (let at = dir, steps = 0; steps < 64; steps++) {
      if (folderId(at) === data) return true;
      const up = path.dirname(at);
      if (up === at) return false;
      at = up;
    }
    return false;
  };
  // proc: /proc/PID/fd/N or /proc/PID/cwd; target: what it links to.
  const held = (proc, target) => {
    if (!target || !target.startsWith('/')) return false;
    const id = idOf(proc);
    if (id === null) return false;
    const removed = target.endsWith(DELETED);
    const name = removed ? target.slice(0, -DELETED.length) : target;
    if (files.has(id)) return true;
    if (removed && folder !== null && base.has(path.basename(name)) && folderId(path.dirname(name)) === folder) return true;
    if (data === null || id.split(':')[0] !== dataDevice) return false;
    return id === data || underData(path.dirname(name));
  };
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    const pid = Number(entry);
    const open = [];
    const cwd = data === null ? null : link(`/proc/${pid}/cwd`);
    if (held(`/proc/${pid}/cwd`, cwd)) open.push(cwd);
    let fds = [];
    try {
      fds = fs.readdirSync(`/proc/${pid}/fd`);
    } catch (e) {
      // ended, or another user's
    }
    for (const fd of fds) {
      const target = link(`/proc/${pid}/fd/${fd}`);
      if (!open.includes(target) && held(`/proc/${pid}/fd/${fd}`, target)) open.push(target);
    }
    if (!open.length) continue;
    const now = stat(pid);
    // A zombie holds nothing; one gone meanwhile neither.
    if (!now || now.state === 'Z') continue;
    const args = (read(`/proc/${pid}/cmdline`) || '').split('\0').filter(Boolean);
    const kind = kindOf(args, data);
    const name = (read(`/proc/${pid}/comm`) || '').trim() || path.basename(args[0] || '') || 'unknown';
    found.push({ pid, kind, files: open, name });
  }
  return found.filter(({ pid }) => !startedBy(pid, except));
}

// Whether PID is EXCEPT or a process it started (its parents up the tree).
function startedBy(pid, except) {
  for (let at = pid, steps = 0; at > 1 && steps < 4096; steps++) {
    if (at === except) return true;
    const now = stat(at);
    if (!now) return false;
    at = now.ppid;
  }
  return false;
}

// What a holder has open, said to the operator: "server.lock removed
// while it runs, data.db open".
const filesSaid = ({ files }) =>
  files
    .map((file) => (file.endsWith(DELETED) ? `${path.basename(file.slice(0, -DELETED.length))} removed while it runs` : `${path.basename(file)} open`))
    .filter((said, at, all) => all.indexOf(said) === at)
    .join(', ');
const LABELS = { server: 'a server', cluster: 'the PostgreSQL cluster', postgres: 'PostgreSQL' };
// "pid 123 (a server: server.lock removed while it runs, data.db open)".
const described = (holder) => `pid ${holder.pid} (${LABELS[holder.kind] || holder.name}: ${filesSaid(holder)})`;

if (require.main === module) {
  const [state, scopes, except] = process.argv.slice(2);
  if (!state || !scopes) {
    console.error('usage: node operator/holders.js STATE SCOPES [EXCEPT_PID]');
    process.exit(2);
  }
  for (const holder of folderHolders(state, scopes.split(','), Number(except) || process.pid)) {
    console.log(`${holder.pid}\t${holder.kind}\t${filesSaid(holder)}\t${described(holder)}`);
  }
}

module.exports = { folderHolders, described };
