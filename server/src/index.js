const { ensurePublicReads, ensureUploadToken, closeSignUp } = require('./lib/open/access');
const { seedDemo } = require('./lib/data/seed');
const { holdStartupLock, ensureSchema, releaseStartupLock } = require('./lib/data/startup-lock');
const { proxyHops, trustProxies, requestClient } = require('./lib/connections/proxy');
const { connectionLimits, limitConnections } = require('./lib/connections/connections');
const { ensureListIndexes } = require('./lib/lists/list-indexes');
const { ensureListCounts } = require('./lib/lists/build-lists');
const { keepIdsAhead } = require('./lib/uploads/ids');
const { limitStatements, keepJobsAlive } = require('./lib/data/database-down');
const { storeTimesInUtc, clockNotes } = require('./lib/data/clock');
const { postgresDurabilityFault } = require('./lib/data/durable');
const { writtenFiles, attributesFault } = require('./lib/data/attributes');
const { answerClientError, requestLine } = require('./middlewares/request-log');
const { stopOnSignals, endIfNotListening } = require('./lib/connections/stopping');
const { watchServerDatabase, stopWatching } = require('./lib/data/database-file');

let startupLock = null;

module.exports = {
  // Runs just before the schema sync; bootstrap runs last, so the lock spans both.
  async register({ strapi }) {
    // Before the database is opened (bootstrap): an immutable -shm ends the process at its first write.
    const { client, connection } = strapi.config.get('database.connection');
    const files = writtenFiles({ databaseFile: client === 'sqlite' ? connection.filename : null, logFile: process.env.LUMIVANE_LOG_FILE });
    const forbidden = attributesFault(files);
    if (forbidden) throw new Error(forbidden);
    const hops = proxyHops();
    trustProxies(strapi.server.app, hops);
    const log = (req, status, ms) => strapi.log.http(requestLine(requestClient(req, hops), req.method, req.url, status, ms));
    limitConnections(strapi.server.httpServer, { ...connectionLimits(process.env, hops), log });
    strapi.server.httpServer.on('clientError', (error, socket) => answerClientError(error, socket, (line) => strapi.log.http(line)));
    // After limitConnections, which moves the request listeners.
    stopOnSignals(strapi, strapi.server.httpServer);
    endIfNotListening(strapi, strapi.server.httpServer);
    startupLock = await holdStartupLock(strapi);
    if (startupLock) {
      try {
        const schema = strapi.config.get('database.connection').connection.schema;
        // Seen as the server's own sessions see them: its role's and database's settings included.
        const fault = await postgresDurabilityFault(async (sql) => (await startupLock.query(sql)).rows);
        if (fault) throw new Error(fault);
        if (await ensureSchema(startupLock, schema)) strapi.log.info(`made the schema ${JSON.stringify(schema)} (DATABASE_SCHEMA), which did not exist`);
        const move = await storeTimesInUtc(startupLock, { schema });
        if (move !== null) for (const [level, line] of clockNotes(move, process.env.LUMIVANE_CLUSTER_ZONE)) strapi.log[level](line);
      } catch (e) {
        // Let the other processes on, whether this one stops or not.
        await releaseStartupLock(startupLock);
        startupLock = null;
        throw e;
      }
    }
  },

  async bootstrap({ strapi }) {
    // The schema sync has opened SQLite's file: the one to keep serving from.
    watchServerDatabase(strapi);
    try {
      await ensureListIndexes(strapi);
      const counts = await ensureListCounts(strapi);
      if (counts.rebuilt) strapi.log.info('the lists\' totals were counted again from the builds');
      const ids = await keepIdsAhead(strapi);
      if (ids.sequence < ids.mark)
        strapi.log.info(`new builds take ids above ${ids.mark}, the highest handed out; the database's own sequence was at ${ids.sequence} (restored from an earlier copy?)`);
      await ensurePublicReads(strapi);
      await closeSignUp(strapi);
      await ensureUploadToken(strapi, process.env.LUMIVANE_ACCESS_TOKEN);
      // run.sh --demo and --fresh; run.sh prints these lines from the log.
      if (process.env.LUMIVANE_SEED === '1') {
        const demo = await seedDemo(strapi, ids.mark);
        if (demo.seeded) {
          strapi.log.info(`demo content: seeded ${demo.builds} builds and ${demo.videos} videos into this database, which never held any (server/content.sh demo remove takes them out)`);
          // The demo content's ids are handed out too: its videos link them.
          await keepIdsAhead(strapi);
        } else {
          strapi.log.info(`demo content: not seeded, this database holds or has held builds or videos (ids handed out up to build ${demo.builds}, video ${demo.videos}); what was removed stays removed`);
        }
      }
      // From here on a statement may take seconds, not the minutes an index
      // on a large table may take at start.
      limitStatements();
      keepJobsAlive(strapi);
    } finally {
      await releaseStartupLock(startupLock);
      startupLock = null;
    }
  },

  destroy() {
    stopWatching();
  },
};
