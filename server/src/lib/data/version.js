const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

// The version the app's check (/api/version) answers: the one the maker set
// with content.sh, else the release of this code, kept equal to the app's
// own (LUMIVANE_VERSION in CMakeLists.txt) so a new server tells no app of
// an update that is not out.
const RELEASE = '2.1';

// Whole numbers joined by dots, as the maker numbers releases.
const PARTS_MAX = 4;
const DIGITS_MAX = 6;
const LENGTH_MAX = PARTS_MAX * (DIGITS_MAX + 1) - 1;

// Why text is not a version the check may answer, or null when it is one.
function versionFault(text) {
  if (typeof text !== 'string' || text === '') return 'it is empty';
  if (text.length > LENGTH_MAX) return `it is longer than ${LENGTH_MAX} characters`;
  const other = /[^0-9.]/u.exec(text);
  if (other) return `it holds ${JSON.stringify(other[0])}, where a version holds only digits and dots`;
  const parts = text.split('.');
  if (parts.length > PARTS_MAX) return `it has more than ${PARTS_MAX} parts`;
  for (const part of parts) {
    if (part === '') return 'a part between the dots is empty';
    if (part.length > 1 && part.startsWith('0')) return `"${part}" starts with a 0`;
    if (part.length > DIGITS_MAX) return `"${part}" has more than ${DIGITS_MAX} digits`;
  }
  return null;
}

// What the app makes of a version: it reads both its own and the server's
// as decimal numbers, so 2.3.1 is no number to it (no update notice) and
// 2.10 is 2.1. Null when it reads the version as written.
function appReading(version) {
  const parts = version.split('.');
  if (parts.length > 2) return `the app reads versions as decimal numbers, and ${version} is none: no app shows the update notice for it`;
  if (parts.length === 2 && parts[1].length > 1 && parts[1].endsWith('0'))
    return `the app reads versions as decimal numbers: ${version} is ${Number(version)} to it, so apps of version ${Number(version)} and above show no update notice for it`;
  return null;
}

// The commit of the checkout this code runs from, for the health check: an
// upgrade is a newer commit under the same release, so the release alone
// cannot tell an operator that the new code runs. Git's HEAD of the
// checkout, else the one run.sh recorded in server/.commit (a copy without
// .git carries it), else null. A copy inside another repository is not
// that repository's commit.
const SERVER = path.resolve(__dirname, '..', '..', '..');
const COMMIT_FILE = path.join(SERVER, '.commit');
const HASH = /^[0-9a-f]{40}([0-9a-f]{24})?$/;

function gitCommit() {
  const checkout = path.dirname(SERVER);
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !key.startsWith('GIT_')));
  try {
    const [top, head] = execFileSync('git', ['rev-parse', '--show-toplevel', 'HEAD'], { cwd: checkout, env, encoding: 'utf8', timeout: 10000, stdio: ['ignore', 'pipe', 'ignore'] }).split('\n');
    return fs.realpathSync(top) === fs.realpathSync(checkout) && HASH.test(head) ? head : null;
  } catch (e) {
    return null;
  }
}

function checkoutCommit() {
  const head = gitCommit();
  if (head) return head;
  try {
    const recorded = fs.readFileSync(COMMIT_FILE, 'utf8').trim();
    return HASH.test(recorded) ? recorded : null;
  } catch (e) {
    return null;
  }
}

// run.sh: node version.js --record-commit, at each run, so that a copy made
// without .git still names its commit. Nothing is written when git gives
// none (the record made while it did stays).
function recordCommit() {
  const head = gitCommit();
  if (!head) return;
  const part = `${COMMIT_FILE}.part-${process.pid}`;
  fs.writeFileSync(part, `${head}\n`);
  fs.chmodSync(part, 0o644);
  fs.renameSync(part, COMMIT_FILE);
}

if (require.main === module && process.argv[2] === '--record-commit') recordCommit();

module.exports = { RELEASE, versionFault, appReading, checkoutCommit };
