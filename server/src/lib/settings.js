// A whole-number setting from the environment: unset or empty gives the
// fallback; anything but plain digits within [min, max] stops the start, so a
// typo never quietly becomes a default or a zero.
function wholeSetting(env, name, fallback, { min, max }) {
  const raw = env[name];
  if (raw === undefined || raw === '') return fallback;
  if (!/^(0|[1-9][0-9]{0,14})$/.test(raw) || Number(raw) < min || Number(raw) > max)
    throw new Error(`${name} must be a whole number from ${min} to ${max} (got "${raw}")`);
  return Number(raw);
}

// The address the server listens on: LUMIVANE_LISTEN_ADDRESS, an IP address
// (0.0.0.0 or :: for all of the machine's), loopback when unset. Not HOST,
// which shells set to the machine's name. A name would be resolved to
// whichever of its addresses comes first: refused.
// onMachine: also refused when it is none of the machine's addresses now
// (loopback's whole 127.0.0.0/8 is).
function listenAddress(env, { onMachine = false, interfaces = require('os').networkInterfaces } = {}) {
  const raw = env.LUMIVANE_LISTEN_ADDRESS;
  if (raw === undefined || raw === '') return '127.0.0.1';
  const net = require('net');
  if (!net.isIP(raw))
    throw new Error(`LUMIVANE_LISTEN_ADDRESS must be an IP address, such as 127.0.0.1, 0.0.0.0, :: or one of the machine's (got "${raw}")`);
  if (onMachine && !['0.0.0.0', '::'].includes(raw) && !raw.startsWith('127.')) {
    const written = (address) => new net.SocketAddress({ address, family: net.isIP(address) === 6 ? 'ipv6' : 'ipv4' }).address;
    const own = (address) => net.isIP(address) === net.isIP(raw) && written(address) === written(raw);
    const addresses = Object.values(interfaces()).flat().map((entry) => entry.address);
    if (!addresses.some(own)) throw new Error(`LUMIVANE_LISTEN_ADDRESS ${raw} is not an address of this machine (not yet up?)`);
  }
  return raw;
}

// true or false and nothing else: the framework's own reading took any other
// word (DATABASE_SSL=yes) for false, a connection without TLS.
function booleanSetting(env, name, fallback) {
  const raw = env[name];
  if (raw === undefined || raw === '') return fallback;
  if (raw !== 'true' && raw !== 'false') throw new Error(`${name} must be true or false (got "${raw}")`);
  return raw === 'true';
}

// The PostgreSQL connection's settings that are not free text, each refused
// by name: the framework's reading made DATABASE_PORT=abc 5432 and failed
// on DATABASE_POOL_MAX=abc inside the pool library, naming nothing.
function databaseSettings(env) {
  const client = env.DATABASE_CLIENT === undefined || env.DATABASE_CLIENT === '' ? 'sqlite' : env.DATABASE_CLIENT;
  if (client !== 'sqlite' && client !== 'postgres') throw new Error(`DATABASE_CLIENT must be sqlite or postgres (got "${client}")`);
  const poolMax = wholeSetting(env, 'DATABASE_POOL_MAX', 10, { min: 1, max: 9999 });
  const poolMin = wholeSetting(env, 'DATABASE_POOL_MIN', 0, { min: 0, max: 9999 });
  if (poolMin > poolMax) throw new Error(`DATABASE_POOL_MIN (${poolMin}) must not be above DATABASE_POOL_MAX (${poolMax})`);
  return {
    client,
    port: wholeSetting(env, 'DATABASE_PORT', 5432, { min: 1, max: 65535 }),
    ssl: booleanSetting(env, 'DATABASE_SSL', false),
    rejectUnauthorized: booleanSetting(env, 'DATABASE_SSL_REJECT_UNAUTHORIZED', true),
    poolMin,
    poolMax,
  };
}

module.exports = { wholeSetting, booleanSetting, databaseSettings, listenAddress };
