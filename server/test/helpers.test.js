// node --test server/test/helpers.test.js: how the operator's commands run
// their short helpers (operator/helpers.sh). A helper ended by a signal is
// named with that signal, never taken for an answer; the secrets a start
// makes are used only when each came out whole.
const test = require('./support/once');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const HELPERS = path.join(__dirname, '..', 'operator', 'helpers.sh');
const inShell = (script, env = process.env) => spawnSync('bash', ['-c', `. "$1"; ${script}`, '-', HELPERS], { encoding: 'utf8', env });

test('a helper ended by a signal: the command names the step and that signal, the out-of-memory killer only for SIGKILL, and stops (exit 1); a helper that answered lets it go on', () => {
  const tail = 'not by anything it found; that step changed nothing, and the command run again goes on';
  // [what the helper does, what the command says]
  const cases = [
    ['kill -KILL $$', `not starting the server: the settings check was ended by SIGKILL, ${tail} (a SIGKILL nobody sent is the out-of-memory killer's: dmesg says)\n`],
    ['kill -TERM $$', `not starting the server: the settings check was ended by SIGTERM, ${tail}\n`],
    ['kill -SEGV $$', `not starting the server: the settings check was ended by SIGSEGV, ${tail}\n`],
    ['kill -HUP $$', `not starting the server: the settings check was ended by SIGHUP, ${tail}\n`],
    ['kill -USR2 $$', `not starting the server: the settings check was ended by SIGUSR2, ${tail}\n`],
    ['exit 1', null],
    ['exit 0', null],
  ];
  for (const [helper, says] of cases) {
    const ran = inShell('ENDED_SAYS="not starting the server"; shielded sh -c "$0"; ended_by_signal "the settings check" $?; echo went on'.replace('$0', helper.replace(/\$/g, '\\$')));
    if (says === null) {
      assert.deepStrictEqual([ran.status, ran.stdout, ran.stderr], [0, 'went on\n', ''], helper);
    } else {
      assert.deepStrictEqual([ran.status, ran.stdout, ran.stderr], [1, '', says], helper);
    }
  }
});

test('new_secrets: the secrets made, each of 16 bytes, on one line; what came out otherwise (too few, one short, none, too many) is refused, said, and never printed', (t) => {
  const made = inShell('new_secrets 6');
  assert.strictEqual(made.status, 0, made.stderr);
  const secrets = made.stdout.replace(/\n$/, '').split(' ');
  assert.strictEqual(secrets.length, 6, made.stdout);
  for (const secret of secrets) assert.strictEqual(Buffer.from(secret, 'base64').length, 16, secret);
  assert.strictEqual(new Set(secrets).size, 6, made.stdout);

  // A node in the PATH that prints what the case says, as a helper cut
  // short or gone wrong would.
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivane-helpers-'));
  t.after(() => fs.rmSync(bin, { recursive: true, force: true }));
  fs.writeFileSync(path.join(bin, 'node'), '#!/bin/sh\nprintf "%s" "$LUMIVANE_TEST_SAYS"\n', { mode: 0o755 });
  const whole = 'QUJDREVGR0hJSktMTU5PUA== ';
  const cases = [
    ['five of six', whole.repeat(5)],
    ['one short', `${whole.repeat(5)}QUJDREVGR0hJSktMTU5P== `],
    ['none', ''],
    ['seven', whole.repeat(7)],
    ['not base64', `${whole.repeat(5)}QUJDREVGR0hJSktMTU5P!== `],
  ];
  for (const [label, says] of cases) {
    const ran = inShell('new_secrets 6', { ...process.env, PATH: `${bin}:${process.env.PATH}`, LUMIVANE_TEST_SAYS: says });
    assert.deepStrictEqual([ran.status, ran.stdout, ran.stderr], [1, '', `the 6 secrets made came out otherwise than made (${says.length} characters): not used\n`], label);
  }
  const fine = inShell('new_secrets 6', { ...process.env, PATH: `${bin}:${process.env.PATH}`, LUMIVANE_TEST_SAYS: whole.repeat(6) });
  assert.deepStrictEqual([fine.status, fine.stdout], [0, `${whole.repeat(6).trim()}\n`]);
});
