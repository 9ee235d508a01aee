// How far this process's timers fall behind, and how long its event loop's
// rounds take. A bound a test checks is a timer of the process under test;
// on a starved machine (a sliver of a core, a long collection) every timer
// of the process is as late, the bound's among them, and each step of a
// chain of them (a timeout, then a close) as late again. A test that checks
// a bound from above allows for what this measured over the bound's time,
// and says so when the bound still was not kept.
//
// loopDelays(t) starts a timer every `every` ms for the test's length, each
// noting how late it fired and how long the round it fired in took to reach
// its check phase (as a server's "a quick round" is measured).
// delays(from, to) gives, of the timers due between those times
// (Date.now()), how late they fired in all, counting those late by more
// than `every` (the process's stalls; the time since the last one fired
// counts too, a stall still under way), and the longest round, in ms:
// { late, round }.
function loopDelays(t, every = 20) {
  const seen = []; // { due, late, round }
  let due = Date.now() + every;
  const timer = setInterval(() => {
    const now = Date.now();
    const note = { due, late: Math.max(0, now - due), round: 0 };
    seen.push(note);
    due = now + every;
    const from = performance.now();
    setImmediate(() => (note.round = performance.now() - from));
  }, every);
  timer.unref();
  t.after(() => clearInterval(timer));
  return (from, to) => {
    // Stalls only: a timer late by less than the interval is the loop's
    // jitter, which a chain of a few steps does not add up.
    const stall = (late) => (late > every ? late : 0);
    const most = { late: stall(Math.min(to, Date.now()) - due), round: 0 };
    for (const note of seen)
      if (note.due >= from && note.due <= to) {
        most.late += stall(note.late);
        most.round = Math.max(most.round, Math.round(note.round));
      }
    return most;
  };
}

module.exports = { loopDelays };
