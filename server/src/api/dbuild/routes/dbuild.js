const { factories } = require('@strapi/strapi');

// Anyone may read; only the app's upload token may create (see src/index.js).
module.exports = factories.createCoreRouter('api::dbuild.dbuild', { only: ['find', 'findOne', 'create'] });
