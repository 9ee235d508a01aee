// SQLite keeps writing into the file it opened even once that file is no
// longer in the data folder (removed, the folder emptied, or the folder
// renamed): each upload would be answered 200 into a file the next start
// never finds, and that start makes an empty database with a new token.
// The file is known by its device and inode as the server took it; the
// data folder's path must still name that file, or the database counts as
// gone (database-down.js answers 503) until it does again. PostgreSQL's
// files are its cluster's, in a folder this process is not told of.
const fs = require('fs');

// How often the path is looked at with no request coming in, so the log
// tells of a removal within seconds even on an idle server.
const CHECK_EVERY_MS = 1000;

// The open file's identity, read through the process's own descriptor for
// it where the system shows them (Linux's /proc): the file SQLite holds,
// even were another put at its path since. Else the path's, as SQLite has
// just opened it.
function openIdentity(file) {
  const named = fs.statSync(file);
  try {
    const real = fs.realpathSync(file);
    for (const fd of fs.readdirSync('/proc/self/fd')) {
      if (fs.readlinkSync(`/proc/self/fd/${fd}`) !== real) continue;
      const held = fs.statSync(`/proc/self/fd/${fd}`);
      return { dev: held.dev, ino: held.ino };
    }
  } catch (e) {
    // no /proc, or a descriptor closed meanwhile: the path's
  }
  return { dev: named.dev, ino: named.ino };
}

// Why the path no longer names the file held (a sentence), or null.
function missing(file, held) {
  let now;
  try {
    now = fs.statSync(file, { throwIfNoEntry: false });
  } catch (e) {
    // A folder on the way replaced by a file: gone. One the server's user
    // may no longer enter says nothing of the file, which is still there:
    // the write faults it brings are told as such (disk.js), reads go on.
    return e.code === 'ENOTDIR' ? 'no file is at its path (a folder on the way is no longer one)' : null;
  }
  if (!now) return 'no file is at its path (removed, or its folder emptied or renamed)';
  if (now.dev !== held.dev || now.ino !== held.ino) return 'another file is at its path (put there after the server opened its own)';
  return null;
}

// Watches file for the server: gone() → the reason the database counts as
// gone, or null; a change either way is logged once (log(level, line)).
function watchDatabaseFile(file, log, { everyMs = CHECK_EVERY_MS } = {}) {
  const held = openIdentity(file);
  let reason = null;
  const gone = () => {
    const now = missing(file, held);
    if (now && now !== reason)
      log('error', `the database file ${file} is no longer the one the server opened: ${now}. Every request of the API is answered 503 until it is back at its path; what the server wrote to it since would be lost at the next start, which would make an empty database`);
    else if (!now && reason) log('warn', `the database file ${file} is back at its path: the server answers from it again`);
    reason = now;
    return reason;
  };
  const timer = setInterval(gone, everyMs);
  timer.unref();
  return { gone, stop: () => clearInterval(timer) };
}

// The running server's watch: one a process (a server started again in the
// same process, as the tests do, replaces it).
let watching = null;
function watchServerDatabase(strapi) {
  stopWatching();
  const { client, connection } = strapi.config.get('database.connection');
  if (client !== 'sqlite') return;
  watching = watchDatabaseFile(connection.filename, (level, line) => strapi.log[level](line));
}
function stopWatching() {
  if (watching) watching.stop();
  watching = null;
}
const databaseGone = () => (watching ? watching.gone() : null);

module.exports = { watchDatabaseFile, watchServerDatabase, stopWatching, databaseGone, missing, openIdentity, CHECK_EVERY_MS };
