const { factories } = require('@strapi/strapi');
const { recordDigest, earlierCopies } = require('../../../lib/uploads/same-upload');
const { findBuildPage } = require('../../../lib/lists/build-lists');
const ids = require('../../../lib/uploads/ids');
const { onceMore } = require('../../../lib/data/database-down');

// Uploads of one record, in every process, take their turn here (PostgreSQL;
// SQLite has one connection, one writer).
const UPLOAD_LOCK = 4613;
const lockKey = (digest) => parseInt(digest.slice(0, 8), 16) | 0;

module.exports = factories.createCoreService('api::dbuild.dbuild', ({ strapi }) => ({
  // The app's lists with their kept totals and their ids read from an index
  // (lib/lists/build-lists.js); any other query as the framework makes it.
  async find(params = {}) {
    const page = await findBuildPage(strapi, params, this.getFetchParams(params));
    return page || super.find(params);
  },
  // One transaction: the look for the same record (lib/uploads/same-upload.js), the
  // insert and the framework's read of the new row stand or fall together,
  // so a failure anywhere (a 503) leaves nothing stored; one that met
  // another transaction's locks (a deadlock's victim) is made whole once
  // more (lib/data/database-down.js). The id goes past every id handed out
  // before, a restored database's included (lib/uploads/ids.js).
  async create(params) {
    const { character, buildinfo } = params.data;
    const digest = recordDigest(character, buildinfo);
    const { client, connection } = strapi.config.get('database.connection');
    const postgres = client === 'postgres';
    return onceMore(() =>
      strapi.db.transaction(async ({ trx }) => {
        // On SQLite a write first (the id sequence's move), so the transaction
        // takes the write lock before it reads: one that has read and then
        // meets another process writing (content.sh) fails at once, SQLite's
        // own rule against a deadlock, where this waits as for any lock.
        if (!postgres) await ids.beforeInsert(strapi, trx);
        if (postgres) await trx.raw('SELECT pg_advisory_xact_lock(?, ?)', [UPLOAD_LOCK, lockKey(digest)]);
        const { sql, bindings } = earlierCopies(digest, { schema: postgres ? connection.schema : undefined });
        const found = await trx.raw(sql, bindings);
        const copies = postgres ? found.rows : found;
        const earlier = copies.find((build) => build.character === character && build.buildinfo === buildinfo);
        if (earlier) return strapi.db.query('api::dbuild.dbuild').findOne({ where: { id: earlier.id } });
        if (postgres) await ids.beforeInsert(strapi, trx);
        const created = await super.create({ ...params, data: { ...params.data, recordDigest: digest } });
        await ids.handedOut(strapi, trx, created.id);
        // A build written, not an earlier one answered: what an upload
        // writes can be written (database-down.js ends a fault so).
        const ctx = strapi.requestContext && strapi.requestContext.get();
        if (ctx) ctx.state.buildStored = true;
        return created;
      }),
    );
  },
}));
