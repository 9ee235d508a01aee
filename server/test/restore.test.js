// node --test server/test/restore.test.js, in dev.sh's PostgreSQL pass
// (LUMIVANE_TEST_RESTORE_STATE names run.sh's cluster; LUMIVANE_TEST_SERVER
// and LUMIVANE_TEST_SERVER_READ its two processes): a copy put back with
// operator/restore-postgres.sh while both processes take uploads and reads.
// It replaces every table the servers use, so it runs apart from the other
// tests. An upload's transaction is held open by the test between its look
// at the builds and its insert, as the guide's pg_restore deadlocked with:
// the restore waits for it, the insert's foreign-key check goes through.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFile } = require('node:child_process');
const { promisify } = require('node:util');
const { installed } = require('./support/installed');
const { clusterConfig, databaseEnv } = require('./support/cluster');
const { until } = require('./support/until');
const { agreeStatement, countsAgree } = require('../src/lib/lists/build-lists');
const { MARKS } = require('../src/lib/uploads/ids');

const STATE = process.env.LUMIVANE_TEST_RESTORE_STATE;
const WRITE = process.env.LUMIVANE_TEST_SERVER;
const READ = process.env.LUMIVANE_TEST_SERVER_READ || WRITE;
const TOKEN = process.env.LUMIVANE_ACCESS_TOKEN;
const SCRIPT = path.join(__dirname, '..', 'operator', 'restore-postgres.sh');
const run = promisify(execFile);

// Each request from a client of its own (the processes trust one proxy hop),
// so no upload limit or share of work is met.
let clients = 0;
const client = () => `10.${(clients >> 16) & 255}.${(clients >> 8) & 255}.${clients++ & 255}`;

async function ask(base, method, url, body) {
  const headers = { 'x-forwarded-for': client() };
  if (body) Object.assign(headers, { 'content-type': 'application/json', authorization: `Bearer ${TOKEN}` });
  const res = await fetch(`${base}${url}`, { method, headers, body: body && JSON.stringify({ data: body }), signal: AbortSignal.timeout(30000) });
  const text = await res.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch (e) {
    // an HTML or empty body: the status says enough
  }
  return { status: res.status, json, text, retryAfter: res.headers.get('retry-after') };
}

// Records of this run only: the same record sent again within 10 minutes
// would answer an earlier run's id.
const RUN = `${process.pid}.${Date.now()}`;

async function upload(base, character, note) {
  const res = await ask(base, 'POST', '/api/dbuilds/', { character, buildinfo: JSON.stringify({ character, note, run: RUN }) });
  return { ...res, id: res.status === 200 ? res.json.data.id : null };
}

async function stored(base, character, note) {
  const res = await upload(base, character, note);
  assert.strictEqual(res.status, 200, res.text);
  return res.id;
}

const total = async (base, character) => {
  const filter = character ? `&filters[character][$eq]=${character}` : '';
  const res = await ask(base, 'GET', `/api/dbuilds?sort[0]=updatedAt%3Adesc${filter}&pagination[page]=1&pagination[pageSize]=24`);
  assert.strictEqual(res.status, 200, res.text);
  return res.json.meta.pagination.total;
};

function postgresBin(name) {
  const dirs = fs.existsSync('/usr/lib/postgresql') ? fs.readdirSync('/usr/lib/postgresql').sort((a, b) => Number(b) - Number(a)) : [];
  const found = dirs.map((v) => path.join('/usr/lib/postgresql', v, 'bin', name)).find((file) => fs.existsSync(file));
  return found || name;
}

// One restore test at a time on the cluster, in whichever process: each
// replaces what the others have stored.
async function alone(t, pg, cluster) {
  const client = new pg.Client(cluster);
  await client.connect();
  t.after(() => client.end());
  await client.query("SELECT pg_advisory_lock(hashtext('lumivane restore.test.js'))");
  return client;
}

function restore(file, env) {
  return new Promise((resolve) => {
    const child = spawn(SCRIPT, [file], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    // Bounds a hung restore only; it takes a second or two.
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, output: `${output}${signal ? `\n(ended by ${signal})` : ''}` });
    });
  });
}

test('a copy restored beside uploads through both processes: first try, no upload answered 500, the lost builds 404, the next id above, the totals counted', async (t) => {
  if (!STATE || !WRITE) return t.skip('no PostgreSQL pass (dev.sh test runs this against run.sh --postgres --instances 2)');
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  const cluster = clusterConfig(STATE);
  const db = await alone(t, pg, cluster);
  const held = new pg.Client(cluster);
  await held.connect();
  t.after(() => held.end());
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const dump = path.join(dir, 'copy.dump');

  const kept = [await stored(WRITE, 'ayaka', 'kept 1'), await stored(READ, 'hutao', 'kept 2')];
  // A copy whose totals are off by +5 and -5 (a trigger lost before it was
  // made): the restore counts them again from the builds.
  const skewed = (await db.query('SELECT character, verified FROM public.dbuild_counts WHERE n > 0 ORDER BY n DESC, character LIMIT 2')).rows;
  assert.strictEqual(skewed.length, 2, 'the demo content has two totals');
  await db.query('UPDATE public.dbuild_counts SET n = n + 5 WHERE character = $1 AND verified = $2', [skewed[0].character, skewed[0].verified]);
  await db.query('UPDATE public.dbuild_counts SET n = n - 5 WHERE character = $1 AND verified = $2', [skewed[1].character, skewed[1].verified]);
  // The copy as backup.sh makes it.
  await run(postgresBin('pg_dump'), ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-Fc', '-N', MARKS, '-f', dump, cluster.database], {
    env: { ...process.env, PGPASSWORD: cluster.password },
  });
  const lost = [await stored(WRITE, 'ayaka', 'lost 1'), await stored(READ, 'keqing', 'lost 2')];

  // An upload held open after its look at the builds, before its insert.
  await held.query('BEGIN');
  await held.query("SELECT id FROM public.dbuilds WHERE record_digest = 'held' ORDER BY id");
  const heldPid = (await held.query('SELECT pg_backend_pid() AS pid')).rows[0].pid;

  // Eight uploaders, four through each process, and a reader on each, until
  // the restore is over and each has been answered once more after it.
  const statuses = [];
  const answered = [];
  let restoring = true;
  const loop = async (base, k, work) => {
    const deadline = Date.now() + 90000;
    let after = 0;
    for (let n = 0; after < 1 && Date.now() < deadline; n++) {
      if (!restoring) after++;
      const res = await work(base, k, n);
      // A 503 says when to come back.
      statuses.push(res.status === 503 && !res.retryAfter ? '503 without Retry-After' : res.status);
      if (res.id) answered.push(res.id);
    }
  };
  const uploader = (base, k, n) => upload(base, ['ayaka', 'hutao', 'keqing', 'nahida'][k % 4], `during ${k}.${n}`);
  const reader = (base, k, n) => ask(base, 'GET', `/api/dbuilds?sort[0]=updatedAt%3Adesc&pagination[page]=${(n % 3) + 1}&pagination[pageSize]=24`);
  const load = Promise.all([
    ...[0, 1, 2, 3].map((k) => loop(WRITE, k, uploader)),
    ...[4, 5, 6, 7].map((k) => loop(READ, k, uploader)),
    loop(WRITE, 8, reader),
    loop(READ, 9, reader),
  ]);

  let status;
  let output;
  let heldId;
  try {
    const restored = restore(dump, databaseEnv(cluster));
    // The restore waits for the held upload, then it goes on to its insert
    // (the foreign-key check on admin_users that met the guide's restore).
    const waiting = await until(async () => (await db.query('SELECT count(*)::int AS n FROM pg_stat_activity WHERE $1 = ANY(pg_blocking_pids(pid))', [heldPid])).rows[0].n > 0, 30000);
    assert.ok(waiting, 'something waits for the held upload');
    heldId = (
      await held.query(
        "INSERT INTO public.dbuilds (character, buildinfo, record_digest, verified, official, created_at, updated_at) VALUES ('ayaka', $1, 'held', false, false, now(), now()) RETURNING id",
        [JSON.stringify({ note: 'held', run: RUN })],
      )
    ).rows[0].id;
    await held.query(`INSERT INTO ${MARKS}.handed_out AS h (table_name, last_id) VALUES ('public.dbuilds', $1) ON CONFLICT (table_name) DO UPDATE SET last_id = greatest(h.last_id, excluded.last_id)`, [heldId]);
    await held.query('COMMIT');
    ({ status, output } = await restored);
  } finally {
    restoring = false;
    await load;
  }
  assert.strictEqual(status, 0, output);
  assert.doesNotMatch(output, /trying again/, 'restored on its first try');
  assert.deepStrictEqual(
    statuses.filter((s) => s !== 200 && s !== 503),
    [],
    `every request answered 200 or 503 with Retry-After (${statuses.filter((s) => s === 503).length} of ${statuses.length} were 503)`,
  );

  for (const base of [WRITE, READ]) {
    for (const id of kept) assert.strictEqual((await ask(base, 'GET', `/api/dbuilds/${id}`)).status, 200, `kept ${id}`);
    for (const id of [...lost, Number(heldId)]) assert.strictEqual((await ask(base, 'GET', `/api/dbuilds/${id}`)).status, 404, `lost ${id}`);
  }
  const before = Math.max(...lost, Number(heldId), ...answered);
  const next = [await stored(WRITE, 'nahida', 'next 1'), await stored(READ, 'nahida', 'next 2')];
  assert.ok(Math.min(...next) > before, `the uploads after the restore took ${next}; ids up to ${before} were handed out before`);

  assert.ok(countsAgree((await db.query(agreeStatement('public'))).rows), 'every kept total is its builds\'');
  const counted = async (where = '', values = []) => Number((await db.query(`SELECT count(*) AS n FROM public.dbuilds ${where}`, values)).rows[0].n);
  for (const base of [WRITE, READ]) {
    assert.strictEqual(await total(base), await counted());
    for (const character of ['ayaka', skewed[0].character, skewed[1].character]) {
      assert.strictEqual(await total(base, character), await counted('WHERE character = $1', [character]), character);
    }
  }
});

// A restore that fails part way changes nothing and says why: a copy cut
// short in its data (pg_restore stops), and a view of the operator's on the
// builds (psql stops at the builds' drop, pg_restore's output left unread).
const FAILURES = [
  {
    name: 'a copy cut short in its data',
    prepare: async (dump) => {
      const whole = fs.readFileSync(dump);
      fs.writeFileSync(dump, whole.subarray(0, Math.floor(whole.length * 0.9)));
    },
    says: /could not read the copy/,
  },
  {
    name: 'a view that depends on the builds',
    prepare: async (dump, db) => db.query('CREATE VIEW public.restore_test_view AS SELECT id FROM public.dbuilds'),
    undo: (db) => db.query('DROP VIEW IF EXISTS public.restore_test_view'),
    says: /cannot drop table public\.dbuilds because other objects depend on it/,
  },
];

test('a restore that fails part way changes nothing and says why', async (t) => {
  if (!STATE || !WRITE) return t.skip('no PostgreSQL pass (dev.sh test runs this against run.sh --postgres --instances 2)');
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  const cluster = clusterConfig(STATE);
  const db = await alone(t, pg, cluster);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const failure of FAILURES) {
    const dump = path.join(dir, 'copy.dump');
    await run(postgresBin('pg_dump'), ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-Fc', '-N', MARKS, '-f', dump, cluster.database], {
      env: { ...process.env, PGPASSWORD: cluster.password },
    });
    const after = await stored(WRITE, 'ayaka', `after the copy, ${failure.name}`);
    const totalBefore = await total(READ);
    await failure.prepare(dump, db);
    try {
      const { status, output } = await restore(dump, databaseEnv(cluster));
      assert.strictEqual(status, 1, `${failure.name}: ${output}`);
      assert.match(output, /nothing was restored/, failure.name);
      assert.match(output, failure.says, failure.name);
    } finally {
      if (failure.undo) await failure.undo(db);
    }
    assert.strictEqual((await ask(READ, 'GET', `/api/dbuilds/${after}`)).status, 200, failure.name);
    assert.strictEqual(await total(READ), totalBefore, failure.name);
  }
});
