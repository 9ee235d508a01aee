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
// Loaded before the framework: a file-size limit met by its first writes is
// a fault too, not the process's end (SIGXFSZ).
const disk = require('../data/disk');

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

// The log's file is opened without waiting and only as a regular file: a
// FIFO put in its place held the open, and with it one of the threads every
// file call of the process shares, for ever; a device (/dev/full) took the
// entries to nowhere. Either is refused as NOT_A_FILE (lib/data/disk.js), a
// fault of the log until a regular file, or none, is there again. A link to
// a regular file elsewhere is followed: a log moved to another disk so.
const { O_WRONLY, O_APPEND, O_CREAT, O_NONBLOCK, O_RDWR } = fs.constants;
const notAFile = (file, error) => Object.assign(new Error(`${file} is not a regular file${error ? ` (${error.code})` : ''}`), { code: 'NOT_A_FILE' });
function openRegular(file, flags, mode, callback) {
  fs.open(file, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, mode, (error, fd) => {
    // A FIFO no one reads fails the open at once (ENXIO); a folder, EISDIR.
    if (error) return callback(['ENXIO', 'EISDIR'].includes(error.code) ? notAFile(file, error) : error);
    return fs.fstat(fd, (statError, stat) => {
      if (!statError && stat.isFile()) return callback(null, fd);
      return fs.close(fd, () => callback(statError || notAFile(file)));
    });
  });
}
const LOG_FILE_CALLS = { open: openRegular, write: fs.write, writev: fs.writev, close: fs.close };

// Whether the log's name holds a regular file, or nothing yet (stat does
// not wait on a FIFO).
function regularOrNone(file) {
  try {
    return fs.statSync(file).isFile();
  } catch (e) {
    return e.code === 'ENOENT';
  }
}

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
    // no more entries, ever, and they piled up waiting. Passed on, with each
    // entry the file took (logToFile counts what a failed file lost).
    _createStream(source) {
      const dest = super._createStream(source).on('error', (error) => this.emit('error', error));
      // One entry a write: entries written together share one outcome, and a
      // batch the disk took in part would count whole ones lost.
      dest._writev = null;
      const write = dest._write.bind(dest);
      dest._write = (chunk, encoding, done) =>
        write(chunk, encoding, (error) => {
          if (!error) this.emit('written');
          done(error);
        });
      return dest;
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

// How often a log that met a disk it could not write tries again, and how
// often it looks whether its file was removed under it.
const RETRY_MS = 1000;

// The log's own notes carry their time and level as the framework's lines do.
function stamped(message) {
  const { format } = require('./format');
  return format.transform({ level: 'warn', message })[Symbol.for('message')];
}

// Where the log's file really is: a log moved elsewhere by a symbolic link
// fills that disk, not the one of its name.
function realFolder(filename) {
  try {
    return path.dirname(fs.realpathSync(filename));
  } catch (e) {
    return path.dirname(path.resolve(filename));
  }
}

// A write the disk took in part left the file ending inside an entry: that
// piece is cut off, so what comes next begins a line of its own (the entry
// itself was counted lost).
function cutTorn(filename) {
  let fd;
  try {
    fd = fs.openSync(filename, O_RDWR | O_NONBLOCK);
  } catch (e) {
    return; // not there yet, or not ours to mend
  }
  try {
    // A FIFO swapped in since the open: a read would wait on it.
    if (!fs.fstatSync(fd).isFile()) return;
    // An entry is 4 bytes a character at most, and its end is looked for
    // that far back only.
    const { size } = fs.fstatSync(fd);
    const tail = Buffer.alloc(Math.min(size, 4 * ENTRY_MAX + 64));
    fs.readSync(fd, tail, 0, tail.length, size - tail.length);
    const end = tail.lastIndexOf(0x0a);
    if (end >= 0 || tail.length === size) fs.ftruncateSync(fd, size - tail.length + end + 1);
  } catch (e) {
    // a file it cannot read or cut is left as it is
  } finally {
    fs.closeSync(fd);
  }
}

function logToFile(filename, { fileBytes, files }, { retryMs = RETRY_MS } = {}) {
  const winston = require('winston');
  // Each file opened is written by a logger of its own (a sink), which
  // counts the entries it was given and those its file took: what a failed
  // one holds is lost and counted, never handed on to the next, where it
  // would come out of order or twice.
  // Entries go to a sink only once its file is open (the transport stops
  // for good when more than a file's worth waits for the open); before the
  // first, the process's own output has them.
  let live = null; // the sink entries go to
  let pending = null; // the one being opened to take its place
  // While the file cannot be written, entries are counted, not kept; a new
  // file is opened once the disk takes a write again (the health check says
  // so meanwhile: src/lib/data/disk.js), beginning with how many were lost.
  let broken = false;
  let lost = 0;
  const retire = (sink) => {
    // The logger puts a transport that errs back in: not this one.
    sink.file.removeAllListeners('error');
    sink.file.on('error', () => {});
    sink.logger.removeAllListeners('error');
    sink.logger.on('error', () => {});
    sink.logger.remove(sink.file);
    try {
      sink.file.close();
    } catch (e) {
      // its stream failed already
    }
  };
  const fail = (sink, error) => {
    if (sink !== pending && sink !== live) return undefined;
    retire(sink);
    const fault = () => disk.isDiskFault(error) && disk.noteDiskFault(error, { where: 'log', folder: realFolder(filename) });
    if (sink === pending) {
      pending = null;
      // The removed file that takes the entries goes on, and the next look
      // tries again; the log's name cannot be written meanwhile.
      if (live) return fault();
    } else {
      live = null;
      // The first entry of a sink after a fault says how many were lost: if
      // that one was not written either, they are lost still.
      const head = sink.reported === null ? 0 : 1;
      if (sink.written < head) lost += sink.reported;
      lost += sink.given - Math.max(0, sink.written - head);
    }
    broken = true;
    fault();
    return setTimeout(retry, retryMs).unref();
  };
  const open = (why) => {
    const logger = winston.createLogger({ level: 'info', format: winston.format.printf(({ message }) => message) });
    const file = fileTransport(winston, { filename, maxsize: fileBytes, maxFiles: files, tailable: true, options: { flags: 'a', fs: LOG_FILE_CALLS } });
    const sink = { logger, file, given: 0, written: 0, reported: null };
    if (pending) retire(pending);
    pending = sink;
    file.on('written', () => {
      sink.written += 1;
      // Written where the file now is (not a removed one): a fault of the
      // log has passed.
      if (!sink.removed) disk.logWritten();
    });
    logger.on('error', (error) => fail(sink, error));
    file.once('open', () => {
      if (sink !== pending) return;
      pending = null;
      if (live) retire(live);
      live = sink;
      broken = false;
      cutTorn(filename);
      if (why === 'lost' && lost > 0) {
        sink.reported = lost;
        lost = 0;
        logger.info(stamped(`the log lost ${sink.reported} entries while its file could not be written`));
      } else if (why === 'removed') {
        logger.info(stamped('the log file was removed while the server wrote it: it goes on in a new one'));
      }
    });
    logger.add(file);
  };
  open('start');
  // Tried where the file now is: its name holds a regular file or none,
  // and its disk takes a write.
  function retry() {
    if (!regularOrNone(filename)) {
      disk.noteDiskFault(notAFile(filename), { where: 'log' });
      return setTimeout(retry, retryMs).unref();
    }
    if (!disk.tryWrite(realFolder(filename))) return setTimeout(retry, retryMs).unref();
    open('lost');
    return undefined;
  }
  // A file removed under the process (by hand, by a cleaner) took every
  // entry after it and kept them nowhere: noticed, and a new one begun.
  setInterval(() => {
    const dest = live && !pending && live.file._dest;
    if (!dest) return;
    try {
      if (fs.fstatSync(dest.fd).nlink === 0) {
        live.removed = true;
        open('removed');
      }
    } catch (e) {
      // not open yet, or closed under the look: a rotation
    }
  }, retryMs).unref();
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
      else if (live) {
        live.given += 1;
        live.logger.info(entry);
      }
      if (mirrored < MIRROR_MAX || (!live && !broken)) {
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

// A hang-up is src/lib/process/signals.js': the log turns its own files.
if (require.main !== module && process.env.LUMIVANE_LOG_FILE) {
  logTo(process.env.LUMIVANE_LOG_FILE);
}

module.exports = { logTo, logToFile, logLimits, cut, cutTorn, ENTRY_MAX, LOG_FILES, TURN_ENTRIES, MIRROR_MAX };
