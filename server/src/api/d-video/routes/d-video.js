const { factories } = require('@strapi/strapi');

module.exports = factories.createCoreRouter('api::d-video.d-video', { only: ['find', 'findOne'] });
