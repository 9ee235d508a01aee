// node --test server/test: which errors are a disk that cannot be written
// (src/lib/data/disk.js), what a client and an operator are told of each, and
// how long the health check holds a fault, on a clock of the test's own.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const disk = require('../src/lib/data/disk');

test('a write error is a disk fault by its code, told as full, read-only or an I/O error; any other error is none', () => {
  const error = (code) => Object.assign(new Error('a write failed'), { code });
  // [code, what the client is told, or null: no disk fault]
  const rows = [
    ['ENOSPC', 'the disk is full'],
    ['EDQUOT', 'the disk is full'],
    ['SQLITE_FULL', 'the disk is full'],
    ['53100', 'the disk is full'],
    ['EROFS', 'the disk is read-only'],
    ['SQLITE_READONLY', 'the disk is read-only'],
    ['SQLITE_READONLY_DBMOVED', 'the disk is read-only'],
    ['EIO', 'the disk cannot be written (an I/O error)'],
    ['SQLITE_IOERR_WRITE', 'the disk cannot be written (an I/O error)'],
    ['58030', 'the disk cannot be written (an I/O error)'],
    ['SQLITE_BUSY', null],
    ['ECONNREFUSED', null],
    ['EACCES', null],
    ['53300', null],
    ['XSQLITE_FULL', null],
    [28, null],
    [undefined, null],
  ];
  for (const [code, told] of rows) {
    assert.strictEqual(disk.isDiskFault(error(code)), told !== null, String(code));
    if (told) assert.strictEqual(disk.reason(error(code)), told, code);
  }
  assert.strictEqual(disk.isDiskFault(null), false);
});

test('a fault in a folder of ours holds until a try there takes the bytes, tried at most once a second; one elsewhere until it was not met for 30 s or an upload was stored', () => {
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
  assert.deepStrictEqual(seen(), { text: 'the disk is full', code: 'SQLITE_FULL', where: 'database' });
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
  assert.deepStrictEqual(seen(), { text: 'the disk cannot be written (an I/O error)', code: 'EIO', where: 'log' });
  assert.deepStrictEqual(tries.at(-1), [1001000, '/logs']);
  room = true;
  now += 1000;
  assert.strictEqual(seen(), null);

  // PostgreSQL's own disk: no try, the fault held for HOLD_MS after it was last met.
  const pgFull = Object.assign(new Error('could not extend file'), { code: '53100' });
  tries.length = 0;
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  now += disk.HOLD_MS - 1;
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  now += disk.HOLD_MS - 1;
  assert.deepStrictEqual(seen(), { text: 'the disk is full', code: '53100', where: 'database' });
  now += 1;
  assert.strictEqual(seen(), null);
  disk.noteDiskFault(pgFull, { where: 'database', ...clock });
  disk.diskWritten();
  assert.strictEqual(seen(), null, 'an upload stored ends it');
  assert.deepStrictEqual(tries, []);
});

test('a try writes in the folder and leaves nothing behind; in a folder that cannot be written it fails', (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-disk-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  assert.strictEqual(disk.tryWrite(folder), true);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  assert.strictEqual(disk.tryWrite(path.join(folder, 'gone')), false);
  assert.deepStrictEqual(fs.readdirSync(folder), []);
  // Tried once a second for as long as a fault lasts: no descriptor kept, or
  // a long one would leave the process none for its connections.
  if (!fs.existsSync('/proc/self/fd')) return;
  const open = () => fs.readdirSync('/proc/self/fd').length;
  const before = open();
  for (let n = 0; n < 20; n++) disk.tryWrite(folder);
  assert.strictEqual(open(), before);
});
