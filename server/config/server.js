const { TIMEOUTS } = require('../src/lib/connections/connections');
const { listenAddress } = require('../src/lib/settings');

// Loopback unless LUMIVANE_LISTEN_ADDRESS says otherwise; the app and the
// tests talk to it there, and a proxy on another machine reaches it on the
// address set (server/README.md).
module.exports = ({ env }) => ({
  host: listenAddress(process.env),
  port: env.int('PORT', 1337),
  app: { keys: env.array('APP_KEYS') },
  // Only settable when the server is made; the other limits: src/index.js.
  http: { serverOptions: { connectionsCheckingInterval: TIMEOUTS.connectionsCheckingInterval } },
});
