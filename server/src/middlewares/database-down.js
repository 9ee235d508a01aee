// While the database cannot be reached, every request that needs it answers
// 503 with a JSON error, whatever the framework would have made of it.
const { watchDatabase, throttledNote } = require('../lib/database-down');
const { refuse } = require('../lib/refuse');

module.exports = (config, { strapi }) => {
  let watch = null;
  // One line now and then, not a stack per request.
  const note = throttledNote((line) => strapi.log.error(line));
  return async (ctx, next) => {
    watch = watch || watchDatabase(strapi.db.connection);
    const { error, thrown } = await watch(next);
    if (error) {
      note(`the database cannot be reached: ${String(error.message || error).slice(0, 200)}`);
      return refuse(ctx, 503, 'the database cannot be reached');
    }
    if (thrown) throw thrown;
  };
};
