// node tools/mutate.js [--list] [--tests T.test.js,...] [FILE[:FIRST-LAST]...] (through
// server/tools/mutate.sh) — a mutation check of the server's code for the
// developer, never in CI: StrykerJS makes small slips in each FILE (a
// condition turned, a bound moved, a call dropped), runs the tests that
// cover that file against each, and lists the slips no test caught.
//
// FILE: server files (paths from server/ or from where it is run), or some
// of their lines (FILE:FIRST-LAST, as often as wanted); by
// default the server's .js files this branch changes against main, committed
// or not, tests and tools aside. The tests of a file: those that require it,
// name it (a path to it built of its name), or run the operator command that
// runs it (backup.sh runs operator/backup.js); --tests names them instead.
// --list says the files and their tests and runs nothing.
//
// StrykerJS is installed on first use into LUMIVANE_MUTATE_CACHE
// (~/.cache/lumivane-mutate by default), never among the server's packages;
// its sandboxes go to a scratch folder removed at the end. The mutants run
// LUMIVANE_MUTATE_JOBS at a time (3).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

const SERVER = path.resolve(__dirname, '..');
const STRYKER_VERSION = '9.6.1';
const CACHE = path.join(process.env.LUMIVANE_MUTATE_CACHE || path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'lumivane-mutate'), STRYKER_VERSION);
const JOBS = Number(process.env.LUMIVANE_MUTATE_JOBS || 3);

const rel = (file) => path.relative(SERVER, file).split(path.sep).join('/');
const isCode = (file) => /\.js$/.test(file) && !/^(test|tools|node_modules|public)\//.test(file) && !file.startsWith('..');

function git(...args) {
  const done = spawnSync('git', args, { cwd: SERVER, encoding: 'utf8' });
  return done.status === 0 ? done.stdout.split('\n').filter(Boolean) : null;
}

// The server's files this branch changes against main (or, on main, those
// changed since HEAD), that still exist.
function changedFiles() {
  const base = git('merge-base', 'main', 'HEAD');
  const names = new Set();
  // Paths from server/ (git's --relative, and ls-files from where it runs).
  for (const against of [base && base[0], 'HEAD'].filter(Boolean)) for (const name of git('diff', '--name-only', '--relative', against) || []) names.add(name);
  for (const name of git('ls-files', '--others', '--exclude-standard') || []) names.add(name);
  return [...names].filter((name) => isCode(name) && fs.existsSync(path.join(SERVER, name))).sort();
}

// ---- which tests cover a file ----

const TESTS = path.join(SERVER, 'test');
const read = (file) => fs.readFileSync(file, 'utf8');

// The files a source requires by a relative path, resolved.
function requires(file) {
  const found = [];
  for (const m of read(file).matchAll(/require\(\s*(['"])(\.{1,2}\/[^'"]+)\1\s*\)/g)) {
    const target = path.resolve(path.dirname(file), m[2]);
    for (const candidate of [target, `${target}.js`, path.join(target, 'index.js')]) {
      if (fs.existsSync(candidate) && fs.statSync(candidate).isFile()) {
        found.push(candidate);
        break;
      }
    }
  }
  return found;
}

// The files an operator command runs: server/NAME.sh names its parts
// (operator/x.js, operator/y.sh), and those theirs.
function commandParts(script, seen = new Set()) {
  if (seen.has(script) || !fs.existsSync(script)) return seen;
  seen.add(script);
  for (const m of read(script).matchAll(/operator\/([a-z0-9-]+\.(?:js|sh))/g)) {
    const part = path.join(SERVER, 'operator', m[1]);
    if (m[1].endsWith('.sh')) commandParts(part, seen);
    else seen.add(part);
  }
  return seen;
}

// What a test file reaches: its requires (through the test support too),
// files it names by their file name, and the operator commands it runs.
function reached(testFile) {
  const all = new Set();
  const visit = (file) => {
    if (all.has(file)) return;
    all.add(file);
    if (file.endsWith('.js')) for (const next of requires(file)) visit(next);
    const text = read(file);
    if (path.dirname(file).startsWith(TESTS)) {
      for (const m of text.matchAll(/['"`]([a-z0-9-]+)\.sh['"`]/g)) for (const part of commandParts(path.join(SERVER, `${m[1]}.sh`))) visit(part);
      for (const m of text.matchAll(/['"`]([a-z0-9-]+\.js)['"`]/g)) for (const named of namedFiles(m[1])) visit(named);
    }
  };
  visit(testFile);
  return all;
}

let codeFiles;
function namedFiles(base) {
  if (!codeFiles) {
    codeFiles = [];
    const walk = (dir) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const file = path.join(dir, entry.name);
        if (entry.isDirectory() && !['node_modules', 'test', 'tools', 'public', '.tmp'].includes(entry.name) && !entry.name.startsWith('.')) walk(file);
        else if (entry.isFile() && isCode(rel(file))) codeFiles.push(file);
      }
    };
    walk(SERVER);
  }
  return codeFiles.filter((file) => path.basename(file) === base);
}

// Those that require or name the file first (the quickest to catch its
// slips, most often), then those that reach it through a command.
function testsOf(file) {
  const target = path.join(SERVER, file);
  const base = path.basename(file, '.js');
  const reaching = fs
    .readdirSync(TESTS)
    .filter((name) => name.endsWith('.test.js'))
    .filter((name) => reached(path.join(TESTS, name)).has(target));
  const direct = reaching.filter((name) => name.startsWith(`${base}.`) || requires(path.join(TESTS, name)).includes(target));
  return [...direct, ...reaching.filter((name) => !direct.includes(name))].map((name) => `test/${name}`);
}

// ---- StrykerJS, installed on first use ----

function stryker() {
  const bin = path.join(CACHE, 'node_modules', '@stryker-mutator', 'core', 'bin', 'stryker.js');
  if (fs.existsSync(path.join(CACHE, '.complete'))) return bin;
  fs.mkdirSync(CACHE, { recursive: true });
  console.error(`installing StrykerJS ${STRYKER_VERSION} into ${CACHE} (once)`);
  // A cache of its own: npm's shared one, and the server's packages, untouched.
  const install = spawnSync(
    'npm',
    ['install', '--prefix', CACHE, '--cache', path.join(CACHE, '.npm'), '--no-save', '--no-audit', '--no-fund', '--loglevel=error', `@stryker-mutator/core@${STRYKER_VERSION}`],
    { stdio: ['ignore', 'inherit', 'inherit'] },
  );
  if (install.status !== 0 || !fs.existsSync(bin)) throw new Error(`installing StrykerJS failed (npm exit ${install.status})`);
  fs.writeFileSync(path.join(CACHE, '.complete'), '');
  return bin;
}

// ---- one file's run, and its survivors said ----

function survivorsOf(report) {
  const lines = [];
  for (const [file, { source, mutants }] of Object.entries(report.files)) {
    const text = source.split('\n');
    for (const m of mutants.filter((x) => ['Survived', 'NoCoverage'].includes(x.status)).sort((a, b) => a.location.start.line - b.location.start.line || a.location.start.column - b.location.start.column)) {
      const { start, end } = m.location;
      const original = start.line === end.line ? text[start.line - 1].slice(start.column - 1, end.column - 1) : `${text[start.line - 1].slice(start.column - 1)} …`;
      const cut = (s) => (s.length > 90 ? `${s.slice(0, 87)}…` : s).replace(/\s+/g, ' ');
      lines.push(`${file}:${start.line}:${start.column}  ${m.mutatorName}${m.status === 'NoCoverage' ? ' (not reached)' : ''}\n    ${cut(original)}\n    → ${cut(m.replacement || '')}`);
    }
  }
  return lines;
}

function mutate(parts, tests, bin) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-'));
  try {
    const report = path.join(scratch, 'report.json');
    const config = path.join(scratch, 'stryker.config.json');
    fs.writeFileSync(
      config,
      JSON.stringify({
        mutate: parts,
        testRunner: 'command',
        // A file at a time, the first failure ending the run: a mutant caught
        // by the first file costs that file alone.
        commandRunner: { command: `node tools/mutate.js --run-tests ${tests.join(' ')}` },
        concurrency: JOBS,
        reporters: ['json', 'progress'],
        jsonReporter: { fileName: report },
        tempDirName: path.join(scratch, 'sandboxes'),
        ignorePatterns: ['.tmp', '.cache', 'build', 'dist', '.strapi', '.strapi-updater.json'],
        symlinkNodeModules: false,
        timeoutMS: 60000,
        disableTypeChecks: false,
        cleanTempDir: 'always',
      }),
    );
    const modules = fs.existsSync(path.join(SERVER, 'node_modules')) ? fs.realpathSync(path.join(SERVER, 'node_modules')) : '';
    const run = spawnSync(process.execPath, [bin, 'run', config], { cwd: SERVER, env: { ...process.env, LUMIVANE_MUTATE_MODULES: modules }, stdio: ['ignore', 'inherit', 'inherit'] });
    if (run.signal || run.status === 130) return { stopped: run.signal || 'SIGINT' };
    if (run.status !== 0 || !fs.existsSync(report)) return { failed: `StrykerJS exited ${run.status}` };
    const json = JSON.parse(read(report));
    const all = Object.values(json.files).flatMap((f) => f.mutants);
    return { survivors: survivorsOf(json), total: all.length };
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Each test file in turn, until one fails (its status then). In the
// sandbox, the server's packages linked first: StrykerJS links only a
// node_modules that is a folder, and run.sh's is a link into its cache.
function runTests(files) {
  const modules = process.env.LUMIVANE_MUTATE_MODULES;
  if (modules && !fs.existsSync('node_modules')) {
    try {
      fs.symlinkSync(modules, 'node_modules');
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
    }
  }
  return files.reduce((before, file) => before.then((status) => status || runTestFile(file)), Promise.resolve(0));
}

// One test file, ended at its first failure (the rest of it would only
// cost time): its process group, the children of its tests with it.
function runTestFile(file) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--test', '--test-reporter=tap', file], { detached: true, stdio: ['ignore', 'pipe', 'inherit'] });
    let failed = false;
    let line = '';
    child.stdout.on('data', (chunk) => {
      process.stdout.write(chunk);
      line += chunk;
      const lines = line.split('\n');
      line = lines.pop();
      if (!failed && lines.some((l) => l.startsWith('not ok '))) {
        failed = true;
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch (e) {
          // already gone
        }
      }
    });
    child.on('close', (status) => resolve(failed ? 1 : status || 0));
  });
}

function main(argv) {

  let list = false;
  let named = null;
  const files = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--list') list = true;
    else if (argv[i] === '--tests') named = (argv[++i] || '').split(',').filter(Boolean);
    else if (argv[i].startsWith('-')) {
      console.error('usage: server/tools/mutate.sh [--list] [--tests T.test.js,...] [FILE[:FIRST-LAST]...]');
      return 2;
    } else files.push(argv[i]);
  }
  // FILE, or FILE:FIRST-LAST for those lines alone (a file's lines several times).
  const ranges = new Map();
  for (const arg of files.length ? files : changedFiles()) {
    const [, name, lines] = /^(.*?)(?::([0-9]+-[0-9]+))?$/.exec(arg);
    const file = files.length ? rel(path.resolve(name)) : name;
    if (!fs.existsSync(path.join(SERVER, file)) || !isCode(file)) {
      console.error(`${file}: not a .js file of the server's code`);
      return 2;
    }
    if (!ranges.has(file)) ranges.set(file, []);
    ranges.get(file).push(lines ? `${file}:${lines}` : file);
  }
  if (!ranges.size) {
    console.error('no server file changed against main: name the files');
    return 2;
  }
  const plan = [...ranges].map(([file, parts]) => [file, named ? named.map((t) => rel(path.resolve(TESTS, path.basename(t)))) : testsOf(file), parts.includes(file) ? [file] : parts]);
  for (const [file, tests] of plan) console.log(`${file}: ${tests.length ? tests.join(' ') : 'no test reaches it'}`);
  if (list) return 0;
  // Ctrl-C stops StrykerJS too (one process group); this process goes on to
  // remove its scratch folder, then ends (mutate() says it was stopped).
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(130));
  const bin = stryker();
  let status = 0;
  const said = [];
  for (const [file, tests, parts] of plan) {
    if (!tests.length) {
      said.push(`${file}: no test reaches it (name some with --tests)`);
      continue;
    }
    console.log(`\n${file}: its mutants against ${tests.join(' ')}`);
    const result = mutate(parts, tests, bin);
    if (result.stopped) {
      console.error(`stopped by ${result.stopped}`);
      return 130;
    }
    if (result.failed) {
      said.push(`${file}: ${result.failed} (its tests fail as they are?)`);
      status = 1;
      continue;
    }
    said.push(`${file}: ${result.survivors.length} of ${result.total} mutants survived${result.survivors.length ? ':' : ''}`, ...result.survivors.map((s) => `  ${s}`));
  }
  console.log(`\n${said.join('\n')}`);
  return status;
}

if (require.main === module) {
  if (process.argv[2] === '--run-tests') runTests(process.argv.slice(3)).then((status) => (process.exitCode = status));
  else process.exitCode = main(process.argv.slice(2));
}

module.exports = { testsOf, survivorsOf };
