// node --test server/test: the mutation check's choice of tests for a file
// (tools/mutate.js), which tests reach which mutant and which runs a mutant
// gets, and how it says a surviving mutant. StrykerJS itself is not run
// here: it is installed only when the developer runs the check.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { testsOf, ringsOf, survivorsOf, runsFor, coveragePass, coverKey, runTestFile } = require('../tools/mutate');
const { until } = require('./support/until');

test('a file is tried against the tests that require it, name it for a child process, run the command that runs it, or start the server that loads it, its own first', () => {
  // [file, the first test, others among its tests, tests not among them]
  const rows = [
    ['src/lib/connections/stopping.js', 'test/stopping.test.js', ['test/stop.test.js'], ['test/copy-text.test.js']],
    // Loaded by the framework alone: by a server in the test's process, and by run.sh's.
    ['src/middlewares/health.js', 'test/health.test.js', ['test/backup.test.js', 'test/restore-sqlite.test.js'], ['test/copy-text.test.js', 'test/stopping.test.js']],
    ['operator/backup.js', 'test/backup.test.js', ['test/restore-sqlite.test.js'], ['test/stopping.test.js', 'test/gate.test.js']],
    ['operator/content.js', 'test/content.test.js', ['test/demo.test.js'], ['test/backup.test.js']],
    // A preload that run.sh's node flags name (operator/server-node.sh).
    ['src/lib/process/signals.js', 'test/signals.test.js', ['test/run.test.js'], ['test/copy-text.test.js']],
    // An operator command's own script (operator/NAME.sh) run by its path.
    ['operator/restore-postgres.js', 'test/copy-rows.test.js', ['test/restore-postgres.test.js'], ['test/stopping.test.js']],
  ];
  for (const [file, first, among, not] of rows) {
    const tests = testsOf(file);
    assert.strictEqual(tests[0], first, `${file}: ${tests.join(' ')}`);
    for (const name of among) assert.ok(tests.includes(name), `${file} without ${name}: ${tests.join(' ')}`);
    for (const name of not) assert.ok(!tests.includes(name), `${file} with ${name}: ${tests.join(' ')}`);
  }
});

test("a file's own tests are the first ring, those that reach it through a command the second", () => {
  assert.deepStrictEqual(ringsOf('src/lib/connections/stopping.js')[0], ['test/stopping.test.js']);
  assert.ok(ringsOf('src/lib/connections/stopping.js')[1].includes('test/stop.test.js'));
});

test('the coverage pass: each mutant reached by the tests that run its code, in their own process or one they start; code run outside any test reaches by every test; a failing test reaches nothing', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-cover-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // A mutated file as StrykerJS's instrumented code counts its mutants'
  // runs, loading the check's hook first as in its sandbox.
  const code = path.join(dir, 'code.js');
  fs.writeFileSync(
    code,
    `require(${JSON.stringify(path.join(__dirname, '..', 'tools', 'mutate.js'))}).cover();
function cov(...ids) {
  const ns = globalThis.__stryker__ || (globalThis.__stryker__ = {});
  const c = ns.mutantCoverage || (ns.mutantCoverage = { static: {}, perTest: {} });
  for (const id of ids) c.static[id] = (c.static[id] || 0) + 1;
}
cov('0');
module.exports = { first: () => cov('1'), second: () => cov('2'), third: () => cov('3', '1'), fourth: () => cov('4') };
`,
  );
  const file = path.join(dir, 'code.test.js');
  fs.writeFileSync(
    file,
    `const test = require('node:test');
const assert = require('node:assert');
const { spawn, spawnSync } = require('node:child_process');
const code = require(${JSON.stringify(code)});
test('first (runs one)', () => code.first());
test('second, in a child', () => {
  assert.strictEqual(spawnSync(process.execPath, ['-e', 'require(' + JSON.stringify(${JSON.stringify(code)}) + ').second()']).status, 0);
});
// As a test starts a server: its settings cleared, in a session of its
// own, killed outright once it has run the code.
test('fourth, in a server', async () => {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^(LUMIVANE_|NODE_OPTIONS$)/.test(name)));
  const server = spawn(process.execPath, ['-e', 'require(' + JSON.stringify(${JSON.stringify(code)}) + ').fourth(); console.log("ran"); setInterval(() => {}, 1000)'], { env, detached: true, stdio: ['ignore', 'pipe', 'ignore'] });
  await new Promise((resolve) => server.stdout.once('data', resolve));
  process.kill(server.pid, 'SIGKILL');
});
test('third, failing', () => {
  code.third();
  assert.fail('as the code is');
});
test.skip('skipped', () => code.third());
test('skipped without a cluster', (t) => t.skip("runs in dev.sh's pass"));
`,
  );
  const { files, covers } = await coveragePass([file], dir);
  assert.deepStrictEqual(
    Object.fromEntries(Object.entries(covers).map(([id, byFile]) => [id, byFile[file].sort()])),
    { 0: ['', 'fourth, in a server', 'second, in a child'], 1: ['first (runs one)'], 2: ['second, in a child'], 4: ['fourth, in a server'] },
  );
  assert.deepStrictEqual(files[file].failing, ['third, failing']);
  assert.deepStrictEqual(Object.keys(files[file].tests).sort(), ['first (runs one)', 'fourth, in a server', 'second, in a child']);
  // Said at the end with why: the mutants only they reach are not tried.
  assert.deepStrictEqual(files[file].skipped, { skipped: '', 'skipped without a cluster': "runs in dev.sh's pass" });
});

test("a later ring's pass stops at its deadline: the tests not done by then are left unfinished, and the file's pass is not kept", { timeout: 300000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-deadline-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'slow.test.js');
  fs.writeFileSync(file, "const test = require('node:test');\ntest('quick', () => {});\ntest('hangs', () => new Promise(() => setInterval(() => {}, 1000)));\n");
  const cacheDir = path.join(dir, 'cache');
  const { files } = await coveragePass([file], dir, { dir: cacheDir, keys: { [file]: ['kept', 'kept-too'] } }, Date.now() + 10000);
  assert.deepStrictEqual(files[file].unfinished, ['hangs']);
  assert.deepStrictEqual(files[file].failing, []);
  assert.deepStrictEqual(Object.keys(files[file].tests), ['quick']);
  assert.ok(!fs.existsSync(path.join(cacheDir, 'kept.json')), 'an unfinished pass is not kept');
});

test("a coverage pass is kept by the content of the mutated file, its lines asked for, the test file and what the test loads; a change to any of them runs it again, but a change to the mutated file alone keeps a test's that never loaded it", async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-kept-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const code = path.join(dir, 'code.js');
  const helper = path.join(dir, 'helper.js');
  // As in the sandbox: the mutated file says it is loaded, by its name.
  fs.writeFileSync(
    code,
    `require(${JSON.stringify(path.join(__dirname, '..', 'tools', 'mutate.js'))}).cover('code.js');
const ns = globalThis.__stryker__ || (globalThis.__stryker__ = {});
const c = ns.mutantCoverage || (ns.mutantCoverage = { static: {}, perTest: {} });
module.exports = { one: () => (c.static['7'] = 1) };
`,
  );
  fs.writeFileSync(helper, 'module.exports = 1;\n');
  fs.writeFileSync(path.join(dir, 'other.js'), 'module.exports = 1;\n');
  // Each load of a test file leaves a line: its pass run, not taken from the cache.
  const testFile = (name, body) => {
    const file = path.join(dir, `${name}.test.js`);
    fs.writeFileSync(file, `require('fs').appendFileSync(${JSON.stringify(path.join(dir, `${name}.runs`))}, 'ran\\n');\n${body}`);
    return file;
  };
  const file = testFile('code', "require('./helper');\nrequire('node:test')('reaches seven', () => require('./code').one());\n");
  // Names the file, which makes it among the tests; never loads it.
  const apart = testFile('apart', "require('node:test')('leaves code.js alone', () => 'code.js');\n");
  const cacheDir = path.join(dir, 'cache');
  const pass = () => coveragePass([file, apart], dir, { dir: cacheDir, keys: { [file]: coverKey([code], [code], file), [apart]: coverKey([code], [code], apart) } });
  const ran = (f) => {
    const runs = f.replace(/\.test\.js$/, '.runs');
    return fs.existsSync(runs) ? fs.readFileSync(runs, 'utf8').split('\n').filter(Boolean).length : 0;
  };
  const first = await pass();
  assert.deepStrictEqual(first.covers, { 7: { [file]: ['reaches seven'] } });
  const once = ran(file);
  assert.ok(once > 0 && ran(apart) > 0);
  const again = await pass();
  assert.strictEqual(ran(file), once, 'kept: not run again');
  assert.deepStrictEqual(again.covers, first.covers);
  assert.deepStrictEqual(Object.keys(again.files[file].tests), ['reaches seven']);
  // Another file beside them, which nothing loads: still kept.
  fs.appendFileSync(path.join(dir, 'other.js'), '// changed\n');
  await pass();
  assert.strictEqual(ran(file), once, 'a file the test does not load changed');
  // [what changes, how, whether the test that never loads code.js runs again]
  const changes = [
    ['the mutated file', () => fs.appendFileSync(code, '// changed\n'), false],
    ['a file the test loads', () => fs.appendFileSync(helper, '// changed\n'), false],
    ['the test file', () => fs.appendFileSync(file, '// a test changed\n'), false],
    ['the other test file', () => fs.appendFileSync(apart, '// a test changed\n'), true],
  ];
  for (const [what, change, apartToo] of changes) {
    const before = [ran(file), ran(apart)];
    change();
    await pass();
    if (what !== 'the other test file') assert.ok(ran(file) > before[0], `${what} changed, the pass kept`);
    assert.strictEqual(ran(apart) > before[1], apartToo, `${what} changed: the pass of a test that never loads the file`);
  }
  assert.notStrictEqual(coverKey([code], [`${code}:1-2`], file)[0], coverKey([code], [code], file)[0], 'lines asked for');
});

test("a mutant's runs: each file that reaches it with the tests that do, its start and their times, the quickest first; code outside the tests, or every test, means the whole file unless one fails as the code is; none where nothing reaches it", () => {
  const coverage = {
    files: {
      'test/slow.test.js': { ms: 9100, start: 100, tests: { a: 4000, b: 5000 }, failing: [] },
      'test/quick.test.js': { ms: 650, start: 50, tests: { c: 100, d: 200, h: 300 }, failing: [] },
      'test/broken.test.js': { ms: 1700, start: 60, tests: { e: 300, f: 400 }, failing: ['g'] },
    },
    covers: {
      1: { 'test/slow.test.js': ['b'], 'test/quick.test.js': ['d', 'c'] },
      2: { 'test/slow.test.js': [''] },
      3: { 'test/broken.test.js': ['', 'e'] },
      5: { 'test/quick.test.js': ['h', 'c', 'd'] },
    },
  };
  assert.deepStrictEqual(runsFor('1', coverage), [
    { file: 'test/quick.test.js', names: ['c', 'd'], ms: 350 },
    { file: 'test/slow.test.js', names: ['b'], ms: 5100 },
  ]);
  assert.deepStrictEqual(runsFor('2', coverage), [{ file: 'test/slow.test.js', names: null, ms: 9100 }]);
  assert.deepStrictEqual(runsFor('3', coverage), [{ file: 'test/broken.test.js', names: ['e', 'f'], ms: 760 }]);
  assert.deepStrictEqual(runsFor('4', coverage), []);
  assert.deepStrictEqual(runsFor('5', coverage), [{ file: 'test/quick.test.js', names: null, ms: 650 }]);
});

test("a mutant the first ring let through is said unfinished, not caught, when a later ring's run meets the run's bound", { timeout: 120000 }, async (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-unfinished-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  fs.mkdirSync(path.join(scratch, 'notes'));
  const slow = path.join(scratch, 'slow.test.js');
  fs.writeFileSync(slow, "require('node:test')('hangs', () => new Promise(() => setInterval(() => {}, 1000)));\n");
  // The rings' passes as made: the first reaches nothing, the later one's
  // test reaches mutant 7 and took a moment, so its bound is 15 s.
  fs.writeFileSync(path.join(scratch, 'plan.json'), JSON.stringify({ rings: [[], [slow]], files: [], runsBy: Date.now() + 3000, cache: null }));
  fs.writeFileSync(path.join(scratch, 'ring-0.json'), JSON.stringify({ files: {}, covers: {} }));
  fs.writeFileSync(path.join(scratch, 'ring-1.json'), JSON.stringify({ files: { [slow]: { tests: { hangs: 10 }, failing: [], start: 0, ms: 10 } }, covers: { 7: { [slow]: ['hangs'] } } }));
  const env = { ...process.env, __LUMIVANE_MUTATE_SCRATCH__: scratch, __STRYKER_ACTIVE_MUTANT__: '7' };
  delete env.LUMIVANE_MUTATE_MODULES;
  delete env.NODE_TEST_CONTEXT;
  const status = await new Promise((resolve) => {
    const child = require('node:child_process').spawn(process.execPath, [path.join(__dirname, '..', 'tools', 'mutate.js'), '--run-tests'], { cwd: scratch, env, stdio: 'ignore' });
    child.on('close', resolve);
  });
  const note = JSON.parse(fs.readFileSync(path.join(scratch, 'notes', '7.json'), 'utf8'));
  assert.strictEqual(status, 0, JSON.stringify(note));
  assert.deepStrictEqual({ ...note, runs: [] }, { survived: true, reached: true, unfinished: true, runs: [] });
});

test("a mutant's verdict is kept for the next run of the same code and tests, and given again without a run; an unfinished one is not kept, and one no test of a pass cut short reached is unfinished", async (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-kept-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  fs.mkdirSync(path.join(scratch, 'notes'));
  const file = path.join(scratch, 'catches.test.js');
  const verdicts = path.join(scratch, 'verdicts');
  const ring = (id) => ({ files: { [file]: { tests: { catches: 10 }, failing: [], start: 0, ms: 10 } }, covers: { [id]: { [file]: ['catches'] } } });
  fs.writeFileSync(path.join(scratch, 'ring-0.json'), JSON.stringify({ files: ring(3).files, covers: { ...ring(3).covers, ...ring(4).covers } }));
  const runMutant = async (id, runsBy) => {
    fs.writeFileSync(path.join(scratch, 'plan.json'), JSON.stringify({ rings: [[file]], files: [], runsBy, verdicts, cache: { dir: path.join(scratch, 'cache'), keys: {}, fresh: false } }));
    const env = { ...process.env, __LUMIVANE_MUTATE_SCRATCH__: scratch, __STRYKER_ACTIVE_MUTANT__: String(id) };
    delete env.LUMIVANE_MUTATE_MODULES;
    delete env.NODE_TEST_CONTEXT;
    const status = await new Promise((resolve) => {
      const child = require('node:child_process').spawn(process.execPath, [path.join(__dirname, '..', 'tools', 'mutate.js'), '--run-tests'], { cwd: scratch, env, stdio: 'ignore' });
      child.on('close', resolve);
    });
    const { runs, ...note } = JSON.parse(fs.readFileSync(path.join(scratch, 'notes', `${id}.json`), 'utf8'));
    return { status, note, runs: runs.length };
  };
  fs.writeFileSync(file, "require('node:test')('catches', () => { throw new Error('the slip'); });\n");
  assert.deepStrictEqual(await runMutant(3, Date.now() + 60000), { status: 1, note: { caught: `${file}: catches` }, runs: 1 });
  // Past the run's bound: unfinished, and not kept.
  assert.deepStrictEqual(await runMutant(4, Date.now() - 1), { status: 0, note: { survived: true, reached: true, unfinished: true }, runs: 0 });
  assert.deepStrictEqual(fs.readdirSync(verdicts), ['3.json']);
  // The next run: the kept verdict, no run of the test (which would pass now).
  fs.writeFileSync(file, "require('node:test')('catches', () => {});\n");
  assert.deepStrictEqual(await runMutant(3, Date.now() + 60000), { status: 1, note: { caught: `${file}: catches` }, runs: 0 });
  assert.deepStrictEqual(await runMutant(4, Date.now() + 60000), { status: 0, note: { survived: true, reached: true }, runs: 1 });
  // Reached by no test of a pass cut short: unfinished, not "not reached".
  fs.writeFileSync(path.join(scratch, 'ring-0.json'), JSON.stringify({ files: { [file]: { ...ring(3).files[file], unfinished: ['later'] } }, covers: {} }));
  assert.deepStrictEqual(await runMutant(5, Date.now() + 60000), { status: 0, note: { survived: true, reached: false, unfinished: true }, runs: 0 });
  assert.deepStrictEqual(fs.readdirSync(verdicts).sort(), ['3.json', '4.json']);
});

test("a run's temporary files go to the run's scratch folder, so a run ended at its first failure leaves nothing in the machine's", async (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-tmp-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  fs.mkdirSync(path.join(scratch, 'tmp'));
  const name = `lumivane-mutate-left-${process.pid}`;
  const file = path.join(scratch, 'leaves.test.js');
  fs.writeFileSync(file, `const test = require('node:test');\nconst fs = require('node:fs');\nconst os = require('node:os');\ntest('leaves a folder, then fails', () => { fs.mkdirSync(require('node:path').join(os.tmpdir(), ${JSON.stringify(name)})); throw new Error('as the code is'); });\n`);
  const run = await runTestFile(file, { env: { ...process.env, __LUMIVANE_MUTATE_SCRATCH__: scratch } });
  assert.strictEqual(run.caught, 'leaves a folder, then fails');
  assert.ok(fs.existsSync(path.join(scratch, 'tmp', name)));
  assert.ok(!fs.existsSync(path.join(os.tmpdir(), name)));
});

test("a mutant's run ended at its first failing test ends what the test started in a session of its own, as run.sh starts a server", async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutate-end-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const pidFile = path.join(dir, 'server.pid');
  const file = path.join(dir, 'starts.test.js');
  fs.writeFileSync(
    file,
    `const test = require('node:test');
const { spawn } = require('node:child_process');
test('starts a server, then fails', () => {
  // Its settings cleared, as a test clears them for the server it starts.
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('LUMIVANE_')));
  const server = spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], { env, detached: true, stdio: 'ignore' });
  require('node:fs').writeFileSync(${JSON.stringify(pidFile)}, String(server.pid));
  throw new Error('a slip caught');
});
test('never reached', () => new Promise(() => {}));
`,
  );
  // Ended here should the run leave it.
  let pid = 0;
  t.after(() => pid && alive(pid) && process.kill(pid, 'SIGKILL'));
  const alive = (n) => {
    try {
      return !/^[0-9]+ \(.*\) Z/.test(fs.readFileSync(`/proc/${n}/stat`, 'utf8'));
    } catch (e) {
      return false;
    }
  };
  const run = await runTestFile(file, { names: ['starts a server, then fails', 'never reached'], ms: 60000 });
  assert.strictEqual(run.caught, 'starts a server, then fails');
  assert.strictEqual(run.timeout, false);
  pid = Number(fs.readFileSync(pidFile, 'utf8'));
  assert.strictEqual(await until(() => !alive(pid)), true, 'the server the test started is still running');
});

test('a survivor is said with its place, its mutator, the code as it is and what took its place; killed and unfinished ones are not said among them', () => {
  const source = "const a = 1;\nif (x.length !== 1 || x[0] !== 'ok') fail();\n";
  const at = (line, column, endColumn) => ({ start: { line, column }, end: { line, column: endColumn } });
  const report = {
    files: {
      'operator/backup.js': {
        source,
        mutants: [
          { mutatorName: 'LogicalOperator', replacement: "x.length !== 1 && x[0] !== 'ok'", location: at(2, 5, 36), status: 'Survived' },
          { mutatorName: 'NumericLiteral', replacement: '0', location: at(1, 11, 12), status: 'Killed' },
          { mutatorName: 'BlockStatement', replacement: '{}', location: at(1, 1, 13), status: 'NoCoverage' },
          { mutatorName: 'EqualityOperator', replacement: 'x.length === 1', location: at(2, 5, 19), status: 'Unfinished' },
        ],
      },
    },
  };
  assert.deepStrictEqual(survivorsOf(report), [
    'operator/backup.js:1:1  BlockStatement (not reached)\n    const a = 1;\n    → {}',
    "operator/backup.js:2:5  LogicalOperator\n    x.length !== 1 || x[0] !== 'ok'\n    → x.length !== 1 && x[0] !== 'ok'",
  ]);
  // Not tried by all its tests: apart, neither caught nor survived.
  assert.deepStrictEqual(survivorsOf(report, ['Unfinished']), ['operator/backup.js:2:5  EqualityOperator\n    x.length !== 1\n    → x.length === 1']);
});
