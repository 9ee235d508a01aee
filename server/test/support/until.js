// Waiting in tests for the event a check is about, not for a set time:
// `until` looks again every 10 ms until `check` (which may be async) holds
// or `ms` have passed, and gives the check's last value. The bound is only
// how long a failing test takes to say so: wide, so that a machine busy
// with other builds never reaches it on the way to a pass.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, ms = 60000) {
  for (const end = Date.now() + ms; ; await sleep(10)) {
    const value = await check();
    if (value || Date.now() >= end) return value;
  }
}

module.exports = { sleep, until };
