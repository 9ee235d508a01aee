// While the database cannot be reached, or its locks keep a request's work
// out after it was tried once more, every request that needs it answers 503
// with a JSON error and Retry-After, whatever the framework would have made
// of it.
const { watchDatabase, throttledNote, isUnreachable, isTransient, isGivenUp, RETRY_AFTER_S } = require('../lib/data/database-down');
const { refuse } = require('../lib/open/refuse');
const disk = require('../lib/data/disk');
const { databaseGone } = require('../lib/data/database-file');

// What a write of the database touches, for the health check to try again
// and for SQLite's failures to be named by the system's cause: SQLite's
// folder and files (with the ids mark beside them); PostgreSQL's disk is not
// ours.
function databaseFiles(strapi) {
  const { client, connection } = strapi.config.get('database.connection');
  if (client !== 'sqlite' || !connection || !connection.filename) return { folder: null, files: [] };
  const file = connection.filename;
  return { folder: require('path').dirname(file), files: [file, `${file}-wal`, `${file}-shm`, require('../lib/uploads/ids').markFile(file)] };
}

module.exports = (config, { strapi }) => {
  disk.meetSizeLimitAsFault();
  let watch = null;
  // One line now and then for each, not a stack per request.
  const away = throttledNote((line) => strapi.log.error(line));
  const busy = throttledNote((line) => strapi.log.warn(line));
  // A fault's line once, then once a minute for as long as it is met.
  const faultNotes = new Map();
  const faultNote = (code) => {
    if (!faultNotes.has(code)) faultNotes.set(code, throttledNote((line) => strapi.log.error(line)));
    return faultNotes.get(code);
  };
  // SQLite's file no longer at its path (lib/data/database-file.js): what
  // is read from it or written to it now, a restart would not find. Looked
  // at again once the work is done, so no upload is acknowledged into a
  // file removed while it was written.
  const fileGone = (ctx) => {
    if (!ctx.path.startsWith('/api/') || !databaseGone()) return false;
    ctx.set('Retry-After', String(RETRY_AFTER_S));
    refuse(ctx, 503, 'the database file is no longer in the data folder');
    return true;
  };
  return async (ctx, next) => {
    if (fileGone(ctx)) return undefined;
    watch = watch || watchDatabase(strapi.db.connection);
    const { error, thrown } = await watch(next);
    if (fileGone(ctx)) return undefined;
    // Before the rest: a full SQLite disk fails as an I/O error, and a
    // folder it may not enter as a file it cannot open, which read as a
    // database out of reach.
    const full = [error, thrown].find(disk.isDiskFault);
    if (full) {
      const told = disk.noteDiskFault(full, { where: 'database', ...databaseFiles(strapi) });
      const what = `${told.text}: uploads are refused until ${told.until}`;
      faultNote(told.code)(`${what} (${told.code}: ${String(full.message || full).slice(-200)})`);
      ctx.set('Retry-After', String(disk.RETRY_AFTER_S));
      return refuse(ctx, 503, what);
    }
    // Only a build written: the same record's answer writes nothing.
    if (ctx.method === 'POST' && ctx.status === 200 && ctx.state.buildStored) disk.diskWritten();
    const failure = error || (isTransient(thrown) || isGivenUp(thrown) ? thrown : null);
    if (failure) {
      const unreachable = isUnreachable(failure);
      const what = unreachable ? 'the database cannot be reached' : 'the database is busy';
      // The cause comes last: a failed statement's message starts with its SQL.
      const text = String(failure.message || failure);
      (unreachable ? away : busy)(`${what}: ${text.length > 200 ? `…${text.slice(-200)}` : text}`);
      ctx.set('Retry-After', String(RETRY_AFTER_S));
      return refuse(ctx, 503, what);
    }
    if (thrown) throw thrown;
  };
};
module.exports.databaseFiles = databaseFiles;
