// node --test server/test: the mutation check's choice of tests for a file
// (tools/mutate.js), and how it says a surviving mutant. StrykerJS itself is
// not run here: it is installed only when the developer runs the check.
const test = require('node:test');
const assert = require('node:assert');
const { testsOf, survivorsOf } = require('../tools/mutate');

test('a file is tried against the tests that require it, name it for a child process, or run the command that runs it, its own first', () => {
  // [file, the first test, others among its tests, tests not among them]
  const rows = [
    ['src/lib/connections/stopping.js', 'test/stopping.test.js', ['test/stop.test.js'], ['test/backup.test.js']],
    ['operator/backup.js', 'test/backup.test.js', ['test/restore-sqlite.test.js'], ['test/stopping.test.js', 'test/gate.test.js']],
    ['operator/content.js', 'test/content.test.js', ['test/demo.test.js'], ['test/backup.test.js']],
  ];
  for (const [file, first, among, not] of rows) {
    const tests = testsOf(file);
    assert.strictEqual(tests[0], first, `${file}: ${tests.join(' ')}`);
    for (const name of among) assert.ok(tests.includes(name), `${file} without ${name}: ${tests.join(' ')}`);
    for (const name of not) assert.ok(!tests.includes(name), `${file} with ${name}: ${tests.join(' ')}`);
  }
});

test('a survivor is said with its place, its mutator, the code as it is and what took its place; killed ones are not said', () => {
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
        ],
      },
    },
  };
  assert.deepStrictEqual(survivorsOf(report), [
    'operator/backup.js:1:1  BlockStatement (not reached)\n    const a = 1;\n    → {}',
    "operator/backup.js:2:5  LogicalOperator\n    x.length !== 1 || x[0] !== 'ok'\n    → x.length !== 1 && x[0] !== 'ok'",
  ]);
});
