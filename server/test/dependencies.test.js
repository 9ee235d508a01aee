// node --test server/test: every package the server's own code requires is
// one it declares, at the version of the lockfile, so the install run.sh
// makes always holds it (a package that only arrives through another one's
// dependencies can go with that package's next version).
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { builtinModules } = require('node:module');

const SERVER = path.resolve(__dirname, '..');

function sources(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return sources(full);
    return entry.name.endsWith('.js') ? [full] : [];
  });
}

// The packages a file requires by name (not by path, not Node's own).
function requiredPackages(text) {
  const names = [...text.matchAll(/\brequire\(\s*['"]([^'"]+)['"]\s*\)/g)].map((m) => m[1]);
  return names
    .filter((name) => !name.startsWith('.') && !name.startsWith('/') && !name.startsWith('node:'))
    .map((name) => name.split('/').slice(0, name.startsWith('@') ? 2 : 1).join('/'))
    .filter((name) => !builtinModules.includes(name));
}

test('each package the server requires is declared, at the version the lockfile installs', () => {
  const { dependencies } = JSON.parse(fs.readFileSync(path.join(SERVER, 'package.json'), 'utf8'));
  const lock = JSON.parse(fs.readFileSync(path.join(SERVER, 'package-lock.json'), 'utf8'));
  assert.deepStrictEqual(lock.packages[''].dependencies, dependencies, 'package-lock.json is of this package.json');
  const required = new Map();
  for (const file of ['src', 'config', 'operator', 'tools'].flatMap((dir) => sources(path.join(SERVER, dir)))) {
    for (const name of requiredPackages(fs.readFileSync(file, 'utf8'))) required.set(name, path.relative(SERVER, file));
  }
  // What the server is made of, at least: the framework, both databases' drivers, the log.
  for (const name of ['@strapi/strapi', 'better-sqlite3', 'pg', 'winston']) assert.ok(required.has(name), name);
  for (const [name, file] of required) {
    assert.ok(dependencies[name], `${file} requires ${name}, which package.json does not declare`);
    assert.strictEqual(lock.packages[`node_modules/${name}`]?.version, dependencies[name], `${name}: the lockfile installs another version`);
  }
});

test('a required package is told from a file, a scope and Node\'s own modules', () => {
  const text = `require('fs'); require("node:path"); require('./lib/x'); require('../y');
    require('@strapi/strapi'); require('@strapi/utils/dist/x'); require('lodash/fp'); require( 'pg' ); require('timers/promises');`;
  assert.deepStrictEqual(requiredPackages(text), ['@strapi/strapi', '@strapi/utils', 'lodash', 'pg']);
});
