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
const JOBS = Number(process.env.LUMIVANE_MUTATE_JOBS || 4);
// How long after the start the later rings' pass (the tests that start a
// server) may go on: past it, the mutants that survived the first ring are
// tried on what it covered by then.
const LATER_MINUTES = Number(process.env.LUMIVANE_MUTATE_LATER_MINUTES || 7);
// And how long after the start the mutants' runs may go on: past it a
// mutant not tried by all the tests that reach it is said unfinished, apart
// from the survivors, and the next run of the same code and tests goes on
// with those alone (the verdicts reached are kept).
const MINUTES = Number(process.env.LUMIVANE_MUTATE_MINUTES || 10);

// What a test's processes carry for this check, named as StrykerJS's own
// active mutant is (__STRYKER_ACTIVE_MUTANT__), not as the LUMIVANE_
// settings a test clears for the server it starts: every process a mutant
// is active in notes the code it runs, and is found again to be ended.
const COVER_ENV = '__LUMIVANE_MUTATE_COVER__';
const TEST_ENV = '__LUMIVANE_MUTATE_TEST__';
const RUN_ENV = '__LUMIVANE_MUTATE_RUN__';
const SCRATCH_ENV = '__LUMIVANE_MUTATE_SCRATCH__';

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
// (operator/x.js, operator/y.sh, or what runs inside the server, a
// preload: src/lib/a/b.js), and those theirs.
function commandParts(script, seen = new Set()) {
  if (seen.has(script) || !fs.existsSync(script)) return seen;
  seen.add(script);
  for (const m of read(script).matchAll(/operator\/([a-z0-9-]+\.(?:js|sh))/g)) {
    const part = path.join(SERVER, 'operator', m[1]);
    if (m[1].endsWith('.sh')) commandParts(part, seen);
    else seen.add(part);
  }
  for (const m of read(script).matchAll(/\bsrc\/lib\/[a-z0-9/-]+\.js/g)) seen.add(path.join(SERVER, m[0]));
  return seen;
}

// What the framework loads of the server's own when it starts, by no
// require: src/index.js, the settings, the middlewares and the API's files.
function frameworkLoads() {
  const found = [];
  const walk = (dir) => {
    if (!fs.existsSync(dir)) return;
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.js')) found.push(file);
    }
  };
  for (const dir of ['config', 'src/middlewares', 'src/api']) walk(path.join(SERVER, dir));
  return [path.join(SERVER, 'src', 'index.js'), ...found];
}

// What a test file reaches: its requires (through the test support too),
// files it names by their file name, the operator commands it runs, and
// what the framework loads when it starts the server (in its own process,
// or by the command that runs node).
function reached(testFile) {
  const all = new Set();
  const visit = (file) => {
    if (all.has(file) || !fs.existsSync(file)) return;
    all.add(file);
    if (file.endsWith('.js')) for (const next of requires(file)) visit(next);
    const text = read(file);
    if (file === path.join(SERVER, 'operator', 'server-node.sh')) for (const loaded of frameworkLoads()) visit(loaded);
    if (path.dirname(file).startsWith(TESTS)) {
      if (/\bstartServer\(/.test(text)) for (const loaded of frameworkLoads()) visit(loaded);
      // server/NAME.sh, or an operator command's own operator/NAME.sh.
      for (const m of text.matchAll(/['"`]([a-z0-9-]+)\.sh['"`]/g)) {
        const script = [path.join(SERVER, `${m[1]}.sh`), path.join(SERVER, 'operator', `${m[1]}.sh`)].find((f) => fs.existsSync(f));
        if (script) for (const part of commandParts(script)) visit(part);
      }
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
// slips, most often), then those that reach it through a command: the two
// rings a mutant meets in turn.
function ringsOf(file) {
  const target = path.join(SERVER, file);
  const base = path.basename(file, '.js');
  const reaching = fs
    .readdirSync(TESTS)
    .filter((name) => name.endsWith('.test.js'))
    .filter((name) => reached(path.join(TESTS, name)).has(target));
  const direct = reaching.filter((name) => name.startsWith(`${base}.`) || requires(path.join(TESTS, name)).includes(target));
  const rest = reaching.filter((name) => !direct.includes(name));
  return [direct, rest].map((ring) => ring.map((name) => `test/${name}`)).filter((ring) => ring.length);
}

const testsOf = (file) => ringsOf(file).flat();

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

// ---- which tests reach which mutant: a pass of each ring's tests ----
//
// Each mutated file, in the sandbox, loads this one first (see sandboxed());
// in a coverage pass (COVER_ENV set) cover() notes, in every
// process that loads it, each mutant's code as it is first run by a test:
// the test running in that process (its name passed on to the processes it
// starts, through the environment), '' outside any. StrykerJS's
// instrumented code counts the runs of each mutant's code in
// globalThis.__stryker__.mutantCoverage.static; this fills it first with an
// object that writes each new one down at once, so a server killed outright
// has said what it ran.

const NAMESPACE = '__stryker__';
const CURRENT = '__lumivaneMutateTest';

function cover(loaded = null) {
  const dir = process.env[COVER_ENV];
  if (!dir) return;
  // A mutated file loaded, by the test under way: a test that never loads
  // one reaches none of its mutants whatever it holds (see coverKey()).
  if (globalThis[CURRENT] !== undefined) {
    if (loaded) globalThis.__lumivaneMutateNote(`@${loaded}`);
    return;
  }
  globalThis[CURRENT] = process.env[TEST_ENV] || '';
  const ns = globalThis[NAMESPACE] || (globalThis[NAMESPACE] = {});
  const out = path.join(dir, `${process.pid}.tsv`);
  const seen = new Set();
  const note = (id) => {
    const key = `${globalThis[CURRENT]}\t${String(id)}`;
    if (seen.has(key)) return;
    seen.add(key);
    try {
      fs.appendFileSync(out, `${key}\n`);
    } catch (e) {
      // a process of a user the folder is not open to: its code runs on
    }
  };
  globalThis.__lumivaneMutateNote = note;
  if (loaded) note(`@${loaded}`);
  const counts = {};
  ns.mutantCoverage = {
    static: new Proxy(counts, {
      set(target, id, value) {
        note(id);
        target[id] = value;
        return true;
      },
    }),
    perTest: {},
  };
  // A test file's top-level tests name what runs in them, and in what they start.
  const Module = require('module');
  const load = Module._load;
  let wrapped = null;
  Module._load = function loadTests(request, ...rest) {
    const loaded = load.call(this, request, ...rest);
    if (request !== 'node:test' && request !== 'test') return loaded;
    if (!wrapped) {
      const mark = (name) => {
        globalThis[CURRENT] = String(name);
        process.env[TEST_ENV] = String(name);
      };
      const wrap = (name, fn) =>
        fn.length >= 2
          ? function named(t, done) {
              mark(name);
              return fn.call(this, t, done);
            }
          : function named(t) {
              mark(name);
              return fn.call(this, t);
            };
      wrapped = new Proxy(loaded, {
        apply(target, self, args) {
          const at = args.findIndex((a) => typeof a === 'function');
          if (at >= 0) {
            const name = typeof args[0] === 'string' ? args[0] : args[at].name;
            args[at] = wrap(name, args[at]);
          }
          return Reflect.apply(target, self, args);
        },
        get(target, key) {
          return key === 'test' || key === 'it' ? wrapped : Reflect.get(target, key);
        },
      });
    }
    return wrapped;
  };
}

// The mutated files in the sandbox load this file first, on the line of
// StrykerJS's own first one (no line moves, a 'use strict' stays first).
function sandboxed(files) {
  for (const file of files) {
    const line = `require(${JSON.stringify(__filename)}).cover(${JSON.stringify(file)});`;
    const text = read(file);
    if (text.includes(line)) continue;
    const at = text.indexOf('function stryNS_9fa48(');
    if (at < 0) continue;
    fs.writeFileSync(`${file}.part`, text.slice(0, at) + line + text.slice(at));
    fs.renameSync(`${file}.part`, file);
  }
}

// A top-level test's name as TAP writes it, back.
const untap = (name) => name.replace(/\\(.)/g, '$1');
const pattern = (name) => `--test-name-pattern=^${name.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}$`;

// The process groups of the test runs under way here.
const running = new Set();

// Every process whose environment holds `marker` (NAME=value), killed: a
// server a test started in a session of its own (run.sh's) escapes the kill
// of the test's process group, and would go on serving after the run.
function endMarked(marker) {
  const needle = Buffer.from(`\0${marker}\0`);
  for (const name of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (Buffer.concat([Buffer.from('\0'), fs.readFileSync(`/proc/${name}/environ`), Buffer.from('\0')]).includes(needle)) process.kill(Number(name), 'SIGKILL');
    } catch (e) {
      // gone, or not ours to read
    }
  }
}
let runs = 0;

// One test file (its tests `names`, all of them when null) ended at its
// first failure, or killed after `ms`: { caught, timeout,
// ms, tests: { name: { ok, skip, ms } } }. Its process group goes with it,
// the servers its tests started too.
function runTestFile(file, { names = null, extra = [], ms = 0, env = process.env } = {}) {
  return new Promise((resolve) => {
    // The file run directly, not under a node --test of its own: one process
    // fewer a run, which on a loaded machine is most of a quick file's time.
    const args = ['--test-reporter=tap', ...(names || []).map(pattern), ...extra, file];
    const own = { ...env, [RUN_ENV]: `${process.pid}-${(runs += 1)}` };
    // A run ended at its first failure never runs its cleanup: what its
    // tests make in the temporary folder goes with the scratch folder.
    if (env[SCRATCH_ENV]) own.TMPDIR = path.join(env[SCRATCH_ENV], 'tmp');
    delete own.NODE_TEST_CONTEXT;
    const started = Date.now();
    const child = spawn(process.execPath, args, { detached: true, env: own, stdio: ['ignore', 'pipe', 'ignore'] });
    running.add(child.pid);
    const tests = {};
    let last = null;
    let caught = null;
    let timeout = false;
    let rest = '';
    let ended = false;
    const end = () => {
      ended = true;
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch (e) {
        // already gone
      }
      endMarked(`${RUN_ENV}=${own[RUN_ENV]}`);
    };
    const timer = ms ? setTimeout(() => ((timeout = true), end()), ms) : null;
    child.stdout.on('data', (chunk) => {
      const lines = (rest + chunk).split('\n');
      rest = lines.pop();
      for (const l of lines) {
        const result = /^(not )?ok \d+ - (.*?)(?: # (SKIP|TODO)\b ?(.*))?$/.exec(l);
        if (result) {
          last = untap(result[2]);
          tests[last] = { ok: !result[1], skip: Boolean(result[3]), why: result[4] || '', ms: 0 };
          if (result[1] && !caught && !tests[last].skip) {
            caught = last;
            end();
          }
        }
        const took = /^ {2}duration_ms: ([0-9.]+)/.exec(l);
        if (took && last) tests[last].ms = Number(took[1]);
      }
    });
    child.on('close', (status) => {
      running.delete(child.pid);
      if (timer) clearTimeout(timer);
      // What a killed test started and had not ended yet.
      if (ended) endMarked(`${RUN_ENV}=${own[RUN_ENV]}`);
      if (!caught && !timeout && status) caught = '(the file itself)';
      resolve({ caught, timeout, ms: Date.now() - started, tests });
    });
  });
}

// At most `jobs` of `tasks` (functions giving promises) at a time.
async function atOnce(tasks, jobs) {
  const results = new Array(tasks.length);
  let next = 0;
  const worker = async () => {
    while (next < tasks.length) {
      const i = next++;
      results[i] = await tasks[i]();
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, tasks.length) }, worker));
  return results;
}

// A coverage pass of one ring, with no mutant active: each top-level test
// of its files alone (JOBS at a time, across the files, so that one slow
// file's tests share the machine), as the mutants' runs will run it, its
// time and the mutants it reaches, in its own process and in those it
// starts. A test that fails so, as the code is (one that needs the tests
// before it, or fails as it is), is left out: it would catch every mutant.
// A file's share outside its tests means all its tests.
//
// A file's pass is kept in `cache.dir` under `cache.keys[file][0]`, a
// digest of the mutated files and their lines, the test file and all it
// loads (coverKey()); one whose tests loaded no mutated file also under
// `[1]`, the same without the mutated files' content: a change to them
// alone cannot make the test load them. A pass with a failing test or
// past its bound is not kept. The tests go the slowest first, as a pass
// of their file took them before (`times.json`), so that the slowest
// file's tests share the slots with the rest rather than come last.
const COVER_BOUND = 20 * 60000;
const NO_TEST = '--test-name-pattern=^lumivane: no such test$';
// `deadline` (a time, ms): the tests not done by then are left unfinished
// (their file's pass not kept), so that a slow ring cannot hold the
// mutants waiting for it past that; those tests go the quickest first.
async function coveragePass(tests, scratch, cache = null, deadline = Infinity) {
  const env = { ...process.env, NODE_OPTIONS: `${process.env.NODE_OPTIONS || ''} --require ${__filename}`.trim() };
  delete env.__STRYKER_ACTIVE_MUTANT__;
  delete env[TEST_ENV];
  const kept = (file, n = 0) => cache && cache.keys[file] && path.join(cache.dir, `${cache.keys[file][n]}.json`);
  const passes = {};
  for (const file of tests) {
    for (const n of [0, 1]) {
      const at = kept(file, n);
      if (passes[file] || !at || cache.fresh || !fs.existsSync(at)) continue;
      try {
        passes[file] = { ...JSON.parse(read(at)), cached: true };
      } catch (e) {
        // a torn or foreign file: made again
      }
    }
  }
  const timesFile = cache && path.join(cache.dir, 'times.json');
  let times = {};
  try {
    times = JSON.parse(read(timesFile));
  } catch (e) {
    // none yet
  }
  const todo = tests.filter((file) => !passes[file]);
  // The files' top-level tests, none of them run.
  const listed = await atOnce(todo.map((file) => () => runTestFile(file, { names: [], extra: [NO_TEST], ms: Math.max(1, Math.min(COVER_BOUND, deadline - Date.now())) })), JOBS);
  const runs = [];
  todo.forEach((file, i) => {
    passes[file] = { ms: 0, start: 0, tests: {}, failing: [], skipped: {}, unfinished: [], timeout: false, loaded: false, covers: {} };
    for (const name of Object.keys(listed[i].tests)) runs.push([file, name]);
  });
  const before = ([file, name]) => (times[file] && times[file][name] !== undefined ? times[file][name] : Infinity);
  // Under a deadline the quickest first: the most tests done by then.
  runs.sort((a, b) => (deadline < Infinity ? before(a) - before(b) : before(b) - before(a)));
  const starts = {};
  await atOnce(
    runs.map(([file, name], i) => async () => {
      const pass = passes[file];
      const dir = path.join(scratch, 'cover', `${process.pid}-${i}`);
      fs.mkdirSync(dir, { recursive: true });
      // A server a test runs as a user of its own notes here too.
      fs.chmodSync(dir, 0o1777);
      const left = deadline - Date.now();
      if (left <= 0) return pass.unfinished.push(name);
      const run = await runTestFile(file, { names: [name], ms: Math.min(COVER_BOUND, left), env: { ...env, [COVER_ENV]: dir } });
      const result = run.tests[name];
      if (run.timeout && left < COVER_BOUND) return pass.unfinished.push(name);
      if (run.timeout) pass.timeout = true;
      if (!result || !result.ok || run.timeout) pass.failing.push(name);
      else if (result.skip) pass.skipped[name] = result.why;
      else {
        pass.tests[name] = Math.round(result.ms);
        pass.ms += run.ms;
        (starts[file] = starts[file] || []).push(Math.max(0, run.ms - result.ms));
        for (const part of fs.readdirSync(dir)) {
          for (const entry of read(path.join(dir, part)).split('\n').filter(Boolean)) {
            const id = entry.slice(entry.indexOf('\t') + 1);
            if (id.startsWith('@')) {
              pass.loaded = true;
              continue;
            }
            const by = entry.startsWith('\t') ? '' : name;
            if (!(pass.covers[id] = pass.covers[id] || []).includes(by)) pass.covers[id].push(by);
          }
        }
      }
    }),
    JOBS,
  );
  for (const file of todo) {
    const pass = passes[file];
    // A run of some of its tests: the process's start, and their times.
    const each = starts[file] || [];
    pass.start = each.length ? Math.round(each.reduce((a, b) => a + b, 0) / each.length) : 0;
    // Its tests in the file's order, as a run of the whole file goes.
    pass.tests = Object.fromEntries(Object.keys(listed[todo.indexOf(file)].tests).filter((name) => name in pass.tests).map((name) => [name, pass.tests[name]]));
    if (cache && !pass.failing.length && !pass.timeout && !pass.unfinished.length) {
      fs.mkdirSync(cache.dir, { recursive: true });
      for (const at of pass.loaded ? [kept(file)] : [kept(file), kept(file, 1)]) {
        fs.writeFileSync(`${at}.${process.pid}`, JSON.stringify(pass));
        fs.renameSync(`${at}.${process.pid}`, at);
      }
    }
    if (timesFile) times[file] = { ...(times[file] || {}), ...pass.tests };
  }
  if (timesFile && todo.length) {
    fs.mkdirSync(cache.dir, { recursive: true });
    // Read again: another pass may have written meanwhile.
    try {
      times = { ...JSON.parse(read(timesFile)), ...Object.fromEntries(todo.map((file) => [file, times[file]])) };
    } catch (e) {
      // none yet
    }
    fs.writeFileSync(`${timesFile}.${process.pid}`, JSON.stringify(times));
    fs.renameSync(`${timesFile}.${process.pid}`, timesFile);
  }
  const files = {};
  const covers = {};
  for (const file of tests) {
    const { covers: reach, ...rest } = passes[file];
    files[file] = rest;
    for (const [id, names] of Object.entries(reach)) (covers[id] = covers[id] || {})[file] = names;
  }
  return { files, covers };
}

// What a test file's coverage pass depends on, as digests: the tool and
// StrykerJS (a mutant's number is its place in StrykerJS's list), the
// mutated files and the lines asked for, the test file and every file it
// loads, names or runs; for a test that starts the server (in its own
// process or by a command) all of the server's code and packages besides.
// The second, for a pass whose tests loaded no mutated file: the same with
// the mutated files by their names alone.
// This tool's code that makes a pass: a change to the rest (what it says,
// how it picks the tests) keeps the passes made.
const PASS_CODE = [cover, sandboxed, runTestFile, coveragePass].map(String).join('\n');
// `contents`: the files as read for the keys before, shared by the keys of
// one run (a server test's reads most of the server).
function coverKey(files, parts, testFile, contents = new Map()) {
  const readOnce = (file) => (contents.has(file) ? contents.get(file) : contents.set(file, read(file)).get(file));
  const mutated = new Set(files.map((file) => path.resolve(SERVER, file)));
  const loads = new Set([...mutated, ...reached(path.resolve(SERVER, testFile))]);
  const server = [...loads].some((f) => /^(src|config)\//.test(rel(f)) || ['test/support/strapi.js', 'run.sh'].includes(rel(f)));
  if (server) {
    const walk = (dir) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const f = path.join(dir, entry.name);
        if (entry.isDirectory()) walk(f);
        else if (entry.isFile()) loads.add(f);
      }
    };
    for (const dir of ['src', 'config']) if (fs.existsSync(path.join(SERVER, dir))) walk(path.join(SERVER, dir));
    for (const f of ['package.json', 'package-lock.json']) if (fs.existsSync(path.join(SERVER, f))) loads.add(path.join(SERVER, f));
  }
  const digest = (withMutated) => {
    const hash = require('crypto').createHash('sha256');
    hash.update(`${STRYKER_VERSION}\0${process.version}\0${PASS_CODE}\0${withMutated ? JSON.stringify(parts) : 'untouched'}\0${rel(path.resolve(SERVER, testFile))}\0`);
    for (const f of [...loads].sort()) hash.update(`${rel(f)}\0${!fs.existsSync(f) ? '' : mutated.has(f) && !withMutated ? '(mutated)' : readOnce(f)}\0`);
    return hash.digest('hex').slice(0, 40);
  };
  return [digest(true), digest(false)];
}

// Made once by the first process that needs it, the others waiting for it
// (or making it, once its maker is gone without it: stopped).
async function once(out, make) {
  const lock = `${out}.lock`;
  const alive = (pid) => {
    try {
      return process.kill(pid, 0);
    } catch (e) {
      return e.code === 'EPERM';
    }
  };
  for (;;) {
    if (fs.existsSync(out)) return JSON.parse(read(out));
    try {
      fs.mkdirSync(lock);
      fs.writeFileSync(path.join(lock, 'pid'), String(process.pid));
      break;
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
    let maker = 0;
    try {
      maker = Number(read(path.join(lock, 'pid')));
    } catch (e) {
      // not written yet
    }
    if (maker && !alive(maker) && !fs.existsSync(out)) fs.rmSync(lock, { recursive: true, force: true });
  }
  const result = await make();
  fs.writeFileSync(`${out}.part`, JSON.stringify(result));
  fs.renameSync(`${out}.part`, out);
  return result;
}

// Ring `r`'s coverage: the first one's made by StrykerJS's first run, the
// others only once a mutant survives the one before, by the first process
// that needs it (the others wait for it).
const coverage = (plan, r, scratch) => once(path.join(scratch, `ring-${r}.json`), () => coveragePass(plan.rings[r], scratch, plan.cache, r ? plan.laterBy : Infinity));

// The runs a mutant needs in a ring: each file reaching it with its tests
// that do (null: all of them), the quickest first, each with its time as
// the coverage pass took it (a file's start, and its tests').
function runsFor(id, { files, covers }) {
  return Object.entries(covers[id] || {})
    .map(([file, reach]) => {
      const { tests, failing, start, ms } = files[file];
      const names = reach.includes('') ? Object.keys(tests) : Object.keys(tests).filter((name) => reach.includes(name));
      const whole = names.length === Object.keys(tests).length && !failing.length;
      return { file, names: whole ? null : names, ms: whole ? ms : names.reduce((sum, name) => sum + tests[name], start) };
    })
    .filter((run) => run.names === null || run.names.length)
    .sort((a, b) => a.ms - b.ms);
}

// A mutant's bound on a run: the time the run took without it, thrice
// (a loaded machine), and 15 s for its start. A mutant that
// makes a test hang past it counts as caught, by its timeout, and is said.
const boundOf = (ms) => 3 * ms + 15000;

const noteOf = (scratch, id) => path.join(scratch, 'notes', `${id}.json`);

// StrykerJS keeps four times JOBS mutants under way, so that those waiting for
// a later ring's coverage pass leave the first ring's going; JOBS of them
// run tests at a time, each holding one of these slots (a folder with its
// holder's pid, taken over once that process is gone).
async function takeSlot(scratch) {
  for (;;) {
    for (let n = 0; n < JOBS; n++) {
      const slot = path.join(scratch, `slot-${n}`);
      try {
        fs.mkdirSync(slot);
        fs.writeFileSync(path.join(slot, 'pid'), String(process.pid));
        return slot;
      } catch (e) {
        if (e.code !== 'EEXIST') throw e;
      }
      let holder = 0;
      try {
        holder = Number(read(path.join(slot, 'pid')));
        process.kill(holder, 0);
      } catch (e) {
        if (holder && e.code === 'ESRCH') fs.rmSync(slot, { recursive: true, force: true });
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A run in one of the slots, the slot given back after.
async function inSlot(scratch, work) {
  const slot = await takeSlot(scratch);
  try {
    return await work();
  } finally {
    fs.rmSync(slot, { recursive: true, force: true });
  }
}

// Whether some of a file's tests pass without a mutant when run without
// the others (a test may need what one before it left): asked when a
// mutant's run of them fails, once for each such set, kept with the file's
// coverage when they do.
async function verified(plan, scratch, run) {
  const digest = require('crypto').createHash('sha256').update(JSON.stringify([...run.names].sort())).digest('hex').slice(0, 16);
  const key = plan.cache && plan.cache.keys[run.file] && plan.cache.keys[run.file][0];
  const kept = key && path.join(plan.cache.dir, `${key}-${digest}.json`);
  if (kept && !plan.cache.fresh && fs.existsSync(kept)) return true;
  fs.mkdirSync(path.join(scratch, 'subsets'), { recursive: true });
  const { passes } = await once(path.join(scratch, 'subsets', `${run.file.replace(/[^a-z0-9.-]/gi, '_')}-${digest}.json`), async () => {
    const env = { ...process.env };
    delete env.__STRYKER_ACTIVE_MUTANT__;
    const done = await inSlot(scratch, () => runTestFile(run.file, { names: run.names, ms: boundOf(run.ms), env }));
    return { passes: !done.caught && !done.timeout };
  });
  if (passes && kept) fs.writeFileSync(kept, '{"passes":true}\n');
  return passes;
}

// StrykerJS's command: with no mutant active the first ring's coverage
// pass, with one the runs that reach it, ring by ring, until one fails.
async function runTests() {
  const scratch = process.env[SCRATCH_ENV];
  const plan = JSON.parse(read(path.join(scratch, 'plan.json')));
  // In the sandbox, the server's packages linked first: StrykerJS links
  // only a node_modules that is a folder, and run.sh's is a link into its cache.
  const modules = process.env.LUMIVANE_MUTATE_MODULES;
  if (modules && !fs.existsSync('node_modules')) {
    try {
      fs.symlinkSync(modules, 'node_modules');
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
    }
  }
  sandboxed(plan.files);
  const id = process.env.__STRYKER_ACTIVE_MUTANT__;
  if (id === undefined) {
    // The later rings' pass at once, beside the first ring's and then its
    // mutants: the slowest files' pass is most of a run's time, and it is
    // ready sooner for the first survivor that needs it.
    if (plan.rings.length > 1) {
      const pass = spawn(process.execPath, [__filename, '--cover-rings'], { detached: true, stdio: 'ignore' });
      fs.writeFileSync(path.join(scratch, 'rings.pid'), String(pass.pid));
      pass.unref();
    }
    await coverage(plan, 0, scratch);
    return 0;
  }
  // A verdict an earlier run of the same code and tests reached: kept.
  const kept = plan.verdicts && path.join(plan.verdicts, `${id}.json`);
  if (kept && !plan.cache.fresh && fs.existsSync(kept)) {
    try {
      const { status, what } = JSON.parse(read(kept));
      fs.writeFileSync(noteOf(scratch, id), JSON.stringify({ ...what, runs: [] }));
      return status;
    } catch (e) {
      // torn: tried again
    }
  }
  // What the mutant's runs took, by test file, for the summary at the end.
  const runs = [];
  const settle = (what, status) => {
    fs.writeFileSync(noteOf(scratch, id), JSON.stringify({ ...what, runs }));
    if (kept && !what.unfinished) {
      fs.mkdirSync(plan.verdicts, { recursive: true });
      fs.writeFileSync(`${kept}.${process.pid}`, JSON.stringify({ status, what }));
      fs.renameSync(`${kept}.${process.pid}`, kept);
    }
    return status;
  };
  const note = (what) => settle(what, 0);
  let reached = false;
  // A pass that did not run all its tests cannot say a mutant is reached by none.
  let passCut = false;
  for (let r = 0; r < plan.rings.length; r++) {
    const ring = await coverage(plan, r, scratch);
    const wanted = runsFor(id, ring);
    reached = reached || wanted.length > 0;
    passCut = passCut || Object.values(ring.files).some((f) => f.unfinished && f.unfinished.length);
    // The runs end at the run's bound (plan.runsBy): the mutant then said
    // unfinished, never caught by it.
    let cut = false;
    const later = (file, opts) =>
      inSlot(scratch, async () => {
        const left = plan.runsBy - Date.now();
        if (left <= 0) return (cut = true), { caught: null, timeout: false, ms: 0 };
        const done = await runTestFile(file, { ...opts, ms: Math.min(opts.ms, left) });
        if (done.timeout && left < opts.ms) cut = true;
        return done;
      });
    for (const run of wanted) {
      let ms = boundOf(run.ms);
      let { names } = run;
      let done = await later(run.file, { names, ms });
      if (cut) return note({ survived: true, reached, unfinished: true }), 0;
      runs.push([run.file, done.ms]);
      if (done.caught && run.names && !(await verified(plan, scratch, run))) {
        // Those tests fail without the rest of their file: the whole file,
        // unless some of it fails as the code is.
        if (ring.files[run.file].failing.length) continue;
        ms = boundOf(ring.files[run.file].ms);
        names = null;
        done = await later(run.file, { ms });
        if (cut) return note({ survived: true, reached, unfinished: true }), 0;
        runs.push([run.file, done.ms]);
      }
      if (done.timeout) {
        // Slow rather than hung, when the load grew since the pass: the same
        // run without the mutant, timed now, gives the bound again.
        const env = { ...process.env };
        delete env.__STRYKER_ACTIVE_MUTANT__;
        const base = await inSlot(scratch, () => runTestFile(run.file, { names, ms: 4 * ms, env }));
        runs.push([run.file, base.ms]);
        if (!base.caught && !base.timeout && boundOf(base.ms) > ms) {
          ms = boundOf(base.ms);
          done = await later(run.file, { names, ms });
          if (cut) return note({ survived: true, reached, unfinished: true }), 0;
          runs.push([run.file, done.ms]);
        }
      }
      if (done.timeout) return settle({ timeout: run.file, ms }, 1);
      if (done.caught) return settle({ caught: `${run.file}: ${done.caught}` }, 1);
    }
  }
  if (!reached && passCut) return note({ survived: true, reached, unfinished: true });
  return note({ survived: true, reached });
}

// The later rings' coverage, in a process of its own; stopped (SIGTERM)
// with the test runs it has under way once every mutant has been tried.
async function coverRings() {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    process.on(signal, () => {
      for (const pid of running) {
        try {
          process.kill(-pid, 'SIGKILL');
        } catch (e) {
          // gone already
        }
      }
      process.exit(1);
    });
  }
  const scratch = process.env[SCRATCH_ENV];
  const plan = JSON.parse(read(path.join(scratch, 'plan.json')));
  for (let r = 1; r < plan.rings.length; r++) await coverage(plan, r, scratch);
}

// Stopped, and waited for (a few seconds at most): its tests write into
// the scratch folder until they are gone.
function stopCoverRings(scratch) {
  let pid = 0;
  try {
    pid = Number(read(path.join(scratch, 'rings.pid')));
    process.kill(pid, 'SIGTERM');
  } catch (e) {
    return;
  }
  for (let n = 0; n < 100; n++) {
    try {
      process.kill(pid, 0);
    } catch (e) {
      return;
    }
    spawnSync('sleep', ['0.1']);
  }
}

// ---- one file's run, and its survivors said ----

const cut = (s) => (s.length > 90 ? `${s.slice(0, 87)}…` : s).replace(/\s+/g, ' ');

function saidMutant(file, source, m, how = '') {
  const text = source.split('\n');
  const { start, end } = m.location;
  const original = start.line === end.line ? text[start.line - 1].slice(start.column - 1, end.column - 1) : `${text[start.line - 1].slice(start.column - 1)} …`;
  return `${file}:${start.line}:${start.column}  ${m.mutatorName}${how}\n    ${cut(original)}\n    → ${cut(m.replacement || '')}`;
}

// The survivors said, or with statuses ['Unfinished'] the mutants not tried
// by all their tests: never among the survivors.
function survivorsOf(report, statuses = ['Survived', 'NoCoverage']) {
  const lines = [];
  for (const [file, { source, mutants }] of Object.entries(report.files)) {
    for (const m of mutants.filter((x) => statuses.includes(x.status)).sort((a, b) => a.location.start.line - b.location.start.line || a.location.start.column - b.location.start.column)) {
      lines.push(saidMutant(file, source, m, { NoCoverage: ' (not reached)' }[m.status] || ''));
    }
  }
  return lines;
}

// A reporter in StrykerJS's process: each survivor said as it is found, and
// each mutant caught by its bound, not only at the end.
class SaidAsFound {
  static inject = [];

  constructor() {
    this.sources = new Map();
    this.tested = 0;
  }

  onMutantTested(result) {
    this.tested += 1;
    const scratch = process.env[SCRATCH_ENV];
    const file = rel(path.resolve(SERVER, result.fileName));
    if (!this.sources.has(file)) this.sources.set(file, read(path.join(SERVER, file)));
    let note = {};
    try {
      note = JSON.parse(read(noteOf(scratch, result.id)));
    } catch (e) {
      // none: StrykerJS's own verdict
    }
    const at = `[${this.tested}]`;
    if (result.status === 'Survived' && note.unfinished) return;
    const how = note.reached === false ? ' (not reached)' : '';
    if (result.status === 'Survived') console.log(`${at} survived: ${saidMutant(file, this.sources.get(file), result, how)}`);
    else if (note.timeout || result.status === 'Timeout') console.log(`${at} caught by its time bound (${note.timeout ? `${note.timeout} past ${Math.round(note.ms / 1000)} s` : "StrykerJS's"}): ${saidMutant(file, this.sources.get(file), result)}`);
  }
}

SaidAsFound.prototype.wrapUp = function wrapUp() {
  stopCoverRings(process.env[SCRATCH_ENV]);
};

const strykerPlugins = [{ kind: 'Reporter', name: 'lumivane-said', injectableClass: SaidAsFound }];

function mutate(parts, rings, bin, fresh = false) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-'));
  try {
    fs.mkdirSync(path.join(scratch, 'notes'));
    // The tests' temporary folder, as /tmp is: a service user's test reaches its files.
    fs.chmodSync(scratch, 0o711);
    fs.mkdirSync(path.join(scratch, 'tmp'));
    fs.chmodSync(path.join(scratch, 'tmp'), 0o1777);
    const files = [...new Set(parts.map((part) => part.replace(/:[0-9]+-[0-9]+$/, '')))];
    const keys = {};
    const contents = new Map();
    for (const test of rings.flat()) keys[test] = coverKey(files, parts, test, contents);
    // The mutants' verdicts, kept under what they rest on: StrykerJS (a
    // mutant's number is its place in its list), the rings, and each test
    // file's pass key (the mutated files and lines, the tests and all they load).
    const verdicts = path.join(CACHE, 'verdicts', require('crypto').createHash('sha256').update(JSON.stringify([STRYKER_VERSION, rings, keys, String(runTests)])).digest('hex').slice(0, 40));
    fs.writeFileSync(path.join(scratch, 'plan.json'), JSON.stringify({ rings, files, laterBy: Date.now() + LATER_MINUTES * 60000, runsBy: Date.now() + MINUTES * 60000, verdicts, cache: { dir: path.join(CACHE, 'coverage'), keys, fresh } }));
    const report = path.join(scratch, 'report.json');
    const config = path.join(scratch, 'stryker.config.json');
    fs.writeFileSync(
      config,
      JSON.stringify({
        mutate: parts,
        testRunner: 'command',
        commandRunner: { command: 'node tools/mutate.js --run-tests' },
        plugins: ['@stryker-mutator/*', __filename],
        concurrency: 4 * JOBS,
        reporters: ['json', 'lumivane-said', process.stdout.isTTY ? 'progress' : 'progress-append-only'],
        jsonReporter: { fileName: report },
        tempDirName: path.join(scratch, 'sandboxes'),
        ignorePatterns: ['.tmp', '.cache', 'build', 'dist', '.strapi', '.strapi-updater.json'],
        symlinkNodeModules: false,
        // The bounds are the runner's own (boundOf): a coverage pass of the
        // second ring runs inside a mutant's run.
        timeoutMS: 4 * 3600000,
        dryRunTimeoutMinutes: 120,
        disableTypeChecks: false,
        cleanTempDir: 'always',
      }),
    );
    const modules = fs.existsSync(path.join(SERVER, 'node_modules')) ? fs.realpathSync(path.join(SERVER, 'node_modules')) : '';
    const env = { ...process.env, LUMIVANE_MUTATE_MODULES: modules, [SCRATCH_ENV]: scratch };
    const run = spawnSync(process.execPath, [bin, 'run', config], { cwd: SERVER, env, stdio: ['ignore', 'inherit', 'inherit'] });
    if (run.signal || run.status === 130) return { stopped: run.signal || 'SIGINT' };
    if (run.status !== 0 || !fs.existsSync(report)) return { failed: `StrykerJS exited ${run.status}` };
    const json = JSON.parse(read(report));
    const all = Object.values(json.files).flatMap((f) => f.mutants);
    let timeouts = 0;
    let unfinished = 0;
    for (const m of all) {
      let note = {};
      try {
        note = JSON.parse(read(noteOf(scratch, m.id)));
      } catch (e) {
        // StrykerJS's own verdict
      }
      if (m.status === 'Survived' && note.unfinished) {
        m.status = 'Unfinished';
        unfinished += 1;
      }
      if (m.status === 'Survived' && note.reached === false) m.status = 'NoCoverage';
      if (note.timeout || m.status === 'Timeout') timeouts += 1;
    }
    // Where the time went: each test file's coverage pass (or the cache),
    // and the mutants' runs of it.
    const spent = {};
    for (const m of all) {
      try {
        for (const [file, ms] of JSON.parse(read(noteOf(scratch, m.id))).runs || []) {
          const s = (spent[file] = spent[file] || { runs: 0, ms: 0 });
          s.runs += 1;
          s.ms += ms;
        }
      } catch (e) {
        // no runs noted
      }
    }
    const left = [];
    const passes = [];
    for (let r = 0; r < rings.length; r++) {
      const ring = path.join(scratch, `ring-${r}.json`);
      if (!fs.existsSync(ring)) continue;
      for (const [file, { failing, timeout, broken, cached, ms, skipped = {}, unfinished = [] }] of Object.entries(JSON.parse(read(ring)).files)) {
        for (const name of failing) left.push(`${file}: "${name}" fails without a mutant: left out`);
        if (unfinished.length) left.push(`${file}: ${unfinished.length} tests not run by the later rings' bound (${LATER_MINUTES} min, LUMIVANE_MUTATE_LATER_MINUTES): left out; the next run goes on from the files done (or --tests ${path.basename(file)})`);
        const why = [...new Set(Object.values(skipped))];
        if (why.length) left.push(`${file}: ${Object.keys(skipped).length} tests skipped here (${why.join('; ')}): the mutants only they reach are not tried`);
        if (timeout) left.push(`${file}: past ${COVER_BOUND / 60000} minutes without a mutant: its tests after that left out`);
        if (broken) left.push(`${file}: ends without running a test: left out`);
        const s = spent[file] || { runs: 0, ms: 0 };
        passes.push(`${file}: coverage ${cached ? 'kept' : `${(ms / 1000).toFixed(1)} s`}, ${s.runs} runs ${(s.ms / 1000).toFixed(1)} s`);
      }
    }
    const byFile = {};
    for (const [file, { mutants }] of Object.entries(json.files)) {
      const one = { files: { [file]: json.files[file] } };
      byFile[rel(path.resolve(SERVER, file))] = { survivors: survivorsOf(one), unfinished: survivorsOf(one, ['Unfinished']), total: mutants.length };
    }
    return { byFile, timeouts, unfinished, left, passes };
  } finally {
    stopCoverRings(scratch);
    endMarked(`${SCRATCH_ENV}=${scratch}`);
    fs.rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

function main(argv) {
  let list = false;
  let fresh = false;
  let named = null;
  const files = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--list') list = true;
    else if (argv[i] === '--fresh') fresh = true;
    else if (argv[i] === '--tests') named = (argv[++i] || '').split(',').filter(Boolean);
    else if (argv[i].startsWith('-')) {
      console.error('usage: server/tools/mutate.sh [--list] [--fresh] [--tests T.test.js,...] [FILE[:FIRST-LAST]...]');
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
  const plan = [...ranges].map(([file, parts]) => [file, named ? [named.map((t) => rel(path.resolve(TESTS, path.basename(t))))] : ringsOf(file), parts.includes(file) ? [file] : parts]);
  for (const [file, rings] of plan) console.log(`${file}: ${rings.length ? rings.map((ring) => ring.join(' ')).join(', then ') : 'no test reaches it'}`);
  if (list) return 0;
  // Ctrl-C stops StrykerJS too (one process group); this process goes on to
  // remove its scratch folder, then ends (mutate() says it was stopped).
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(130));
  const bin = stryker();
  const said = [];
  for (const [file, rings] of plan) if (!rings.length) said.push(`${file}: no test reaches it (name some with --tests)`);
  // The files in one run: one coverage pass of the tests that reach any of
  // them (a change's files share most of theirs: the server's tests).
  const tried = plan.filter(([, rings]) => rings.length);
  if (!tried.length) {
    console.log(`\n${said.join('\n')}`);
    return 1;
  }
  const first = [...new Set(tried.flatMap(([, rings]) => rings[0]))];
  const later = [...new Set(tried.flatMap(([, rings]) => rings.slice(1).flat()))].filter((test) => !first.includes(test));
  const rings = [first, later].filter((ring) => ring.length);
  const started = Date.now();
  console.log(`\n${tried.map(([file]) => file).join(' ')}: the mutants against the tests that reach each, ${rings.map((ring) => ring.join(' ')).join(', then ')}`);
  const result = mutate(tried.flatMap(([, , parts]) => parts), rings, bin, fresh);
  if (result.stopped) {
    console.error(`stopped by ${result.stopped}`);
    return 130;
  }
  if (result.failed) {
    console.log(`\n${[...said, result.failed].join('\n')}`);
    return 1;
  }
  const minutes = ((Date.now() - started) / 60000).toFixed(1);
  for (const [file] of tried) {
    const { survivors = [], unfinished = [], total = 0 } = result.byFile[file] || {};
    said.push(`${file}: ${survivors.length} of ${total} mutants survived${survivors.length ? ':' : ''}`, ...survivors.map((x) => `  ${x}`));
    if (unfinished.length) said.push(`${file}: ${unfinished.length} of ${total} mutants unfinished, neither caught nor survived:`, ...unfinished.map((x) => `  ${x}`));
  }
  if (result.unfinished) said.push(`${result.unfinished} mutants were not tried by all the tests that reach them within ${MINUTES} min (LUMIVANE_MUTATE_MINUTES): the same command again goes on with those alone (the verdicts reached and the coverage passes are kept), or name their tests with --tests`);
  said.push(`${minutes} min, load ${os.loadavg()[0].toFixed(0)} at the end; ${result.timeouts} caught by a time bound`, ...result.left.map((x) => `  ${x}`), `  time: ${result.passes.join('; ')}`);
  console.log(`\n${said.join('\n')}`);
  return 0;
}

if (require.main === module) {
  if (process.argv[2] === '--run-tests') runTests().then((status) => (process.exitCode = status));
  else if (process.argv[2] === '--cover-rings') coverRings();
  else process.exitCode = main(process.argv.slice(2));
} else if (process.env[COVER_ENV]) cover();

module.exports = { testsOf, ringsOf, survivorsOf, runsFor, coveragePass, coverKey, runTestFile, cover, strykerPlugins };
