const { factories } = require('@strapi/strapi');
const { checkUpload } = require('../../../lib/uploads/upload-check');
const { clientGone, CLIENT_GONE } = require('../../../lib/connections/connections');

module.exports = factories.createCoreController('api::dbuild.dbuild', () => ({
  // A page costs the most of any request: none for a client that has gone.
  async find(ctx) {
    if (clientGone(ctx.req)) {
      ctx.status = CLIENT_GONE;
      return undefined;
    }
    return super.find(ctx);
  },
  // An upload sets the character and the record, nothing else: "verified" and
  // "official" are the curators' to give, never the uploader's.
  async create(ctx) {
    const checked = checkUpload(ctx.request.body);
    if (checked.error) return ctx.badRequest(checked.error);
    ctx.request.body = { data: checked.data };
    return super.create(ctx);
  },
}));
