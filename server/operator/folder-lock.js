// The data folder's lock as the node parts take it (operator/pidfile.sh
// holds the same for the shell's commands): a server process holds
// server.lock (SQLite) or servers.lock (run.sh --postgres) there for its
// whole life, whichever checkout started it, so a command that must not
// act beside a live server asks the folder, not a PID file.
//
// Node has no flock(2): the file is opened here and flock(1) locks that
// same open file, handed to it as its descriptor 3. The lock belongs to the
// open file, so it stays once flock(1) has exited, until it is closed here
// or this process ends, however it ends.
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const HELD = 75;

// The lock taken alone: { release() }, or null when a process holds it.
// Waited for a moment: another command's look at it holds it for an
// instant. A symlink in its place is not followed. Made when missing, so
// that a server started meanwhile takes this one.
function takeLock(file, { create = true, seconds = 2 } = {}) {
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDONLY | (create ? fs.constants.O_CREAT : 0) | fs.constants.O_NOFOLLOW, 0o600);
  } catch (e) {
    if (e.code === 'ENOENT' && !create) return { release: () => {} };
    throw new Error(`the data folder's lock ${file} cannot be opened (${e.code || e.message}${e.code === 'ELOOP' ? ': a symlink' : ''})`);
  }
  const taken = spawnSync('flock', ['-w', String(seconds), '-x', '-E', String(HELD), '3'], { stdio: ['ignore', 'ignore', 'pipe', fd], encoding: 'utf8' });
  if (taken.status === 0) {
    let open = true;
    return {
      release: () => {
        if (open) fs.closeSync(fd);
        open = false;
      },
    };
  }
  fs.closeSync(fd);
  if (taken.status === HELD) return null;
  throw new Error(`the data folder's lock ${file} cannot be taken: ${taken.error ? taken.error.message : taken.stderr.trim()}`);
}

// Whether no process holds it now (none ever did when it is missing).
function lockFree(file) {
  const taken = takeLock(file, { create: false });
  if (taken) taken.release();
  return Boolean(taken);
}

// The PIDs of the processes that hold it, those this user may look into.
function lockHolders(file) {
  const said = spawnSync('bash', ['-c', '. "$1" && lock_holders "$2"', '-', path.join(__dirname, 'pidfile.sh'), file], { encoding: 'utf8' });
  return said.stdout.split('\n').filter(Boolean);
}

module.exports = { takeLock, lockFree, lockHolders };
