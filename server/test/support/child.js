// A node child the test talks to through its output: heard(text) waits for
// a line of it, and fails (never waits for ever) when the child ends first.
// Killed when the test ends, whatever its result: a child left running
// would hold node --test.
const assert = require('node:assert');
const { spawn } = require('node:child_process');

function watchedChild(t, args, options, label = 'the child') {
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'inherit'], ...options });
  t.after(() => child.kill('SIGKILL'));
  let out = '';
  const waiting = new Set();
  child.stdout.on('data', (chunk) => {
    out += chunk;
    for (const check of waiting) check();
  });
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const heard = (text) =>
    Promise.race([
      new Promise((resolve) => {
        const check = () => out.includes(text) && (waiting.delete(check), resolve());
        waiting.add(check);
        check();
      }),
      ended.then((how) => assert.fail(`${label} ended (${JSON.stringify(how)}) before saying "${text}": ${out}`)),
    ]);
  return { child, ended, heard, out: () => out };
}

module.exports = { watchedChild };
