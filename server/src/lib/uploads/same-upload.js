// The same-upload window: an upload answered 503 may still have been stored
// (the database took the commit and then could not say so in time), and the
// player then shares again. The same record under the same character within
// this time answers with the build stored first instead of storing it twice
// (api/dbuild/services/dbuild.js).
const crypto = require('crypto');

const SAME_UPLOAD_MS = 10 * 60 * 1000;

// An upload's character and record as 64 hex digits, kept with the build (a
// column the API never returns) and indexed with the time: the look-up below
// is one equality, and reads the one or two builds of that digest instead of
// every recent upload of the character (10,000 of them cost a look-up 15 to
// 26 ms, 100,000 cost 150 to 340 ms). The character is part of it, so one
// record under two characters is two keys.
const recordDigest = (character, buildinfo) => crypto.createHash('sha256').update(`${character}\0${buildinfo}`).digest('hex');

// The builds of this digest updated within the window, oldest first: one
// statement for the query builder's raw(), alike on SQLite and PostgreSQL. A
// digest says nothing for sure: the caller compares the character and the
// record of these few.
function earlierCopies(digest, { schema, now = Date.now() } = {}) {
  const table = schema ? `"${schema.replace(/"/g, '""')}"."dbuilds"` : '"dbuilds"';
  return {
    sql: `select "id", "character", "buildinfo" from ${table} where "record_digest" = ? and "updated_at" > ? order by "id" asc`,
    bindings: [digest, new Date(now - SAME_UPLOAD_MS)],
  };
}

module.exports = { SAME_UPLOAD_MS, recordDigest, earlierCopies };
