// A file the server writes that carries an attribute forbidding its writes
// (chattr +i, immutable; +a, append-only, which forbids a write in place, a
// rename and a removal) failed them all as EPERM, and an immutable
// data.db-shm ended the process outright: SQLite maps that file into
// memory, and a page it could not grow is a SIGBUS, which no handler can
// pass. So a start refuses such files, naming each, before the database is
// opened. lsattr reads the attributes (FS_IOC_GETFLAGS); a filesystem that
// has none, or a machine without lsattr (Debian's e2fsprogs, always
// installed), shows none.
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const FORBIDDING = { i: 'immutable', a: 'append-only' };

// What the server writes: the SQLite database's folder and files, the ids
// mark beside them, and the log with its folder and turned files.
function writtenFiles({ databaseFile = null, logFile = null } = {}) {
  const paths = [];
  if (databaseFile) {
    paths.push(path.dirname(databaseFile));
    for (const end of ['', '-wal', '-shm', '-journal', '.ids', '.ids.part']) paths.push(`${databaseFile}${end}`);
  }
  if (logFile && logFile !== '-') {
    const folder = path.dirname(logFile);
    paths.push(folder, logFile);
    let names = [];
    try {
      names = fs.readdirSync(folder);
    } catch (e) {
      // no folder yet: nothing in it to look at
    }
    const turned = new RegExp(`^${path.basename(logFile).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\.[0-9]+$`);
    for (const name of names.filter((n) => turned.test(n)).sort()) paths.push(path.join(folder, name));
  }
  return paths;
}

// [{ file, attributes: ['immutable', ...] }] for each of paths that carries
// one of FORBIDDING, as it is (a link's target). run(args) runs lsattr.
function forbiddingAttributes(paths, run = (args) => spawnSync('lsattr', args, { encoding: 'utf8' })) {
  const real = new Map();
  for (const p of paths) {
    try {
      const target = fs.realpathSync(p);
      if (!real.has(target)) real.set(target, p);
    } catch (e) {
      // not there: nothing to write over
    }
  }
  if (!real.size) return [];
  // One call; a path it cannot read the flags of (a FIFO, another
  // filesystem) is said on its errors and left out of its lines.
  const done = run(['-d', '--', ...real.keys()]);
  const found = [];
  for (const line of String(done.stdout || '').split('\n')) {
    const m = /^(\S+) (.+)$/.exec(line);
    if (!m || !real.has(m[2])) continue;
    const attributes = Object.keys(FORBIDDING).filter((letter) => m[1].includes(letter)).map((letter) => FORBIDDING[letter]);
    if (attributes.length) found.push({ file: m[2], attributes });
  }
  return found;
}

// The start's refusal, or null.
function attributesFault(files) {
  const found = forbiddingAttributes(files);
  if (!found.length) return null;
  const named = found.map(({ file, attributes }) => `${file} (${attributes.join(', ')})`).join(', ');
  return `the server cannot write what carries an attribute that forbids its writes: ${named}. Take it away (lsattr -d shows it; chattr -i -a as root takes it), then start again`;
}

module.exports = { writtenFiles, forbiddingAttributes, attributesFault, FORBIDDING };
