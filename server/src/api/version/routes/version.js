const { factories } = require('@strapi/strapi');

module.exports = factories.createCoreRouter('api::version.version', { only: ['find'] });
