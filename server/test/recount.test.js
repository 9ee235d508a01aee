// node --test server/test: a process that starts with totals it cannot trust
// beside another that takes uploads, on one PostgreSQL database: it counts
// them again without a deadlock, every upload is stored, and each total is
// its builds' after (src/lib/lists/build-lists.js). Against the cluster of
// `server/run.sh --postgres` when dev.sh's PostgreSQL pass names it
// (LUMIVANE_TEST_PG_STATE), in a schema of the test's own, so the other
// tests' lists are left alone; the process taking uploads runs in this test's
// process, the one starting is a child. The same on SQLite without uploads:
// build-lists.test.js.
const test = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { scratchSchema } = require('./support/cluster');
const { startServer, SERVER } = require('./support/strapi');

// A second server process on the same settings: it loads (the schema sync,
// the indexes, the totals' check and recount), then stops. Its output and
// exit status.
function startAnother(env) {
  return new Promise((resolve) => {
    const script = `require('@strapi/strapi')({ appDir: process.cwd(), distDir: process.cwd() }).load()
      .then((app) => app.destroy()).then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });`;
    const child = spawn(process.execPath, ['-e', script], { cwd: SERVER, env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    // A start takes seconds, minutes on a loaded machine; this bounds the
    // test if one hangs.
    const timer = setTimeout(() => child.kill('SIGKILL'), 600000);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, output: `${output}${signal ? `\n(ended by ${signal})` : ''}` });
    });
  });
}

test('a process starting with two totals wrong by +5 and -5 beside uploads counts them again: it starts, every upload is stored, each total is its builds\'', async (t) => {
  if (!process.env.LUMIVANE_TEST_PG_STATE) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  // The uploads' own connection ends before the schema goes.
  let upload;
  t.after(async () => upload && (await upload.end().catch(() => {})));
  const { cluster, client, schema, database } = await scratchSchema(t, pg, process.env.LUMIVANE_TEST_PG_STATE, 'recount_test');
  upload = new pg.Client(cluster);
  await upload.connect();
  const started = await startServer(t, database);
  if (!started) return;
  const { base } = started;
  const builds = `${schema}.dbuilds`;
  const counts = `${schema}.dbuild_counts`;

  // Two totals wrong by as much either way: their sum is still the table's count.
  const rows = (await client.query(`SELECT character, verified FROM ${counts} WHERE n > 0 ORDER BY n DESC, character LIMIT 2`)).rows;
  assert.strictEqual(rows.length, 2, 'the demo content has two totals');
  await client.query(`UPDATE ${counts} SET n = n + 5 WHERE character = $1 AND verified = $2`, [rows[0].character, rows[0].verified]);
  await client.query(`UPDATE ${counts} SET n = n - 5 WHERE character = $1 AND verified = $2`, [rows[1].character, rows[1].verified]);

  // Uploads through the running process, four at a time, until the other
  // has started; each from a loopback address of its own, so no upload limit
  // (one count for every process on the cluster) is met.
  const statuses = [];
  let starting = true;
  const { port } = new URL(base);
  const uploadFrom = (from, buildinfo) =>
    new Promise((resolve, reject) => {
      const body = JSON.stringify({ data: { character: 'hutao', buildinfo } });
      const headers = { 'content-type': 'application/json', authorization: `Bearer ${process.env.LUMIVANE_ACCESS_TOKEN}` };
      const req = http.request({ host: '127.0.0.1', port, localAddress: from, method: 'POST', path: '/api/dbuilds/', headers, agent: false }, (res) => {
        res.resume();
        res.on('end', () => resolve(res.statusCode));
      });
      req.on('error', reject);
      req.end(body);
    });
  const uploader = async (k) => {
    for (let n = 0; starting; n++) statuses.push(await uploadFrom(`127.77.${k}.${(n % 250) + 1}`, `{"character":"hutao","uploader":${k},"n":${n}}`));
  };
  const uploaders = [0, 1, 2, 3].map(uploader);

  // And one upload held between its read of the table and its insert, as the
  // server's own upload is (the look for an earlier copy, then the insert):
  // the recount's lock comes between them.
  await upload.query('BEGIN');
  await upload.query(`SELECT id FROM ${builds} WHERE character = 'hutao' LIMIT 1`);
  const another = startAnother({ ...process.env, LUMIVANE_SEED: '0' });
  let exited = false;
  another.then(() => (exited = true));
  // Until the recount holds the table, or the process is done without
  // being seen holding it (it may count in between two looks).
  const held = async () =>
    (
      await client.query(
        `SELECT 1 FROM pg_locks WHERE relation = $1::regclass AND mode = 'ShareRowExclusiveLock' AND granted AND pid <> pg_backend_pid()`,
        [builds],
      )
    ).rowCount > 0;
  while (!exited && !(await held())) await new Promise((resolve) => setTimeout(resolve, 10));
  await upload.query(`INSERT INTO ${builds} (character, buildinfo, verified) VALUES ('hutao', '{"held":true}', false)`);
  await upload.query('COMMIT');

  const { status, output } = await another;
  starting = false;
  await Promise.all(uploaders);
  assert.strictEqual(status, 0, output);
  // Without a deadlock, not only through the retry.
  assert.doesNotMatch(output, /deadlock|met another process's lock/, output);
  assert.ok(statuses.length > 0, 'uploads went on while the other process started');
  assert.deepStrictEqual(statuses.filter((s) => s !== 200), [], `${statuses.length} uploads`);

  // Each total is its builds', the held upload and every upload included.
  const plain = await client.query(
    `SELECT coalesce(character, '') AS character, coalesce(verified, false) AS verified, count(*)::int AS n FROM ${builds} GROUP BY 1, 2 ORDER BY 1, 2`,
  );
  const kept = await client.query(`SELECT character, verified, n::int AS n FROM ${counts} WHERE n <> 0 ORDER BY 1, 2`);
  assert.deepStrictEqual(kept.rows, plain.rows);
  const stored = (await client.query(`SELECT count(*)::int AS n FROM ${builds} WHERE buildinfo LIKE '%"uploader"%' OR buildinfo = '{"held":true}'`)).rows[0].n;
  assert.strictEqual(stored, statuses.length + 1);
  await started.stop();
});
