// The shares of work: how many requests are worked on at once, per client
// and per process, who goes next, and when a waiting one is refused. Used by
// connections.js for every request it hands to the handlers.

// How many requests are being worked on at once. The process does them on
// one thread, a request at a time in turn, so every request in work delays
// every other: a client may have a few in work (the app asks for two lists
// at once), the process a few more in all; the rest wait, the client with
// least in work first, and are refused after a short while (429 when the
// client has its share in work, else 503). An upload is not counted in the
// process's share: its body may take a while to arrive, and uploads have
// their own limit.
// Turns go out while a round of the event loop has worked less than roundMs
// (see shareWork). A wait that ends stallMs or more late ended while the
// thread was held (a stall of the process, a long collection), not while
// others had their turns.
const WORK = { perAddress: 4, atOnce: 8, waitMs: 3000, roundMs: 5, stallMs: 500 };

// Turns for work: take(group, shared, start, refuse) starts the job when its
// turn comes (start(release)), or refuses it after waitMs (refuse(status));
// it returns a function that takes the job out of the line, or ends its work
// if it has started (also what release does). shared jobs count toward
// atOnce; 0 means no cap.
//
// Turns are handed out in the check phase of the event loop, one a callback,
// as many callbacks a round as jobs could start when it began. On SQLite a
// request is worked on start to end without a pause (its promises all
// resolved at once), before the next callback, so each sees how long the
// round has worked: past roundMs the rest wait for the next round, lest a
// round of many keep everything else waiting, a newcomer's request too, and
// the new connections. Cheap requests (a version check, a page whose
// database is another process) then go many a round.
// clock: when it is, in ms (a test's own).
function shareWork({ perAddress, atOnce, waitMs, roundMs = WORK.roundMs, stallMs = WORK.stallMs, clock = () => performance.now() }) {
  const groups = new Map(); // group → { working, waiting, turn, overdue }, while working or waiting
  let working = 0;
  let waiting = 0;
  let turns = 0;
  let pumps = 0; // callbacks queued for turns
  let roundFrom = null; // when this round's first turn was handed out
  let lateTurn = false; // a job whose wait ended on time has had this round's turn
  // Jobs whose wait ended during a stall keep their room, when they fit,
  // until their turn (overdue); those whose wait ended so this round are
  // decided together once the round's timers have run (due).
  let overdueShared = 0;
  const due = new Map(); // entry → its jobs whose wait ended, in order
  let deciding = false;
  // An overdue job has its room kept; any other fits only beside the room
  // kept for them, but for a new client's (nothing in work or waiting since
  // its last turn): kept room taken by it is only a turn later, where a flood
  // whose waits end every round would keep it from every turn.
  const fits = (entry, job, keptFor = !job.overdue && entry.turn > 0) => {
    const kept = keptFor ? 1 : 0;
    return (!perAddress || entry.working + kept * entry.overdue < perAddress) && (!job.shared || !atOnce || working + kept * overdueShared < atOnce);
  };
  const tidy = (group, entry) => {
    if (!entry.working && !entry.waiting.length) groups.delete(group);
  };
  // Of two clients, whose turn comes first: the one with least in work (or
  // room kept), among equals the one whose last turn is longest ago (a
  // newcomer first), however many requests the others have waiting.
  const before = (x, y) => x.working + x.overdue < y.working + y.overdue || (x.working + x.overdue === y.working + y.overdue && x.turn < y.turn);
  // The next turn among the waiting clients whose first job fits; past a
  // round's first turn (later), only a client new since it had nothing in
  // work or waiting, or an overdue job.
  const nextTurn = (later = false) => {
    let best = null;
    for (const entry of groups.values()) {
      const head = entry.waiting[0];
      if (!head || !fits(entry, head)) continue;
      if (later && entry.turn > 0 && !head.overdue) continue;
      if (!best || before(entry, best)) best = entry;
    }
    return best;
  };
  // As many callbacks as jobs could start (one at least, for an upload
  // while the process's reads are full); one queued in the check phase runs
  // in the next round.
  const schedule = () => {
    const room = atOnce ? Math.max(1, atOnce - working) : WORK.atOnce;
    for (const want = Math.min(waiting, room); pumps < want; pumps += 1) setImmediate(pump);
  };
  const pump = () => {
    pumps -= 1;
    const now = performance.now();
    const first = roundFrom === null;
    if (first) {
      roundFrom = now;
      // Queued before any callback of this round's: the next round's first.
      setImmediate(() => (roundFrom = null));
    } else if (now - roundFrom >= roundMs) return schedule();
    if (!nextTurn()) return undefined;
    // Past the round's first turn only a client's first request since it had
    // nothing in work or waiting goes (the least in work come first): many
    // such a round are what new clients need. A flood's clients are never
    // new, and many of their turns a round leave the new connections, which
    // the next round accepts, waiting longer. Overdue jobs go too: their
    // room is kept, and they have waited their time.
    const entry = first ? nextTurn() : nextTurn(true);
    if (entry) begin(entry, entry.waiting[0]);
    return schedule();
  };
  // The jobs whose wait ended this round, in the order their turns would
  // come: each that fits beside the room already kept keeps its room and
  // waits for its turn in the rounds that follow; the rest are refused (429
  // when their client has its share in work or kept, else 503).
  const decide = () => {
    deciding = false;
    while (due.size) {
      let entry = null;
      for (const candidate of due.keys()) if (!entry || before(candidate, entry)) entry = candidate;
      const jobs = due.get(entry);
      const job = jobs.shift();
      if (!jobs.length) due.delete(entry);
      if (fits(entry, job, true)) {
        job.overdue = true;
        entry.overdue += 1;
        if (job.shared) overdueShared += 1;
        continue;
      }
      const status = perAddress && entry.working + entry.overdue >= perAddress ? 429 : 503;
      job.end();
      job.refuse(status);
    }
    schedule();
  };
  const forgetEndedWait = (entry, job) => {
    const jobs = due.get(entry);
    if (jobs && jobs.includes(job)) {
      jobs.splice(jobs.indexOf(job), 1);
      if (!jobs.length) due.delete(entry);
    }
    if (!job.overdue) return;
    job.overdue = false;
    entry.overdue -= 1;
    if (job.shared) overdueShared -= 1;
  };
  const begin = (entry, job) => {
    entry.waiting.splice(entry.waiting.indexOf(job), 1);
    waiting -= 1;
    clearTimeout(job.timer);
    forgetEndedWait(entry, job);
    entry.working += 1;
    entry.turn = ++turns;
    if (job.shared) working += 1;
    job.state = 'working';
    job.start(job.end);
  };
  const take = (group, shared, start, refuse) => {
    if (!groups.has(group)) groups.set(group, { working: 0, waiting: [], turn: 0, overdue: 0 });
    const entry = groups.get(group);
    const job = { shared, start, refuse, state: 'waiting', timer: null, overdue: false };
    job.end = () => {
      if (job.state === 'waiting') {
        clearTimeout(job.timer);
        entry.waiting.splice(entry.waiting.indexOf(job), 1);
        waiting -= 1;
        forgetEndedWait(entry, job);
      } else if (job.state === 'working') {
        entry.working -= 1;
        if (shared) working -= 1;
        schedule();
      } else return;
      job.state = 'done';
      tidy(group, entry);
    };
    entry.waiting.push(job);
    waiting += 1;
    // Its time is up. On time (the thread ran while it waited): a job that
    // fits now and is the next turn is worked on, one such a round (the
    // timers come before the round's turns), as a round's first turn; any
    // other is refused: a flood's waits end every round, and its jobs given
    // every room that freed took the turns of the new clients' requests and
    // the time of the new connections. After a stall many waits end in one
    // round that the thread never gave a turn to: decided together, after
    // the round's timers, each that fits worked on.
    const deadline = clock() + waitMs;
    job.timer = setTimeout(() => {
      if (clock() - deadline < stallMs) {
        if (!lateTurn && fits(entry, job) && nextTurn() === entry && entry.waiting[0] === job) {
          lateTurn = true;
          setImmediate(() => (lateTurn = false));
          return begin(entry, job);
        }
        const status = perAddress && entry.working + entry.overdue >= perAddress ? 429 : 503;
        job.end();
        return refuse(status);
      }
      if (!due.has(entry)) due.set(entry, []);
      due.get(entry).push(job);
      if (deciding) return undefined;
      deciding = true;
      return setImmediate(decide);
    }, waitMs);
    job.timer.unref();
    schedule();
    return job.end;
  };
  return { take, inWork: () => working };
}

// A request refused its turn, in the framework's error envelope.
function answerBusy(res, status) {
  const message = status === 429 ? 'too many requests at once from this address' : 'the server is busy';
  const name = status === 429 ? 'TooManyRequestsError' : 'ServiceUnavailableError';
  const body = JSON.stringify({ data: null, error: { status, name, message } });
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(body), 'Retry-After': '1' });
  res.end(body);
}

module.exports = { WORK, shareWork, answerBusy };
