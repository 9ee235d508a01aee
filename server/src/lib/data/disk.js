// A write the server cannot make for a reason of the machine's, not the
// client's (a disk full, a quota used up, a file-size limit, a disk
// read-only or failing, its files given to another user or made immutable,
// no file descriptor left, the database out of its own resources), is the
// server's fault, not the client's and not a crash: an upload it meets is a
// 503 with Retry-After, /api/health answers 503 saying why while it lasts
// (so a balancer sends uploads elsewhere), reads go on, and once it has
// passed everything serves as before, with no restart. Met by the database
// (SQLite's file, PostgreSQL's own disk), the ids mark beside SQLite's file
// and the log file (lib/log/log-to-file.js), all in one process: this
// module's state is the process's.
const fs = require('fs');
const os = require('os');
const path = require('path');

// A file-size limit (a shell's ulimit -f, a unit's LimitFSIZE) met by a
// write ends the process by SIGXFSZ unless the signal is handled; handled,
// the write fails EFBIG, a fault like those below. Handled as this loads
// (the log's preload, before the framework) and again as each server
// starts: the framework's destroy takes every listener of the process away.
const sizeLimitMet = () => {};
function meetSizeLimitAsFault() {
  if (!process.listeners('SIGXFSZ').includes(sizeLimitMet)) process.on('SIGXFSZ', sizeLimitMet);
}
meetSizeLimitAsFault();

// What a client and an operator are told of each kind, and until when.
const KINDS = {
  full: ['the disk is full', 'there is room'],
  quota: ["the disk quota of the server's user is used up", 'its quota is raised or room is made'],
  tooLarge: ['a file is larger than the server may write (a file-size limit: ulimit -f, LimitFSIZE)', 'the limit is raised'],
  readOnly: ['the disk is read-only', 'it can be written again'],
  io: ['the disk cannot be written (an I/O error)', 'it can be written again'],
  denied: ["the server's files cannot be written (permission denied)", "the server's user may write them again"],
  notPermitted: ["the server's files cannot be written (operation not permitted: made immutable or append-only)", 'they may be written again'],
  files: ['the server has no file descriptor left (too many open files)', 'some are closed'],
  notAFile: ['the log file is not a regular file (a FIFO, a device or a folder in its place)', 'a regular file, or none, is in its place'],
  sqliteReadOnly: ['the database file cannot be written (read-only: its disk, or its owner or mode)', 'it can be written again'],
  sqliteCantOpen: ['the database file cannot be opened (its folder\'s owner or mode, or no file descriptor left)', 'it can be opened again'],
  database: ['the database cannot write its files', 'it can write them again'],
  resources: ['the database is out of memory or of a resource', 'it has them again'],
};

// The one table of such failures, by their code: the system's (by name; a
// Node that has no name for a number, as Node 20 for EDQUOT's 122, reports
// "Unknown system error -122": by number), SQLite's (a prefix: its extended
// codes, SQLITE_IOERR_WRITE...), then PostgreSQL's SQLSTATE. PostgreSQL's
// 53300 (out of connections) is not here: that is a database out of reach,
// tried again in a second (database-down.js). SQLite opens a file its user
// may not write read-only, and fails the first write in it as
// SQLITE_READONLY; a folder it may not enter, or no descriptor left, as
// SQLITE_CANTOPEN.
const CODES = {
  ENOSPC: 'full',
  EDQUOT: 'quota',
  EFBIG: 'tooLarge',
  EROFS: 'readOnly',
  EIO: 'io',
  EACCES: 'denied',
  EPERM: 'notPermitted',
  EMFILE: 'files',
  ENFILE: 'files',
  NOT_A_FILE: 'notAFile', // the log's own: an open that found no regular file
  SQLITE_FULL: 'full',
  SQLITE_IOERR: 'io',
  SQLITE_READONLY: 'sqliteReadOnly',
  SQLITE_CANTOPEN: 'sqliteCantOpen',
  SQLITE_PERM: 'denied',
  SQLITE_NOMEM: 'resources',
  53000: 'resources', // insufficient_resources: no file descriptor left, among others
  53100: 'full',
  53200: 'resources', // out of memory
  53400: 'resources', // configuration_limit_exceeded
  58000: 'database', // system_error
  58030: 'io',
  '58P01': 'database', // a file of its own gone
  '58P02': 'database',
};
const SYSTEM_NAMES = Object.keys(CODES).filter((name) => /^E[A-Z]+$/.test(name) && name !== 'NOT_A_FILE');
// errno number → its name, for the names above.
const NAME_OF = new Map(SYSTEM_NAMES.filter((name) => os.constants.errno[name] !== undefined).map((name) => [os.constants.errno[name], name]));
// PostgreSQL reports a file it may not open or write as it reports a table
// the role may not read (42501), and a quota met as an internal error
// (XX000): only their message tells a file of its own. It ends such a
// message with the system's own words for the errno (lc_messages C, as
// run.sh's cluster keeps): the fault is named by those where they are known.
const POSTGRES_FILE_CODES = { 42501: 'denied', XX000: 'database' };
const POSTGRES_FILE = /could not [a-z ]+ (file|directory) /;
const STRERROR = {
  'No space left on device': 'ENOSPC',
  'Disk quota exceeded': 'EDQUOT',
  'File too large': 'EFBIG',
  'Read-only file system': 'EROFS',
  'Input/output error': 'EIO',
  'Permission denied': 'EACCES',
  'Operation not permitted': 'EPERM',
  'Too many open files': 'EMFILE',
  'Too many open files in system': 'ENFILE',
};

// { kind, code } of a failure that is the server's fault in writing (code:
// what it is shown as), or null.
function classify(error) {
  if (!error) return null;
  const code = typeof error.code === 'string' ? error.code : '';
  // PostgreSQL's SQLSTATEs (a digit first) are named by their message first.
  if (Object.hasOwn(CODES, code) && !/^[0-9]/.test(code)) return { kind: CODES[code], code };
  const unknown = /^Unknown system error (-?[0-9]+)$/.exec(code);
  const number = Number.isInteger(error.errno) ? Math.abs(error.errno) : unknown ? Math.abs(Number(unknown[1])) : null;
  if (number !== null && NAME_OF.has(number)) return { kind: CODES[NAME_OF.get(number)], code: NAME_OF.get(number) };
  const sqlite = /^(SQLITE_[A-Z]+)_/.exec(code);
  if (sqlite && Object.hasOwn(CODES, sqlite[1])) return { kind: CODES[sqlite[1]], code };
  const file = POSTGRES_FILE.test(String(error.message));
  if (file && (Object.hasOwn(CODES, code) || Object.hasOwn(POSTGRES_FILE_CODES, code))) {
    const said = /: ([A-Za-z/ -]+)$/.exec(String(error.message));
    if (said && Object.hasOwn(STRERROR, said[1])) return { kind: CODES[STRERROR[said[1]]], code: `${code}: ${STRERROR[said[1]]}` };
  }
  if (Object.hasOwn(CODES, code)) return { kind: CODES[code], code };
  if (file && Object.hasOwn(POSTGRES_FILE_CODES, code)) return { kind: POSTGRES_FILE_CODES[code], code };
  return null;
}

const faultKind = (error) => (classify(error) || { kind: null }).kind;
const isDiskFault = (error) => classify(error) !== null;

// What a client and an operator are told: what happened, and until when.
function reason(error) {
  return KINDS[faultKind(error)][0];
}
function until(error) {
  return KINDS[faultKind(error)][1];
}

// How long an upload's client is asked to wait: room is made by a person.
const RETRY_AFTER_S = 30;
// A fault whose folder is not ours to try (PostgreSQL's disk, on its own
// machine) is taken to last this long after it was last met.
const HOLD_MS = 30000;
// How often the health check tries what an upload writes, at most.
const PROBE_EVERY_MS = 1000;
// Free room a folder needs: an upload, its WAL pages and its log line.
const ROOM_BYTES = 256 * 1024;
// What a try writes and flushes: a page. Room is asked of the filesystem
// (statfs), not written: a monitor asking once a second made a write of
// ROOM_BYTES a second, about 1 GB an hour.
const PROBE_BYTES = 4096;
// Descriptors a try opens at once: an upload's, and a few to spare.
const PROBE_DESCRIPTORS = 4;

// ENOSPC when folder has less than ROOM_BYTES free for the server's user
// (root may write into the blocks the filesystem keeps for it), its error
// when it cannot be asked, or null.
function roomError(folder, statfs = fs.statfsSync) {
  try {
    const s = statfs(folder);
    const free = (process.geteuid && process.geteuid() === 0 ? s.bfree : s.bavail) * s.bsize;
    if (free >= ROOM_BYTES) return null;
    return Object.assign(new Error(`${folder} has ${free} bytes free, below the ${ROOM_BYTES} an upload needs`), { code: 'ENOSPC' });
  } catch (e) {
    return e;
  }
}

// Room in folder, then PROBE_BYTES written there and flushed: the error the
// disk met, or null. A nearly full disk, or a file-size limit, takes part
// of a write without an error: the rest, written again, meets it (a rest
// taken in part again, or not at all, is a full disk).
function writeError(folder, writeSync = fs.writeSync, statfs = fs.statfsSync) {
  const room = roomError(folder, statfs);
  if (room) return room;
  const file = path.join(folder, `.disk-check-${process.pid}`);
  let fd = null;
  try {
    fd = fs.openSync(file, 'w', 0o600);
    const bytes = Buffer.alloc(PROBE_BYTES);
    const taken = writeSync(fd, bytes);
    if (taken !== PROBE_BYTES && (taken === 0 || writeSync(fd, bytes.subarray(taken), 0, PROBE_BYTES - taken, taken) !== PROBE_BYTES - taken))
      return Object.assign(new Error(`${folder} took a write in part`), { code: 'ENOSPC' });
    fs.fsyncSync(fd);
    return null;
  } catch (e) {
    return e;
  } finally {
    if (fd !== null) fs.closeSync(fd);
    try {
      fs.unlinkSync(file);
    } catch (e) {
      // gone already, or the folder itself is gone
    }
  }
}
const tryWrite = (folder, writeSync) => writeError(folder, writeSync) === null;

// A file opened for writing, as a write would open it, and closed: the
// error met, or null (none there: nothing to open).
function openError(file) {
  try {
    fs.closeSync(fs.openSync(file, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK));
    return null;
  } catch (e) {
    return e.code === 'ENOENT' ? null : e;
  }
}

// PROBE_DESCRIPTORS descriptors at once: the error met, or null.
function descriptorsError() {
  const fds = [];
  try {
    while (fds.length < PROBE_DESCRIPTORS) fds.push(fs.openSync(os.devNull, 'r'));
    return null;
  } catch (e) {
    return e;
  } finally {
    for (const fd of fds) fs.closeSync(fd);
  }
}

// The process's file-size limit (ulimit -f, LimitFSIZE) in bytes, or null.
function fileSizeLimit(read = () => fs.readFileSync('/proc/self/limits', 'utf8')) {
  try {
    const soft = /^Max file size\s+(\S+)/m.exec(read());
    return soft && /^[0-9]+$/.test(soft[1]) ? Number(soft[1]) : null;
  } catch (e) {
    return null;
  }
}
// Room a write of SQLite's needs past a file's end: an upload's pages.
const SIZE_ROOM = 1024 * 1024;

// SQLite reports what the system refused it as its own codes (EDQUOT, EFBIG
// and EPERM as SQLITE_IOERR_WRITE, a write a file-size limit cut short as
// SQLITE_FULL) and keeps the system's number to itself: the cause is looked
// for in its files (opened for writing, their size against the limit) and
// their folder (a try's write). The system's error, or null.
function sqliteCause(files, folder, limit = fileSizeLimit()) {
  for (const file of files) {
    const error = openError(file);
    if (classify(error)) return error;
  }
  if (limit !== null) {
    for (const file of files) {
      let size = 0;
      try {
        size = fs.statSync(file).size;
      } catch (e) {
        // not there
      }
      if (size + SIZE_ROOM > limit) return Object.assign(new Error(`${file} is ${size} bytes, the file-size limit ${limit}`), { code: 'EFBIG' });
    }
  }
  const error = folder ? writeError(folder) : null;
  return classify(error) ? error : null;
}

// Faults in force, by where they were met ('database', 'log' ...): each
// { text, until, code, where, folder, lastMs }.
const faults = new Map();
let triedAtMs = -Infinity;
let trying = null;

// How error is told: its kind's words and its code, SQLite's with the
// system's cause found beside it.
function describe(error, { folder, files }) {
  const told = classify(error);
  const cause = files.length && /^SQLITE_(IOERR|FULL)/.test(told.code) ? classify(sqliteCause(files, folder)) : null;
  const kind = cause ? cause.kind : told.kind;
  const code = cause ? `${told.code}: ${cause.code}` : told.code;
  return { text: KINDS[kind][0], until: KINDS[kind][1], code, raw: String(error.code) };
}

// error met while writing where, in folder (null: not a folder of ours to
// try), files: the database's (its system cause looked for there). What it
// is told as: { first (not in force there before), text, until, code }.
function noteDiskFault(error, { where, folder = null, files = [], now = Date.now } = {}) {
  const known = faults.get(where);
  const at = now();
  // The cause is looked for once a second at most, not once per upload.
  const told = known && known.raw === String(error.code) && at - known.describedMs < PROBE_EVERY_MS ? known : { ...describe(error, { folder, files }), describedMs: at };
  faults.set(where, { ...told, where, folder, lastMs: at });
  // A fault met again is tried again at the next look.
  triedAtMs = -Infinity;
  return { first: !known, text: told.text, until: told.until, code: told.code };
}

// The fault in force, or null: { text, until, code, where }.
function diskFault() {
  const [fault] = faults.values();
  return fault ? { text: fault.text, until: fault.until, code: fault.code, where: fault.where } : null;
}

// Tries what an upload writes (tries(): null, or { error, where, folder,
// files } of the first that failed), once a second at most: a fault met by
// an upload ends once they all go through (one not ours to try, PostgreSQL's
// disk, once it was not met for HOLD_MS besides); a fault they meet is
// noted, a failure of another kind ends nothing.
// The log's fault is the log's to end (logWritten). log(line): a fault the
// tries found, said.
async function tryAgain(tries, { now = Date.now, log = () => {} } = {}) {
  if (trying) return trying;
  const at = now();
  if (at - triedAtMs < PROBE_EVERY_MS) return undefined;
  triedAtMs = at;
  trying = (async () => {
    const failed = await tries();
    if (failed && isDiskFault(failed.error)) {
      const { first, text, code } = noteDiskFault(failed.error, { ...failed, now });
      triedAtMs = at;
      if (first) log(`${text} (${code}, met by the health check's try of the ${failed.where})`);
    }
    if (failed) return;
    for (const [where, fault] of faults) if (where !== 'log' && (fault.folder || at - fault.lastMs >= HOLD_MS)) faults.delete(where);
  })().finally(() => {
    trying = null;
  });
  return trying;
}

// An upload stored: what it writes can be written (the log's fault is left
// to the log: it may be elsewhere).
function diskWritten() {
  for (const where of faults.keys()) if (where !== 'log') faults.delete(where);
}

// The log wrote an entry where its file now is.
function logWritten() {
  faults.delete('log');
}

module.exports = {
  meetSizeLimitAsFault,
  classify,
  faultKind,
  reason,
  until,
  isDiskFault,
  noteDiskFault,
  diskFault,
  tryAgain,
  diskWritten,
  logWritten,
  tryWrite,
  roomError,
  writeError,
  openError,
  descriptorsError,
  fileSizeLimit,
  sqliteCause,
  RETRY_AFTER_S,
  HOLD_MS,
  PROBE_BYTES,
  ROOM_BYTES,
  PROBE_EVERY_MS,
};
