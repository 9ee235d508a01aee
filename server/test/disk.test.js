// node --test server/test: which errors are the server's fault in writing
// (src/lib/data/disk.js), what a client and an operator are told of each, and
// how long the health check holds a fault, on a clock of the test's own.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const disk = require('../src/lib/data/disk');

test("a failure in writing is the server's fault by its code (and PostgreSQL's file errors by their message), told by its kind; the client's doing and any other failure is none", () => {
  const error = (code, message = 'a write failed') => Object.assign(new Error(message), { code });
  const FULL = 'the disk is full';
  const READ_ONLY = 'the disk is read-only';
  const IO = 'the disk cannot be written (an I/O error)';
  const DENIED = "the server's files cannot be written (permission denied)";
  const FILES = 'the server has no file descriptor left (too many open files)';
  const SQLITE_READ_ONLY = 'the database file cannot be written (read-only: its disk, or its owner or mode)';
  const CANT_OPEN = "the database file cannot be opened (its folder's owner or mode, or no file descriptor left)";
  const DATABASE = 'the database cannot write its files';
  const RESOURCES = 'the database is out of memory or of a resource';
  // [the failure, what the client is told, or null: not the server's fault in writing]
  const rows = [
    [error('ENOSPC'), FULL],
    [error('EDQUOT'), FULL],
    [error('EROFS'), READ_ONLY],
    [error('EIO'), IO],
    [error('EACCES'), DENIED],
    [error('EPERM'), DENIED],
    [error('EMFILE'), FILES],
    [error('ENFILE'), FILES],
    [error('SQLITE_FULL'), FULL],
    [error('SQLITE_IOERR_WRITE'), IO],
    [error('SQLITE_IOERR'), IO],
    [error('SQLITE_READONLY'), SQLITE_READ_ONLY],
    [error('SQLITE_READONLY_DBMOVED'), SQLITE_READ_ONLY],
    [error('SQLITE_CANTOPEN'), CANT_OPEN],
    [error('SQLITE_CANTOPEN_ISDIR'), CANT_OPEN],
    [error('SQLITE_PERM'), DENIED],
    [error('SQLITE_NOMEM'), RESOURCES],
    [error('53100', 'could not extend file "base/16384/16417": No space left on device'), FULL],
    [error('53000', 'out of file descriptors: Too many open files; release and retry'), RESOURCES],
    [error('53200', 'out of memory'), RESOURCES],
    [error('53400', 'configuration limit exceeded'), RESOURCES],
    [error('58030', 'could not write to file "pg_wal/xlogtemp.71": Input/output error'), IO],
    [error('58000', 'could not synchronize file system for file "base/16384": Input/output error'), DATABASE],
    [error('58P02', 'could not create directory "pg_tblspc/16385": File exists'), DATABASE],
    [error('58P01', 'could not open file "base/16384/16417": No such file or directory'), DATABASE],
    [error('42501', 'could not open file "base/16384/16417": Permission denied'), DENIED],
    [error('42501', 'could not create directory "pg_tblspc/16385/PG_16": Permission denied'), DENIED],
    [error('XX000', 'could not extend file "base/16384/16417": Disk quota exceeded'), DATABASE],
    // The client's doing, or the database's own refusal: as they were.
    [error('SQLITE_CONSTRAINT_UNIQUE', 'UNIQUE constraint failed: dbuilds.id'), null],
    [error('SQLITE_MISMATCH', 'datatype mismatch'), null],
    [error('SQLITE_ERROR', 'no such column: buildinfo'), null],
    [error('23505', 'duplicate key value violates unique constraint "dbuilds_pkey"'), null],
    [error('22P02', 'invalid input syntax for type integer: "x"'), null],
    [error('42501', 'permission denied for table dbuilds'), null],
    [error('XX000', 'cache lookup failed for relation 16417'), null],
    [error('XX000', 'could not find tuple for trigger 16500'), null],
    [error('22001', 'value too long for type character varying(255)'), null],
    // Out of reach or busy, which database-down.js answers otherwise.
    [error('SQLITE_BUSY'), null],
    [error('53300', 'sorry, too many clients already'), null],
    [error('ECONNREFUSED'), null],
    [error('ENOENT'), null],
    [error('XSQLITE_FULL'), null],
    [error('XSQLITE_IOERR_WRITE'), null],
    [error('SQLITE_FULLER'), null],
    [error('ENOSPC2'), null],
    [error('toString'), null],
    [error(28), null],
    [error(53100), null],
    [error(undefined), null],
    [null, null],
  ];
  for (const [failure, told] of rows) {
    const name = failure ? `${failure.code} ${failure.message}` : 'null';
    assert.strictEqual(disk.isDiskFault(failure), told !== null, name);
    if (told) assert.strictEqual(disk.reason(failure), told, name);
    if (told) assert.match(disk.until(failure), /^[a-z]/, name);
  }
  // What an operator is to wait for, by the kind.
  assert.strictEqual(disk.until(error('ENOSPC')), 'there is room');
  assert.strictEqual(disk.until(error('EACCES')), "the server's user may write them again");
});

test('a fault in a folder of ours holds until a try there takes the bytes, tried at most once a second; one elsewhere no longer than 30 s after it was last met, or until an upload was stored', () => {
  let now = 1000000;
  const clock = { now: () => now };
  const tries = [];
  let room = false;
  const write = (folder) => {
    tries.push([now, folder]);
    return room;
  };
  const seen = () => disk.diskFault({ ...clock, write });
  const full = Object.assign(new Error('database or disk is full'), { code: 'SQLITE_FULL' });
  assert.strictEqual(seen(), null);

  assert.strictEqual(disk.noteDiskFault(full, { where: 'database', folder: '/data', ...clock }), true);
  assert.strictEqual(disk.noteDiskFault(full, { where: 'database', folder: '/data', ...clock }), false, 'met again: not the first');
  assert.deepStrictEqual(seen(), { text: 'the disk is full', until: 'there is room', code: 'SQLITE_FULL', where: 'database' });
  now += 999;
  assert.ok(seen(), 'within the second: not tried again');
  disk.diskWritten();
  assert.ok(seen(), 'an upload stored says nothing of a folder of ours');
  assert.deepStrictEqual(tries, [[1000000, '/data']]);
  now += 1;
  room = true;
  assert.strictEqual(seen(), null, 'a try that takes the bytes ends it');
  assert.deepStrictEqual(tries, [[1000000, '/data'], [1001000, '/data']]);

  // Met again just after a try that went through: tried again at once, in its folder.
  room = false;
  const gone = Object.assign(new Error('write EIO'), { code: 'EIO' });
  assert.strictEqual(disk.noteDiskFault(gone, { where: 'log', folder: '/logs', ...clock }), true);
  assert.deepStrictEqual(seen(), { text: 'the disk cannot be written (an I/O error)', until: 'it can be written again', code: 'EIO', where: 'log' });
  assert.deepStrictEqual(tries.at(-1), [1001000, '/logs']);
  room = true;
  now += 1000;
  assert.strictEqual(seen(), null);

  // PostgreSQL's own disk, not ours to try: the health check answers again
  // by itself within 30 s of the last failed write (the figure the operator's
  // guide gives), not at once, and a write failing meanwhile holds
  // it on. The bound is this test's own: one read from disk.js would pass
  // whatever hold it had.
  const BACK_WITHIN_MS = 30000;
  const pgFull = Object.assign(new Error('could not extend file'), { code: '53100' });
  tries.length = 0;
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  now += 20000;
  assert.ok(seen(), 'held between two failed writes');
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  now += 15000;
  assert.deepStrictEqual(seen(), { text: 'the disk is full', until: 'there is room', code: '53100', where: 'database' }, 'held from the last failed write, not the first');
  now += BACK_WITHIN_MS - 15000;
  assert.strictEqual(seen(), null, `back within ${BACK_WITHIN_MS / 1000} s of the last failed write`);
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  disk.diskWritten();
  assert.strictEqual(seen(), null, 'an upload stored ends it');
  assert.deepStrictEqual(tries, []);
});

test('a try writes in the folder and leaves nothing behind; in a folder that cannot be written, or taking only part of its bytes, it fails', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-disk-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  assert.strictEqual(disk.tryWrite(folder), true);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  assert.strictEqual(disk.tryWrite(path.join(folder, 'gone')), false);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  // A nearly full disk takes a quarter of the bytes, with no error: no room.
  const short = (fd, bytes) => fs.writeSync(fd, bytes.subarray(0, disk.PROBE_BYTES / 4));
  assert.strictEqual(disk.tryWrite(folder, short), false);
  const whole = (fd, bytes) => fs.writeSync(fd, bytes);
  assert.strictEqual(disk.tryWrite(folder, whole), true);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  // Tried once a second for as long as a fault lasts: no descriptor kept, or
  // a long one would leave the process none for its connections.
  if (!fs.existsSync('/proc/self/fd')) return;
  const open = () => fs.readdirSync('/proc/self/fd').length;
  const before = open();
  for (let n = 0; n < 20; n++) disk.tryWrite(folder);
  assert.strictEqual(open(), before);
});
