// A write the server cannot make for a reason of the machine's, not the
// client's (a disk full, read-only or failing, its files given to another
// user, no file descriptor left, the database out of its own resources), is
// the server's fault, not the client's and not a crash: an upload it meets
// is a 503 with Retry-After, /api/health answers 503 saying why while it
// lasts (so a balancer sends uploads elsewhere), reads go on, and once it
// has passed everything serves as before, with no restart. Met by the
// database (SQLite's file, PostgreSQL's own disk), the ids mark beside
// SQLite's file and the log file (lib/log/log-to-file.js), all in one
// process: this module's state is the process's.
const fs = require('fs');
const path = require('path');

// What a client and an operator are told of each kind, and until when.
const KINDS = {
  full: ['the disk is full', 'there is room'],
  readOnly: ['the disk is read-only', 'it can be written again'],
  io: ['the disk cannot be written (an I/O error)', 'it can be written again'],
  denied: ["the server's files cannot be written (permission denied)", "the server's user may write them again"],
  files: ['the server has no file descriptor left (too many open files)', 'some are closed'],
  sqliteReadOnly: ['the database file cannot be written (read-only: its disk, or its owner or mode)', 'it can be written again'],
  sqliteCantOpen: ['the database file cannot be opened (its folder\'s owner or mode, or no file descriptor left)', 'it can be opened again'],
  database: ['the database cannot write its files', 'it can write them again'],
  resources: ['the database is out of memory or of a resource', 'it has them again'],
};

// The one table of such failures, by their code: Node's, then SQLite's
// (a prefix: its extended codes, SQLITE_IOERR_WRITE...), then PostgreSQL's
// SQLSTATE. PostgreSQL's 53300 (out of connections) is not here: that is
// a database out of reach, tried again in a second (database-down.js).
// SQLite opens a file its user may not write read-only, and fails the
// first write in it as SQLITE_READONLY; a folder it may not enter, or no
// descriptor left, as SQLITE_CANTOPEN.
const CODES = {
  ENOSPC: 'full',
  EDQUOT: 'full',
  EROFS: 'readOnly',
  EIO: 'io',
  EACCES: 'denied',
  EPERM: 'denied',
  EMFILE: 'files',
  ENFILE: 'files',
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
// PostgreSQL reports a file it may not open or write as it reports a table
// the role may not read (42501), and a quota met as an internal error
// (XX000): only their message tells a file of its own.
const POSTGRES_FILE_CODES = { 42501: 'denied', XX000: 'database' };
const POSTGRES_FILE = /could not [a-z ]+ (file|directory) /;

// The kind of a failure that is the server's fault in writing, or null.
function faultKind(error) {
  const code = error && typeof error.code === 'string' ? error.code : '';
  if (Object.hasOwn(CODES, code)) return CODES[code];
  const sqlite = /^(SQLITE_[A-Z]+)_/.exec(code);
  if (sqlite && Object.hasOwn(CODES, sqlite[1])) return CODES[sqlite[1]];
  if (Object.hasOwn(POSTGRES_FILE_CODES, code) && POSTGRES_FILE.test(String(error.message))) return POSTGRES_FILE_CODES[code];
  return null;
}

const isDiskFault = (error) => faultKind(error) !== null;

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
// How often a health check tries the folder again, at most.
const PROBE_EVERY_MS = 1000;
// What a try writes: room for an upload, its WAL pages and its log line.
const PROBE_BYTES = 256 * 1024;

let fault = null; // { text, until, code, where, folder, lastMs }
let probedAtMs = -Infinity;

// error met while writing in folder (null: not a folder of ours to try).
function noteDiskFault(error, { where, folder = null, now = Date.now } = {}) {
  const first = !fault;
  fault = { text: reason(error), until: until(error), code: String(error.code), where, folder, lastMs: now() };
  probedAtMs = -Infinity;
  return first;
}

// Writes PROBE_BYTES in folder and flushes them: whether the disk takes
// them. A nearly full disk takes part of a write without an error: a short
// write is a failed try.
function tryWrite(folder, writeSync = fs.writeSync) {
  const file = path.join(folder, `.disk-check-${process.pid}`);
  let fd = null;
  try {
    fd = fs.openSync(file, 'w', 0o600);
    if (writeSync(fd, Buffer.alloc(PROBE_BYTES)) !== PROBE_BYTES) return false;
    fs.fsyncSync(fd);
    return true;
  } catch (e) {
    return false;
  } finally {
    if (fd !== null) fs.closeSync(fd);
    try {
      fs.unlinkSync(file);
    } catch (e) {
      // gone already, or the folder itself is gone
    }
  }
}

// The fault still in force, or null once it is over (a try in its folder
// took the bytes, or it was not met again for HOLD_MS).
function diskFault({ now = Date.now, write = tryWrite } = {}) {
  if (!fault) return null;
  const at = now();
  if (fault.folder) {
    if (at - probedAtMs >= PROBE_EVERY_MS) {
      probedAtMs = at;
      if (write(fault.folder)) fault = null;
    }
  } else if (at - fault.lastMs >= HOLD_MS) {
    fault = null;
  }
  return fault && { text: fault.text, until: fault.until, code: fault.code, where: fault.where };
}

// An upload stored: the database has room again (a fault met in a folder
// of ours is left to its try: the log may be elsewhere).
function diskWritten() {
  if (fault && !fault.folder) fault = null;
}

module.exports = { faultKind, reason, until, isDiskFault, noteDiskFault, diskFault, diskWritten, tryWrite, RETRY_AFTER_S, HOLD_MS, PROBE_BYTES };
