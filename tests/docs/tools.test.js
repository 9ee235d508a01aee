// node --test tests/docs: the picture scripts the README points at install
// nothing themselves. Every program they run is a shell builtin, the
// project's own, or comes from a package that dev.sh installs or that every
// Debian system has (essential, or of required or important priority): run
// as a user who is not root, a hidden apt-get inside one fails.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..', '..');
const SCRIPTS = ['tools/screenshot.sh', 'tools/screenshot_analysis.sh'];
const SHELL_WORDS = new Set(
  ('cd echo printf exit export set trap case esac in if fi then else elif for while until do done command read local ' +
    'return true false shift test [ [[ ] ]] : source . eval exec wait kill type unset declare let { } ! time').split(' '),
);
// Words that run the program after them.
const WRAPPERS = new Set(['env', 'timeout', 'nice', 'exec', 'command']);

function devPackages() {
  const text = fs.readFileSync(path.join(ROOT, 'dev.sh'), 'utf8');
  const list = /^PACKAGES=\(([^)]*)\)/m.exec(text);
  assert.ok(list, 'dev.sh has no PACKAGES=( ... ) list');
  return new Set(list[1].split(/\s+/).filter(Boolean));
}

// The programs a script runs: the first word of each command, also inside
// double-quoted `bash -c "..."` bodies (single-quoted text is data: patterns,
// message formats).
function commandsOf(text) {
  const found = new Set();
  const joined = text
    .split('\n')
    .filter((line) => !/^\s*#/.test(line))
    .join('\n')
    .replace(/\\\n/g, ' ')
    .replace(/'[^']*'/g, ' ')
    .replace(/"/g, ' ')
    // A case's patterns ("in en)", ";; *)") name no program.
    .replace(/(;;|\bin)\s*[^\s();]+\)/g, '$1 ');
  for (const segment of joined.split(/\n|\|\||&&|[|;&()`]|\$\(/)) {
    const words = segment.trim().split(/\s+/).filter(Boolean);
    let i = 0;
    while (i < words.length) {
      const w = words[i];
      if (/^\w+=/.test(w) || ['then', 'do', 'else', 'if', 'while', 'until', 'elif', '!', '{', 'time'].includes(w)) i++;
      else if (WRAPPERS.has(w)) {
        found.add(w);
        i++;
        while (i < words.length && (/^-/.test(words[i]) || /^\w+=/.test(words[i]) || /^[0-9$]/.test(words[i]))) i++;
      } else break;
    }
    const first = words[i];
    // Variables, numbers and the rest of a case pattern are not programs.
    if (first && /^[A-Za-z_.\/][\w.\/+-]*$/.test(first)) found.add(first);
  }
  return [...found];
}

function sh(args) {
  try {
    return execFileSync(args[0], args.slice(1), { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '';
  }
}

// The Debian package that installed a program on this machine, or ''.
function packageOf(program) {
  const where = sh(['bash', '-c', `command -v -- "$1"`, 'bash', program]);
  if (!where.startsWith('/')) return '';
  const real = fs.realpathSync(where);
  for (const file of new Set([where, real, where.replace(/^\/usr\/bin\//, '/bin/'), real.replace(/^\/usr\/bin\//, '/bin/')])) {
    const owner = sh(['dpkg-query', '-S', file]);
    if (owner) return owner.split(':')[0].split(',')[0].trim();
  }
  return '';
}

test('the picture scripts run only builtins, the project own files and programs of the base system or dev.sh', () => {
  const packages = devPackages();
  for (const script of SCRIPTS) {
    const text = fs.readFileSync(path.join(ROOT, script), 'utf8');
    const commands = commandsOf(text);
    assert.ok(commands.includes('xvfb-run'), `${script}: no command found, the reading of it is off: ${commands}`);
    for (const program of commands) {
      if (SHELL_WORDS.has(program)) continue;
      assert.doesNotMatch(program, /^(apt|apt-get|aptitude|dpkg|pip3?|npm|snap)$/, `${script} installs with ${program}`);
      if (program.includes('/')) {
        assert.ok(fs.existsSync(path.join(ROOT, program)), `${script} runs ${program}, which the repository lacks`);
        continue;
      }
      const owner = packageOf(program);
      assert.ok(owner, `${script} runs ${program}, which no installed package provides: add it to dev.sh's PACKAGES`);
      if (packages.has(owner)) continue;
      const [essential, priority] = sh(['dpkg-query', '-W', '-f=${Essential} ${Priority}', owner]).split(' ');
      assert.ok(
        essential === 'yes' || ['required', 'important'].includes(priority),
        `${script} runs ${program} from ${owner}, which is neither in dev.sh's PACKAGES nor part of every Debian system`,
      );
    }
  }
});
