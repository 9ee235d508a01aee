const websiteOrigin = (env) => env('LUMIVANE_WEBSITE_ORIGIN', env('LUMIVANE_PUBLIC_URL', 'http://127.0.0.1:1337'));

module.exports = ({ env }) => [
  'global::request-log',
  'strapi::errors',
  // The site's pages load only their own files and read only this server.
  // Each directive is one string: the framework fills lists in from its own
  // defaults (outside hosts among them), item by item.
  {
    name: 'strapi::security',
    config: {
      contentSecurityPolicy: {
        useDefaults: false,
        directives: {
          'default-src': "'self'",
          'connect-src': "'self'",
          'img-src': "'self'",
          'media-src': "'self'",
          'base-uri': "'self'",
          'form-action': "'self'",
          'frame-ancestors': "'self'",
          'object-src': "'none'",
        },
      },
    },
  },
  // Only the website's own pages may read the API from a browser, and never
  // with the visitor's cookies; no reply to anyone else carries a CORS header.
  { name: 'global::cors-own-origin', config: { origin: websiteOrigin(env) } },
  {
    name: 'strapi::cors',
    config: {
      origin: [websiteOrigin(env)],
      credentials: false,
      methods: ['GET', 'HEAD'],
      headers: ['Content-Type', 'Accept'],
    },
  },
  'global::gate',
  'global::database-down',
  'global::health',
  'global::upload-limit',
  'strapi::query',
  // The only body taken is a build upload's, read by the server itself (the
  // token first, a few kilobytes at most, its nesting bounded). The
  // framework's parser must stay in the list: it parses nothing.
  { name: 'strapi::body', config: { parsedMethods: [], json: false, urlencoded: false, text: false, multipart: false } },
  'global::upload-body',
  'strapi::session',
  'strapi::favicon',
  'strapi::public',
];
