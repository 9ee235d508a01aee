// node --test server/test: run.sh's record of an install and its check at
// start (operator/install-check.js), on a small made-up install.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { damage, writeRecord, summary, RECORD } = require('../operator/install-check.js');

// [where under the install, version]: direct, nested, scoped and hoisted.
const PACKAGES = [
  ['node_modules/@strapi/strapi', '4.26.2'],
  ['node_modules/@strapi/strapi/node_modules/koa', '2.15.4'],
  ['node_modules/better-sqlite3', '11.10.0'],
  ['node_modules/koa', '2.13.1'],
  ['node_modules/@scope/deep', '0.4.0'],
];

function makeInstall(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-install-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const write = (file, text) => {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.writeFileSync(path.join(dir, file), text);
  };
  write('package.json', JSON.stringify({ dependencies: { '@strapi/strapi': '4.26.2', 'better-sqlite3': '11.10.0' } }));
  const listed = { '': { name: 'x' }, 'node_modules/linked': { link: true, resolved: '../elsewhere' } };
  for (const [where, version] of PACKAGES) {
    write(`${where}/package.json`, JSON.stringify({ name: path.basename(where), version }));
    listed[where] = { version };
  }
  write('node_modules/.package-lock.json', JSON.stringify({ lockfileVersion: 3, packages: listed }));
  write('node_modules/@strapi/strapi/bin/strapi.js', '');
  write('node_modules/better-sqlite3/build/Release/better_sqlite3.node', '');
  return dir;
}

test('a package gone or changed anywhere in the install is noticed at start', (t) => {
  const setVersion = (where, version) => (dir) =>
    fs.writeFileSync(path.join(dir, where, 'package.json'), JSON.stringify({ name: path.basename(where), version }));
  // [what happens to the install after its record is written, what the check reports]
  const cases = [
    [() => {}, []],
    [(dir) => fs.rmSync(path.join(dir, 'node_modules/@strapi/strapi/node_modules/koa'), { recursive: true }), ['koa 2.15.4']],
    [(dir) => fs.rmSync(path.join(dir, 'node_modules/@scope'), { recursive: true }), ['@scope/deep 0.4.0']],
    [setVersion('node_modules/koa', '2.16.0'), ['koa 2.13.1']],
    [(dir) => fs.writeFileSync(path.join(dir, 'node_modules/koa/package.json'), '{"version": '), ['koa 2.13.1']],
    [(dir) => fs.rmSync(path.join(dir, 'node_modules/better-sqlite3/build'), { recursive: true }), ['node_modules/better-sqlite3/build/Release/better_sqlite3.node']],
    [(dir) => fs.rmSync(path.join(dir, RECORD)), [`its record of the packages (${RECORD})`]],
    // npm emptied node_modules, as it does when run inside server/.
    [(dir) => fs.rmSync(path.join(dir, 'node_modules'), { recursive: true }), [
      'node_modules/@strapi/strapi/bin/strapi.js', 'node_modules/better-sqlite3/build/Release/better_sqlite3.node',
      '@scope/deep 0.4.0', '@strapi/strapi 4.26.2', 'koa 2.15.4', 'better-sqlite3 11.10.0', 'koa 2.13.1',
    ]],
  ];
  for (const [change, expected] of cases) {
    const dir = makeInstall(t);
    writeRecord(dir);
    change(dir);
    assert.deepStrictEqual(damage(dir), expected, String(change));
  }
});

test('an install is recorded only when whole, with every direct dependency in it', (t) => {
  const partial = makeInstall(t);
  fs.rmSync(path.join(partial, 'node_modules/@strapi/strapi/node_modules/koa'), { recursive: true });
  assert.throws(() => writeRecord(partial), /lacks node_modules\/@strapi\/strapi\/node_modules\/koa/);
  assert.ok(!fs.existsSync(path.join(partial, RECORD)));

  const stale = makeInstall(t);
  fs.writeFileSync(path.join(stale, 'package.json'), JSON.stringify({ dependencies: { '@strapi/strapi': '4.26.2', winston: '3.10.0' } }));
  assert.throws(() => writeRecord(stale), /lacks winston 3\.10\.0/);
});

test('what is missing is named, the first three of it', () => {
  assert.strictEqual(summary([]), '');
  assert.strictEqual(summary(['a 1', 'b 2']), 'a 1, b 2');
  assert.strictEqual(summary(['a 1', 'b 2', 'c 3', 'd 4', 'e 5']), 'a 1, b 2, c 3 and 2 more');
});
