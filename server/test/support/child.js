// A node child the test talks to through its output: heard(text) waits for
// a line of it, and fails (never waits for ever) when the child ends first.
// Killed when the test ends, whatever its result: a child left running
// would hold node --test.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
require('./own-settings');

// Every process this test file starts, and theirs, carry this in their
// environment (unless a command clears it), so that what a test leaves
// running can be found again however far it went from its parent.
const MARK = 'LUMIVANE_TEST_RUN';
process.env[MARK] = `${process.pid}-${Math.random().toString(36).slice(2)}`;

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

// The processes of this test file's making (its mark in their environment)
// or working in `under`, this process and those it runs under aside.
function leftOver(under) {
  const mine = new Set();
  for (let pid = process.pid; pid > 1; ) {
    mine.add(pid);
    try {
      pid = Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
    } catch (e) {
      break;
    }
  }
  const mark = `${MARK}=${process.env[MARK]}\0`;
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    const pid = Number(name);
    if (!pid || mine.has(pid)) continue;
    try {
      if (/\) Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'))) continue;
      const cwd = under && fs.readlinkSync(`/proc/${pid}/cwd`).replace(/ \(deleted\)$/, '');
      if ((cwd && (cwd === under || cwd.startsWith(`${under}${path.sep}`))) || `${fs.readFileSync(`/proc/${pid}/environ`, 'latin1')}`.includes(mark)) found.push(pid);
    } catch (e) {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// When the test ends, whatever its result, every process it left is killed
// and waited for: a server started by a command of a test that failed
// halfway (before its stop.sh) would listen on for good.
function endedAtEnd(t, under = null) {
  const dir = under && fs.realpathSync(under);
  t.after(async () => {
    for (let round = 0; round < 100; round++) {
      const left = leftOver(dir);
      if (!left.length) return;
      for (const pid of left) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch (e) {
          // gone already
        }
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.fail(`processes left running: ${leftOver(dir).join(' ')}`);
  });
}

module.exports = { watchedChild, endedAtEnd, leftOver };
