// node --test server/test/restore.test.js, in dev.sh's PostgreSQL pass
// (LUMIVANE_TEST_RESTORE_STATE names run.sh's cluster; LUMIVANE_TEST_SERVER
// and LUMIVANE_TEST_SERVER_READ its two processes): a copy put back with
// operator/restore-postgres.sh while both processes take uploads and reads.
// It replaces the content the servers answer, so it runs apart from the
// other tests. An upload's transaction is held open by the test between its
// look at the builds and its insert: the restore waits for it, the insert
// goes through. Then copies from elsewhere: another server's with secrets of
// its own (its token row stays out), dumps that are not the server's kind
// (refused), and an SQLite server's copy moved into PostgreSQL; a restore
// behind a reader, and one killed outright.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFile } = require('node:child_process');
const { promisify } = require('node:util');
const { installed } = require('./support/installed');
const { clusterConfig, databaseEnv, scratchSchema, aloneOnCluster } = require('./support/cluster');
const { until } = require('./support/until');
const { startServer } = require('./support/strapi');
const { agreeStatement, countsAgree } = require('../src/lib/lists/build-lists');
const { MARKS } = require('../src/lib/uploads/ids');

const STATE = process.env.LUMIVANE_TEST_RESTORE_STATE;
const WRITE = process.env.LUMIVANE_TEST_SERVER;
const READ = process.env.LUMIVANE_TEST_SERVER_READ || WRITE;
const TOKEN = process.env.LUMIVANE_ACCESS_TOKEN;
// As the pass gave it: a server in this process sets settings of its own there.
const SHELL = { ...process.env };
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

// The copy as backup.sh makes it, or of the schemas named alone (another server's).
const dumpOf = (cluster, dump, schemas) =>
  run(postgresBin('pg_dump'), ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-Fc', ...(schemas ? [].concat(schemas).flatMap((s) => ['-n', s]) : ['-N', MARKS]), '-f', dump, cluster.database], {
    env: { ...SHELL, PGPASSWORD: cluster.password },
  });

// The PostgreSQL pass's cluster for one restore test, alone on it
// (aloneOnCluster; its session is db) and a folder of its own (dir), or
// null when the test is skipped.
async function onCluster(t, { folder = true } = {}) {
  if (!STATE || !WRITE) {
    t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), against run.sh --postgres --instances 2");
    return null;
  }
  const pg = installed(t, () => require('pg'));
  if (!pg) return null;
  const cluster = clusterConfig(STATE);
  const db = await aloneOnCluster(t, pg, cluster);
  let dir;
  if (folder) {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-restore-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  }
  return { pg, cluster, db, dir };
}

// Unless env names one, in a data folder that records no database (none
// there at all): the pass's own may serve its cluster, and a restore of an
// SQLite copy into it would be a move of that folder.
const NO_FOLDER = path.join(os.tmpdir(), `lumivane-restore-no-folder-${process.pid}`);

function restore(file, env, script = SCRIPT, flags = []) {
  return new Promise((resolve) => {
    const child = spawn(script, [...flags, file], { env: { ...SHELL, LUMIVANE_DATA_DIR: NO_FOLDER, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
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

test('a copy restored beside uploads through both processes, asked to remove the builds after it: first try, no upload answered 500, the lost builds 404 and counted, those acknowledged while it waited among them, the next id above, the totals counted', async (t) => {
  const set = await onCluster(t, { folder: false });
  if (!set) return;
  const { pg, cluster, db } = set;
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
  await dumpOf(cluster, dump);
  const indexes = async () => (await db.query("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' AND tablename = 'dbuilds' ORDER BY indexname")).rows;
  const indexesBefore = await indexes();
  // An upload that took its id before the ones below and commits only once
  // the restore waits: below the highest id the restore's first look sees.
  const early = new pg.Client(cluster);
  await early.connect();
  t.after(() => early.end());
  await early.query('BEGIN');
  const earlyId = (
    await early.query(
      "INSERT INTO public.dbuilds (character, buildinfo, record_digest, verified, official, created_at, updated_at) VALUES ('hutao', $1, 'early', false, false, now(), now()) RETURNING id",
      [JSON.stringify({ note: 'early', run: RUN })],
    )
  ).rows[0].id;
  const lost = [await stored(WRITE, 'ayaka', 'lost 1'), await stored(READ, 'keqing', 'lost 2')];
  assert.ok(Math.min(...lost) > earlyId, `${lost} after ${earlyId}`);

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
    const restored = restore(dump, databaseEnv(cluster), SCRIPT, ['--replace-links']);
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
    await early.query('COMMIT');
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
    for (const id of [...lost, Number(heldId), Number(earlyId)]) assert.strictEqual((await ask(base, 'GET', `/api/dbuilds/${id}`)).status, 404, `lost ${id}`);
  }
  // Every build it removed counted: the lost ones, the held and the early
  // upload, and the uploads acknowledged before it took the tables (those
  // after open).
  const gone = [];
  for (const id of answered) if ((await ask(READ, 'GET', `/api/dbuilds/${id}`)).status === 404) gone.push(id);
  const removed = /; removed ([0-9]+) live builds the copy does not hold \(ids [^)]*\)(; ([0-9]+) of them uploaded after the restore's first look)? \(--replace-links\)$/m.exec(output);
  assert.ok(removed, output);
  assert.strictEqual(Number(removed[1]), lost.length + 2 + gone.length, `${output}\nacknowledged and gone since: ${gone}`);
  assert.ok(Number(removed[3]) >= 2, `the held and the early upload came after the first look: ${output}`);
  const before = Math.max(...lost, Number(heldId), ...answered);
  const next = [await stored(WRITE, 'nahida', 'next 1'), await stored(READ, 'nahida', 'next 2')];
  assert.ok(Math.min(...next) > before, `the uploads after the restore took ${next}; ids up to ${before} were handed out before`);

  assert.ok(countsAgree((await db.query(agreeStatement('public'))).rows), 'every kept total is its builds\'');
  // The lists' indexes, dropped for the rows, are all there again.
  assert.deepStrictEqual(await indexes(), indexesBefore);
  const counted = async (where = '', values = []) => Number((await db.query(`SELECT count(*) AS n FROM public.dbuilds ${where}`, values)).rows[0].n);
  for (const base of [WRITE, READ]) {
    assert.strictEqual(await total(base), await counted());
    for (const character of ['ayaka', skewed[0].character, skewed[1].character]) {
      assert.strictEqual(await total(base, character), await counted('WHERE character = $1', [character]), character);
    }
  }
});

// A restore that fails changes nothing and says why: a copy cut short in its
// data (pg_restore stops), a copy of the tables without their rows (which
// would leave them empty), a check of the operator's on the builds that the
// copy's rows fail (psql stops in their midst, pg_restore's output left
// unread), and another restore at work on the database (one at a time);
// then a database the server has not started on.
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
    name: 'a copy of the tables without their rows',
    prepare: async (dump, db, cluster) =>
      run(postgresBin('pg_dump'), ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-Fc', '--schema-only', '-N', MARKS, '-f', dump, cluster.database], { env: { ...SHELL, PGPASSWORD: cluster.password } }),
    says: /^nothing was restored: the copy holds no COPY data of dbuilds, d_videos, versions \(a dump of backup\.sh's kind has it for each table\)$/m,
  },
  {
    name: "a check the copy's builds fail",
    prepare: async (dump, db) => db.query("ALTER TABLE public.dbuilds ADD CONSTRAINT restore_test_check CHECK (character <> 'ayaka') NOT VALID"),
    undo: (db) => db.query('ALTER TABLE public.dbuilds DROP CONSTRAINT IF EXISTS restore_test_check'),
    says: /violates check constraint "restore_test_check"/,
  },
  {
    name: 'another restore at work',
    prepare: async (dump, db) => db.query("SELECT pg_advisory_lock(hashtext('lumivane restore.sh public'))"),
    undo: (db) => db.query("SELECT pg_advisory_unlock(hashtext('lumivane restore.sh public'))"),
    says: /^another restore is at work on this database: nothing was restored; try again once it has ended$/m,
  },
];

test('a restore that fails part way, or meets another at work, changes nothing and says why', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, db, dir } = set;
  for (const failure of FAILURES) {
    const dump = path.join(dir, 'copy.dump');
    await dumpOf(cluster, dump);
    const after = await stored(WRITE, 'ayaka', `after the copy, ${failure.name}`);
    const totalBefore = await total(READ);
    await failure.prepare(dump, db, cluster);
    try {
      // Asked to remove the build after the copy: each fails on its own fault.
      const { status, output } = await restore(dump, databaseEnv(cluster), SCRIPT, ['--replace-links']);
      assert.strictEqual(status, 1, `${failure.name}: ${output}`);
      assert.match(output, /nothing was restored/, failure.name);
      assert.match(output, failure.says, failure.name);
      // Tried once: only a deadlock is tried again.
      assert.doesNotMatch(output, /deadlock|trying again/, failure.name);
    } finally {
      if (failure.undo) await failure.undo(db);
    }
    assert.strictEqual((await ask(READ, 'GET', `/api/dbuilds/${after}`)).status, 200, failure.name);
    assert.strictEqual(await total(READ), totalBefore, failure.name);
  }
  // A database the server has not started on yet (a new machine's, the
  // server not yet run there): said so, with what to do.
  const { database } = await scratchSchema(t, pg, STATE, 'restore_unstarted');
  const { status, output } = await restore(path.join(dir, 'copy.dump'), database);
  assert.strictEqual(status, 1, output);
  assert.match(output, /^the server's tables are not in the database yet \(schema "restore_unstarted_[0-9a-f]+"\): start the server once \(server\/run\.sh\), then restore$/m);
});

// What a server answers for each build of ids, the videos and the version:
// a share link must open the same after the restore.
async function answers(base, ids) {
  const builds = {};
  for (const id of ids) builds[id] = (await ask(base, 'GET', `/api/dbuilds/${id}`)).text;
  return { builds, videos: (await ask(base, 'GET', '/api/d-videos?pagination[pageSize]=100')).text, version: (await ask(base, 'GET', '/api/version')).text };
}

const nextSaid = (output) => {
  const m = /the next upload takes id ([0-9]+)/.exec(output);
  assert.ok(m, output);
  return Number(m[1]);
};

// Another server's copy over a server with builds of its own: where both
// hold one id with other records, that live share link would open another
// build; refused, saying which, until the operator asks for it.
test("another server's copy, secrets of its own: refused while it would change a live link, then restored with --replace-links beside the processes: the live token's uploads answer 200 at once, its builds open as they did, ids above both", async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, dir } = set;
  const ours = await stored(WRITE, 'ayaka', 'before the other copy');

  // The other server: its own schema and secrets (another API_TOKEN_SALT,
  // so its token row's hash is another), the demo's builds (the same as
  // ours) and three more, the first under the id of ours.
  const { schema, database, client: scratch } = await scratchSchema(t, pg, STATE, 'restore_other');
  const other = await startServer(t, database);
  await scratch.query('SELECT setval($1::regclass, $2)', [`${schema}.dbuilds_id_seq`, ours - 1]);
  const theirs = [];
  for (const n of [1, 2, 3]) theirs.push(await other.upload('hutao', JSON.stringify({ note: `theirs ${n}`, run: RUN })));
  assert.strictEqual(theirs[0], ours, 'the other server took the id of ours');
  const before = await answers(other.base, [1, 2, ...theirs]);
  await other.stop();
  // In a folder of a name with spaces, as an operator's may be.
  fs.mkdirSync(path.join(dir, 'old server'));
  const dump = path.join(dir, 'old server', 'other copy.dump');
  await dumpOf(cluster, dump, schema);

  // Through the operator's command, the database named in the data folder's
  // settings.env alone, as a service's settings are kept.
  const data = path.join(dir, 'data');
  fs.mkdirSync(data, { mode: 0o700 });
  fs.writeFileSync(path.join(data, 'settings.env'), Object.entries(databaseEnv(cluster)).map(([name, value]) => `${name}=${value}\n`).join(''));
  const command = path.join(__dirname, '..', 'restore.sh');
  const live = await answers(READ, [1, 2, ours]);
  const refused = await restore(dump, { LUMIVANE_DATA_DIR: data }, command);
  assert.strictEqual(refused.status, 1, refused.output);
  // The live builds it does not hold (this pass's, after the demo's) would go too.
  assert.match(refused.output, new RegExp(`^nothing was restored: [0-9]+ live builds? \\(ids? [^)]*\\) would be removed: .*; 1 live share link \\(id ${ours}\\) would open another build: .* run again with --replace-links$`, 'm'));
  assert.deepStrictEqual(await answers(READ, [1, 2, ours]), live);

  const { status, output } = await restore(dump, { LUMIVANE_DATA_DIR: data }, command, ['--replace-links']);
  assert.strictEqual(status, 0, output);
  // The demo's builds, seeded at the other server's start, take its times.
  assert.match(
    output,
    new RegExp(`; removed [0-9]+ live builds? the copy does not hold \\(ids? [^)]*\\); 1 live share link \\(id ${ours}\\) now opens the copy's build; changed the createdAt of [0-9]+ live builds \\(ids 1-[^)]*\\) to the copy's; changed the updatedAt of [0-9]+ live builds \\(ids 1-[^)]*\\) to the copy's \\(--replace-links\\)$`, 'm'),
  );
  const next = nextSaid(output);
  assert.ok(next > Math.max(ours, ...theirs), `the next id ${next}; handed out: ours up to ${ours}, theirs up to ${Math.max(...theirs)}`);
  // The first upload through each process, at once.
  const first = await upload(WRITE, 'nahida', 'after the other copy 1');
  const second = await upload(READ, 'nahida', 'after the other copy 2');
  assert.deepStrictEqual([first.status, second.status], [200, 200], `${first.text} ${second.text}`);
  assert.deepStrictEqual([first.id, second.id].sort((a, b) => a - b), [next, next + 1]);
  assert.deepStrictEqual(await answers(READ, [1, 2, ...theirs]), before);
});

// The live builds are compared again under the restore's locks: the
// server's own copy, which its first look finds whole, and two builds
// uploaded while the restore waits for a table, which it would remove.
test("builds uploaded while the restore waits for the tables are seen under its locks: refused, naming them, nothing changed", async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, db, dir } = set;
  const ours = await stored(WRITE, 'ayaka', 'before the racing copy');
  const dump = path.join(dir, 'race.dump');
  await dumpOf(cluster, dump);
  const before = await answers(READ, [ours]);

  // A reader holds the videos: the restore, its copy read, waits for them.
  const reader = new pg.Client(cluster);
  await reader.connect();
  t.after(() => reader.end());
  await reader.query('BEGIN');
  await reader.query('SELECT count(*) FROM public.d_videos');
  const restored = restore(dump, databaseEnv(cluster));
  let racing;
  try {
    const waits = await until(async () => {
      const { rows } = await db.query(
        `SELECT count(*)::int AS n FROM pg_stat_activity a WHERE a.application_name = 'lumivane-restore' AND a.wait_event = 'PgSleep'`,
      );
      return rows[0].n > 0;
    }, 30000);
    assert.ok(waits, 'the restore waits for the videos');
    racing = [await stored(WRITE, 'keqing', 'uploaded while the restore waits 1'), await stored(READ, 'hutao', 'uploaded while the restore waits 2')];
  } finally {
    await reader.query('COMMIT');
  }
  const { status, output } = await restored;
  assert.strictEqual(status, 1, output);
  assert.match(output, new RegExp(`^nothing was restored: 2 live builds \\(ids ${racing[0]}-${racing[1]}\\) would be removed: .*; 2 of them uploaded after the restore's first look\\. To restore it all the same, run again with --replace-links$`, 'm'));
  assert.deepStrictEqual(await answers(READ, [ours]), before);
  for (const id of racing) assert.strictEqual((await ask(READ, 'GET', `/api/dbuilds/${id}`)).status, 200, `racing ${id}`);
});

// The rows are checked on the first reading of the copy and only read on
// the second, under the locks: a copy put in the file's place between the
// two is refused, though its rows would read.
test('a copy replaced between its first reading and the writing, by one whose row no upload could be, is refused, nothing changed', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, db, dir } = set;
  // The server's own copy, uncompressed; then the same with one build's
  // character not a key (its rows stand in the file as pg_restore writes them).
  const dump = path.join(dir, 'copy.dump');
  await run(postgresBin('pg_dump'), ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-Fc', '-Z0', '-N', MARKS, '-f', dump, cluster.database], { env: { ...SHELL, PGPASSWORD: cluster.password } });
  const bytes = fs.readFileSync(dump);
  const at = bytes.indexOf('\tayaka\t{');
  assert.ok(at > 0, 'a build of ayaka in the copy');
  bytes[at + 1] = 'A'.charCodeAt(0);
  const other = path.join(dir, 'other.dump');
  fs.writeFileSync(other, bytes);
  const before = await answers(READ, [1, 2]);

  const reader = new pg.Client(cluster);
  await reader.connect();
  t.after(() => reader.end());
  await reader.query('BEGIN');
  await reader.query('SELECT count(*) FROM public.d_videos');
  const restored = restore(dump, databaseEnv(cluster));
  try {
    const waits = await until(async () => (await db.query("SELECT count(*)::int AS n FROM pg_stat_activity WHERE application_name = 'lumivane-restore' AND wait_event = 'PgSleep'")).rows[0].n > 0, 30000);
    assert.ok(waits, 'the restore waits for the videos');
    fs.renameSync(other, dump);
  } finally {
    await reader.query('COMMIT');
  }
  const { status, output } = await restored;
  assert.strictEqual(status, 1, output);
  assert.match(output, /^nothing was restored: the copy changed while it was restored$/m);
  assert.deepStrictEqual(await answers(READ, [1, 2]), before);
});

// [what the dump holds besides builds like the server's, why it is refused]
const FOREIGN = [
  ['a table of videos with columns of its own', 'CREATE TABLE %S.d_videos (id integer PRIMARY KEY, note text); INSERT INTO %S.d_videos VALUES (1, \'a note\')', /its table "d_videos" has columns this server's has not: "note"/],
  ['a table of another name', 'CREATE TABLE %S.d_video_notes (id integer PRIMARY KEY, note text)', /it holds a table this server has not: "d_video_notes"/],
  ['no builds', 'DROP TABLE %S.dbuilds; CREATE TABLE %S.d_videos (LIKE public.d_videos); INSERT INTO %S.d_videos SELECT * FROM public.d_videos', /it holds no table of builds/],
  // Beside the builds' schema: none of the server's own.
  ['a table of a schema of its own', 'CREATE SCHEMA %S_more; CREATE TABLE %S_more.notes (id integer PRIMARY KEY, note text)', /it holds a table this server has not: "restore_foreign_[0-9a-f]+_more\.notes"/],
];

test('a dump that is not the server\'s kind is refused, the videos and builds as they were', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, dir } = set;
  const { schema, client } = await scratchSchema(t, pg, STATE, 'restore_foreign');
  const kept = await stored(WRITE, 'ayaka', 'before the foreign dumps');
  const before = await answers(READ, [1, kept]);
  try {
    for (const [name, sql, says] of FOREIGN) {
      await client.query(`DROP SCHEMA IF EXISTS ${schema}_more CASCADE; DROP SCHEMA ${schema} CASCADE; CREATE SCHEMA ${schema}`);
      await client.query(`CREATE TABLE ${schema}.dbuilds (LIKE public.dbuilds); INSERT INTO ${schema}.dbuilds SELECT * FROM public.dbuilds`);
      await client.query(sql.replace(/%S/g, schema));
      const dump = path.join(dir, 'foreign.dump');
      await dumpOf(cluster, dump, [schema, `${schema}_more`]);
      const { status, output } = await restore(dump, databaseEnv(cluster));
      assert.strictEqual(status, 1, `${name}: ${output}`);
      assert.match(output, /is not a copy of this server's database/, name);
      assert.match(output, says, name);
      assert.match(output, /Nothing changed/, name);
      assert.deepStrictEqual(await answers(READ, [1, kept]), before, name);
    }
  } finally {
    await client.query(`DROP SCHEMA IF EXISTS ${schema}_more CASCADE`);
  }
});

// A dump crafted to end a table's rows early for psql: a row ending in CR
// LF, then "\.\r\n" (psql ends a COPY there too), then a shell command and
// a table of its own, then a COPY for the rest. Made from a real dump
// (uncompressed, so its rows stand in the file as pg_restore writes them)
// by putting that text in place of a record's filler of the same length.
// Fed to psql as the restore once did (pg_restore's rows without its
// \restrict line), the command runs and the table is made; restore.sh
// refuses it at that row, nothing run, nothing made.
test('a crafted dump whose row ends in CR LF, then "\\.\\r\\n" and commands: psql would run them; restore.sh refuses it, nothing run, no table made, the builds unchanged', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, dir } = set;
  const { schema, client } = await scratchSchema(t, pg, STATE, 'restore_crafted');
  const filler = 'X'.repeat(700);
  await client.query(`CREATE TABLE ${schema}.dbuilds (LIKE public.dbuilds)`);
  await client.query(`INSERT INTO ${schema}.dbuilds (id, character, buildinfo, verified) VALUES (1, 'ayaka', $1, false), (2, 'hutao', '{"n":2}', false), (3, 'keqing', '{"n":3}', false)`, [`{"p":"${filler}"}`]);
  const dump = path.join(dir, 'crafted.dump');
  await run(postgresBin('pg_dump'), ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-Fc', '-Z0', '-n', schema, '-f', dump, cluster.database], { env: { ...SHELL, PGPASSWORD: cluster.password } });
  const data = (await run(postgresBin('pg_restore'), ['--data-only', '-f', '-', dump], { maxBuffer: 1 << 24 })).stdout;
  const header = data.split('\n').find((line) => line.startsWith(`COPY ${schema}.dbuilds `));
  const made = path.join(dir, 'made-by-the-copy');
  const smuggled = `${schema}.smuggled_by_copy`;
  // Row 1's other fields as pg_dump wrote them: the flag, the rest empty.
  const rest = `\tf${'\t\\N'.repeat(8)}`;
  const text = `ok"}${rest}\r\n\\.\r\n\\! touch ${made}\nCREATE TABLE ${smuggled} (n integer);\n${header}\n4\tnahida\t{"p":"`;
  const bytes = fs.readFileSync(dump);
  const at = bytes.indexOf(filler);
  assert.ok(at > 0 && bytes.indexOf(filler, at + 1) === -1, 'the filler stands once in the dump');
  Buffer.from(text.padEnd(filler.length, 'Y')).copy(bytes, at);
  fs.writeFileSync(dump, bytes);

  // As the restore once fed psql.
  const rows = (await run(postgresBin('pg_restore'), ['--data-only', '-f', '-', dump], { maxBuffer: 1 << 24 })).stdout.replace(/^\\(un)?restrict .*\n/gm, '');
  await new Promise((resolve, reject) => {
    const psql = spawn(postgresBin('psql'), ['-X', '-q', '-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-d', cluster.database], { env: { ...SHELL, PGPASSWORD: cluster.password }, stdio: ['pipe', 'ignore', 'ignore'] });
    psql.on('error', reject);
    psql.on('close', resolve);
    psql.stdin.end(rows);
  });
  const tableMade = async () => (await client.query('SELECT to_regclass($1) IS NOT NULL AS made', [smuggled])).rows[0].made;
  assert.ok(fs.existsSync(made) && (await tableMade()), 'psql ran the command and made the table');
  fs.rmSync(made);
  await client.query(`DROP TABLE ${smuggled}`);

  const kept = await stored(WRITE, 'ayaka', 'before the crafted dump');
  const before = await answers(READ, [1, 2, 3, kept]);
  const totalBefore = await total(READ);
  const { status, output } = await restore(dump, databaseEnv(cluster));
  assert.strictEqual(status, 1, output);
  assert.match(output, /^nothing was restored: the copy's data for dbuilds, its row 1 \(a line of COPY's text format\), holds a raw carriage return$/m);
  assert.ok(!fs.existsSync(made), 'the command ran');
  assert.ok(!(await tableMade()), 'the table was made');
  assert.deepStrictEqual(await answers(READ, [1, 2, 3, kept]), before);
  assert.strictEqual(await total(READ), totalBefore);
});

// Dumps whose builds' data holds more than one table's rows: a line \. after
// row 1 and then rows (COPY ends its data at that line, and the rows after
// it were once dropped in silence, "restored 1 builds" of 4), and the same
// after a second COPY header of the builds. Made from a real dump as above.
const TWICE = [
  ['a line \\. inside the rows', () => '', /^nothing was restored: the copy's data for dbuilds, its row 2 \(a line of COPY's text format\), is \\\. \(the end of the rows\) with more lines after it$/m],
  ['the builds\' data twice', (header) => `${header}\n`, /^nothing was restored: the copy's data for "restore_twice_[0-9a-f]+\.dbuilds" comes twice$/m],
];

test('a dump whose builds\' rows go on after a line \\. or come twice is refused, naming where, the builds unchanged', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, dir } = set;
  const { schema, client } = await scratchSchema(t, pg, STATE, 'restore_twice');
  const filler = 'X'.repeat(300);
  await client.query(`CREATE TABLE ${schema}.dbuilds (LIKE public.dbuilds)`);
  await client.query(`INSERT INTO ${schema}.dbuilds (id, character, buildinfo, verified) VALUES (1, 'ayaka', $1, false), (2, 'hutao', '{"n":2}', false), (3, 'keqing', '{"n":3}', false)`, [`{"p":"${filler}"}`]);
  const made = path.join(dir, 'made.dump');
  await run(postgresBin('pg_dump'), ['-h', cluster.host, '-p', String(cluster.port), '-U', cluster.user, '-Fc', '-Z0', '-n', schema, '-f', made, cluster.database], { env: { ...SHELL, PGPASSWORD: cluster.password } });
  const data = (await run(postgresBin('pg_restore'), ['--data-only', '-f', '-', made], { maxBuffer: 1 << 24 })).stdout;
  const header = data.split('\n').find((line) => line.startsWith(`COPY ${schema}.dbuilds `));
  const rest = `\tf${'\t\\N'.repeat(8)}`;
  const kept = await stored(WRITE, 'ayaka', 'before the dumps of rows after their end');
  const before = await answers(READ, [1, 2, 3, kept]);
  const totalBefore = await total(READ);
  for (const [name, between, says] of TWICE) {
    const bytes = fs.readFileSync(made);
    const at = bytes.indexOf(filler);
    Buffer.from(`ok"}${rest}\n\\.\n${between(header)}4\tnahida\t{"p":"`.padEnd(filler.length, 'Y')).copy(bytes, at);
    const dump = path.join(dir, 'twice.dump');
    fs.writeFileSync(dump, bytes);
    // pg_restore gives every row: 1, then the four lines, then 2 and 3.
    const rows = (await run(postgresBin('pg_restore'), ['--data-only', '-f', '-', dump], { maxBuffer: 1 << 24 })).stdout;
    assert.match(rows, /^4\tnahida\t\{"p":"Y+"\}\tf\t/m, name);
    const { status, output } = await restore(dump, databaseEnv(cluster));
    assert.strictEqual(status, 1, `${name}: ${output}`);
    assert.match(output, says, name);
    assert.deepStrictEqual(await answers(READ, [1, 2, 3, kept]), before, name);
    assert.strictEqual(await total(READ), totalBefore, name);
  }
});

// [the copy, what it is refused for]. The id bound leaves uploads a million
// ids: a copy whose builds, id sequence or mark come nearer is refused; so
// is one whose videos do (their sequence would follow them there).
const BOUND = 2147483647;
const NEAR = [
  ['a dump holding a build of id 2147483647', { ids: [5, BOUND] }, /its table dbuilds holds id 2147483647, which leaves fewer than 1000000 ids below the bound 2147483647/],
  ['a dump whose id sequence stands a million short of the bound', { ids: [5], sequence: BOUND - 999999 }, /its builds' id sequence \(or mark\) holds id 2146483648, which leaves fewer/],
  ['a dump holding a video of id 2147483000', { ids: [5], videos: [6, BOUND - 647] }, /its table d_videos holds id 2147483000, which leaves fewer/],
  ['an SQLite copy whose COPY.ids mark is 2147000000', { sqlite: true, mark: 2147000000 }, /its mark \S+\.ids holds id 2147000000, which leaves fewer/],
];

test('a copy whose ids leave fewer than a million below the bound is refused, saying why, nothing changed; uploads go on', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, db, dir } = set;
  const { schema, client } = await scratchSchema(t, pg, STATE, 'restore_bound');
  const kept = await stored(WRITE, 'ayaka', 'before the copies near the bound');
  const before = await answers(READ, [1, kept]);
  const mark = async () => (await db.query(`SELECT last_id FROM ${MARKS}.handed_out WHERE table_name = 'public.dbuilds'`)).rows[0].last_id;
  const markBefore = await mark();
  for (const [name, copy, says] of NEAR) {
    let file;
    if (copy.sqlite) {
      const Database = require('better-sqlite3');
      file = path.join(dir, 'near.db');
      fs.rmSync(file, { force: true });
      const sqlite = new Database(file);
      sqlite.exec("CREATE TABLE dbuilds (id integer PRIMARY KEY AUTOINCREMENT, character varchar(255), buildinfo text, verified boolean); INSERT INTO dbuilds VALUES (5, 'ayaka', '{\"n\":5}', 0)");
      sqlite.close();
      fs.writeFileSync(`${file}.ids`, `${copy.mark}\n`);
    } else {
      await client.query(`DROP TABLE IF EXISTS ${schema}.dbuilds, ${schema}.d_videos; CREATE TABLE ${schema}.dbuilds (LIKE public.dbuilds); CREATE SEQUENCE IF NOT EXISTS ${schema}.dbuilds_id_seq AS integer`);
      if (copy.videos) {
        await client.query(`CREATE TABLE ${schema}.d_videos (LIKE public.d_videos)`);
        for (const id of copy.videos) await client.query(`INSERT INTO ${schema}.d_videos (id, title) VALUES ($1, $2)`, [id, `video ${id}`]);
      }
      for (const id of copy.ids) await client.query(`INSERT INTO ${schema}.dbuilds (id, character, buildinfo, verified) VALUES ($1, 'ayaka', $2, false)`, [id, `{"n":${id}}`]);
      await client.query('SELECT setval($1::regclass, $2)', [`${schema}.dbuilds_id_seq`, copy.sequence || 1]);
      file = path.join(dir, 'near.dump');
      await dumpOf(cluster, file, schema);
    }
    const { status, output } = await restore(file, databaseEnv(cluster));
    assert.strictEqual(status, 1, `${name}: ${output}`);
    assert.match(output, /^nothing was restored: /m, name);
    assert.match(output, says, name);
    assert.deepStrictEqual(await answers(READ, [1, kept]), before, name);
    assert.strictEqual(await mark(), markBefore, name);
  }
  assert.ok((await stored(WRITE, 'nahida', 'after the copies near the bound')) > kept);
});

// [what, the change to a live build's row in a copy of every live build,
// the field said]: what the share page and the app show beside the record.
const SHOWN = [
  ['its verified flag', 'verified = NOT verified', 'verified flag'],
  ['its official flag', 'official = NOT coalesce(official, false)', 'official flag'],
  ['a title given', "c_ntitle = 'Freeze team'", 'title'],
  ['its text in another letter case', "c_ninfo = 'Low ER'", 'text'],
  ['its date of upload a millisecond later', "created_at = created_at + interval '1 millisecond'", 'createdAt'],
  ['its date of change a day earlier', "updated_at = updated_at - interval '1 day'", 'updatedAt'],
];

test('a copy holding a live build with another verified or official flag, title, text or time is refused unless asked, naming it, nothing changed; asked, it says what it changed', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, db, dir } = set;
  const { schema, client } = await scratchSchema(t, pg, STATE, 'restore_shown');
  const kept = await stored(WRITE, 'ayaka', 'before the copies of other fields');
  await db.query("UPDATE public.dbuilds SET c_ninfo = 'low ER' WHERE id = $1", [kept]);
  const before = await answers(READ, [1, kept]);
  const dump = path.join(dir, 'shown.dump');
  const copyWith = async (change) => {
    await client.query(`DROP TABLE IF EXISTS ${schema}.dbuilds; CREATE TABLE ${schema}.dbuilds (LIKE public.dbuilds); INSERT INTO ${schema}.dbuilds SELECT * FROM public.dbuilds`);
    await client.query(`UPDATE ${schema}.dbuilds SET ${change} WHERE id = $1`, [kept]);
    await dumpOf(cluster, dump, schema);
  };
  for (const [what, change, field] of SHOWN) {
    await copyWith(change);
    const { status, output } = await restore(dump, databaseEnv(cluster));
    assert.strictEqual(status, 1, `${what}: ${output}`);
    assert.match(output, new RegExp(`^nothing was restored: the ${field} of 1 live build \\(id ${kept}\\) would change: the copy holds it with another\\. To restore it all the same, run again with --replace-links$`, 'm'), what);
    assert.deepStrictEqual(await answers(READ, [1, kept]), before, what);
  }
  // The same builds, field for field: nothing to ask.
  await copyWith('c_ninfo = c_ninfo');
  const same = await restore(dump, databaseEnv(cluster));
  assert.strictEqual(same.status, 0, same.output);
  await copyWith("c_ntitle = 'Freeze team'");
  const asked = await restore(dump, databaseEnv(cluster), SCRIPT, ['--replace-links']);
  assert.strictEqual(asked.status, 0, asked.output);
  assert.match(asked.output, new RegExp(`; changed the title of 1 live build \\(id ${kept}\\) to the copy's \\(--replace-links\\)$`, 'm'));
  const shown = await ask(READ, 'GET', `/api/dbuilds/${kept}`);
  assert.deepStrictEqual([shown.json.data.attributes.CNtitle, shown.json.data.attributes.CNinfo], ['Freeze team', 'low ER']);
});

// [a copy's builds table made with other types, its row, the refusal]: each
// value read by the live column's kind, each row checked as an upload.
const ROW_FAULTS = [
  ['a character not a key', "(7, 'Ayaka', '{}', 'f', NULL)", /row of dbuilds with id 7, column character: refused as an upload: bad "character"/],
  ['a record of an array', "(8, 'ayaka', '[1, 2]', 'f', NULL)", /row of dbuilds with id 8, column buildinfo: refused as an upload: "buildinfo" is not an object/],
  ['a record not JSON', "(9, 'ayaka', '{\"a\":', 'f', NULL)", /row of dbuilds with id 9, column buildinfo: refused as an upload: "buildinfo" is not JSON/],
  ['a flag of yes', "(10, 'ayaka', '{}', 'yes', NULL)", /row of dbuilds with id 10, column verified: "yes" is not true or false/],
  ['an id not whole', "('11.5', 'ayaka', '{}', 'f', NULL)", /row of dbuilds, column id: "11\.5" is not an id/],
  ['an id past the bound', "('2147483648', 'ayaka', '{}', 'f', NULL)", /row of dbuilds, column id: 2147483648 is not an id from 1 to 2147483647/],
  ['a date not a date', "(12, 'ayaka', '{}', 'f', 'yesterday')", /row of dbuilds with id 12, column updated_at: "yesterday" is no time/],
  ['no flag', "(13, 'ayaka', '{}', NULL, NULL)", /row of dbuilds with id 13, column verified: is empty/],
];

test("a copy whose builds' columns are of other types gives rows only: a row no upload could be refuses the whole copy, naming it, nothing changed", async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, dir } = set;
  const { schema, client } = await scratchSchema(t, pg, STATE, 'restore_rows');
  const kept = await stored(WRITE, 'ayaka', 'before the copies of bad rows');
  const before = await answers(READ, [1, kept]);
  const totalBefore = await total(READ);
  const dump = path.join(dir, 'rows.dump');
  for (const [name, row, says] of ROW_FAULTS) {
    // A good row first: the refusal comes at the bad one, after it.
    await client.query(`DROP TABLE IF EXISTS ${schema}.dbuilds; CREATE TABLE ${schema}.dbuilds (id text, character text, buildinfo text, verified text, updated_at text)`);
    await client.query(`INSERT INTO ${schema}.dbuilds VALUES (1, 'ayaka', '{"good":1}', 't', '2026-01-02 03:04:05.678'), ${row}`);
    await dumpOf(cluster, dump, schema);
    const { status, output } = await restore(dump, databaseEnv(cluster));
    assert.strictEqual(status, 1, `${name}: ${output}`);
    assert.match(output, /^nothing was restored: the copy's row of dbuilds/m, name);
    assert.match(output, says, name);
    assert.deepStrictEqual(await answers(READ, [1, kept]), before, name);
    assert.strictEqual(await total(READ), totalBefore, name);
  }
});

test('an SQLite server\'s copy moved into PostgreSQL: every build under its id byte for byte, the videos, the version, the totals counted, ids above its mark', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, db, dir } = set;
  const Database = require('better-sqlite3');

  // The SQLite server: the demo's content, records whose text COPY must
  // escape, flags and titles set, a version of the maker's.
  const copy = path.join(dir, 'lumivane.db');
  const sqlite = await startServer(t, { DATABASE_FILENAME: copy });
  const records = ['tab\there', 'lines\nand\r\nreturns', 'back\\slash \\N \\. \\t', '漢字 “quotes” \'single\' ☃', `${'x'.repeat(4000)}\u00e9`];
  const ids = [];
  for (const [k, text] of records.entries()) ids.push(await sqlite.upload(['hutao', 'keqing'][k % 2], JSON.stringify({ text, run: RUN })));
  const builds = sqlite.app.db.query('api::dbuild.dbuild');
  await builds.update({ where: { id: ids[0] }, data: { verified: true, official: true, CNtitle: '标题\t一', CNinfo: 'info\nline two' } });
  await builds.update({ where: { id: ids[1] }, data: { verified: true } });
  // The version's row, as content.sh version set makes it.
  const versions = sqlite.app.db.query('api::version.version');
  const version = await versions.findOne({});
  if (version) await versions.update({ where: { id: version.id }, data: { version: '2.7.1' } });
  else await versions.create({ data: { version: '2.7.1' } });
  // A video under an id far above any the live server gave: the videos
  // added after the move take ids above it.
  const { rows: [given] } = await db.query("SELECT coalesce(pg_sequence_last_value(pg_get_serial_sequence('public.d_videos', 'id')::regclass), 0) AS n");
  const late = Number(given.n) + 900;
  await sqlite.app.db.connection('d_videos').insert({ id: late, title: 'added late', created_at: new Date(), updated_at: new Date() });
  const all = (await builds.findMany({ select: ['id'] })).map((b) => b.id);
  const totals = {};
  for (const character of ['', 'hutao', 'keqing']) totals[character] = await total(sqlite.base, character);
  const before = await answers(sqlite.base, all);
  await sqlite.stop();
  // The old server's mark, given beside the copy: ids up to it were handed
  // out, above the copy's builds and every id the live server handed out.
  const { rows: [live] } = await db.query(`SELECT last_id FROM ${MARKS}.handed_out WHERE table_name = 'public.dbuilds'`);
  const mark = Math.max(...all, Number(live.last_id)) + 7;
  fs.writeFileSync(`${copy}.ids`, `${mark}\n`);
  const check = new Database(copy, { readonly: true });
  const rows = check.prepare('SELECT count(*) AS n FROM dbuilds').get().n;
  check.close();

  // The live database holds builds of the earlier tests under the copy's ids.
  const { status, output } = await restore(copy, databaseEnv(cluster), SCRIPT, ['--replace-links']);
  assert.strictEqual(status, 0, output);
  assert.match(output, new RegExp(`^restored ${rows} builds and [0-9]+ videos from `));
  const next = nextSaid(output);
  assert.strictEqual(next, mark + 1);
  assert.deepStrictEqual(await answers(READ, all), before);
  for (const [character, n] of Object.entries(totals)) assert.strictEqual(await total(READ, character), n, `the total of ${character || 'all'}`);
  assert.ok(countsAgree((await db.query(agreeStatement('public'))).rows), "every kept total is its builds'");
  assert.strictEqual(await stored(WRITE, 'nahida', 'after the move'), next);
  await db.query('BEGIN');
  try {
    const { rows: [video] } = await db.query("INSERT INTO public.d_videos (title) VALUES ('after the move') RETURNING id");
    assert.ok(video.id > late, `a video added after the move took id ${video.id}`);
  } finally {
    await db.query('ROLLBACK');
  }
});

// An SQLite copy of builds alone, more than a statement's batch of them,
// into a server's tables in a schema of the test's own: every build in,
// under its id, the batches' edges too; the videos, which the copy has not,
// stay the server's; the links to the old server's admin users left empty.
test("an SQLite copy of 2,345 builds and no videos: every build under its id, the server's videos kept, said so", async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, dir } = set;
  const { schema, client, database } = await scratchSchema(t, pg, STATE, 'restore_many');
  const other = await startServer(t, database);
  await other.stop();
  const videos = async () => (await client.query(`SELECT * FROM ${schema}.d_videos ORDER BY id`)).rows;
  const videosBefore = await videos();
  assert.ok(videosBefore.length > 0, 'the server has videos');
  const Database = require('better-sqlite3');
  const file = path.join(dir, 'many.db');
  const sqlite = new Database(file);
  sqlite.exec('CREATE TABLE dbuilds (id integer PRIMARY KEY AUTOINCREMENT, character varchar(255), buildinfo text, verified boolean, created_by_id integer, updated_by_id integer)');
  const insert = sqlite.prepare('INSERT INTO dbuilds VALUES (?, ?, ?, ?, 7, 8)');
  const COUNT = 2345;
  const recordOf = (id) => JSON.stringify({ n: id, run: RUN });
  sqlite.transaction(() => {
    for (let id = 1; id <= COUNT; id++) insert.run(id, ['ayaka', 'hutao', 'keqing'][id % 3], recordOf(id), id % 7 === 0 ? 1 : 0);
  })();
  // In WAL mode, as a server's database is: read, it gets a -wal and -shm.
  sqlite.pragma('journal_mode = WAL');
  sqlite.close();
  // The server's demo builds hold the copy's first ids.
  const { status, output } = await restore(file, databaseEnv(cluster, schema), SCRIPT, ['--replace-links']);
  assert.strictEqual(status, 0, output);
  assert.match(output, new RegExp(`^restored ${COUNT} builds \\(the copy holds no videos: the server's stay\\) from `, 'm'));
  assert.strictEqual(nextSaid(output), COUNT + 1);
  const { rows } = await client.query(`SELECT id, buildinfo, verified, created_by_id, updated_by_id FROM ${schema}.dbuilds ORDER BY id`);
  assert.strictEqual(rows.length, COUNT);
  rows.forEach((row, k) => assert.deepStrictEqual(Object.values(row), [k + 1, recordOf(k + 1), (k + 1) % 7 === 0, null, null], `build ${k + 1}`));
  assert.deepStrictEqual(await videos(), videosBefore);
  assert.deepStrictEqual(fs.readdirSync(dir), ['many.db'], 'the copy left as it was found');
});

// Another session holding a table the restore replaces (a reader in a long
// transaction, as pg_dump is for its whole run): each round waits a moment
// for it, then lets go of everything it took, so requests go on, and tries
// again; once the reader ends, the restore goes through.
test('a restore behind a session holding a table lets go of its locks each round and goes through once the session ends', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, db, dir } = set;
  const dump = path.join(dir, 'copy.dump');
  await dumpOf(cluster, dump);
  // The restore's session: what it waits for, and whether it holds the builds.
  const restoring = async () =>
    (
      await db.query(
        `SELECT a.pid, a.wait_event_type AS waits, exists (SELECT 1 FROM pg_locks l WHERE l.pid = a.pid AND l.relation = 'public.dbuilds'::regclass AND l.granted) AS holds
         FROM pg_stat_activity a WHERE a.application_name = 'lumivane-restore'`,
      )
    ).rows[0];
  // Two readers: of the builds, which the round waits for, and of the
  // videos, which it tries for without waiting while it holds the builds.
  const readers = {};
  t.after(() => Promise.all(Object.values(readers).map((reader) => reader.end())));
  for (const table of ['dbuilds', 'd_videos']) {
    readers[table] = new pg.Client(cluster);
    await readers[table].connect();
    await readers[table].query('BEGIN');
    await readers[table].query(`SELECT count(*) FROM public.${table}`);
  }
  // Named by a URL with the password as a parameter: no program started
  // has it on its command line (support/record-calls.js notes them), and
  // none is an interpreter of SQL.
  const calls = path.join(dir, 'calls');
  const secret = encodeURIComponent(cluster.password);
  const url = `postgresql://${cluster.user}@/${cluster.database}?host=${encodeURIComponent(cluster.host)}&password=${secret}`;
  const restored = restore(dump, { DATABASE_CLIENT: 'postgres', DATABASE_URL: url, NODE_OPTIONS: `--require ${path.join(__dirname, 'support', 'record-calls.js')}`, LUMIVANE_TEST_CALLS: calls });
  try {
    // [the reader met, how the restore meets it]
    const rounds = [
      ['dbuilds', (session) => session.waits === 'Lock'],
      ['d_videos', (session) => session.holds],
    ];
    for (const [table, meets] of rounds) {
      const met = await until(async () => {
        const session = await restoring();
        return session && meets(session);
      }, 30000);
      assert.ok(met, `${table}: the restore met the reader`);
      // Then a moment holding nothing of the builds and waiting for nothing.
      const letGo = await until(async () => {
        const session = await restoring();
        return session && session.waits !== 'Lock' && !session.holds;
      }, 15000);
      assert.ok(letGo, `${table}: the restore let go within a round`);
      await readers[table].query('COMMIT');
    }
  } finally {
    for (const reader of Object.values(readers)) await reader.query('ROLLBACK').catch(() => {});
  }
  const { status, output } = await restored;
  assert.strictEqual(status, 0, output);
  assert.match(output, /^restored /m);
  assert.doesNotMatch(output, /trying again/);
  const programs = fs.readFileSync(calls, 'utf8').trim().split('\n').map((line) => JSON.parse(line)).filter((c) => c.started);
  assert.ok(programs.some((c) => /pg_restore$/.test(c.started[0])), JSON.stringify(programs));
  assert.ok(!programs.some((c) => /psql$/.test(c.started[0])), JSON.stringify(programs));
  for (const c of programs) assert.ok(!c.started.some((arg) => arg.includes(cluster.password) || arg.includes(secret)), `the password in ${c.started.join(' ')}`);
});

// A restore killed outright (kill -9, the system out of memory) once the
// rows are in, the indexes made again and the ids moved, just before its
// COMMIT (support/killed-at-end.js): its session ends with it and none of
// it is committed.
test('a restore killed outright once the rows are sent changes nothing', async (t) => {
  const set = await onCluster(t);
  if (!set) return;
  const { pg, cluster, dir } = set;
  // A server's tables in a schema of the test's own.
  const { schema, client, database } = await scratchSchema(t, pg, STATE, 'restore_killed');
  const other = await startServer(t, database);
  await other.stop();
  const dump = path.join(dir, 'copy.dump');
  await dumpOf(cluster, dump, schema);
  // What a restore that changed nothing leaves: the content since the copy,
  // the lists' indexes, the count triggers on.
  await client.query(`DELETE FROM ${schema}.dbuilds WHERE id % 2 = 0`);
  const state = async () =>
    (
      await client.query(
        `SELECT (SELECT count(*) FROM ${schema}.dbuilds)::int AS builds, (SELECT count(*) FROM ${schema}.d_videos)::int AS videos,
                (SELECT count(*) FROM pg_indexes WHERE schemaname = $1 AND tablename = 'dbuilds')::int AS indexes,
                (SELECT count(*) FROM pg_trigger WHERE tgrelid = $2::regclass AND NOT tgisinternal AND tgenabled <> 'D')::int AS triggers`,
        [schema, `${schema}.dbuilds`],
      )
    ).rows[0];
  const before = await state();
  const hook = { NODE_OPTIONS: `--require ${path.join(__dirname, 'support', 'killed-at-end.js')}`, LUMIVANE_TEST_KILLED_AT: 'COMMIT' };
  const { output } = await restore(dump, { ...databaseEnv(cluster, schema), ...hook });
  assert.match(output, /ended by SIGKILL/);
  // The session ends once the server notices its client gone (within a second).
  const gone = await until(async () => (await client.query("SELECT count(*)::int AS n FROM pg_stat_activity WHERE application_name = 'lumivane-restore'")).rows[0].n === 0, 30000);
  assert.ok(gone, "the restore's session still runs");
  assert.deepStrictEqual(await state(), before);
});
