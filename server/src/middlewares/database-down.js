// While the database cannot be reached, every request that needs it answers
// 503 with a JSON error, whatever the framework would have made of it.
const { watchDatabase, throttledNote } = require('../lib/data/database-down');
const { refuse } = require('../lib/open/refuse');

module.exports = (config, { strapi }) => {
  let watch = null;
  // One line now and then, not a stack per request.
  const note = throttledNote((line) => strapi.log.error(line));
  return async (ctx, next) => {
    watch = watch || watchDatabase(strapi.db.connection);
    const { error, thrown } = await watch(next);
    if (error) {
      // The cause comes last: a failed statement's message starts with its SQL.
      const text = String(error.message || error);
      note(`the database cannot be reached: ${text.length > 200 ? `…${text.slice(-200)}` : text}`);
      return refuse(ctx, 503, 'the database cannot be reached');
    }
    if (thrown) throw thrown;
  };
};
