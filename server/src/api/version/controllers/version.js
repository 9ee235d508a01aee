const { factories } = require('@strapi/strapi');
const { RELEASE } = require('../../../lib/data/version');

// Read at every check, so a version set by content.sh is answered by every
// process at once; until the maker sets one, the release's.
module.exports = factories.createCoreController('api::version.version', () => ({
  async find(ctx) {
    const answer = await super.find(ctx);
    if (answer && answer.data) return answer;
    return { data: { id: null, attributes: { version: RELEASE } }, meta: {} };
  },
}));
