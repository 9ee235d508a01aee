// node --test server/test: the settings file run.sh and run.sh --foreground
// read (operator/settings.js), the record of a running server's settings,
// and how restore.sh starts a server again with the settings it ran with.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseSettings, record, differences, digest, restartEnvironment, serverSettingNames, settingsFaults, SettingsError, taken, takenFile, lostSettings } = require('../operator/settings');
const { wholeSetting, databaseSettings, listenAddress } = require('../src/lib/settings');

test('the settings file: NAME=VALUE lines as systemd reads them; a line it cannot take is named by its number, never shown', () => {
  // [the file, the settings read] as systemd 252's EnvironmentFile= read
  // each (its load_env_file, on this machine): backslashes and quotes alike.
  const P = 'DATABASE_PASSWORD';
  const rows = [
    ["# the server's\n\nLUMIVANE_UPLOAD_LIMIT=25\n  LUMIVANE_PUBLIC_URL = \"https://builds.example.org\"  \n; old\nTZ=Asia/Tokyo\r\n", [['LUMIVANE_UPLOAD_LIMIT', '25'], ['LUMIVANE_PUBLIC_URL', 'https://builds.example.org'], ['TZ', 'Asia/Tokyo']]],
    [`${P}='a b=c'`, [[P, 'a b=c']]],
    [`${P}=a\\b`, [[P, 'ab']]],
    [`${P}=a\\\\b`, [[P, 'a\\b']]],
    [`${P}="a\\b"`, [[P, 'a\\b']]],
    [`${P}="a\\\\b\\"c\\$d\\\`e"`, [[P, 'a\\b"c$d`e']]],
    [`${P}='a\\b\\\\c"d'`, [[P, 'a\\b\\\\c"d']]],
    [`${P}="\\n\\t"`, [[P, '\\n\\t']]],
    [`${P}=\\"a\\"`, [[P, '"a"']]],
    // Trailing spaces go unless escaped; leading ones too.
    [`${P}=x  y  \t`, [[P, 'x  y']]],
    [`${P}=x\\ `, [[P, 'x ']]],
    [`${P}= \\ x`, [[P, ' x']]],
    [`${P}=ab\\`, [[P, 'ab']]],
    // A backslash at a line's end goes on into the next; a quote holds lines.
    [`${P}=one\\\ntwo\nDATABASE_NAME=n`, [[P, 'onetwo'], ['DATABASE_NAME', 'n']]],
    [`${P}="one\\\ntwo"`, [[P, 'onetwo']]],
    [`${P}="one\ntwo"`, [[P, 'one\ntwo']]],
    // Quotes open at the value's start or after a closing one; elsewhere they are text.
    [`${P}="a"b`, [[P, 'ab']]],
    [`${P}="a" 'b' c`, [[P, 'abc']]],
    [`${P}=a"b" #c`, [[P, 'a"b" #c']]],
    [`${P}=""\nLUMIVANE_UPLOAD_WINDOW=''`, [[P, ''], ['LUMIVANE_UPLOAD_WINDOW', '']]],
    [`${P}=\\\n  \nDATABASE_NAME=n`, [[P, ''], ['DATABASE_NAME', 'n']]],
    ['LUMIVANE_UPLOAD_LIMIT  =25', [['LUMIVANE_UPLOAD_LIMIT', '25']]],
    // A backslash inside a comment, and a last line with no end.
    ['# C:\\path\nLUMIVANE_UPLOAD_LIMIT=25\n# end', [['LUMIVANE_UPLOAD_LIMIT', '25']]],
  ];
  for (const [text, read] of rows) assert.deepStrictEqual([...parseSettings(text, 'settings.env')], read, JSON.stringify(text));
  const atBound = 's'.repeat(131072 - 'DATABASE_PASSWORD='.length - 1);
  assert.strictEqual(parseSettings(`DATABASE_PASSWORD=${atBound}\n`, 'settings.env').get('DATABASE_PASSWORD'), atBound);
  const LONG = "a setting longer than a program's environment takes in one variable (128 KiB, its name included)";
  // [file, the line named]: not a setting of the server, or no NAME=.
  const bad = [
    ['LUMIVANE_UPLOAD_LIMIT=3\nPATH=/tmp/evil\n', 2],
    ['export LUMIVANE_ACCESS_TOKEN=secret-value\n', 1],
    ['\n\nsecret-value\n', 3],
    ['LD_PRELOAD=/tmp/x.so\n', 1],
    ['TZ=UTC\nDATABASE_PORT.bak=5432\n', 2],
    // Read otherwise by one systemd or another: refused.
    ['TZ=UTC\nDATABASE_PASSWORD="secret-value\n', 2, 'a quote never closed, which systemd would close at the end of the file'],
    ['# the password \\\nDATABASE_PASSWORD=secret-value\n', 1, 'a comment ending in a backslash, which systemd reads as going on into the next line or not by its version'],
    // At the file's end.
    ["TZ=UTC\nDATABASE_PASSWORD='secret-value", 2, 'a quote never closed, which systemd would close at the end of the file'],
    ['DATABASE_PASSWORD="secret-value\\', 1, 'a quote never closed, which systemd would close at the end of the file'],
    ['TZ=UTC\nLUMIVANE_UPLOAD_LIMIT', 2],
    // Bytes for which systemd ignores the whole file; a NUL read as the
    // end of a value would let the rest of its line set any variable.
    [Buffer.from('TZ=UTC\nLUMIVANE_UPLOAD_LIMIT=9\nDATABASE_PASSWORD=secret-value\0NODE_OPTIONS=--inspect\n'), 3, 'a NUL byte, for which systemd ignores the whole file'],
    [Buffer.from('TZ=UTC\n\0\n'), 2, 'a NUL byte, for which systemd ignores the whole file'],
    [Buffer.concat([Buffer.from('TZ=UTC\nDATABASE_PASSWORD=secret-value'), Buffer.from([0xc3, 0x28]), Buffer.from('\nLUMIVANE_UPLOAD_LIMIT=9\n')]), 2, 'bytes that are not UTF-8, for which systemd ignores the whole file'],
    [Buffer.concat([Buffer.from('TZ=UTC\nLUMIVANE_UPLOAD_LIMIT=9\n# caf'), Buffer.from([0xe9])]), 3, 'bytes that are not UTF-8, for which systemd ignores the whole file'],
    // Longer than one variable of a program's environment holds (128 KiB
    // with its name and NUL): a megabyte, and a byte past the bound, of two
    // lines at once; one at the bound goes through (below).
    [`TZ=UTC\n\nDATABASE_PASSWORD=${'s'.repeat(1 << 20)}secret-value\n`, 3, LONG],
    [`TZ=UTC\nDATABASE_PASSWORD="${'s'.repeat(131072 - 'DATABASE_PASSWORD='.length - 13)}\nsecret-value"\n`, 2, LONG],
  ];
  for (const [file, line, why = 'not a LUMIVANE_ or DATABASE_ setting as NAME=VALUE'] of bad) {
    assert.throws(
      () => parseSettings(file, 'settings.env'),
      (e) => e.message === `settings.env line ${line}: ${why}` && !e.message.includes('secret-value'),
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
  // A URL holds its password, a CA is a secret of its own: digests too.
  const url = 'postgres://maker:pw-2@db.example/lumi';
  assert.strictEqual(record({ DATABASE_URL: url, DATABASE_SSL_CA: 'ca-text', DATABASE_SSL: 'true' }, names), `DATABASE_SSL=true\nDATABASE_SSL_CA=${digest('ca-text')}\nDATABASE_URL=${digest(url)}\n`);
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

// What the last start took from settings.env, against the file as a later
// start finds it: only an empty or missing file where the list names
// settings whose values here differ from the record's is a loss.
test('settings.env found empty or missing where the last start took settings from it: the settings that would differ, named; nothing otherwise', (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-settings-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  const names = serverSettingNames();
  const file = path.join(state, 'settings.env');
  const recordFile = path.join(state, 'server.settings');
  const token = '9a'.repeat(32);
  // The last start: two settings and a token from the file, its port from the environment.
  fs.writeFileSync(file, `# the players' server\nLUMIVANE_PROXY_HOPS=1\nLUMIVANE_PUBLIC_URL=https://builds.example.org\nLUMIVANE_ACCESS_TOKEN=${token}\n`);
  const ran = { LUMIVANE_PROXY_HOPS: '1', LUMIVANE_PUBLIC_URL: 'https://builds.example.org', LUMIVANE_ACCESS_TOKEN: token, LUMIVANE_SERVER_PORT: '24999' };
  fs.writeFileSync(recordFile, record(ran, names));
  fs.writeFileSync(takenFile(recordFile), taken(file, names));
  assert.strictEqual(fs.readFileSync(takenFile(recordFile), 'utf8'), `# the settings the last start took from ${file}\nLUMIVANE_ACCESS_TOKEN\nLUMIVANE_PROXY_HOPS\nLUMIVANE_PUBLIC_URL\n`);
  const lostLines = (why) => (why === null ? null : why.split('\n').filter((line) => line.startsWith('  ')));
  // [the case, the file (null: missing), the environment, the lines said (null: nothing lost)]
  const rows = [
    ['the file as it was', fs.readFileSync(file, 'utf8'), { LUMIVANE_SERVER_PORT: '24999' }, null],
    ['the file holding a comment alone', '# defaults\n', { LUMIVANE_SERVER_PORT: '24999' }, null],
    ['the file empty', '', { LUMIVANE_SERVER_PORT: '24999' }, [
      "  LUMIVANE_ACCESS_TOKEN is unset (its default) here, another value in the last start",
      '  LUMIVANE_PROXY_HOPS is unset (its default) here, "1" in the last start',
      '  LUMIVANE_PUBLIC_URL is unset (its default) here, "https://builds.example.org" in the last start',
    ]],
    ['the file missing, the port another (from the environment)', null, { LUMIVANE_SERVER_PORT: '25000', LUMIVANE_PROXY_HOPS: '1' }, [
      "  LUMIVANE_ACCESS_TOKEN is unset (its default) here, another value in the last start",
      '  LUMIVANE_PUBLIC_URL is unset (its default) here, "https://builds.example.org" in the last start',
    ]],
    ['the file empty, the environment holding all it held', '', { ...ran, LUMIVANE_SERVER_PORT: '25000' }, null],
    ['the file empty, the token another in the environment', '', { ...ran, LUMIVANE_ACCESS_TOKEN: '8b'.repeat(32) }, ["  LUMIVANE_ACCESS_TOKEN differs from the last start's"]],
  ];
  for (const [label, text, env, lines] of rows) {
    fs.rmSync(file, { force: true });
    if (text !== null) fs.writeFileSync(file, text);
    const why = lostSettings(file, recordFile, env, names);
    assert.deepStrictEqual(lostLines(why), lines, label);
    if (why) assert.ok(why.startsWith(`${file} is ${text === null ? 'missing' : 'empty'}, while the last start took settings from it (${recordFile} records what it ran on)`), `${label}: ${why}`);
  }
  // A start that took nothing from the file (the list names none), and one
  // of a run.sh that kept no list: a file empty now loses nothing.
  fs.writeFileSync(file, '');
  fs.writeFileSync(takenFile(recordFile), `# the settings the last start took from ${file}\n`);
  assert.strictEqual(lostSettings(file, recordFile, {}, names), null);
  fs.rmSync(takenFile(recordFile));
  assert.strictEqual(lostSettings(file, recordFile, {}, names), null);
});

test("run.sh's check: a file line that is no setting, a name in the environment within two edits of a setting's, a value the server would refuse; the environment's value goes first", (t) => {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-settings-'));
  t.after(() => fs.rmSync(state, { recursive: true, force: true }));
  const file = path.join(state, 'settings.env');
  const names = serverSettingNames();
  const no = (line, name, closest) => `${file} line ${line}: ${name} is no setting of the server's${closest ? ` (${closest}?)` : ''}`;
  const notASetting = (line) => `${file} line ${line}: not a LUMIVANE_ or DATABASE_ setting as NAME=VALUE`;
  // [the file (null: none), the environment, the faults said]
  const rows = [
    [null, {}, []],
    // run.sh's own settings are no fault in the file either.
    ['# comment\n\n; old\n  # indented\n LUMIVANE_PUBLIC_URL = "https://builds.example.org"\nTZ=UTC\r\nLUMIVANE_DATA_DIR=/srv/lumivane\nLUMIVANE_SERVER_CACHE=/srv/cache\nLUMIVANE_SEED=0\nDATABASE_FILENAME=/srv/lumivane/data.db\nDATABASE_PORT=5433\n', { HOME: '/root', PATH: '/bin' }, []],
    ['LUMIVANE_UPLOAD_LIMIT=3\nLUMIVANE_PROXY_HOP=1\n', {}, [no(2, 'LUMIVANE_PROXY_HOP', 'LUMIVANE_PROXY_HOPS')]],
    // Three edits from the nearest still names it; four do not.
    ['DATABASE_SCHEMAXYZ=a\nDATABASE_SCHEMAWXYZ=b\n', {}, [no(1, 'DATABASE_SCHEMAXYZ', 'DATABASE_SCHEMA'), no(2, 'DATABASE_SCHEMAWXYZ')]],
    ['PATH=/tmp\nLUMIVANE_UPLOAD_LIMIT\n=5\n', {}, [notASetting(1), notASetting(2), notASetting(3)]],
    // In the file's order, whatever the fault.
    [`LUMIVANE_PROXY_HOP=1\n${'#\n'.repeat(8)}PATH=/tmp\n`, {}, [no(1, 'LUMIVANE_PROXY_HOP', 'LUMIVANE_PROXY_HOPS'), notASetting(10)]],
    // The environment holds anybody's: only a name within two edits, and not the tools' own or run.sh's.
    // Under the unit the file's names are in the environment too: named by their line, once.
    ['LUMIVANE_UPLOAD_LIMT=5\n', { LUMIVANE_UPLOAD_LIMT: '5' }, [no(1, 'LUMIVANE_UPLOAD_LIMT', 'LUMIVANE_UPLOAD_LIMIT')]],
    [null, { DATABASE_PROT: '1', LUMIVANE_UPLAOD_WINDOW: '5' }, ["DATABASE_PROT in the environment is no setting of the server's (DATABASE_PORT?)", "LUMIVANE_UPLAOD_WINDOW in the environment is no setting of the server's (LUMIVANE_UPLOAD_WINDOW?)"]],
    [null, { DATABASE_POTRXX: '1', LUMIVANE_STEPS: 'a', LUMIVANE_SHOWCASE_URL: 'http://x', LUMIVANE_TEST_PG_STATE: '/x', LUMIVANE_BENCH: '1', LUMIVANE_SEED: '1', DATABASE_FILENAME: '/x.db', LUMIVANE_LOG_FILE: '-' }, []],
    // Values, from the file and the environment merged, the environment first.
    ['DATABASE_PORT=abc\n', {}, ['DATABASE_PORT must be a whole number from 1 to 65535 (got "abc")']],
    ['DATABASE_PORT=abc\n', { DATABASE_PORT: '5433' }, []],
    ['DATABASE_SSL=true\n', { DATABASE_SSL: 'yes' }, ['DATABASE_SSL must be true or false (got "yes")']],
  ];
  for (const [text, env, said] of rows) {
    fs.rmSync(file, { force: true });
    if (text !== null) fs.writeFileSync(file, text);
    assert.deepStrictEqual(settingsFaults(file, env, names), said, `${text} ${JSON.stringify(env)}`);
  }
  // A file that is there but cannot be read is said, not taken for none.
  assert.throws(() => settingsFaults(state, {}, names), (e) => e instanceof SettingsError && e.message.startsWith(`${state} cannot be read: `));
});

test('a setting the server reads: a whole number within its bounds, true or false, a known client, an IP address on the machine; anything else is refused naming it', () => {
  // [setting, value, what is taken, or the refusal]
  // An empty value (NAME= in settings.env) is its default, as unset.
  const whole = [
    [undefined, 7],
    ['', 7],
    ['0', 0],
    ['1', 1],
    ['42', 42],
    ['100', 100],
    ['101', /^LUMIVANE_X must be a whole number from 0 to 100 \(got "101"\)$/],
    ['-1', /got "-1"/],
    ['007', /got "007"/],
    ['4.5', /got "4\.5"/],
    ['1e2', /got "1e2"/],
    [' 5', /got " 5"/],
    ['12345678901234567', /got "12345678901234567"/],
  ];
  for (const [raw, taken] of whole) {
    const read = () => wholeSetting(raw === undefined ? {} : { LUMIVANE_X: raw }, 'LUMIVANE_X', 7, { min: 0, max: 100 });
    if (taken instanceof RegExp) assert.throws(read, (e) => taken.test(e.message), raw);
    else assert.strictEqual(read(), taken, raw);
  }
  assert.throws(() => wholeSetting({ LUMIVANE_X: '0' }, 'LUMIVANE_X', 7, { min: 1, max: 100 }), /from 1 to 100 \(got "0"\)/);

  const defaults = { client: 'sqlite', port: 5432, ssl: false, rejectUnauthorized: true, poolMin: 0, poolMax: 10 };
  const database = [
    [{}, defaults],
    [{ DATABASE_CLIENT: '', DATABASE_PORT: '', DATABASE_SSL: '', DATABASE_SSL_REJECT_UNAUTHORIZED: '', DATABASE_POOL_MIN: '', DATABASE_POOL_MAX: '' }, defaults],
    [
      { DATABASE_CLIENT: 'postgres', DATABASE_PORT: '6432', DATABASE_SSL: 'true', DATABASE_SSL_REJECT_UNAUTHORIZED: 'false', DATABASE_POOL_MIN: '3', DATABASE_POOL_MAX: '3' },
      { client: 'postgres', port: 6432, ssl: true, rejectUnauthorized: false, poolMin: 3, poolMax: 3 },
    ],
    [{ DATABASE_SSL: 'false', DATABASE_SSL_REJECT_UNAUTHORIZED: 'true', DATABASE_PORT: '65535', DATABASE_POOL_MAX: '9999' }, { ...defaults, port: 65535, poolMax: 9999 }],
    [{ DATABASE_CLIENT: 'mysql' }, /^DATABASE_CLIENT must be sqlite or postgres \(got "mysql"\)$/],
    [{ DATABASE_SSL: 'TRUE' }, /^DATABASE_SSL must be true or false \(got "TRUE"\)$/],
    [{ DATABASE_SSL_REJECT_UNAUTHORIZED: 'no' }, /^DATABASE_SSL_REJECT_UNAUTHORIZED must be true or false \(got "no"\)$/],
    [{ DATABASE_PORT: '0' }, /^DATABASE_PORT must be a whole number from 1 to 65535/],
    [{ DATABASE_PORT: '65536' }, /^DATABASE_PORT must be a whole number from 1 to 65535/],
    [{ DATABASE_POOL_MAX: '0' }, /^DATABASE_POOL_MAX must be a whole number from 1 to 9999/],
    [{ DATABASE_POOL_MIN: '11' }, /^DATABASE_POOL_MIN \(11\) must not be above DATABASE_POOL_MAX \(10\)$/],
  ];
  for (const [env, taken] of database) {
    if (taken instanceof RegExp) assert.throws(() => databaseSettings(env), (e) => taken.test(e.message), JSON.stringify(env));
    else assert.deepStrictEqual(databaseSettings(env), taken, JSON.stringify(env));
  }

  // The machine's addresses, as os.networkInterfaces lists them.
  const interfaces = () => ({ lo: [{ address: '127.0.0.1' }, { address: '::1' }], eth0: [{ address: '10.1.2.3' }, { address: '2001:db8::7' }] });
  const onMachine = { onMachine: true, interfaces };
  const listen = [
    [undefined, {}, '127.0.0.1'],
    ['', {}, '127.0.0.1'],
    ['10.9.9.9', {}, '10.9.9.9'],
    ['builds.example.org', {}, /^LUMIVANE_LISTEN_ADDRESS must be an IP address, such as 127\.0\.0\.1, 0\.0\.0\.0, :: or one of the machine's \(got "builds\.example\.org"\)$/],
    ['10.1.2.3 ', {}, /must be an IP address/],
    ['0.0.0.0', onMachine, '0.0.0.0'],
    ['::', onMachine, '::'],
    ['127.0.0.53', onMachine, '127.0.0.53'],
    ['10.1.2.3', onMachine, '10.1.2.3'],
    ['2001:0db8:0:0:0:0:0:7', onMachine, '2001:0db8:0:0:0:0:0:7'],
    ['10.1.2.4', onMachine, /^LUMIVANE_LISTEN_ADDRESS 10\.1\.2\.4 is not an address of this machine \(not yet up\?\)$/],
    ['2001:db8::8', onMachine, /is not an address of this machine/],
    ['::ffff:10.1.2.3', onMachine, /is not an address of this machine/],
  ];
  for (const [raw, options, taken] of listen) {
    const read = () => listenAddress(raw === undefined ? {} : { LUMIVANE_LISTEN_ADDRESS: raw }, options);
    if (taken instanceof RegExp) assert.throws(read, (e) => taken.test(e.message), raw);
    else assert.strictEqual(read(), taken, raw);
  }
});
