// node --test server/test: the operator's guide's table of settings against
// the settings the server's code reads. Every environment variable the
// server, its config and the operator commands touch is a row of the table,
// and every row is touched somewhere: a setting added without a row, or a
// row left behind by a setting taken away, fails here.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const SERVER = path.resolve(__dirname, '..');

// Not scanned: the bench's, the tests' and the load and attack tools' own
// settings are theirs, not the server's; public/ is the website's browser
// code; node_modules and .tmp are not the server's code.
const NOT_SCANNED = new Set(['bench.sh', 'test', 'tools', 'public', 'node_modules', '.tmp']);
// Variables the code reads that are no setting of the server's.
const NOT_SETTINGS = new Set(['PATH']);

function serverFiles(dir = SERVER, top = true) {
  const files = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (top && NOT_SCANNED.has(entry.name)) continue;
    const file = path.join(dir, entry.name);
    if (entry.isDirectory() && !entry.isSymbolicLink()) files.push(...serverFiles(file, false));
    else if (entry.isFile() && /\.(js|sh)$/.test(entry.name) && (!top || entry.name.endsWith('.sh'))) files.push(file);
  }
  return files;
}

const OURS = /^(LUMIVANE|DATABASE)_[A-Z0-9_]+$/;
const NAME = '[A-Z][A-Z0-9_]*';

// The variables a piece of code touches, by the forms it reads and writes
// them in. In JavaScript: process.env.X and process.env['X'] (TZ set there
// is the process's own), X read from an env object handed in (one written,
// libpq's for its programs, is theirs), the framework's env('X') & co.,
// X taken apart from process.env, and a setting's name passed as a string
// ('LUMIVANE_…' to a reader of whole numbers). In the shell: $X and ${X…} of the server's own settings,
// X=… before a command, and whatever export and unset name (the
// framework's variables run.sh sets). Comments are left out.
function touched(source, shell) {
  const code = shell
    ? source.replace(/(^|\s)#.*$/gm, '$1')
    : source.replace(/\/\*[^]*?\*\//g, '').replace(/(^|[^:'"`\\])\/\/.*$/gm, '$1');
  const names = new Set();
  const add = (re, keep = () => true) => {
    for (const m of code.matchAll(re)) if (keep(m[1])) names.add(m[1]);
  };
  add(new RegExp(`\\bprocess\\.env\\.(${NAME})\\b`, 'g'));
  add(new RegExp(`(?<!process\\.)\\benv\\.(${NAME})\\b(?!\\s*=[^=])`, 'g'));
  add(new RegExp(`\\benv\\[\\s*['"](${NAME})['"]\\s*\\]`, 'g'));
  add(new RegExp(`\\benv(?:\\.[a-z]+)?\\(\\s*['"](${NAME})['"]`, 'g'));
  add(/['"]((?:LUMIVANE|DATABASE)_[A-Z0-9_]+)['"]/g);
  for (const m of code.matchAll(/\{([^{}]*)\}\s*=\s*process\.env\b/g))
    for (const word of m[1].matchAll(new RegExp(`(?:^|[\\s,])(${NAME})\\b`, 'g'))) names.add(word[1]);
  if (shell) {
    add(new RegExp(`\\$\\{?(${NAME})`, 'g'), (name) => OURS.test(name));
    add(new RegExp(`(?:^|[\\s;(])(${NAME})=`, 'gm'), (name) => OURS.test(name));
    for (const m of code.matchAll(/^\s*(?:export|unset)\s+([^\n]*)/gm))
      for (const word of m[1].matchAll(new RegExp(`(?:^|\\s)(${NAME})(?==|\\s|$)`, 'g'))) names.add(word[1]);
  }
  for (const name of NOT_SETTINGS) names.delete(name);
  return names;
}

// Each setting the code touches, with the files that touch it.
function settingsInCode() {
  const where = new Map();
  for (const file of serverFiles()) {
    for (const name of touched(fs.readFileSync(file, 'utf8'), file.endsWith('.sh'))) {
      if (!where.has(name)) where.set(name, []);
      where.get(name).push(path.relative(SERVER, file));
    }
  }
  return where;
}

// The guide's table of settings: the rows under its "## Settings" heading,
// each naming one setting or several in its first cell.
function settingsInGuide(readme) {
  const section = /^## Settings\n([^]*?)(?=^## |(?![^]))/m.exec(readme);
  assert.ok(section, 'server/README.md has a section "## Settings"');
  const rows = section[1].split('\n').filter((line) => line.startsWith('|'));
  assert.match(rows[0] || '', /^\| *Setting *\| *Default *\| *Set by *\| *Meaning *\|$/, 'the table of settings has the columns Setting, Default, Set by, Meaning');
  const table = new Map();
  for (const row of rows.slice(2)) {
    const cells = row.split(/(?<!\\)\|/).slice(1, -1).map((cell) => cell.trim());
    const names = [...cells[0].matchAll(/`([A-Z][A-Z0-9_]*)`/g)].map((m) => m[1]);
    assert.ok(names.length > 0, `a row names a setting: ${row}`);
    assert.ok(cells.length === 4 && cells.every(Boolean), `a row gives a default, who sets it and a meaning: ${row}`);
    for (const name of names) {
      assert.ok(!table.has(name), `${name} has one row`);
      table.set(name, { default: cells[1], setBy: cells[2], meaning: cells[3] });
    }
  }
  return table;
}

test("every setting the server's code reads has a row in the operator's guide, and every row is read", () => {
  const code = settingsInCode();
  const guide = settingsInGuide(fs.readFileSync(path.join(SERVER, 'README.md'), 'utf8'));
  const missing = [...code.keys()].filter((name) => !guide.has(name)).map((name) => `${name} (${code.get(name).join(', ')})`);
  assert.deepStrictEqual(missing, [], 'settings the code reads with no row in server/README.md#settings');
  const stale = [...guide.keys()].filter((name) => !code.has(name));
  assert.deepStrictEqual(stale, [], 'rows of server/README.md#settings that nothing reads');
});

test("the settings the guide's bounds name are rows of its table, with the bound's figure as their default", () => {
  const readme = fs.readFileSync(path.join(SERVER, 'README.md'), 'utf8');
  const guide = settingsInGuide(readme);
  const bounds = /^## Bounds\n([^]*?)(?=^## )/m.exec(readme);
  assert.ok(bounds, 'server/README.md has a section "## Bounds"');
  const named = [];
  for (const row of bounds[1].split('\n').filter((line) => line.startsWith('|'))) {
    const cells = row.split('|').slice(1, -1).map((cell) => cell.trim());
    const figure = cells[cells.length - 1];
    for (const [, name] of row.matchAll(/`((?:LUMIVANE|DATABASE)_[A-Z0-9_]+)`/g)) {
      named.push(name);
      assert.ok(guide.has(name), `${name}, named in the bounds, has a row in the table of settings`);
      assert.ok(figure.startsWith(guide.get(name).default), `${name}: the bound's figure "${figure}" and the setting's default "${guide.get(name).default}"`);
    }
  }
  assert.ok(named.length > 0, 'the bounds name their settings');
});

