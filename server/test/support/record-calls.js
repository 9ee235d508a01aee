// Loaded into an operator command by a test (node -r, through NODE_OPTIONS):
// notes in the file LUMIVANE_TEST_CALLS, a JSON line each, the programs it
// starts with their arguments and the names in their environment (no
// value: a password would be written down), its renames, and
// the files and folders it flushes to the disk, as they happen.
const fs = require('fs');
const childProcess = require('child_process');

const log = process.env.LUMIVANE_TEST_CALLS;
if (log) {
  const note = (entry) => fs.appendFileSync(log, `${JSON.stringify(entry)}\n`);
  const opened = new Map();
  const { openSync, closeSync, fsyncSync, fdatasyncSync, renameSync } = fs;
  fs.openSync = (file, ...rest) => {
    const fd = openSync(file, ...rest);
    opened.set(fd, require('path').resolve(String(file)));
    return fd;
  };
  fs.closeSync = (fd) => {
    opened.delete(fd);
    return closeSync(fd);
  };
  fs.fsyncSync = (fd) => {
    fsyncSync(fd);
    note({ flushed: opened.get(fd) });
  };
  fs.fdatasyncSync = (fd) => {
    fdatasyncSync(fd);
    note({ flushed: opened.get(fd) });
  };
  fs.renameSync = (from, to) => {
    renameSync(from, to);
    note({ renamed: [String(from), String(to)] });
  };
  for (const name of ['spawn', 'spawnSync']) {
    const start = childProcess[name];
    childProcess[name] = (command, args = [], options = {}) => {
      note({ started: [command, ...(Array.isArray(args) ? args : [])], env: Object.keys(options.env || process.env).sort() });
      return start(command, args, options);
    };
  }
}
