// Waiting in tests for the event a check is about, not for a set time:
// `until` looks again every 10 ms until `check` (which may be async) holds
// or `ms` have passed, and gives the check's last value.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, ms = 10000) {
  for (const end = Date.now() + ms; ; await sleep(10)) {
    const value = await check();
    if (value || Date.now() >= end) return value;
  }
}

module.exports = { sleep, until };
