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
function listenAddress(env) {
  const raw = env.LUMIVANE_LISTEN_ADDRESS;
  if (raw === undefined || raw === '') return '127.0.0.1';
  if (!require('net').isIP(raw))
    throw new Error(`LUMIVANE_LISTEN_ADDRESS must be an IP address, such as 127.0.0.1, 0.0.0.0, :: or one of the machine's (got "${raw}")`);
  return raw;
}

module.exports = { wholeSetting, listenAddress };
