// While the database cannot be reached, or its locks keep a request's work
// out after it was tried once more, every request that needs it answers 503
// with a JSON error and Retry-After, whatever the framework would have made
// of it.
const { watchDatabase, throttledNote, isUnreachable, isTransient, isGivenUp, RETRY_AFTER_S } = require('../lib/data/database-down');
const { refuse } = require('../lib/open/refuse');

module.exports = (config, { strapi }) => {
  let watch = null;
  // One line now and then for each, not a stack per request.
  const away = throttledNote((line) => strapi.log.error(line));
  const busy = throttledNote((line) => strapi.log.warn(line));
  return async (ctx, next) => {
    watch = watch || watchDatabase(strapi.db.connection);
    const { error, thrown } = await watch(next);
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
