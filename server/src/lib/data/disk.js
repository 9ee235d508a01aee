// A disk that cannot be written (full, read-only, failing) is the server's
// fault, not the client's and not a crash: an upload it meets is a 503
// with Retry-After, /api/health answers 503 saying why while it lasts (so a
// balancer sends uploads elsewhere), reads go on, and once there is room
// again everything serves as before, with no restart. Met by the database
// (SQLite's file, PostgreSQL's own disk), the ids mark beside SQLite's file
// and the log file (operator/log-to-file.js), all in one process: this
// module's state is the process's.
const fs = require('fs');
const path = require('path');

const NODE_CODES = new Set(['ENOSPC', 'EDQUOT', 'EROFS', 'EIO']);
// PostgreSQL: disk_full, io_error; a cluster that cannot extend a file
// answers 53100.
const POSTGRES_CODES = new Set(['53100', '58030']);

function isDiskFault(error) {
  const code = error && typeof error.code === 'string' ? error.code : '';
  return NODE_CODES.has(code) || POSTGRES_CODES.has(code) || /^SQLITE_(FULL|IOERR|READONLY)/.test(code);
}

// What a client and an operator are told.
function reason(error) {
  const code = String(error.code);
  if (code === 'ENOSPC' || code === 'EDQUOT' || code === 'SQLITE_FULL' || code === '53100') return 'the disk is full';
  if (code === 'EROFS' || /^SQLITE_READONLY/.test(code)) return 'the disk is read-only';
  return 'the disk cannot be written (an I/O error)';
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

let fault = null; // { text, code, where, folder, lastMs }
let probed = { atMs: -Infinity, ok: false };

// error met while writing in folder (null: not a folder of ours to try).
function noteDiskFault(error, { where, folder = null, now = Date.now } = {}) {
  const first = !fault;
  fault = { text: reason(error), code: String(error.code), where, folder, lastMs: now() };
  probed = { atMs: -Infinity, ok: false };
  return first;
}

// Writes PROBE_BYTES in folder and flushes them: whether the disk takes them.
function tryWrite(folder) {
  const file = path.join(folder, `.disk-check-${process.pid}`);
  let fd = null;
  try {
    fd = fs.openSync(file, 'w', 0o600);
    fs.writeSync(fd, Buffer.alloc(PROBE_BYTES));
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
    if (at - probed.atMs >= PROBE_EVERY_MS) probed = { atMs: at, ok: write(fault.folder) };
    if (probed.ok) fault = null;
  } else if (at - fault.lastMs >= HOLD_MS) {
    fault = null;
  }
  return fault && { text: fault.text, code: fault.code, where: fault.where };
}

// An upload stored: the database has room again (a fault met in a folder
// of ours is left to its try: the log may be elsewhere).
function diskWritten() {
  if (fault && !fault.folder) fault = null;
}

module.exports = { reason, isDiskFault, noteDiskFault, diskFault, diskWritten, tryWrite, RETRY_AFTER_S, HOLD_MS, PROBE_BYTES };
