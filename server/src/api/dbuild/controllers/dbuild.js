const { factories } = require('@strapi/strapi');
const { checkUpload } = require('../../../lib/upload-check');

module.exports = factories.createCoreController('api::dbuild.dbuild', () => ({
  // An upload sets the character and the record, nothing else: "verified" and
  // "official" are the curators' to give, never the uploader's.
  async create(ctx) {
    const checked = checkUpload(ctx.request.body);
    if (checked.error) return ctx.badRequest(checked.error);
    ctx.request.body = { data: checked.data };
    return super.create(ctx);
  },
}));
