// What one process lets clients hold. Idle and slow clients are cut off soon,
// so they cannot pile up; the process takes a bounded number of connections
// in all and, when clients reach it directly, a few per client (an IPv4
// address or an IPv6 /64), so one client cannot take them all. When the
// process is full, the connection that has done least lately makes room for
// the newcomer; when a client is at its cap (many users behind one
// address), its newcomer takes the place of its own connection idle
// longest once its request has come, or is refused with an answer. Behind a
// proxy every connection comes from the proxy: the per-address cap belongs
// there (see server/README.md).
const { wholeSetting } = require('./settings');
const { addressGroup } = require('./addresses');
const { requestClient } = require('./proxy');

const TIMEOUTS = {
  headersTimeout: 15000, // the request line and headers, from the first byte
  requestTimeout: 30000, // the whole request, body included
  keepAliveTimeout: 5000, // idle between requests on one connection
  idleTimeout: 15000, // no byte either way: a connection that never sends
  replyTimeout: 30000, // one reply, from its first byte to its last taken by the client
  connectionsCheckingInterval: 2000, // how often the request and reply bounds are enforced
  newcomerGrace: 1000, // a newcomer at its client's cap that sends nothing for this long is closed, and so may be one that takes no place
};

// Connections the kernel completes and holds for us while the thread is
// busy (capped by net.core.somaxconn). Past them a client's SYN is dropped
// and it tries again only a second or more later; held, it is answered as
// soon as the thread is free, or refused with an answer at its client's cap.
const LISTEN_BACKLOG = 4096;

// Requests of one connection parsed and waiting behind the one being
// answered. Browsers and the app send one at a time; a client that pipelines
// past this is cut off.
const QUEUED_REQUESTS = 4;

// How many requests are being worked on at once. The process does them on
// one thread, a request at a time in turn, so every request in work delays
// every other: a client may have a few in work (the app asks for two lists
// at once), the process a few more in all; the rest wait, the client with
// least in work first, and are refused after a short while (429 when the
// client has its share in work, else 503). An upload is not counted in the
// process's share: its body may take a while to arrive, and uploads have
// their own limit.
// Turns go out while a round of the event loop has worked less than roundMs
// (see shareWork).
const WORK = { perAddress: 4, atOnce: 8, waitMs: 3000, roundMs: 5 };

function connectionLimits(env = process.env, hops = 0) {
  const read = (name, fallback) => wholeSetting(env, name, fallback, { min: 0, max: 999999 });
  return {
    max: read('LUMIVANE_MAX_CONNECTIONS', 1000),
    perAddress: hops > 0 ? 0 : read('LUMIVANE_CONNECTIONS_PER_ADDRESS', 64),
    work: {
      perAddress: read('LUMIVANE_REQUESTS_PER_ADDRESS', WORK.perAddress),
      atOnce: read('LUMIVANE_REQUESTS_AT_ONCE', WORK.atOnce),
      waitMs: WORK.waitMs,
      roundMs: WORK.roundMs,
    },
    hops,
  };
}

const CONNECTION = Symbol('lumivane.connection');

// The status a request's log line shows when its client left before it was
// answered (nothing is sent; nginx names it so too).
const CLIENT_GONE = 499;

// Nothing we send can reach the client any more: it closed the connection,
// or half-closed it, which makes Node close our side too.
function clientGone(req) {
  const socket = req.socket;
  return !socket || socket.destroyed || !socket.writable;
}

// Node's http server stops reading a socket it has paused itself (its
// _paused flag) and its own read restarts (after a reply, for a body) leave
// such a socket paused; the same flag holds back a client's pipelined
// requests while earlier ones wait.
function hold(socket, state) {
  if (socket._paused) return;
  socket._paused = true;
  state.held = true;
  socket.pause();
}

// Closes a connection and drops whatever of our replies the client has not
// read: closed as usual, the kernel would keep sending them for minutes from
// a socket no longer counted against anyone. A reset is refused while our
// side's close is under way (its FIN queued), a moment at most: a plain
// close then.
function reset(socket) {
  if (socket.destroyed) return;
  const writing = socket._writableState;
  if (writing && writing.finalCalled && !socket.writableFinished) socket.destroy();
  else socket.resetAndDestroy();
}

function release(socket, state) {
  if (!state.held) return;
  state.held = false;
  if (!socket._paused) return;
  socket._paused = false;
  if (socket.parser) socket.parser.resume();
  socket.resume();
}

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
function shareWork({ perAddress, atOnce, waitMs, roundMs = WORK.roundMs }) {
  const groups = new Map(); // group → { working, waiting, turn, overdue }, while working or waiting
  let working = 0;
  let waiting = 0;
  let turns = 0;
  let pumps = 0; // callbacks queued for turns
  let roundFrom = null; // when this round's first turn was handed out
  // Jobs whose wait ended while they fitted keep their room until their
  // turn (overdue); those whose wait ended this round are decided together
  // once the round's timers have run (due).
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
  const keepNoRoom = (entry, job) => {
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
    keepNoRoom(entry, job);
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
        keepNoRoom(entry, job);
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
    // Its time is up: decided with the others whose time is up this round,
    // after the round's timers (after a stall of the thread many end
    // together, before the round's turns).
    job.timer = setTimeout(() => {
      if (!due.has(entry)) due.set(entry, []);
      due.get(entry).push(job);
      if (deciding) return;
      deciding = true;
      setImmediate(decide);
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

// server: a node http.Server whose request listeners are in place; max and
// perAddress 0 mean no cap; work: what is worked on at once (WORK); hops:
// the proxies in front (a request's client is then the one they forward);
// log(req, status, ms): a line for a request refused here; queued and
// timeouts are for tests. Returns the bounds it keeps itself (Node's own are
// on the server).
function limitConnections(server, { max, perAddress, work = WORK, hops = 0, log = null, queued = QUEUED_REQUESTS, timeouts = TIMEOUTS }) {
  const listen = server.listen;
  server.listen = function listenLong(...args) {
    const done = typeof args[args.length - 1] === 'function' ? [args.pop()] : [];
    const [where, host] = args;
    if (where !== null && typeof where === 'object') return listen.call(this, { backlog: LISTEN_BACKLOG, ...where }, ...done);
    if (typeof where === 'number' || /^[0-9]+$/.test(String(where))) {
      return listen.call(this, { port: Number(where), ...(typeof host === 'string' ? { host } : {}), backlog: LISTEN_BACKLOG }, ...done);
    }
    return listen.call(this, ...args, ...done);
  };
  server.keepAliveTimeout = timeouts.keepAliveTimeout;
  server.headersTimeout = timeouts.headersTimeout;
  server.requestTimeout = timeouts.requestTimeout;

  // Our side of a connection that has replied closes behind the replies
  // (nothing is lost for a client still reading them), and the connection
  // stays counted against its client until the client closes too, or is
  // reset when it has not within the reply bound. Also the close Node makes
  // after a reply that ends the connection.
  const LINGER = Symbol('lumivane.linger');
  const closeAfterReplies = (socket) => {
    if (socket.destroyed || socket[LINGER]) return;
    if (!socket.bytesWritten) return void socket.destroy();
    if (socket.writable) socket.end();
    socket[LINGER] = setTimeout(() => reset(socket), timeouts.replyTimeout);
    socket[LINGER].unref();
    socket.once('close', () => clearTimeout(socket[LINGER]));
  };
  // Idle between requests: closed behind the replies; idle in the middle of
  // one, or with a reply the client does not take: cut.
  server.setTimeout(timeouts.idleTimeout, (socket) => {
    const state = socket[CONNECTION];
    if (state && !state.current && !socket.writableLength) closeAfterReplies(socket);
    else reset(socket);
  });

  // Every connection, the one that has sent or read nothing for longest first.
  const open = new Map();
  // By client: the connections counted against its cap, those closed for a
  // newcomer of its own and not yet closed by it, and its newcomers that
  // came at its cap and have no place yet (in the order they came).
  const perGroup = new Map(); // group → { counted: Set, leaving: Map (socket → when it left), pending: Set } of sockets
  let idleOrder = 0;
  // Of a client at its cap, the connection a newcomer of that client takes
  // the place of: the one idle longest after its replies, with no request
  // in work or waiting, nothing of a next one read, no reply being written
  // and not closing already; failing one, the one open longest that has
  // sent nothing since it came, if it came before `silentSince`. A
  // connection whose request has reached us, read or not, is never one.
  const replaceable = (members, silentSince) => {
    let idle = null;
    let silent = null;
    for (const socket of members) {
      const state = socket[CONNECTION];
      if (state.current || state.waiting.length || socket.writableLength || !socket.writable || socket[LINGER]) continue;
      if (state.answered) {
        if (socket.bytesRead === state.readAtAnswer && (!idle || state.idleFrom < idle[CONNECTION].idleFrom)) idle = socket;
      } else if (!socket.bytesRead && state.since <= silentSince && (!silent || state.since < silent[CONNECTION].since)) silent = socket;
    }
    return idle || silent;
  };
  // It holds no request, so it is closed as a keep-alive is: our FIN, which
  // an HTTP client answers with its own at once. It leaves the cap's count
  // then, but stays in check until its client closes it too (or the reply
  // bound ends), since the kernel keeps sending what the client left unread
  // of its replies. A client that leaves them open is one that reads
  // nothing: once it has an eighth of its cap of them, its newcomers are
  // refused as at a full cap, or its unread connections would be traded for
  // fresh ones with new pages to compute and hold.
  const leavingMax = Math.max(1, Math.ceil(perAddress / 8));
  // A client that reads closes its side at once: one it has left open past
  // the grace counts as left open. Those closed within the grace do not, so
  // a burst of newcomers takes every idle place there is; they are bounded
  // by the cap all the same.
  const leftOpen = (client) => {
    const before = performance.now() - timeouts.newcomerGrace;
    let n = 0;
    for (const since of client.leaving.values()) if (since <= before) n += 1;
    return n;
  };
  const mayGiveWay = (client) => client.leaving.size < perAddress + leavingMax && leftOpen(client) < leavingMax;
  const giveWay = (socket, client) => {
    client.counted.delete(socket);
    client.leaving.set(socket, performance.now());
    closeAfterReplies(socket);
  };
  const touch = (socket, state) => {
    if (!open.delete(socket)) return; // gone, or evicted and closing
    open.set(socket, state);
  };
  // A connection whose request we are still answering is ours to finish,
  // not idle, unless its body is still on its way (the client holds it up)
  // or it waits for its turn of work; a newcomer finds no room only when
  // every connection is one.
  const makeRoom = () => {
    for (const [socket, state] of open) {
      const res = state.current;
      if (res && state.handling && !res.writableEnded && res.req.complete) continue;
      open.delete(socket);
      reset(socket);
      return true;
    }
    return false;
  };

  // A newcomer at its client's cap waits for a place, its requests held
  // unread by us. Whether a connection has received anything is known only
  // once the event loop has read the sockets that were readable (Node
  // accepts a whole backlog of connections before it reads any of them), so
  // places are given a round later, in the order the newcomers came, to
  // those that have sent a request: the place of a replaceable connection
  // (above), else a refusal the app can show (429 with Retry-After), never a
  // reset. One that has not sent a whole request within the grace is closed
  // without having taken anyone's place. At most pendingMax newcomers of a
  // client wait at once (a burst of many users behind one address, or a
  // flood of silent or slow connections from it, which fills them faster
  // than the grace ends): past that a newcomer closes the first of them
  // that has been read since it came and has no whole request; when none
  // has, it waits all the same (those left are read, or answered, within a
  // pass), since it may have its request in the kernel already.
  const pendingMax = Math.max(1, 4 * perAddress);
  let readBefore = -Infinity; // sockets that came before this have been read since
  let passTimer = null;
  let passAt = Infinity;
  let passing = false;
  const placeSoon = (delay = 0) => {
    const at = performance.now() + delay;
    if (passing || at >= passAt) return;
    clearTimeout(passTimer);
    passAt = at;
    const pass = () => {
      passing = true;
      passAt = Infinity;
      // What had reached a socket by now is read in the next round's poll
      // phase, which comes before the second callback.
      setImmediate(() => {
        const readBy = performance.now();
        setImmediate(() => {
          passing = false;
          readBefore = readBy;
          place(readBy - timeouts.newcomerGrace);
        });
      });
    };
    if (delay > 0) {
      passTimer = setTimeout(pass, delay);
      passTimer.unref();
    } else pass();
  };
  const place = (silentSince) => {
    let wake = Infinity;
    for (const client of perGroup.values()) {
      for (const socket of client.pending) {
        const state = socket[CONNECTION];
        if (!state.waiting.length) {
          if (state.since > silentSince) wake = Math.min(wake, state.since + timeouts.newcomerGrace);
          else socket.destroy();
          continue;
        }
        client.pending.delete(socket);
        let gaveWay = null;
        if (client.counted.size >= perAddress) {
          gaveWay = mayGiveWay(client) && replaceable(client.counted, silentSince);
          if (!gaveWay) {
            refuseNewcomer(socket, state, client);
            continue;
          }
          giveWay(gaveWay, client);
        }
        client.counted.add(socket);
        state.pending = false;
        const [req, res] = state.waiting.shift();
        if (!state.waiting.length) release(socket, state);
        dispatch(socket, state, req, res);
      }
    }
    if (wake !== Infinity) placeSoon(Math.max(0, wake - performance.now()));
  };
  // Answered at once and closed behind the answer; it counts with those
  // closed for a newcomer until its client closes it too.
  const refuseNewcomer = (socket, state, client) => {
    const [req, res] = state.waiting[0];
    state.waiting.length = 0;
    state.pending = false;
    state.refused = true;
    client.leaving.set(socket, performance.now());
    release(socket, state);
    res.shouldKeepAlive = false;
    answerBusy(res, 429);
    if (log) log(req, 429, 0);
  };

  server.on('connection', (socket) => {
    const group = addressGroup(socket.remoteAddress);
    const client = perGroup.get(group) || { counted: new Set(), leaving: new Map(), pending: new Set() };
    const atCap = perAddress && client.counted.size >= perAddress;
    if (atCap && client.pending.size >= pendingMax) {
      for (const waiting of client.pending) {
        const state = waiting[CONNECTION];
        if (state.waiting.length || state.since >= readBefore) continue;
        client.pending.delete(waiting);
        waiting.destroy();
        break;
      }
    }
    if (max && open.size >= max && !makeRoom()) {
      socket.destroy();
      return;
    }
    if (atCap) client.pending.add(socket);
    else client.counted.add(socket);
    perGroup.set(group, client);
    const state = { current: null, handling: false, waiting: [], held: false, progress: 0, replyFrom: 0, idleFrom: ++idleOrder, pending: atCap, since: performance.now(), answered: 0, readAtAnswer: 0 };
    socket[CONNECTION] = state;
    open.set(socket, state);
    if (atCap) placeSoon();
    socket.destroySoon = () => closeAfterReplies(socket);
    // A client that closes its side is gone (clientGone): what it has not
    // read of our replies is dropped with the connection.
    socket.prependListener('end', () => {
      if (socket.bytesWritten) reset(socket);
    });
    socket.once('close', () => {
      open.delete(socket);
      state.waiting.length = 0;
      const client = perGroup.get(group);
      if (!client) return;
      client.counted.delete(socket);
      client.leaving.delete(socket);
      client.pending.delete(socket);
      if (!client.counted.size && !client.leaving.size && !client.pending.size) perGroup.delete(group);
    });
  });

  // One request of a connection at a time. Node's parser hands over every
  // request it finds in one read at once, so the bound sits between it and
  // the handlers; a request is handled only once the one before it has been
  // answered, and none for a connection that has gone.
  const handlers = server.listeners('request');
  server.removeAllListeners('request');
  const turns = shareWork(work);
  const dispatch = (socket, state, req, res) => {
    state.current = res;
    state.replyFrom = 0;
    touch(socket, state);
    // Its work is over once the whole reply has been handed over, however
    // long the client takes to read it.
    const done = turns.take(
      requestClient(req, hops),
      req.method !== 'POST',
      (release) => {
        state.handling = true;
        res.once('prefinish', release);
        for (const handler of handlers) handler.call(server, req, res);
      },
      (status) => {
        const started = Date.now();
        answerBusy(res, status);
        if (log) log(req, status, Date.now() - started);
      },
    );
    res.once('close', () => {
      done();
      state.current = null;
      state.handling = false;
      state.answered += 1;
      state.readAtAnswer = socket.bytesRead;
      if (socket.destroyed || !socket.writable) {
        state.waiting.length = 0;
        return;
      }
      const next = state.waiting.shift();
      if (!state.waiting.length) release(socket, state);
      if (next) dispatch(socket, state, ...next);
      else state.idleFrom = ++idleOrder;
    });
  };
  server.on('request', (req, res) => {
    const socket = req.socket;
    const state = socket[CONNECTION];
    if (!state) return handlers.forEach((handler) => handler.call(server, req, res));
    // Parsed after a reply that closes the connection (or one that refused
    // its newcomer): nobody would read its answer.
    if (!socket.writable || state.refused) return undefined;
    if (!state.current && !state.pending) return dispatch(socket, state, req, res);
    // A newcomer waiting for its place holds its first request too.
    if (state.waiting.length >= queued + (state.pending ? 1 : 0)) return reset(socket);
    state.waiting.push([req, res]);
    hold(socket, state);
    if (state.pending) placeSoon();
  });

  // Now and then: note which connections moved bytes either way since the
  // last look, and cut off a client that takes too long to read a reply (the
  // idle timeout starts again with each piece of a reply the client takes,
  // so a reply in many pieces could be read for ever).
  const sweep = setInterval(() => {
    const now = Date.now();
    for (const [socket, state] of [...open]) {
      const progress = socket.bytesRead + (socket.bytesWritten || 0) - socket.writableLength;
      if (progress !== state.progress) {
        state.progress = progress;
        touch(socket, state);
      }
      const res = state.current;
      if (!res || !res.headersSent || res.writableFinished) continue;
      state.replyFrom = state.replyFrom || now;
      if (now - state.replyFrom > timeouts.replyTimeout) reset(socket);
    }
  }, timeouts.connectionsCheckingInterval);
  sweep.unref();
  server.once('close', () => clearInterval(sweep));
  return { max, perAddress, work, queued, replyTimeout: timeouts.replyTimeout, checkEvery: timeouts.connectionsCheckingInterval, newcomerGrace: timeouts.newcomerGrace, backlog: LISTEN_BACKLOG, leavingMax, givingWayMax: perAddress + leavingMax, pendingMax, inWork: turns.inWork };
}

module.exports = { TIMEOUTS, QUEUED_REQUESTS, WORK, CLIENT_GONE, connectionLimits, limitConnections, clientGone, shareWork };
