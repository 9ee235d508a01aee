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

module.exports = { wholeSetting };
