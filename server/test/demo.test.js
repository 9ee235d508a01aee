// node --test server/test: the demo content as an operator meets it, with
// run.sh, stop.sh and content.sh of a copy of server/ (a state folder of its
// own, a free port, the install this checkout uses). A bare start leaves a
// new database empty and answers the release's version; --demo seeds only a
// database that never held a build or a video; what content.sh removed stays
// removed across stop.sh and run.sh, and across kill -9 and run.sh. On
// PostgreSQL (dev.sh's pass names run.sh's cluster), with servers in the test
// process on a schema of the test's own: a video added and removed keeps the
// demo out as well.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { installed } = require('./support/installed');
const { until } = require('./support/until');
const { copyServer, freePort, runCommand, startServer, SERVER } = require('./support/strapi');
const { scratchSchema } = require('./support/cluster');
const { RELEASE } = require('../src/lib/data/version');

const command = (dir, name, args, env) => runCommand(dir, name, args, env, { cwd: os.tmpdir(), ms: 300000 });

test('a bare start leaves a new database empty; --demo seeds only a database that never held content; the demo removed stays removed across stop.sh and kill -9', async (t) => {
  if (process.env.LUMIVANE_TEST_PG_STATE) return t.skip('tried in the pass on SQLite');
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-demo-'));
  const dir = path.join(work, 'server');
  copyServer(dir);
  t.after(async () => {
    await command(dir, 'stop.sh', ['--sqlite'], process.env);
    fs.rmSync(work, { recursive: true, force: true });
  });
  const port = await freePort();
  const token = crypto.randomBytes(32).toString('hex');
  const env = { ...process.env, LUMIVANE_SERVER_CACHE: path.dirname(path.dirname(modules)), LUMIVANE_SERVER_PORT: String(port), LUMIVANE_ACCESS_TOKEN: token };
  for (const name of Object.keys(env)) if (/^(DATABASE_|LUMIVANE_(DATA_DIR|SEED|UPLOAD|MAX|CONNECTIONS|PROXY|LOG))/.test(name)) delete env[name];
  const base = `http://127.0.0.1:${port}`;
  const get = async (query) => (await fetch(`${base}${query}`)).json();
  // Every item of a list, page by page as the app reads it (24 a page).
  const all = async (list) => {
    const ids = [];
    for (let page = 1; ; ++page) {
      const { data, meta } = await get(`/api/${list}?sort[0]=updatedAt%3Adesc&pagination[page]=${page}&pagination[pageSize]=24`);
      ids.push(...data.map((item) => item.id));
      if (page >= meta.pagination.pageCount) {
        assert.strictEqual(meta.pagination.total, ids.length, list);
        return ids.sort((a, b) => a - b);
      }
    }
  };
  // What the app sees: the videos' ids, the builds' ids and the version.
  const seen = async () => ({ videos: await all('d-videos'), builds: await all('dbuilds'), version: (await get('/api/version')).data.attributes.version });
  const run = async (name, ...args) => {
    const done = await command(dir, name, args, env);
    assert.strictEqual(done.status, 0, `${name} ${args.join(' ')}: ${done.stdout}${done.stderr}`);
    return done.stdout;
  };
  const upload = async (character) => {
    const res = await fetch(`${base}/api/dbuilds/`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ data: { character, buildinfo: JSON.stringify({ character, note: "a player's" }) } }),
    });
    const text = await res.text();
    assert.strictEqual(res.status, 200, text);
    return JSON.parse(text).data.id;
  };
  const upTo = (n) => Array.from({ length: n }, (_, i) => i + 1);

  // For players: nothing but a version, and no word of a demo.
  assert.doesNotMatch(await run('run.sh'), /demo content/);
  assert.deepStrictEqual(await seen(), { videos: [], builds: [], version: RELEASE });
  // A video added and removed: the database has held content.
  const added = await run('content.sh', 'video', 'add', '--title', 'First', '--user', 'maker', '--link', 'https://video.example/first', '--image', 'https://img.example/first.png');
  await run('content.sh', 'video', 'remove', /^video ([0-9]+) added/.exec(added)[1]);
  await run('stop.sh');
  assert.match(await run('run.sh', '--demo'), /^demo content: not seeded, this database holds or has held builds or videos/m);
  assert.deepStrictEqual(await seen(), { videos: [], builds: [], version: RELEASE });
  // A player's build under the id of the demo's first, of its character: not the demo's.
  assert.strictEqual(await upload('ganyu'), 1);
  assert.strictEqual(await run('content.sh', 'demo', 'remove'),
    "no demo videos in this database\nno demo builds in this database\n  kept build 1: under the demo's ids, but not what the demo made (changed since, or not the demo's)\n");
  assert.deepStrictEqual(await seen(), { videos: [], builds: [1], version: RELEASE });

  // Ended outright, as by a crash: its last writes are still in data.db-wal,
  // which --fresh reads and removes with data.db.
  const crash = async () => {
    const crashed = Number(fs.readFileSync(path.join(dir, '.tmp', 'server.pid'), 'utf8'));
    process.kill(crashed, 'SIGKILL');
    assert.ok(await until(() => !fs.existsSync(`/proc/${crashed}`) || / Z /.test(fs.readFileSync(`/proc/${crashed}/stat`, 'utf8').replace(/^.*\)/, ')'))), `pid ${crashed} still runs after kill -9`);
    assert.ok(fs.statSync(path.join(dir, '.tmp', 'data.db-wal')).size > 0, 'no WAL left by the crash');
  };
  await crash();
  // --fresh over a player's build, said as "never held any" and replaced by
  // the demo's under its id before: refused, naming it, the build as uploaded.
  const files = () => Object.fromEntries(['data.db', 'data.db-wal', 'data.db.ids'].map((f) => [f, fs.readFileSync(path.join(dir, '.tmp', f)).toString('base64')]));
  const before = files();
  const refused = await command(dir, 'run.sh', ['--fresh'], env);
  assert.strictEqual(refused.status, 1, `${refused.stdout}${refused.stderr}`);
  assert.match(refused.stderr, /^run\.sh --fresh would remove the 1 build \(id 1\) this database holds, and hand their ids out again: .* run again with --fresh --replace-links to remove them; or start without --fresh\. Nothing changed$/m);
  assert.deepStrictEqual(files(), before);
  assert.deepStrictEqual((await command(dir, 'run.sh', ['--replace-links'], env)).status, 2);
  await run('run.sh');
  const opened = (await get('/api/dbuilds/1')).data.attributes;
  assert.deepStrictEqual([opened.character, JSON.parse(opened.buildinfo).note], ['ganyu', "a player's"]);
  assert.strictEqual(await upload('xiao'), 2);
  const serving = fs.readFileSync(path.join(dir, '.tmp', 'server.pid'), 'utf8');
  // --fresh beside the running server, which it cannot empty, or on a
  // database run elsewhere, which it never empties: refused, non-zero,
  // saying so; nothing changed.
  for (const [label, more, status, said] of [
    ['beside the running server', {}, 1, /^the data folder's server already runs \(pid [0-9]+\) on port [0-9]+: --fresh made no fresh database beside it; stop it first \(server\/stop\.sh\), or run\.sh --restart --fresh$/m],
    ['on a database run elsewhere', { DATABASE_CLIENT: 'postgres', DATABASE_HOST: path.join(dir, 'no-cluster') }, 2, /^--fresh empties only run\.sh's own database \(SQLite, or the cluster of --postgres\), not one run elsewhere/m],
  ]) {
    const refused = await command(dir, 'run.sh', ['--fresh', '--replace-links'], { ...env, ...more });
    assert.strictEqual(refused.status, status, `${label}: ${refused.stdout}${refused.stderr}`);
    assert.match(refused.stderr, said, label);
  }
  assert.deepStrictEqual(await seen(), { videos: [], builds: [1, 2], version: RELEASE });
  // Over a running server the refusal comes before the stop: the players'
  // server goes on answering, the same process, its builds as they were.
  const restart = await command(dir, 'run.sh', ['--restart', '--fresh'], env);
  assert.strictEqual(restart.status, 1, `${restart.stdout}${restart.stderr}`);
  assert.deepStrictEqual(await seen().catch((e) => `${e.cause ? e.cause.code : e.message}: ${restart.stderr}`), { videos: [], builds: [1, 2], version: RELEASE });
  assert.strictEqual(fs.readFileSync(path.join(dir, '.tmp', 'server.pid'), 'utf8'), serving);
  assert.match(restart.stderr, /^run\.sh --fresh would remove the 2 builds \(ids 1-2\) this database holds, .* Nothing changed$/m);
  // Given the flag, it says what it removed.
  await crash();
  const fresh = await run('run.sh', '--fresh', '--replace-links');
  assert.match(fresh, /^--fresh removed the 2 builds \(ids 1-2\) the database held \(--replace-links\)$/m);
  assert.match(fresh, /^demo content: seeded 31 builds and 30 videos/m);
  assert.deepStrictEqual(await seen(), { videos: upTo(30), builds: upTo(31), version: RELEASE });
  const player = await upload('hutao');
  assert.strictEqual(await run('content.sh', 'demo', 'remove'), "removed the demo's 30 videos: ids 1-30\nremoved the demo's 31 builds: ids 1-31\n");
  const left = { videos: [], builds: [player], version: RELEASE };
  assert.deepStrictEqual(await seen(), left);

  await run('stop.sh');
  assert.match(await run('run.sh', '--demo'), /^demo content: not seeded/m);
  assert.deepStrictEqual(await seen(), left);
  const pid = Number(fs.readFileSync(path.join(dir, '.tmp', 'server.pid'), 'utf8'));
  process.kill(pid, 'SIGKILL');
  // Gone, or a zombie until its parent reaps it: either is no server to run.sh.
  const gone = () => !fs.existsSync(`/proc/${pid}`) || / Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\)/, ')'));
  assert.ok(await until(gone), `pid ${pid} still runs after kill -9`);
  await run('run.sh', '--demo');
  assert.deepStrictEqual(await seen(), left);
});

test('on PostgreSQL a start with the demo seeds none into a database that has held a video, removed since', async (t) => {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  const { client, schema, database } = await scratchSchema(t, pg, state, 'demo_test');
  const seen = async (base) => {
    const get = async (list) => (await (await fetch(`${base}/api/${list}?pagination[pageSize]=24`)).json()).meta.pagination.total;
    return { videos: await get('d-videos'), builds: await get('dbuilds') };
  };
  const bare = await startServer(t, { ...database, LUMIVANE_SEED: '0' });
  assert.deepStrictEqual(await seen(bare.base), { videos: 0, builds: 0 });
  // As content.sh adds and removes one.
  await client.query(`INSERT INTO ${schema}.d_videos (title, created_at, updated_at) VALUES ('First', now(), now())`);
  await client.query(`DELETE FROM ${schema}.d_videos`);
  await bare.stop();
  const demo = await startServer(t, { ...database, LUMIVANE_SEED: '1' });
  assert.deepStrictEqual(await seen(demo.base), { videos: 0, builds: 0 });
});
