// The record of an install of the server's packages (run.sh):
//   node install-check.js write DIR   once the install in DIR is complete
//   node install-check.js check DIR   at every start: prints what is missing
// The record lists every package npm put in place, nested ones included, with
// its version, so a package gone from deep inside (npm run inside server/,
// a cache cleaned by hand) is noticed before the server dies at start with
// "Cannot find module". Reading every package.json takes a fraction of a
// second; `npm ls --all` takes several.
const fs = require('fs');
const path = require('path');

const RECORD = 'installed-packages.json';
// Built after the install, so npm's own list does not know them.
const FILES = ['node_modules/@strapi/strapi/bin/strapi.js', 'node_modules/better-sqlite3/build/Release/better_sqlite3.node'];

const versionAt = (dir, where) => {
  try {
    return JSON.parse(fs.readFileSync(path.join(dir, where, 'package.json'), 'utf8')).version;
  } catch (e) {
    return null;
  }
};

// [where, version] of every package in DIR/node_modules that npm's own list
// of the install (node_modules/.package-lock.json) names.
function installedPackages(dir) {
  const { packages } = JSON.parse(fs.readFileSync(path.join(dir, 'node_modules', '.package-lock.json'), 'utf8'));
  return Object.entries(packages)
    .filter(([where, entry]) => where.startsWith('node_modules/') && !entry.link)
    .map(([where, entry]) => [where, entry.version])
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}

// What is missing or of another version, as "name version" ("" when whole).
function damage(dir) {
  let listed;
  try {
    listed = JSON.parse(fs.readFileSync(path.join(dir, RECORD), 'utf8')).packages;
    if (!Array.isArray(listed)) throw new Error('no list');
  } catch (e) {
    return [`its record of the packages (${RECORD})`];
  }
  const missing = FILES.filter((file) => !fs.existsSync(path.join(dir, file)));
  // The direct dependencies too: a record made from a partial list must not pass.
  const wanted = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8')).dependencies || {};
  const recorded = new Map(listed);
  for (const [name, version] of Object.entries(wanted)) {
    const where = `node_modules/${name}`;
    if (recorded.get(where) !== version) missing.push(`${name} ${version}`);
  }
  for (const [where, version] of listed) {
    if (versionAt(dir, where) !== version) missing.push(`${where.slice(where.lastIndexOf('node_modules/') + 13)} ${version}`);
  }
  return missing;
}

function writeRecord(dir) {
  const packages = installedPackages(dir);
  const absent = packages.filter(([where, version]) => versionAt(dir, where) !== version);
  if (absent.length > 0) throw new Error(`the install lacks ${absent.map(([where]) => where).join(', ')}`);
  fs.writeFileSync(path.join(dir, RECORD), JSON.stringify({ packages }));
  const left = damage(dir);
  if (left.length > 0) throw new Error(`the install lacks ${left.join(', ')}`);
}

const summary = (missing) => missing.slice(0, 3).join(', ') + (missing.length > 3 ? ` and ${missing.length - 3} more` : '');

if (require.main === module) {
  const [command, dir] = process.argv.slice(2);
  if (command === 'write' && dir) writeRecord(dir);
  else if (command === 'check' && dir) process.stdout.write(summary(damage(dir)));
  else {
    process.stderr.write('usage: install-check.js write|check DIR\n');
    process.exit(2);
  }
}

module.exports = { damage, writeRecord, summary, RECORD };
