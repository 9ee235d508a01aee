// What a build upload must look like: { data: { character, buildinfo } } where
// character is a lower-case key and buildinfo the JSON text of one object.
const { BODY_LIMIT, RECORD_DEPTH_MAX, nestsDeeper } = require('./upload-body');

// The record travels inside the upload's body, so it is never longer.
const MAX_RECORD = BODY_LIMIT;

// A lone surrogate (an escaped "\ud800" in JSON) has no UTF-8 form: stored,
// it would read back as U+FFFD, so the record that comes back would not be
// the one acknowledged. Keys and values alike, at any depth; walked without
// recursion, since the record's nesting is the uploader's choice.
function wellFormed(value) {
  const stack = [value];
  while (stack.length > 0) {
    const item = stack.pop();
    if (typeof item === 'string') {
      if (!item.isWellFormed()) return false;
    } else if (item && typeof item === 'object') {
      for (const [key, inner] of Object.entries(item)) {
        if (!key.isWellFormed()) return false;
        stack.push(inner);
      }
    }
  }
  return true;
}

const SURROGATE_ESCAPE = /\\u[dD][89a-fA-F]/;

function checkUpload(body) {
  const data = body && typeof body === 'object' ? body.data : undefined;
  if (!data || typeof data !== 'object' || Array.isArray(data)) return { error: 'missing "data" object' };
  const { character, buildinfo } = data;
  if (typeof character !== 'string' || !/^[a-z]{1,32}$/.test(character)) return { error: 'bad "character"' };
  if (typeof buildinfo !== 'string' || buildinfo.length > MAX_RECORD) return { error: 'bad "buildinfo"' };
  if (!buildinfo.isWellFormed()) return { error: '"buildinfo" holds a lone surrogate' };
  if (nestsDeeper(buildinfo, RECORD_DEPTH_MAX)) return { error: `"buildinfo" nests deeper than ${RECORD_DEPTH_MAX} levels` };
  let record;
  try {
    record = JSON.parse(buildinfo);
  } catch (e) {
    return { error: '"buildinfo" is not JSON' };
  }
  if (!record || typeof record !== 'object' || Array.isArray(record)) return { error: '"buildinfo" is not an object' };
  // The text is well-formed, so only an escape can make a surrogate: the
  // walk (a tenth of restore.sh's check of a copy's records) for those only.
  if (SURROGATE_ESCAPE.test(buildinfo) && !wellFormed(record)) return { error: '"buildinfo" holds a lone surrogate' };
  return { data: { character, buildinfo } };
}

module.exports = { checkUpload, MAX_RECORD };
