// Behind a load balancer every request arrives from the balancer's address,
// and the upload limit would count all players as one. LUMIVANE_PROXY_HOPS=N
// (the proxies in front, usually 1) takes the client's address from
// X-Forwarded-For instead, only the N entries our own proxies appended: what
// a client writes there itself comes before them and is ignored.
const net = require('net');
const { wholeSetting } = require('../settings');
const { addressGroup } = require('./addresses');

function proxyHops(env = process.env) {
  return wholeSetting(env, 'LUMIVANE_PROXY_HOPS', 0, { min: 0, max: 9 });
}

function trustProxies(app, hops) {
  if (hops === 0) return;
  app.proxy = true;
  app.maxIpsCount = hops;
}

// The client an upload is counted against: the forwarded address when it is
// a plain IP address, else the connecting peer's, grouped as the connection
// cap groups them (an IPv6 /64 is one client). A client that reaches a
// process directly could otherwise write a new key into the header for every
// upload (a zone id, "%anything", is free text too).
function clientKey(forwarded, peer) {
  return addressGroup(net.isIP(forwarded) && !forwarded.includes('%') ? forwarded : peer);
}

// clientKey of a request before the framework has seen it, its forwarded
// address read as the framework reads it (trustProxies).
function requestClient(req, hops) {
  const peer = req.socket && req.socket.remoteAddress;
  const header = hops > 0 ? req.headers['x-forwarded-for'] : '';
  const forwarded = header ? String(header).split(/\s*,\s*/).slice(-hops)[0] : '';
  return clientKey(forwarded, peer);
}

module.exports = { proxyHops, trustProxies, clientKey, requestClient };
