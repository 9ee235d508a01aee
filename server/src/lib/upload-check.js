// What a build upload must look like: { data: { character, buildinfo } } where
// character is a lower-case key and buildinfo the JSON text of one object.
const MAX_RECORD = 64 * 1024;

function checkUpload(body) {
  const data = body && typeof body === 'object' ? body.data : undefined;
  if (!data || typeof data !== 'object' || Array.isArray(data)) return { error: 'missing "data" object' };
  const { character, buildinfo } = data;
  if (typeof character !== 'string' || !/^[a-z]{1,32}$/.test(character)) return { error: 'bad "character"' };
  if (typeof buildinfo !== 'string' || buildinfo.length > MAX_RECORD) return { error: 'bad "buildinfo"' };
  let record;
  try {
    record = JSON.parse(buildinfo);
  } catch (e) {
    return { error: '"buildinfo" is not JSON' };
  }
  if (!record || typeof record !== 'object' || Array.isArray(record)) return { error: '"buildinfo" is not an object' };
  return { data: { character, buildinfo } };
}

module.exports = { checkUpload, MAX_RECORD };
