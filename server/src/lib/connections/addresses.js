// Which client an address belongs to, for the per-address caps. An IPv6
// client is handed a whole /64 (its provider's unit), and can pick any
// address in it: counted one by one, each address would be a new client. An
// IPv4 address that arrives mapped into IPv6 (::ffff:1.2.3.4, from a
// dual-stack socket) is the same client as 1.2.3.4.
const net = require('net');

// The eight 16-bit groups of an address net.isIPv6 accepts (zone id removed).
function ipv6Groups(address) {
  const [head, tail] = address.includes('::') ? address.split('::') : [address, null];
  const parts = (text) => {
    if (!text) return [];
    const out = [];
    for (const part of text.split(':')) {
      if (part.includes('.')) {
        const [a, b, c, d] = part.split('.').map(Number);
        out.push((a << 8) | b, (c << 8) | d);
      } else out.push(parseInt(part, 16));
    }
    return out;
  };
  const left = parts(head);
  const right = parts(tail);
  return tail === null ? left : [...left, ...new Array(8 - left.length - right.length).fill(0), ...right];
}

// A short name of the client an address belongs to: the IPv4 address itself,
// or the /64 of an IPv6 one ("2001:db8:0:7::/64"). Anything else is its own key.
function addressGroup(address) {
  if (typeof address !== 'string') return String(address);
  if (net.isIPv4(address)) return address;
  const bare = address.split('%')[0];
  if (!net.isIPv6(bare)) return address;
  const g = ipv6Groups(bare.toLowerCase());
  if (g.slice(0, 5).every((x) => x === 0) && g[5] === 0xffff) return [g[6] >> 8, g[6] & 255, g[7] >> 8, g[7] & 255].join('.');
  return `${g.slice(0, 4).map((x) => x.toString(16)).join(':')}::/64`;
}

module.exports = { addressGroup };
