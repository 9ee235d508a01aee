const crypto = require('crypto');
const { factories } = require('@strapi/strapi');

// An upload answered 503 may still have been stored: the database can take
// the commit and then fail to say so (a hung PostgreSQL; the statement's time
// runs out while its answer is on the way). The player then shares again, so
// the same record under the same character within this time answers with the
// build stored first instead of storing it twice.
const SAME_UPLOAD_MS = 10 * 60 * 1000;
// Uploads of one record, in every process, take their turn here (PostgreSQL;
// SQLite has one connection, one writer).
const UPLOAD_LOCK = 4613;

const recordKey = (character, buildinfo) => crypto.createHash('sha256').update(`${character}\0${buildinfo}`).digest().readInt32BE(0);

module.exports = factories.createCoreService('api::dbuild.dbuild', ({ strapi }) => ({
  // One transaction: the look for the same record, the insert and the
  // framework's read of the new row stand or fall together, so a failure
  // anywhere (a 503) leaves nothing stored.
  async create(params) {
    const { character, buildinfo } = params.data;
    return strapi.db.transaction(async ({ trx }) => {
      if (strapi.config.get('database.connection.client') === 'postgres')
        await trx.raw('SELECT pg_advisory_xact_lock(?, ?)', [UPLOAD_LOCK, recordKey(character, buildinfo)]);
      const earlier = await strapi.db.query('api::dbuild.dbuild').findOne({
        // updatedAt, not createdAt: the lists' index leads with the character and it.
        where: { character, buildinfo, updatedAt: { $gt: new Date(Date.now() - SAME_UPLOAD_MS) } },
        orderBy: { id: 'asc' },
      });
      return earlier || super.create(params);
    });
  },
}));
