// Waiting for what a process works towards (a server's start) while it
// works: on a machine where the test gets a sliver of a core beside busy
// processes, a start of some 30 s of processor time (run.sh's checks, the
// framework's load) takes many minutes, past any fixed wait. A wait fails
// once the process and those under it have taken no processor time for two
// minutes (hung), or after 45 minutes in all.
const assert = require('node:assert');
const fs = require('node:fs');
const { sleep } = require('./until');

// The processor time (s) taken by pid and the processes under it, those it
// has waited for included.
function cpuOfTree(pid) {
  const stats = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const fields = fs.readFileSync(`/proc/${name}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ');
      stats.set(Number(name), { parent: Number(fields[1]), ticks: [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0) });
    } catch (e) {
      // gone meanwhile
    }
  }
  let ticks = 0;
  const under = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [other, { parent }] of stats) {
      if (under.has(parent) && !under.has(other)) {
        under.add(other);
        grew = true;
      }
    }
  }
  for (const one of under) ticks += stats.get(one)?.ticks || 0;
  return ticks / 100;
}

// check()'s first value that holds (it may be async), looked at again every
// half second while pid's tree works; said(): what the failure shows.
async function whileWorking(pid, check, said = () => '', { idle = 120000, total = 45 * 60000 } = {}) {
  let cpu = -1;
  let movedAt = Date.now();
  const endAt = Date.now() + total;
  for (;;) {
    const value = await check();
    if (value) return value;
    const now = cpuOfTree(pid);
    if (now !== cpu) [cpu, movedAt] = [now, Date.now()];
    assert.ok(Date.now() - movedAt < idle && Date.now() < endAt, `not done, ${cpu} s of processor time taken, none for ${Math.round((Date.now() - movedAt) / 1000)} s: ${said()}`);
    await sleep(500);
  }
}

module.exports = { cpuOfTree, whileWorking };
