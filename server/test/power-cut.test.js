// node --test server/test/power-cut.test.js: what an operator command on
// SQLite says it has done is on the disk when the power is cut right after
// it ends (test/support/power-cut.js): backup.sh's copy under its name,
// restore.sh's database in place of the old one with its ids mark, a
// change by content.sh beside a server holding the database open, and the
// SQLite files a move into the cluster sets aside, gone from their names. Each runs
// on small databases made as the framework makes its tables; the server's
// own uploads are cut under in durable.test.js.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installed } = require('./support/installed');
const { tableOf } = require('./support/tables');
const { powerCutDisk } = require('./support/power-cut');
const { SERVER } = require('./support/strapi');
const { sqliteStatements } = require('../src/lib/lists/build-lists');
const { readMark, markFile } = require('../src/lib/uploads/ids');

// A database as the server's, in WAL mode as the server leaves it, holding builds [id, note, verified].
function database(file, builds) {
  const Database = require('better-sqlite3');
  const db = new Database(file);
  try {
    db.pragma('journal_mode = WAL');
    const lists = sqliteStatements();
    for (const statement of [...tableOf('dbuild'), ...tableOf('d-video'), ...tableOf('version'), lists.table, ...lists.triggers]) db.exec(statement);
    const insert = db.prepare('INSERT INTO dbuilds (id, character, buildinfo, verified, official) VALUES (?, ?, ?, ?, 0)');
    for (const [id, note, verified] of builds) insert.run(id, 'xiao', JSON.stringify({ note }), verified);
  } finally {
    db.close();
  }
}

// [id, note, verified, official] of each build in file, as a start after the cut reads it.
function buildsIn(file) {
  assert.ok(fs.existsSync(file), `${path.basename(file)} is not on the disk after the cut`);
  const Database = require('better-sqlite3');
  let db;
  try {
    db = new Database(file, { fileMustExist: true });
    assert.strictEqual(db.pragma('integrity_check', { simple: true }), 'ok');
    return db
      .prepare('SELECT id, buildinfo, verified, official FROM dbuilds ORDER BY id')
      .all()
      .map((b) => [b.id, JSON.parse(b.buildinfo).note, b.verified, b.official]);
  } catch (e) {
    if (e instanceof assert.AssertionError) throw e;
    throw new Error(`${path.basename(file)} on the disk after the cut is no whole database (${e.code || ''} ${e.message})`);
  } finally {
    if (db) db.close();
  }
}

// Bounds a hung command only: beside busy loops a command's start alone took minutes.
const HUNG_MS = 20 * 60000;

function command(name, args, data) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !/^(DATABASE_|LUMIVANE_)/.test(key)));
  const done = spawnSync('bash', [path.join(SERVER, name), ...args], { env: { ...env, LUMIVANE_DATA_DIR: data }, cwd: os.tmpdir(), encoding: 'utf8', timeout: HUNG_MS });
  assert.strictEqual(done.status, 0, `${name} ${args.join(' ')}: ${done.stderr}${done.error || ''}`);
}

const LIVE = [
  [1, 'live one', 1],
  [2, 'live two', 0],
];

// Each: the command run against a disk of its own (disk), after which the
// power is cut, and what run returned, if anything, ends what outlived the
// command up to the cut; then what the command promised, read from the disk
// as the cut left it (after).
const COMMANDS = [
  {
    name: "backup.sh's copy is under its name, whole",
    run(disk, t) {
      const data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-power-data-'));
      t.after(() => fs.rmSync(data, { recursive: true, force: true }));
      database(path.join(data, 'data.db'), [...LIVE, [5, 'live five', 1]]);
      command('backup.sh', [path.join(disk, 'lumivane.db')], data);
    },
    check(after) {
      assert.deepStrictEqual(buildsIn(path.join(after, 'lumivane.db')), [
        [1, 'live one', 1, 0],
        [2, 'live two', 0, 0],
        [5, 'live five', 1, 0],
      ]);
    },
  },
  {
    name: "restore.sh's database is the copy's, with no server running, and the ids mark at the copy's highest",
    run(disk, t) {
      const data = path.join(disk, 'data');
      fs.mkdirSync(data, { mode: 0o700 });
      database(path.join(data, 'data.db'), LIVE);
      const copy = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-power-copy-')), 'copy.db');
      t.after(() => fs.rmSync(path.dirname(copy), { recursive: true, force: true }));
      database(copy, [...LIVE, [7, 'copy seven', 0], [9, 'copy nine', 1]]);
      command('restore.sh', [copy], data);
    },
    check(after) {
      const file = path.join(after, 'data', 'data.db');
      assert.deepStrictEqual(buildsIn(file), [
        [1, 'live one', 1, 0],
        [2, 'live two', 0, 0],
        [7, 'copy seven', 0, 0],
        [9, 'copy nine', 1, 0],
      ]);
      assert.strictEqual(readMark(markFile(file)), 9);
    },
  },
  {
    name: "content.sh's change is in the database, beside a server that holds it open",
    run(disk) {
      const data = path.join(disk, 'data');
      fs.mkdirSync(data, { mode: 0o700 });
      const file = path.join(data, 'data.db');
      database(file, LIVE);
      // The server's connection: with it open the command's own closing writes nothing back into data.db.
      const Database = require('better-sqlite3');
      const server = new Database(file);
      server.prepare('SELECT count(*) FROM dbuilds').get();
      try {
        command('content.sh', ['build', 'official', '2'], data);
      } catch (e) {
        server.close();
        throw e;
      }
      return () => server.close();
    },
    check(after) {
      assert.deepStrictEqual(buildsIn(path.join(after, 'data', 'data.db')), [
        [1, 'live one', 1, 0],
        [2, 'live two', 1, 1],
      ]);
    },
  },
  {
    name: "a move into run.sh's cluster (restore.sh --postgres COPY.db) has set the folder's SQLite files aside",
    run(disk) {
      const data = path.join(disk, 'data');
      fs.mkdirSync(data, { mode: 0o700 });
      database(path.join(data, 'data.db'), LIVE);
      fs.writeFileSync(path.join(data, 'data.db.ids'), '2\n');
      const copy = path.join(disk, 'copy.db');
      database(copy, LIVE);
      // What operator/restore-postgres.js calls once the copy is in the cluster.
      const move = `require(${JSON.stringify(path.join(SERVER, 'operator', 'moved.js'))}).beforeRestore(process.argv[1], process.argv[2], true, (why) => new Error(why)).done()`;
      const done = spawnSync(process.execPath, ['-e', move, data, copy], { encoding: 'utf8', timeout: HUNG_MS });
      assert.strictEqual(done.status, 0, `${done.stderr}${done.error || ''}`);
      assert.match(done.stdout, /set aside as data\.db\.moved-to-postgres/);
    },
    check(after) {
      const data = path.join(after, 'data');
      const left = fs.readdirSync(data).filter((name) => name.startsWith('data.db')).sort();
      assert.deepStrictEqual(left, ['data.db.moved-to-postgres', 'data.db.moved-to-postgres.ids'], 'a bare command after the cut would serve, copy or change the SQLite files again');
      assert.deepStrictEqual(buildsIn(path.join(data, 'data.db.moved-to-postgres')), [
        [1, 'live one', 1, 0],
        [2, 'live two', 0, 0],
      ]);
    },
  },
];

for (const { name, run, check } of COMMANDS) {
  test(`at a power cut right after it ends, ${name}`, (t) => {
    if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
    if (!installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')))) return;
    const disk = powerCutDisk(t);
    if (!disk) return;
    const end = run(disk.dir, t);
    const after = disk.cut();
    if (end) end();
    check(after);
  });
}
