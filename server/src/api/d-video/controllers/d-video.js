const { factories } = require('@strapi/strapi');
const { clientGone, CLIENT_GONE } = require('../../../lib/connections/connections');

// The app reads a video's id among its attributes, so each item carries it there too.
const withIdInAttributes = (item) => (item && item.attributes ? { ...item, attributes: { id: item.id, ...item.attributes } } : item);

module.exports = factories.createCoreController('api::d-video.d-video', () => ({
  async find(ctx) {
    if (clientGone(ctx.req)) {
      ctx.status = CLIENT_GONE;
      return undefined;
    }
    const reply = await super.find(ctx);
    return { ...reply, data: (reply.data || []).map(withIdInAttributes) };
  },
  async findOne(ctx) {
    const reply = await super.findOne(ctx);
    return reply ? { ...reply, data: withIdInAttributes(reply.data) } : reply;
  },
}));
