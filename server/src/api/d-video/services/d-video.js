const { factories } = require('@strapi/strapi');

module.exports = factories.createCoreService('api::d-video.d-video');
