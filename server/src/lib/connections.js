// What one process lets clients hold. Idle and slow clients are cut off soon,
// so they cannot pile up; the process takes a bounded number of connections
// in all and, when clients reach it directly, a few per address, so one
// address cannot take them all. Behind a proxy every connection comes from
// the proxy: the per-address cap belongs there (see the README).
const { wholeSetting } = require('./settings');

const TIMEOUTS = {
  headersTimeout: 15000, // the request line and headers, from the first byte
  requestTimeout: 30000, // the whole request, body included
  keepAliveTimeout: 5000, // idle between requests on one connection
  idleTimeout: 15000, // no byte either way: a connection that never sends
  connectionsCheckingInterval: 2000, // how often the first two are enforced
};

function connectionLimits(env = process.env, hops = 0) {
  const read = (name, fallback) => wholeSetting(env, name, fallback, { min: 0, max: 999999 });
  return {
    max: read('LUMIVANE_MAX_CONNECTIONS', 1000),
    perAddress: hops > 0 ? 0 : read('LUMIVANE_CONNECTIONS_PER_ADDRESS', 64),
  };
}

// server: a node http.Server; max and perAddress 0 mean no cap.
function limitConnections(server, { max, perAddress }) {
  server.keepAliveTimeout = TIMEOUTS.keepAliveTimeout;
  server.headersTimeout = TIMEOUTS.headersTimeout;
  server.requestTimeout = TIMEOUTS.requestTimeout;
  server.setTimeout(TIMEOUTS.idleTimeout, (socket) => socket.destroy());
  if (max) server.maxConnections = max;
  if (!perAddress) return;
  const open = new Map();
  server.on('connection', (socket) => {
    const address = socket.remoteAddress;
    const count = (open.get(address) || 0) + 1;
    if (count > perAddress) {
      socket.destroy();
      return;
    }
    open.set(address, count);
    socket.once('close', () => {
      const left = open.get(address) - 1;
      if (left > 0) open.set(address, left);
      else open.delete(address);
    });
  });
}

module.exports = { TIMEOUTS, connectionLimits, limitConnections };
