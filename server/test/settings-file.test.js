// node --test server/test: the settings file run.sh and run.sh --foreground
// read (operator/settings.js), the record of a running server's settings,
// and how restore.sh starts a server again with the settings it ran with.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseSettings, record, differences, digest, restartEnvironment, serverSettingNames } = require('../operator/settings');

test('the settings file: NAME=VALUE lines as systemd reads them; a line it cannot take is named by its number, never shown', () => {
  // A quote at one end only is the value's own.
  const text = ['# the server\'s', '', 'LUMIVANE_UPLOAD_LIMIT=25', '  LUMIVANE_PUBLIC_URL = "https://builds.example.org"  ', "DATABASE_PASSWORD='a b=c'", '; old', 'TZ=Asia/Tokyo\r', 'DATABASE_USERNAME="maker', "DATABASE_NAME=builds'", 'DATABASE_SCHEMA="\'lumi\'"', 'LUMIVANE_WEBSITE_ORIGIN="', 'DATABASE_SSL_CA=""', "LUMIVANE_UPLOAD_WINDOW=''"].join('\n');
  assert.deepStrictEqual(
    [...parseSettings(text, 'settings.env')],
    [
      ['LUMIVANE_UPLOAD_LIMIT', '25'],
      ['LUMIVANE_PUBLIC_URL', 'https://builds.example.org'],
      ['DATABASE_PASSWORD', 'a b=c'],
      ['TZ', 'Asia/Tokyo'],
      ['DATABASE_USERNAME', '"maker'],
      ['DATABASE_NAME', "builds'"],
      ['DATABASE_SCHEMA', "'lumi'"],
      ['LUMIVANE_WEBSITE_ORIGIN', '"'],
      // Quoted empty: empty, as systemd reads it.
      ['DATABASE_SSL_CA', ''],
      ['LUMIVANE_UPLOAD_WINDOW', ''],
    ],
  );
  // [file, the line named]: not a setting of the server, or no NAME=.
  const bad = [
    ['LUMIVANE_UPLOAD_LIMIT=3\nPATH=/tmp/evil\n', 2],
    ['export LUMIVANE_ACCESS_TOKEN=secret-value\n', 1],
    ['\n\nsecret-value\n', 3],
    ['LD_PRELOAD=/tmp/x.so\n', 1],
  ];
  for (const [file, line] of bad) {
    assert.throws(
      () => parseSettings(file, 'settings.env'),
      (e) => e.message === `settings.env line ${line}: not a LUMIVANE_ or DATABASE_ setting as NAME=VALUE` && !e.message.includes('secret-value'),
      file,
    );
  }
});

test("the record of a server's settings: only the server's own, secrets as digests; differences name each setting", () => {
  const names = serverSettingNames();
  for (const name of ['LUMIVANE_UPLOAD_LIMIT', 'LUMIVANE_SERVER_PORT', 'LUMIVANE_ACCESS_TOKEN', 'DATABASE_URL', 'LUMIVANE_LOG_BYTES']) assert.ok(names.has(name), name);
  for (const name of ['LUMIVANE_SERVER_CACHE', 'DATABASE_FILENAME', 'LUMIVANE_SEED', 'LUMIVANE_TEST_SERVER', 'LUMIVANE_SERVER_URL', 'TZ']) assert.ok(!names.has(name), name);
  const token = 'ab'.repeat(32);
  const running = record({ LUMIVANE_ACCESS_TOKEN: token, DATABASE_PASSWORD: 'pw-1', LUMIVANE_UPLOAD_LIMIT: '10', LUMIVANE_PROXY_HOPS: '1', LUMIVANE_SERVER_URL: 'http://x', HOME: '/root' }, names);
  assert.strictEqual(running, `DATABASE_PASSWORD=${digest('pw-1')}\nLUMIVANE_ACCESS_TOKEN=${digest(token)}\nLUMIVANE_PROXY_HOPS=1\nLUMIVANE_UPLOAD_LIMIT=10\n`);
  const here = record({ LUMIVANE_ACCESS_TOKEN: 'cd'.repeat(32), LUMIVANE_UPLOAD_LIMIT: '3', LUMIVANE_UPLOAD_WINDOW: '30', LUMIVANE_SERVER_URL: 'http://y' }, names);
  // A secret set on one side only is said to be unset there, never shown.
  assert.deepStrictEqual(differences(here, running), [
    'DATABASE_PASSWORD is unset (its default) here, another value in the running server',
    "LUMIVANE_ACCESS_TOKEN differs from the running server's",
    'LUMIVANE_PROXY_HOPS is unset (its default) here, "1" in the running server',
    'LUMIVANE_UPLOAD_LIMIT is "3" here, "10" in the running server',
    'LUMIVANE_UPLOAD_WINDOW is "30" here, unset (its default) in the running server',
  ]);
  assert.deepStrictEqual(differences(running, running), []);
});

test("restore.sh's restart: the recorded settings, each secret from wherever it matches the running one; refused when none does", (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-settings-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  const names = serverSettingNames();
  const token = '12'.repeat(32);
  const password = 'pw-of-the-running-one';
  fs.writeFileSync(path.join(state, 'server.settings'), record({ LUMIVANE_ACCESS_TOKEN: token, DATABASE_PASSWORD: password, LUMIVANE_SERVER_PORT: '24123', LUMIVANE_UPLOAD_LIMIT: '7' }, names));
  const shell = { HOME: '/root', LUMIVANE_UPLOAD_LIMIT: '99', LUMIVANE_UPLOAD_WINDOW: '5' };
  // [where the secrets are, the environment's token and password, or the missing ones].
  const cases = [
    [{ env: { LUMIVANE_ACCESS_TOKEN: token, DATABASE_PASSWORD: password } }, [token, password]],
    [{ file: `LUMIVANE_ACCESS_TOKEN=${token}\nDATABASE_PASSWORD=${password}\n` }, [token, password]],
    [{ tokenFile: token, env: { DATABASE_PASSWORD: 'another' }, file: `DATABASE_PASSWORD=${password}\n` }, [token, password]],
    [{ tokenFile: '34'.repeat(32), env: { LUMIVANE_ACCESS_TOKEN: '56'.repeat(32) }, file: `DATABASE_PASSWORD=${password}\n` }, { missing: ['LUMIVANE_ACCESS_TOKEN'] }],
    [{}, { missing: ['DATABASE_PASSWORD', 'LUMIVANE_ACCESS_TOKEN'] }],
  ];
  for (const [where, expected] of cases) {
    fs.rmSync(path.join(state, 'settings.env'), { force: true });
    fs.rmSync(path.join(state, 'access-token'), { force: true });
    if (where.file) fs.writeFileSync(path.join(state, 'settings.env'), where.file);
    if (where.tokenFile) fs.writeFileSync(path.join(state, 'access-token'), where.tokenFile);
    const { env, missing } = restartEnvironment(state, { ...shell, ...where.env }, names);
    const what = JSON.stringify(where);
    if (expected.missing) {
      assert.deepStrictEqual(missing.sort(), expected.missing, what);
      continue;
    }
    assert.deepStrictEqual(missing, [], what);
    assert.deepStrictEqual([env.LUMIVANE_ACCESS_TOKEN, env.DATABASE_PASSWORD], expected, what);
    // The running server's port and limit, not the shell's; what it ran
    // without stays unset; the rest of the environment as it is.
    assert.deepStrictEqual([env.LUMIVANE_SERVER_PORT, env.LUMIVANE_UPLOAD_LIMIT, env.LUMIVANE_UPLOAD_WINDOW, env.HOME], ['24123', '7', undefined, '/root'], what);
  }
  // A server an older run.sh started left no record: the port it ran on, and
  // the environment as it is.
  fs.rmSync(path.join(state, 'server.settings'));
  fs.writeFileSync(path.join(state, 'server.port'), '24555\n');
  assert.deepStrictEqual(restartEnvironment(state, shell, names), { env: { ...shell, LUMIVANE_SERVER_PORT: '24555' }, missing: [] });
});
