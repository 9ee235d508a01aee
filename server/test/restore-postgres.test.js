// node --test server/test/restore-postgres.test.js: dumps that
// operator/restore-postgres.sh must refuse as it reads their rows, on a
// small cluster of the test's own (support/own-cluster.js), so a
// developer's run reaches them without dev.sh's PostgreSQL pass (where
// restore.test.js puts copies back beside running servers). Each copy
// holds the server's tables and columns, so only the reading of its rows
// can refuse it; the live builds are as they were after each.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { ownCluster } = require('./support/own-cluster');
const { startServer } = require('./support/strapi');
const { until } = require('./support/until');
const { installed } = require('./support/installed');

const SCRIPT = path.join(__dirname, '..', 'operator', 'restore-postgres.sh');
const BUILDS = "(id serial PRIMARY KEY, character varchar(255), buildinfo text)";

function restore(file, env, flags = []) {
  return new Promise((resolve) => {
    const child = spawn(SCRIPT, [...flags, file], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    // Bounds a hung restore only; a refusal takes a second or two.
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, output: `${output}${signal ? `\n(ended by ${signal})` : ''}` });
    });
  });
}

// [what the copy is, its database's making, what the restore says]
const COPIES = [
  [
    // A generated id is no column of COPY's: the rows would come without the
    // id their share links open.
    'rows without their ids',
    [
      'CREATE DATABASE copy_1',
      'CREATE TABLE dbuilds (id integer GENERATED ALWAYS AS (length(character) + 100) STORED, character varchar(255), buildinfo text)',
      "INSERT INTO dbuilds (character, buildinfo) VALUES ('nahida', '{\"from\":\"copy\"}')",
    ],
    /^nothing was restored: the copy's data for "public\.dbuilds" is not of its columns: "character", "buildinfo"$/m,
  ],
  [
    'text that is not UTF-8',
    [
      "CREATE DATABASE copy_2 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0",
      `CREATE TABLE dbuilds ${BUILDS}`,
      "INSERT INTO dbuilds (character, buildinfo) VALUES ('nahida', '{\"from\":\"copy\"}')",
    ],
    /^nothing was restored: the copy's text is "LATIN1", not UTF-8$/m,
  ],
];

test("a dump whose rows are not the server's kind is refused as its rows are read, naming why, and the live builds stay as they were", async (t) => {
  // The restore reads the dump with the server's PostgreSQL package.
  if (!installed(t, () => require('pg'))) return;
  const cluster = await ownCluster(t);
  if (!cluster) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-postgres-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  await cluster.psql('postgres', 'CREATE DATABASE live');
  await cluster.psql('live', `CREATE TABLE dbuilds ${BUILDS}`);
  await cluster.psql('live', "INSERT INTO dbuilds (character, buildinfo) VALUES ('ayaka', '{\"from\":\"live\"}')");
  const live = async () => (await cluster.psql('live', 'SELECT id, character, buildinfo FROM dbuilds ORDER BY id')).stdout;
  const before = await live();
  const env = {
    DATABASE_CLIENT: 'postgres',
    DATABASE_HOST: cluster.host,
    DATABASE_PORT: String(cluster.port),
    DATABASE_NAME: 'live',
    DATABASE_USERNAME: cluster.user,
    DATABASE_PASSWORD: 'unused',
    // A data folder that records no database: the restore acts on DATABASE_* alone.
    LUMIVANE_DATA_DIR: path.join(dir, 'no-folder'),
  };
  for (const [name, making, says] of COPIES) {
    const [create, ...statements] = making;
    await cluster.psql('postgres', create);
    const database = create.split(' ')[2];
    for (const sql of statements) await cluster.psql(database, sql);
    const dump = path.join(dir, `${database}.dump`);
    await cluster.dump(database, dump);
    const { status, output } = await restore(dump, env);
    assert.strictEqual(status, 1, `${name}: ${output}`);
    assert.match(output, says, name);
    assert.strictEqual(await live(), before, name);
  }
});

// A lost machine: its dump all that is left, restored beside the new
// machine's running server (started once on an empty database). The
// dump's builds came on three days (its newest 3 hours old); the lost machine
// went on handing out ids after it, at a rate the copy does not tell.
test("a lost machine's dump restored with --lost-machine beside the running server: its builds open, the ids the lost machine may have handed out since answer 404, and the next upload takes the id past them", async (t) => {
  const cluster = await ownCluster(t);
  if (!cluster) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-lost-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const settings = (name) => ({
    DATABASE_CLIENT: 'postgres',
    DATABASE_HOST: cluster.host,
    DATABASE_PORT: String(cluster.port),
    DATABASE_NAME: name,
    DATABASE_USERNAME: cluster.user,
    DATABASE_PASSWORD: 'unused',
    LUMIVANE_SEED: '0',
  });
  // The server starts only on a cluster that flushes its commits.
  await cluster.psql('postgres', 'ALTER SYSTEM SET fsync = on');
  await cluster.psql('postgres', 'SELECT pg_reload_conf()');
  assert.ok(await until(async () => (await cluster.psql('postgres', 'SHOW fsync')).stdout.trim() === 'on', 30000), 'fsync on after the reload');
  // The lost machine's database: the server's tables, made by its start, then its builds.
  await cluster.psql('postgres', 'CREATE DATABASE lost');
  const lost = await startServer(t, settings('lost'));
  if (!lost) return;
  await lost.stop();
  let top = 0;
  for (const [count, hours] of [[1200, 55], [1500, 30], [900, 3]]) {
    await cluster.psql(
      'lost',
      `INSERT INTO dbuilds (id, character, buildinfo, verified, created_at, updated_at)
       SELECT n, 'ayaka', json_build_object('note', 'copy ' || n)::text, false, t, (now() AT TIME ZONE 'UTC') - interval '1 hour'
       FROM generate_series(${top + 1}, ${top + count}) n, LATERAL (SELECT (now() AT TIME ZONE 'UTC') - interval '${hours} hours' + (n - ${top + 1}) * interval '1 second' AS t) s`,
    );
    top += count;
  }
  await cluster.psql('lost', `SELECT setval(pg_get_serial_sequence('dbuilds', 'id'), ${top})`);
  const dump = path.join(dir, 'lumivane.dump');
  await cluster.dump('lost', dump);

  await cluster.psql('postgres', 'CREATE DATABASE found');
  const found = await startServer(t, settings('found'));
  const { status, output } = await restore(dump, settings('found'), ['--lost-machine']);
  assert.strictEqual(status, 0, output);
  assert.match(output, new RegExp(`^restored ${top} builds .*; the next upload takes id ${top + 10000001}\\nnext id ${top + 10000001}: ids ${top + 1}-${top + 10000000} skipped, as the lost machine may have handed them out$`, 'm'));
  const next = await found.upload('ayaka', JSON.stringify({ note: 'uploaded on the new machine' }));
  assert.strictEqual(next, top + 10000001);
  const opens = async (id) => {
    const res = await fetch(`${found.base}/api/dbuilds/${id}`);
    return res.status === 200 ? JSON.parse((await res.json()).data.attributes.buildinfo).note : res.status;
  };
  assert.deepStrictEqual(await Promise.all([1, top, top + 1, top + 5000000, top + 10000000, next].map(opens)), ['copy 1', `copy ${top}`, 404, 404, 404, 'uploaded on the new machine']);
});
