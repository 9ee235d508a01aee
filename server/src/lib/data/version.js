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

module.exports = { RELEASE, versionFault, appReading };
