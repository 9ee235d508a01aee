module.exports = ({ env }) => [
  'strapi::logger',
  'strapi::errors',
  'strapi::security',
  // Only the website's own pages may read the API from a browser, and never
  // with the visitor's cookies.
  {
    name: 'strapi::cors',
    config: {
      origin: [env('LUMIVANE_WEBSITE_ORIGIN', env('LUMIVANE_PUBLIC_URL', 'http://127.0.0.1:1337'))],
      credentials: false,
      methods: ['GET', 'HEAD'],
      headers: ['Content-Type', 'Accept'],
    },
  },
  'strapi::poweredBy',
  'global::gate',
  'global::upload-limit',
  'strapi::query',
  // Build records are a few kilobytes; nothing larger is accepted, and no
  // multipart body (files) at all.
  { name: 'strapi::body', config: { multipart: false, jsonLimit: '256kb', formLimit: '256kb', textLimit: '256kb' } },
  'strapi::session',
  'strapi::favicon',
  'strapi::public',
];
