// node --test server/test: which errors are the server's fault in writing
// (src/lib/data/disk.js), what a client and an operator are told of each, and
// how long the health check holds a fault, on a clock of the test's own.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const disk = require('../src/lib/data/disk');

test("a failure in writing is the server's fault by its code, by name or by number (and PostgreSQL's file errors by their message), told by its kind; the client's doing and any other failure is none", () => {
  const error = (code, message = 'a write failed', errno) => Object.assign(new Error(message), { code, errno });
  const FULL = 'the disk is full';
  const QUOTA = "the disk quota of the server's user is used up";
  const TOO_LARGE = 'a file is larger than the server may write (a file-size limit: ulimit -f, LimitFSIZE)';
  const READ_ONLY = 'the disk is read-only';
  const IO = 'the disk cannot be written (an I/O error)';
  const DENIED = "the server's files cannot be written (permission denied)";
  const NOT_PERMITTED = "the server's files cannot be written (operation not permitted: made immutable or append-only)";
  const FILES = 'the server has no file descriptor left (too many open files)';
  const NOT_A_FILE = 'the log file is not a regular file (a FIFO, a device or a folder in its place)';
  const SQLITE_READ_ONLY = 'the database file cannot be written (read-only: its disk, or its owner or mode)';
  const CANT_OPEN = "the database file cannot be opened (its folder's owner or mode, or no file descriptor left)";
  const DATABASE = 'the database cannot write its files';
  const RESOURCES = 'the database is out of memory or of a resource';
  // The system's codes: [name, what the client is told]. Each is known by
  // its name, by its number under a name Node 20 does not know ("Unknown
  // system error -122" is EDQUOT), and by its number alone.
  const system = [
    ['ENOSPC', FULL],
    ['EDQUOT', QUOTA],
    ['EFBIG', TOO_LARGE],
    ['EROFS', READ_ONLY],
    ['EIO', IO],
    ['EACCES', DENIED],
    ['EPERM', NOT_PERMITTED],
    ['EMFILE', FILES],
    ['ENFILE', FILES],
  ];
  // [the failure, what the client is told (null: not the server's fault in writing), the code shown]
  const rows = system.flatMap(([name, told]) => {
    const number = os.constants.errno[name];
    return [
      [error(name, 'a write failed', -number), told, name],
      [error(`Unknown system error -${number}`, 'a write failed', -number), told, name],
      [error(`Unknown system error -${number}`), told, name],
      [error(undefined, 'a write failed', -number), told, name],
    ];
  });
  rows.push(
    [error('NOT_A_FILE'), NOT_A_FILE, 'NOT_A_FILE'],
    [error('SQLITE_FULL'), FULL, 'SQLITE_FULL'],
    [error('SQLITE_IOERR_WRITE'), IO, 'SQLITE_IOERR_WRITE'],
    [error('SQLITE_IOERR'), IO, 'SQLITE_IOERR'],
    [error('SQLITE_READONLY'), SQLITE_READ_ONLY, 'SQLITE_READONLY'],
    [error('SQLITE_READONLY_DBMOVED'), SQLITE_READ_ONLY, 'SQLITE_READONLY_DBMOVED'],
    [error('SQLITE_CANTOPEN'), CANT_OPEN, 'SQLITE_CANTOPEN'],
    [error('SQLITE_CANTOPEN_ISDIR'), CANT_OPEN, 'SQLITE_CANTOPEN_ISDIR'],
    [error('SQLITE_PERM'), DENIED, 'SQLITE_PERM'],
    [error('SQLITE_NOMEM'), RESOURCES, 'SQLITE_NOMEM'],
    [error('53100', 'could not extend file "base/16384/16417": No space left on device'), FULL, '53100: ENOSPC'],
    [error('53100', 'could not extend file "base/16384/16417" with FileFallocate(): No space left on device'), FULL, '53100: ENOSPC'],
    [error('53000', 'out of file descriptors: Too many open files; release and retry'), RESOURCES, '53000'],
    [error('53200', 'out of memory'), RESOURCES, '53200'],
    [error('53400', 'configuration limit exceeded'), RESOURCES, '53400'],
    [error('58030', 'could not write to file "pg_wal/xlogtemp.71": Input/output error'), IO, '58030: EIO'],
    [error('58000', 'could not synchronize file system for file "base/16384": Input/output error'), IO, '58000: EIO'],
    [error('58000', 'could not synchronize file system for file "base/16384": Stale file handle'), DATABASE, '58000'],
    [error('58P02', 'could not create directory "pg_tblspc/16385": File exists'), DATABASE, '58P02'],
    [error('58P01', 'could not open file "base/16384/16417": No such file or directory'), DATABASE, '58P01'],
    [error('42501', 'could not open file "base/16384/16417": Permission denied'), DENIED, '42501: EACCES'],
    [error('42501', 'could not open file "base/16384/16417": Operation not permitted'), NOT_PERMITTED, '42501: EPERM'],
    [error('42501', 'could not create directory "pg_tblspc/16385/PG_16": Read-only file system'), READ_ONLY, '42501: EROFS'],
    [error('XX000', 'could not extend file "base/16384/16417": Disk quota exceeded'), QUOTA, 'XX000: EDQUOT'],
    [error('XX000', 'could not write to file "pg_wal/xlogtemp.71": File too large'), TOO_LARGE, 'XX000: EFBIG'],
    [error('XX000', 'could not write to file "base/1/2": Something else'), DATABASE, 'XX000'],
    // The client's doing, or the database's own refusal: as they were.
    [error('SQLITE_CONSTRAINT_UNIQUE', 'UNIQUE constraint failed: dbuilds.id'), null],
    [error('SQLITE_MISMATCH', 'datatype mismatch'), null],
    [error('SQLITE_ERROR', 'no such column: buildinfo'), null],
    [error('23505', 'duplicate key value violates unique constraint "dbuilds_pkey"'), null],
    [error('22P02', 'invalid input syntax for type integer: "x"'), null],
    [error('42501', 'permission denied for table dbuilds'), null],
    [error('XX000', 'cache lookup failed for relation 16417'), null],
    [error('XX000', 'could not find tuple for trigger 16500: No space left on device'), null],
    [error('22001', 'value too long for type character varying(255)'), null],
    // Out of reach or busy, which database-down.js answers otherwise, by name or by number.
    [error('SQLITE_BUSY'), null],
    [error('53300', 'sorry, too many clients already'), null],
    [error('ECONNREFUSED', 'connect ECONNREFUSED', -os.constants.errno.ECONNREFUSED), null],
    [error('ENOENT', 'no such file', -os.constants.errno.ENOENT), null],
    [error(undefined, 'no such file', -os.constants.errno.ENOENT), null],
    [error('Unknown system error -9999'), null],
    [error('XSQLITE_FULL'), null],
    [error('XSQLITE_IOERR_WRITE'), null],
    [error('SQLITE_FULLER'), null],
    [error('ENOSPC2'), null],
    [error('toString'), null],
    [error(28), null],
    [error(53100), null],
    [error(undefined), null],
    [null, null],
  );
  for (const [failure, told, code] of rows) {
    const name = failure ? `${failure.code} ${failure.errno} ${failure.message}` : 'null';
    assert.strictEqual(disk.isDiskFault(failure), told !== null, name);
    if (!told) continue;
    assert.strictEqual(disk.reason(failure), told, name);
    assert.match(disk.until(failure), /^[a-z]/, name);
    assert.strictEqual(disk.classify(failure).code, code, name);
  }
  // What an operator is to wait for, by the kind.
  assert.strictEqual(disk.until(error('ENOSPC')), 'there is room');
  assert.strictEqual(disk.until(error('EACCES')), "the server's user may write them again");
  assert.strictEqual(disk.until(error('EFBIG')), 'the limit is raised');
});

test("a fault met by an upload holds until the health check's tries of what an upload writes all go through, tried at most once a second, or an upload is stored; PostgreSQL's disk, not ours, for 30 s after it was last met besides; the log's until the log writes", async () => {
  let now = 1000000;
  const clock = { now: () => now };
  let failing = null; // what the tries meet
  let tried = 0;
  const tries = async () => {
    tried += 1;
    return failing;
  };
  const again = () => disk.tryAgain(tries, clock);
  const full = Object.assign(new Error('database or disk is full'), { code: 'SQLITE_FULL' });
  assert.strictEqual(disk.diskFault(), null);

  assert.strictEqual(disk.noteDiskFault(full, { where: 'database', folder: '/data', ...clock }).first, true);
  assert.deepStrictEqual(disk.noteDiskFault(full, { where: 'database', folder: '/data', ...clock }), { first: false, text: 'the disk is full', until: 'there is room', code: 'SQLITE_FULL' });
  failing = { error: Object.assign(new Error('no room'), { code: 'ENOSPC' }), where: 'data folder', folder: '/data' };
  await again();
  assert.deepStrictEqual(disk.diskFault(), { text: 'the disk is full', until: 'there is room', code: 'SQLITE_FULL', where: 'database' });
  // A try that met it again notes it where the try met it, beside.
  now += 999;
  failing = null;
  await again();
  assert.strictEqual(tried, 1, 'within the second: not tried again');
  assert.ok(disk.diskFault());
  now += 1;
  await again();
  assert.strictEqual(tried, 2);
  assert.strictEqual(disk.diskFault(), null, 'tries that all go through end it');

  // A fault the tries alone meet (the database's files made immutable, no
  // upload sent): noted by them, and ended by them.
  now += 1000;
  failing = { error: Object.assign(new Error('disk I/O error'), { code: 'SQLITE_IOERR_WRITE' }), where: 'database', folder: '/data' };
  const said = [];
  await disk.tryAgain(tries, { ...clock, log: (line) => said.push(line) });
  assert.deepStrictEqual(disk.diskFault(), { text: 'the disk cannot be written (an I/O error)', until: 'it can be written again', code: 'SQLITE_IOERR_WRITE', where: 'database' });
  assert.deepStrictEqual(said, ["the disk cannot be written (an I/O error) (SQLITE_IOERR_WRITE, met by the health check's try of the database)"]);
  now += 1000;
  await disk.tryAgain(tries, { ...clock, log: (line) => said.push(line) });
  assert.strictEqual(said.length, 1, 'said once while it lasts');
  now += 1000;
  failing = null;
  await again();
  assert.strictEqual(disk.diskFault(), null);

  // An upload stored ends a fault of the database, not the log's.
  const gone = Object.assign(new Error('write EIO'), { code: 'EIO' });
  disk.noteDiskFault(gone, { where: 'database', folder: '/data', ...clock });
  disk.diskWritten();
  assert.strictEqual(disk.diskFault(), null);
  disk.noteDiskFault(gone, { where: 'log', folder: '/logs', ...clock });
  disk.diskWritten();
  now += 1000;
  await again();
  assert.deepStrictEqual(disk.diskFault(), { text: 'the disk cannot be written (an I/O error)', until: 'it can be written again', code: 'EIO', where: 'log' });
  disk.logWritten();
  assert.strictEqual(disk.diskFault(), null);

  // PostgreSQL's own disk, not ours to try: the health check answers again
  // by itself within 30 s of the last failed write (the figure the operator's
  // guide gives), not at once, and a write failing meanwhile holds it on.
  // The bound is this test's own: one read from disk.js would pass whatever
  // hold it had.
  const BACK_WITHIN_MS = 30000;
  const pgFull = Object.assign(new Error('could not extend file "base/1/2": No space left on device'), { code: '53100' });
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  now += 20000;
  await again();
  assert.ok(disk.diskFault(), 'held between two failed writes, though the tries go through');
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  now += 15000;
  await again();
  assert.deepStrictEqual(disk.diskFault(), { text: 'the disk is full', until: 'there is room', code: '53100: ENOSPC', where: 'database' }, 'held from the last failed write, not the first');
  now += BACK_WITHIN_MS - 15000;
  await again();
  assert.strictEqual(disk.diskFault(), null, `back within ${BACK_WITHIN_MS / 1000} s of the last failed write`);
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  disk.diskWritten();
  assert.strictEqual(disk.diskFault(), null, 'an upload stored ends it');
});

test("SQLite's I/O error is named by the system's cause, found in its files and their folder: a file made immutable, one at the file-size limit, a disk taking no write", (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-disk-'));
  const files = ['data.db', 'data.db-wal'].map((name) => path.join(folder, name));
  for (const [n, file] of files.entries()) fs.writeFileSync(file, Buffer.alloc((n + 1) * 4096));
  const immutable = process.getuid() === 0 && spawnSync('chattr', ['+i', files[1]]).status === 0;
  t.after(() => {
    spawnSync('chattr', ['-i', files[1]]);
    fs.rmSync(folder, { recursive: true, force: true });
  });
  const ioError = Object.assign(new Error('disk I/O error'), { code: 'SQLITE_IOERR_WRITE' });
  const note = (limit) => {
    const cause = disk.sqliteCause(files, folder, limit);
    return cause && cause.code;
  };
  if (immutable) {
    assert.strictEqual(note(null), 'EPERM');
    const told = disk.noteDiskFault(ioError, { where: 'database', folder, files });
    assert.deepStrictEqual([told.text, told.code], ["the server's files cannot be written (operation not permitted: made immutable or append-only)", 'SQLITE_IOERR_WRITE: EPERM']);
    disk.diskWritten();
    spawnSync('chattr', ['-i', files[1]]);
  } else {
    t.diagnostic('an immutable file needs root and chattr on this disk: not tried');
  }
  // The limit within the room an upload's pages need past the largest file.
  assert.strictEqual(note(8192 + 1024 * 1024 - 1), 'EFBIG');
  assert.strictEqual(note(8192 + 1024 * 1024), null);
  assert.strictEqual(note(null), null);
  // Nothing found: SQLite's own words.
  const told = disk.noteDiskFault(ioError, { where: 'database', folder, files });
  assert.deepStrictEqual([told.text, told.code], ['the disk cannot be written (an I/O error)', 'SQLITE_IOERR_WRITE']);
  disk.diskWritten();
  assert.strictEqual(disk.fileSizeLimit(() => 'Limit  Soft Limit  Hard Limit  Units\nMax file size             4096                 unlimited            bytes\n'), 4096);
  assert.strictEqual(disk.fileSizeLimit(() => 'Max file size             unlimited            unlimited            bytes\n'), null);
});

test('a try writes in the folder and leaves nothing behind; in a folder that cannot be written, or taking only part of its bytes, it fails, named by what the rest met; descriptors and the ids mark tried leave none open and the mark as it was', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-disk-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  assert.strictEqual(disk.tryWrite(folder), true);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  assert.strictEqual(disk.tryWrite(path.join(folder, 'gone')), false);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  // A nearly full disk takes a quarter of the bytes, with no error: no room.
  const short = (fd, bytes) => fs.writeSync(fd, bytes.subarray(0, disk.PROBE_BYTES / 4));
  assert.strictEqual(disk.tryWrite(folder, short), false);
  assert.strictEqual(disk.writeError(folder, short).code, 'ENOSPC');
  // A file-size limit takes part, then fails the rest: named by that.
  let calls = 0;
  const limited = (fd, bytes) => {
    calls += 1;
    if (calls === 1) return fs.writeSync(fd, bytes.subarray(0, 1000));
    throw Object.assign(new Error('File too large'), { code: 'EFBIG' });
  };
  assert.strictEqual(disk.writeError(folder, limited).code, 'EFBIG');
  const whole = (fd, bytes) => fs.writeSync(fd, bytes);
  assert.strictEqual(disk.tryWrite(folder, whole), true);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  // Tried once a second for as long as a fault lasts: no descriptor kept, or
  // a long one would leave the process none for its connections.
  if (!fs.existsSync('/proc/self/fd')) return;
  const open = () => fs.readdirSync('/proc/self/fd').length;
  const before = open();
  fs.writeFileSync(path.join(folder, 'data.db.ids'), '7\n');
  for (let n = 0; n < 20; n++) {
    disk.tryWrite(folder);
    assert.strictEqual(disk.descriptorsError(), null);
    assert.strictEqual(disk.openError(path.join(folder, 'data.db.ids')), null);
  }
  assert.strictEqual(open(), before);
  assert.strictEqual(fs.readFileSync(path.join(folder, 'data.db.ids'), 'utf8'), '7\n', 'the mark tried, not written');
});

test("free room is asked of the filesystem, not written: below an upload's room the try is ENOSPC and writes nothing; root counts the blocks kept for it", (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-disk-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const root = process.geteuid() === 0;
  const blocks = disk.ROOM_BYTES / 1024;
  // [blocks free to all, blocks free to root] of 1 KiB, refused
  const CASES = [
    [blocks, blocks, false],
    [blocks - 1, blocks - 1, true],
    [blocks - 1, blocks + 5, !root],
    [blocks + 5, blocks - 1, root],
  ];
  for (const [bavail, bfree, refused] of CASES) {
    const statfs = () => ({ bsize: 1024, bavail, bfree });
    let wrote = 0;
    const counted = (fd, bytes, ...rest) => {
      wrote += 1;
      return fs.writeSync(fd, bytes, ...rest);
    };
    const error = disk.writeError(folder, counted, statfs);
    assert.strictEqual(error && error.code, refused ? 'ENOSPC' : null, `${bavail} / ${bfree}`);
    assert.strictEqual(wrote, refused ? 0 : 1, `${bavail} / ${bfree}`);
    assert.strictEqual(disk.classify(disk.roomError(folder, statfs)) !== null, refused);
  }
  assert.strictEqual(disk.roomError(path.join(folder, 'gone')).code, 'ENOENT');
  assert.deepStrictEqual(fs.readdirSync(folder), []);
});
