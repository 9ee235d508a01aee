// While the database cannot be reached, every request that needs it answers
// 503 with a JSON error, whatever the framework would have made of it.
const { watchDatabase } = require('../lib/database-down');
const { refuse } = require('../lib/refuse');

const NOTE_EVERY_MS = 60000;

module.exports = (config, { strapi }) => {
  let watch = null;
  let noted = 0;
  return async (ctx, next) => {
    watch = watch || watchDatabase(strapi.db.connection);
    const { error, thrown } = await watch(next);
    if (error) {
      // One line now and then, not a stack per request.
      if (Date.now() - noted > NOTE_EVERY_MS) {
        noted = Date.now();
        strapi.log.error(`the database cannot be reached: ${String(error.message || error).slice(0, 200)}`);
      }
      return refuse(ctx, 503, 'the database cannot be reached');
    }
    if (thrown) throw thrown;
  };
};
