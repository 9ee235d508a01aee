// Preloaded by run.sh (node -r): whatever the server process prints, the
// framework's log included, goes to LUMIVANE_LOG_FILE through winston's file
// transport, which rotates it by size, so no client, whatever it sends, makes
// the log of one process outgrow LUMIVANE_LOG_BYTES (20 MiB) by more than
// a few entries a file (TURN_ENTRIES): four files of a quarter each (NAME.log
// the newest, then NAME.log.1 ... NAME.log.3), every entry cut to 8 KiB. The
// first MiB also goes to the process's own output (run.sh's server.out).
// LUMIVANE_LOG_FILE=- keeps the log in the process's own output instead,
// each entry cut alike, for a service manager that keeps it (logTo).
const fs = require('fs');
const path = require('path');
const { PassThrough } = require('stream');

const LOG_FILES = 4;
const ENTRY_MAX = 8192;
const MIRROR_MAX = 1024 * 1024;

function logLimits(env = process.env) {
  const raw = env.LUMIVANE_LOG_BYTES;
  if (raw === undefined || raw === '') return { fileBytes: 20 * 1024 * 1024 / LOG_FILES, files: LOG_FILES };
  if (!/^[1-9][0-9]{0,11}$/.test(raw) || Number(raw) < LOG_FILES * 4 * ENTRY_MAX)
    throw new Error(`LUMIVANE_LOG_BYTES must be a whole number of at least ${LOG_FILES * 4 * ENTRY_MAX} (got "${raw}")`);
  return { fileBytes: Math.floor(Number(raw) / LOG_FILES), files: LOG_FILES };
}

// The transport counts an entry into the live file once its stream has
// taken it, and turns to the next file at the first count past the file's
// share; what the stream still holds then goes on to the full file or the
// next one, counted for neither. So a file passes its share by at most the
// entry that crossed it and one on each side of the stream.
const TURN_ENTRIES = 3;

const cut = (text, max) => (text.length > max ? `${text.slice(0, max)}… (${text.length} characters)` : text);

// The rotated files of NAME.log are NAME.log.1 ... (newest first). The
// transport's own names, NAME1.log ..., made those of server-1400.log the
// live log of port 14001 and those of port 14000 look like port 140001's.
const rotatedName = (filename, n) => `${filename}.${n}`;

function fileTransport(winston, options) {
  class RotatedFile extends winston.transports.File {
    // The stream the transport writes to and pipes to the live file, holding
    // one entry at a time (see TURN_ENTRIES), where Node's default held 16 KiB.
    constructor(...args) {
      super(...args);
      this._stream = new PassThrough({ highWaterMark: 1 });
      this._stream.setMaxListeners(30);
    }

    // The transport decides to rotate in a write's callback, which its buffer
    // may run from inside its own read: unpiping the full file there dropped
    // the chunk that read had taken out (some 16 KiB of lines at a rotation).
    // Let the read hand it to the full file first.
    _endStream(callback) {
      setImmediate(() => super._endStream(callback));
    }

    // The transport drops its file's errors (a full disk): its file then took
    // no more entries, ever, and they piled up waiting. Passed on (logToFile).
    _createStream(source) {
      return super._createStream(source).on('error', (error) => this.emit('error', error));
    }

    // The transport's hook for rolling its files forward when the live one is
    // full (tailable mode): the same renames, under our names.
    _checkMaxFilesTailable(ext, basename, callback) {
      const live = path.join(this.dirname, this._basename);
      const rename = (from, to) => {
        try {
          fs.renameSync(from, to);
        } catch (e) {
          if (e.code !== 'ENOENT') throw e;
        }
      };
      try {
        for (let n = this.maxFiles - 1; n > 1; n--) rename(rotatedName(live, n - 1), rotatedName(live, n));
        rename(live, rotatedName(live, 1));
      } catch (e) {
        return setImmediate(callback, e);
      }
      return setImmediate(callback);
    }
  }
  return new RotatedFile(options);
}

// How often a log that met a disk it could not write tries again.
const RETRY_MS = 1000;

function logToFile(filename, { fileBytes, files }, { retryMs = RETRY_MS } = {}) {
  const winston = require('winston');
  const disk = require('../src/lib/data/disk');
  const logger = winston.createLogger({
    level: 'info',
    format: winston.format.printf(({ message }) => message),
  });
  // Until the file is open, entries go to the process's own output only: the
  // transport stops for good when more than a file's worth waits for the open.
  let opened = false;
  let file = null;
  const open = () => {
    file = fileTransport(winston, { filename, maxsize: fileBytes, maxFiles: files, tailable: true });
    file.once('open', () => {
      opened = true;
    });
    logger.add(file);
  };
  open();
  // A write that fails (a full disk) ended the process: an error of the
  // transport's that nothing heard. Its file is let go, the entries meanwhile
  // are counted, not kept, and a new one is opened once the disk takes a
  // write again (the health check says so meanwhile: src/lib/data/disk.js).
  let lost = 0;
  let broken = false;
  const folder = path.dirname(path.resolve(filename));
  const retry = () => {
    if (!disk.tryWrite(folder)) return setTimeout(retry, retryMs).unref();
    broken = false;
    open();
    logger.info(`the log lost ${lost} entries while its disk could not be written`);
    lost = 0;
    return undefined;
  };
  logger.on('error', (error) => {
    if (broken) return;
    broken = true;
    opened = false;
    // The logger puts a transport that errs back in: not this one.
    file.removeAllListeners('error');
    file.on('error', () => {});
    logger.remove(file);
    try {
      file.close();
    } catch (e) {
      // its stream failed already
    }
    if (disk.isDiskFault(error)) disk.noteDiskFault(error, { where: 'log', folder });
    setTimeout(retry, retryMs).unref();
  });
  // The start is also kept where the output went before (server.out), up
  // to a bound: a process that stops at once leaves its reason there even
  // when the transport has not written it yet.
  let mirrored = 0;
  for (const stream of [process.stdout, process.stderr]) {
    const original = stream.write.bind(stream);
    stream.write = (chunk, encoding, callback) => {
      const text = typeof chunk === 'string' ? chunk : Buffer.from(chunk).toString('utf8');
      const entry = cut(text.replace(/\r?\n$/, ''), ENTRY_MAX);
      if (broken) lost += 1;
      else if (opened) logger.info(entry);
      if (mirrored < MIRROR_MAX || (!opened && !broken)) {
        mirrored += entry.length + 1;
        original(`${entry}\n`);
      }
      const done = typeof encoding === 'function' ? encoding : callback;
      if (done) process.nextTick(done);
      return true;
    };
    // The output's file (server.out) on a full disk: lost, not a crash.
    stream.on('error', () => {});
  }
}

// LUMIVANE_LOG_FILE=-: the process's own output is the log, for a service
// manager that keeps and bounds it (systemd's journal): each entry cut as in
// a file, nothing rotated here.
function logToOutput() {
  for (const stream of [process.stdout, process.stderr]) {
    const original = stream.write.bind(stream);
    stream.write = (chunk, encoding, callback) => {
      const text = typeof chunk === 'string' ? chunk : Buffer.from(chunk).toString('utf8');
      const done = typeof encoding === 'function' ? encoding : callback;
      return original(`${cut(text.replace(/\r?\n$/, ''), ENTRY_MAX)}\n`, 'utf8', done);
    };
    stream.on('error', () => {});
  }
}

// Where the log goes: a file of that name, rotated, or "-" for the output.
function logTo(destination, limits = logLimits()) {
  if (destination === '-') logToOutput();
  else logToFile(destination, limits);
}

// A hang-up (a terminal closed, a log rotator's habit) ended the process at
// once, its requests in work reset; systemd takes that for a clean exit and
// does not start it again. It is ignored, from the first moment, and said.
// The log needs no reopening: it turns its own files.
function ignoreHangUp() {
  process.on('SIGHUP', () => console.log('SIGHUP: ignored, the server goes on (stop it with SIGTERM: server/stop.sh)'));
}

if (require.main !== module && process.env.LUMIVANE_LOG_FILE) {
  ignoreHangUp();
  logTo(process.env.LUMIVANE_LOG_FILE);
}

module.exports = { logTo, logToFile, ignoreHangUp, logLimits, cut, ENTRY_MAX, LOG_FILES, TURN_ENTRIES, MIRROR_MAX };
