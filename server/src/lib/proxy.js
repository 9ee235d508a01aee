// Behind a load balancer every request arrives from the balancer's address,
// and the upload limit would count all players as one. LUMIVANE_PROXY_HOPS=N
// (the proxies in front, usually 1) takes the client's address from
// X-Forwarded-For instead, only the N entries our own proxies appended: what
// a client writes there itself comes before them and is ignored.
const net = require('net');

function proxyHops(env = process.env) {
  const raw = env.LUMIVANE_PROXY_HOPS;
  if (raw === undefined || raw === '' || raw === '0') return 0;
  if (!/^[1-9]$/.test(raw)) throw new Error(`LUMIVANE_PROXY_HOPS must be a whole number from 0 to 9 (got "${raw}")`);
  return Number(raw);
}

function trustProxies(app, hops) {
  if (hops === 0) return;
  app.proxy = true;
  app.maxIpsCount = hops;
}

// The address an upload is counted by: the forwarded one when it is a plain
// IP address, else the connecting peer's. A client that reaches a process
// directly could otherwise write a new key into the header for every upload
// (a zone id, "%anything", is free text too).
function clientKey(forwarded, peer) {
  return net.isIP(forwarded) && !forwarded.includes('%') ? forwarded : peer;
}

module.exports = { proxyHops, trustProxies, clientKey };
