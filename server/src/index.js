const { ensurePublicReads, ensureUploadToken, closeSignUp } = require('./lib/access');
const { seedIfEmpty } = require('./lib/seed');

module.exports = {
  register() {},

  async bootstrap({ strapi }) {
    await ensurePublicReads(strapi);
    await closeSignUp(strapi);
    await ensureUploadToken(strapi, process.env.LUMIVANE_ACCESS_TOKEN);
    if (process.env.LUMIVANE_SEED === '1') await seedIfEmpty(strapi);
  },
};
