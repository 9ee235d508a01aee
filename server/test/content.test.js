// node --test server/test: the operator's content command (content.sh) on
// either database, while the server runs: a video added is in the app's list
// of videos, a build marked verified or official is in the app's verified
// list with its totals right, and each undone is gone from them again; bad
// input is refused with its reason and changes nothing. SQLite offline, on a
// copy of server/ with a state folder of its own; PostgreSQL on the cluster
// of run.sh --postgres when dev.sh's pass names it (LUMIVANE_TEST_PG_STATE),
// in a schema of the test's own.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { installed } = require('./support/installed');
const { scratchSchema } = require('./support/cluster');
const { startServer, copyServer, SERVER } = require('./support/strapi');
const { RELEASE, versionFault, appReading } = require('../src/lib/data/version');

// Each argument a string or the bytes themselves (a Buffer): node passes
// only text on, so every byte is written out as \xHH for bash's printf to
// put back.
const AS_BYTES = 'n=$#; for ((i = 0; i < n; i++)); do printf -v a %b "$1"; shift; set -- "$@" "$a"; done; exec bash "$CONTENT" "$@"';
const written = (arg) => [...Buffer.from(arg)].map((byte) => `\\x${byte.toString(16).padStart(2, '0')}`).join('');

function content(dir, args, database = {}) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('DATABASE_')));
  return new Promise((resolve) => {
    const child = spawn('bash', ['-c', AS_BYTES, 'bash', ...args.map(written)], {
      env: { ...env, ...database, CONTENT: path.join(dir, 'content.sh') },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('close', (status) => resolve({ status, stdout, stderr }));
  });
}

// The app's own requests: the first page of videos, and of verified builds
// (of one character or all) and of all builds of a character.
const PAGE = 'populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=1&pagination[pageSize]=24';
async function lists(base, character) {
  const get = async (query) => (await fetch(`${base}${query}`)).json();
  const [videos, verified, verifiedOfCharacter, ofCharacter] = await Promise.all([
    get(`/api/d-videos?${PAGE}`),
    get(`/api/dbuilds?${PAGE}&filters[verified][$eq]=true`),
    get(`/api/dbuilds?${PAGE}&filters[character][$eq]=${character}&filters[verified][$eq]=true`),
    get(`/api/dbuilds?${PAGE}&filters[character][$eq]=${character}`),
  ]);
  const total = (list) => list.meta.pagination.total;
  return {
    videos: videos.data,
    videoIds: videos.data.map((v) => v.id),
    verified: verified.data,
    verifiedIds: verified.data.map((b) => b.id),
    totals: [total(videos), total(verified), total(verifiedOfCharacter), total(ofCharacter)],
  };
}

async function tryContent(t, { base, dir, database = {} }) {
  const run = async (...args) => {
    const done = await content(dir, args, database);
    assert.strictEqual(done.status, 0, `${args.join(' ')}: ${done.stderr}`);
    return done.stdout;
  };
  // A build of the demo content that is not verified.
  const build = { id: 2, character: 'yoimiya' };
  const before = await lists(base, build.character);
  assert.ok(!before.verifiedIds.includes(build.id));
  const [videos, verified, verifiedOfCharacter, ofCharacter] = before.totals;

  // Links stored byte for byte as given: read by the URL parser they would
  // come back with the host in lower case and without the port 443.
  const link = 'HTTPS://Video.Example/watch?v=Yoi_9-x&t=1m30s#c%C3%A9';
  const image = 'https://img.example:443/yoimiya%20rain.png';
  const added = await run('video', 'add', '--title', 'Yoimiya in the rain', '--user', 'curator7', '--link', link,
    '--image', image, '--build', `${base}/build.html?id=${build.id}`, '--description', 'Pyro against\nhydro shields');
  const id = Number(/^video ([0-9]+) added/.exec(added)[1]);
  const official = (now) => {
    assert.deepStrictEqual([now.verified[0].id, now.verified[0].attributes.official], [build.id, true]);
    assert.deepStrictEqual(now.totals, [videos + 1, verified + 1, verifiedOfCharacter + 1, ofCharacter]);
  };
  const unverified = async (now) => {
    assert.deepStrictEqual([now.verifiedIds, now.totals], [before.verifiedIds, [videos + 1, verified, verifiedOfCharacter, ofCharacter]]);
    const { attributes } = (await (await fetch(`${base}/api/dbuilds/${build.id}`)).json()).data;
    assert.deepStrictEqual([attributes.verified, attributes.official], [false, false]);
  };
  const steps = [
    // [what, check of the lists after it]
    ['the video added', [], (now) => {
      assert.deepStrictEqual(now.videos[0], { id, attributes: { ...now.videos[0].attributes, id, title: 'Yoimiya in the rain', user: 'curator7',
        videolink: link, videoimagelink: image,
        dbuildlink: `${base}/build.html?id=${build.id}`, description: 'Pyro against\nhydro shields' } });
      assert.deepStrictEqual(now.totals, [videos + 1, verified, verifiedOfCharacter, ofCharacter]);
    }],
    ['the video changed', ['video', 'change', String(id), '--title', 'Yoimiya, second take', '--build', ''], (now) => {
      assert.deepStrictEqual([now.videos[0].id, now.videos[0].attributes.title, now.videos[0].attributes.dbuildlink, now.videos[0].attributes.user],
        [id, 'Yoimiya, second take', null, 'curator7']);
    }],
    ['the build verified', ['build', 'verify', String(build.id), '--title', 'Yoimiya · Fireworks', '--info', 'Normal attacks in her skill'], (now) => {
      const { attributes } = now.verified[0];
      assert.deepStrictEqual([now.verified[0].id, attributes.verified, attributes.official, attributes.CNtitle, attributes.CNinfo],
        [build.id, true, false, 'Yoimiya · Fireworks', 'Normal attacks in her skill']);
      assert.deepStrictEqual(now.totals, [videos + 1, verified + 1, verifiedOfCharacter + 1, ofCharacter]);
    }],
    ['the build official', ['build', 'official', String(build.id)], official],
    ['the build no longer official', ['build', 'unofficial', String(build.id)], (now) => {
      assert.deepStrictEqual([now.verified[0].id, now.verified[0].attributes.verified, now.verified[0].attributes.official], [build.id, true, false]);
      assert.deepStrictEqual(now.totals, [videos + 1, verified + 1, verifiedOfCharacter + 1, ofCharacter]);
    }],
    ['the build official again', ['build', 'official', String(build.id)], official],
    ['the build no longer verified, nor official', ['build', 'unverify', String(build.id)], unverified],
    // Official from unverified: verified as well.
    ['a build not verified made official', ['build', 'official', String(build.id)], official],
    ['the build no longer verified again', ['build', 'unverify', String(build.id)], unverified],
    ['the video removed', ['video', 'remove', String(id)], (now) => {
      assert.deepStrictEqual([now.videoIds, now.totals], [before.videoIds, before.totals]);
    }],
  ];
  for (const [what, args, check] of steps) {
    if (args.length) await run(...args);
    await t.test(what, async () => check(await lists(base, build.character)));
  }

  // [arguments, status, what it says]
  const refusals = [
    [['video', 'remove', String(id)], 1, new RegExp(`^no video with id ${id}$`, 'm')],
    [['build', 'verify', '99999'], 1, /^no build with id 99999$/m],
    [['video', 'add', '--title', 't', '--user', 'u', '--link', 'javascript:alert(1)', '--image', 'https://img.example/a.png'], 2, /^--link must be an http or https address: javascript:alert\(1\)$/m],
    [['video', 'change', '3', '--image', 'ftp://img.example/a.png'], 2, /^--image must be an http or https address/m],
    [['video', 'add', '--title', 't', '--link', 'https://video.example/a'], 2, /^video add needs --user, --image$/m],
    [['build', 'official', '2x'], 2, /^build ids are whole numbers from 1: not 2x$/m],
    [['build', 'verify', '0'], 2, /^build ids are whole numbers from 1: not 0$/m],
    [['video', 'remove', '03'], 2, /^video ids are whole numbers from 1: not 03$/m],
    [['video', 'change', '3', '--title', 'x'.repeat(256)], 2, /^--title is longer than 255 characters$/m],
    [['build', 'publish', '2'], 2, /^unknown command: build publish$/m],
    // One id a command: a second is a mistake, never ignored.
    [['video', 'remove', '4', '5'], 2, /^video remove takes one id: 4 5$/m],
    [['build', 'unverify', '2', '3'], 2, /^build unverify takes one id: 2 3$/m],
    // Bytes that are not UTF-8 (one alone, a sequence cut short, an overlong
    // slash, a surrogate), refused rather than stored as U+FFFD.
    [['video', 'change', '3', '--title', Buffer.from('Yoimiya \xff', 'latin1')], 2, /^--title is not UTF-8 text$/m],
    [['video', 'change', '3', '--description', Buffer.from('Pyro \xe2\x82', 'latin1')], 2, /^--description is not UTF-8 text$/m],
    [['video', 'change', '3', '--user', Buffer.from('cur\xc0\xafator', 'latin1')], 2, /^--user is not UTF-8 text$/m],
    [['video', 'change', '3', '--link', Buffer.from('https://video.example/\xed\xa0\x80', 'latin1')], 2, /^--link is not UTF-8 text$/m],
    // Links stored as given or refused, never mended.
    [['video', 'change', '3', '--link', 'http:///x'], 2, /^--link has no host: http:\/\/\/x$/m],
    [['video', 'change', '3', '--build', 'http:x.example'], 2, /^--build must be an http or https address: http:x\.example$/m],
    [['video', 'change', '3', '--image', 'https://user:pw@x.example/'], 2, /^--image holds a user name or password, which players would see/m],
    [['video', 'change', '3', '--link', 'https://user@x.example'], 2, /^--link holds a user name or password, which players would see/m],
    [['video', 'change', '3', '--link', 'https://x.example/a b'], 2, /^--link holds a space or a character an address does not: https:\/\/x\.example\/a b \(escaped: https:\/\/x\.example\/a%20b\)$/m],
    [['video', 'change', '3', '--link', 'https://vidéo.example/ä'], 2, /^--link holds a space or a character an address does not: .* \(escaped: https:\/\/xn--vido-dpa\.example\/%C3%A4\)$/m],
    // A % that starts no escape (two hex digits): browsers and the app read it each their own way.
    [['video', 'change', '3', '--link', 'https://video.example/50%off'], 2, /^--link holds a space or a character an address does not: https:\/\/video\.example\/50%off$/m],
    [['video', 'change', '3', '--image', 'https://img.example/a%2.png'], 2, /^--image holds a space or a character an address does not: https:\/\/img\.example\/a%2\.png$/m],
  ];
  for (const [args, status, says] of refusals) {
    const done = await content(dir, args, database);
    assert.deepStrictEqual([done.status, done.stdout], [status, ''], args.join(' '));
    assert.match(done.stderr, says, args.join(' '));
  }
  assert.deepStrictEqual(await lists(base, build.character), before);

  // The bound is of characters, not of UTF-16 units: 255 outside the BMP are taken.
  const wide = '\u{1f386}'.repeat(255);
  await run('video', 'change', '4', '--title', wide);
  assert.strictEqual((await lists(base, build.character)).videos[0].attributes.title, wide);
}

test('a version is up to four whole numbers of up to six digits joined by dots, and what the app makes of one is said', () => {
  // [text, why it is no version (null: it is one), what the app reads (null: as written)]
  const rows = [
    ['2.2', null, null],
    ['3', null, null],
    ['2.0', null, null],
    ['0.9', null, null],
    ['10.20.30.40', null, /no app shows the update notice/],
    ['999999.999999.999999.999999', null, /no app shows the update notice/],
    ['2.10', null, /2\.10 is 2\.1 to it, so apps of version 2\.1 and above show no update notice for it/],
    ['', /^it is empty$/],
    ['1.2.3.4.5', /^it has more than 4 parts$/],
    ['1234567.1', /^"1234567" has more than 6 digits$/],
    ['999999.999999.999999.9999990', /^it is longer than 27 characters$/],
    ['2.02', /^"02" starts with a 0$/],
    ['2..1', /^a part between the dots is empty$/],
    ['2.', /^a part between the dots is empty$/],
    ['2.1a', /^it holds "a", where a version holds only digits and dots$/],
    ['\uff12.1', /^it holds "\uff12"/],
    ['v2', /^it holds "v"/],
  ];
  for (const [text, fault, reading = null] of rows) {
    if (fault) assert.match(String(versionFault(text)), fault, text);
    else {
      assert.strictEqual(versionFault(text), null, text);
      if (reading) assert.match(String(appReading(text)), reading, text);
      else assert.strictEqual(appReading(text), null, text);
    }
  }
});

// The version the check answers: the release's until one is set, then each
// one set, from the next check on; a value that is no version refused with
// nothing changed. Then the demo removed, and nothing else: a player's
// upload, and a demo video the maker changed, stay.
async function tryVersionAndDemo(t, { server, dir, database = {} }) {
  const run = async (...args) => {
    const done = await content(dir, args, database);
    assert.strictEqual(done.status, 0, `${args.join(' ')}: ${done.stderr}`);
    return done.stdout;
  };
  const answered = async () => (await (await fetch(`${server.base}/api/version`)).json()).data.attributes.version;
  await t.test('the version set is answered at the next check; no version is refused, changing nothing', async () => {
    assert.deepStrictEqual([await answered(), await run('version')], [RELEASE, `${RELEASE} (this release's: none set; server/content.sh version set VERSION sets one)\n`]);
    // [value, answered after it, what content.sh says]
    const steps = [
      ['2.3.1', '2.3.1', /^version 2\.3\.1 set \(was 2\.1, this release's\)[^]*\nnote: .* 2\.3\.1 is none: no app shows the update notice/],
      ['two point four', '2.3.1', /^not a version: "two point four" \(it holds "t", where a version holds only digits and dots\)/],
      ['2.02', '2.3.1', /^not a version: "2\.02" \("02" starts with a 0\)/],
      ['2.2', '2.2', /^version 2\.2 set \(was 2\.3\.1\): every server process answers it at the app's next check\n$/],
      ['1.2.3.4.5', '2.2', /^not a version: "1\.2\.3\.4\.5" \(it has more than 4 parts\)/],
    ];
    for (const [value, then, says] of steps) {
      const done = await content(dir, ['version', 'set', value], database);
      assert.strictEqual(done.status, then === value ? 0 : 2, value);
      assert.match(then === value ? done.stdout : done.stderr, says, value);
      assert.strictEqual(await answered(), then, value);
    }
    assert.match(await run('version'), /^2\.2 \(set with server\/content\.sh version set/);
  });

  await t.test("demo remove takes the demo's builds and videos, and leaves a player's upload and a video changed since", async () => {
    const upload = await server.upload('ganyu', JSON.stringify({ note: "a player's build" }));
    await run('video', 'change', '4', '--title', 'Build guide 4, our cut');
    await run('build', 'verify', '2');
    assert.strictEqual(await run('demo', 'remove'),
      "removed the demo's 29 videos: ids 1-3, 5-30\n  kept video 4: under the demo's ids, but not what the demo made (changed since, or not the demo's)\nremoved the demo's 31 builds: ids 1-31\n");
    const now = await lists(server.base, 'ganyu');
    assert.deepStrictEqual([now.videoIds, now.verifiedIds, now.totals], [[4], [], [1, 0, 0, 1]]);
    const opened = async (id) => (await fetch(`${server.base}/api/dbuilds/${id}`)).status;
    assert.deepStrictEqual(await Promise.all([upload, 1, 2, 31].map(opened)), [200, 404, 404, 404]);
    assert.strictEqual(await run('demo', 'remove'), "no demo videos in this database\n  kept video 4: under the demo's ids, but not what the demo made (changed since, or not the demo's)\nno demo builds in this database\n");
  });
}

test('on SQLite, while the server runs, the content command adds, changes and removes a video and marks a build verified and official and back, as the app lists them', async (t) => {
  const modules = installed(t, () => fs.realpathSync(path.join(SERVER, 'node_modules')));
  if (!modules) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-content-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  // A copy of server/ whose state folder (.tmp) is the test's own.
  const dir = path.join(work, 'server');
  copyServer(dir);
  fs.symlinkSync(modules, path.join(dir, 'node_modules'));
  fs.mkdirSync(path.join(dir, '.tmp'));
  const missing = await content(dir, ['list']);
  assert.deepStrictEqual([missing.status, missing.stdout], [1, '']);
  assert.match(missing.stderr, /^no database at .*\.tmp\/data\.db: start the server once/);
  const file = path.join(dir, '.tmp', 'data.db');
  const server = await startServer(t, { DATABASE_FILENAME: file });
  await tryContent(t, { base: server.base, dir });
  await tryVersionAndDemo(t, { server, dir });

  // An upload while another process writes, as a command does: it waits
  // for the write lock, and is stored.
  const holder = spawn(process.execPath, ['-e', HOLD_WRITE_LOCK, path.join(modules, 'better-sqlite3'), file], { stdio: ['ignore', 'pipe', 'inherit'] });
  const said = [];
  const heard = (line) =>
    new Promise((resolve) => {
      const check = () => said.join('').includes(line) && resolve();
      holder.stdout.on('data', (chunk) => {
        said.push(String(chunk));
        check();
      });
      check();
    });
  await heard('held\n');
  const id = await server.upload('yoimiya', JSON.stringify({ note: 'while another process writes' }));
  await heard('released\n');
  assert.ok(id > 0);
});

// Holds SQLite's write lock for a second, as a long write of another process would.
const HOLD_WRITE_LOCK = `
const db = new (require(process.argv[1]))(process.argv[2]);
db.exec('BEGIN IMMEDIATE');
db.prepare('UPDATE d_videos SET title = title WHERE id = 1').run();
process.stdout.write('held\\n');
setTimeout(() => { db.exec('COMMIT'); process.stdout.write('released\\n'); }, 1000);
`;

test('on PostgreSQL, while the server runs, the content command adds, changes and removes a video and marks a build verified and official and back, as the app lists them', async (t) => {
  const state = process.env.LUMIVANE_TEST_PG_STATE;
  if (!state) return t.skip("runs in dev.sh's PostgreSQL pass (./dev.sh test), on the cluster of run.sh --postgres");
  const pg = installed(t, () => require('pg'));
  if (!pg) return;
  // run.sh's own cluster, found by --postgres as run.sh finds it: its videos.
  const found = await content(SERVER, ['--postgres', 'list']);
  assert.strictEqual(found.status, 0, found.stderr);
  if (process.env.LUMIVANE_TEST_SERVER) {
    const listed = await (await fetch(`${process.env.LUMIVANE_TEST_SERVER}/api/d-videos?${PAGE}`)).json();
    assert.match(found.stdout, new RegExp(`^videos: ${listed.meta.pagination.total}$`, 'm'));
  }

  // A database run elsewhere, named by DATABASE_*, for the server and the command alike.
  const { database } = await scratchSchema(t, pg, state, 'content_test');
  const server = await startServer(t, database);
  await tryContent(t, { base: server.base, dir: SERVER, database });
  await tryVersionAndDemo(t, { server, dir: SERVER, database });

  // The database named in the data folder's settings.env alone, as a
  // service's settings are kept, is the one the command acts on.
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-content-data-'));
  t.after(() => fs.rmSync(data, { recursive: true, force: true }));
  fs.writeFileSync(path.join(data, 'settings.env'), Object.entries(database).map(([name, value]) => `${name}=${value}\n`).join(''));
  const fromFile = await content(SERVER, ['version', 'set', '2.6'], { LUMIVANE_DATA_DIR: data });
  assert.strictEqual(fromFile.status, 0, fromFile.stderr);
  assert.strictEqual((await (await fetch(`${server.base}/api/version`)).json()).data.attributes.version, '2.6');
});
