const { TIMEOUTS } = require('../src/lib/connections/connections');

// Loopback only unless HOST says otherwise; the app and the tests talk to it there.
module.exports = ({ env }) => ({
  host: env('HOST', '127.0.0.1'),
  port: env.int('PORT', 1337),
  app: { keys: env.array('APP_KEYS') },
  // Only settable when the server is made; the other limits: src/index.js.
  http: { serverOptions: { connectionsCheckingInterval: TIMEOUTS.connectionsCheckingInterval } },
});
