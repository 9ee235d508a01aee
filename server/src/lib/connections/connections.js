// What one process lets clients hold. Idle and slow clients are cut off soon,
// so they cannot pile up; the process takes a bounded number of connections
// in all and, when clients reach it directly, a few per client (an IPv4
// address or an IPv6 /64), so one client cannot take them all. Behind a
// proxy every connection comes from the proxy: the per-address cap belongs
// there (see server/README.md). Where each rule lives:
// - here: the timeouts, the listening queue, one request of a connection at
//   a time, the process's cap (the connection that has done least lately
//   makes room) and the reply bound;
// - newcomers.js: a client's places, and what a newcomer at its cap meets;
// - work-shares.js: the requests in work at once, per client and per
//   process, the turns and the wait;
// - sockets.js: holding a socket's requests, closing it behind its replies,
//   resetting it.
const { wholeSetting } = require('../settings');
const { addressGroup } = require('./addresses');
const { requestClient } = require('./proxy');
const { CONNECTION, hold, release, reset, closeAfterReplies } = require('./sockets');
const { WORK, shareWork, answerBusy } = require('./work-shares');
const { clientPlaces } = require('./newcomers');

const TIMEOUTS = {
  headersTimeout: 15000, // the request line and headers, from the first byte
  requestTimeout: 30000, // the whole request, body included
  keepAliveTimeout: 5000, // idle between requests on one connection
  idleTimeout: 15000, // no byte either way: a connection that never sends
  replyTimeout: 30000, // one reply, from its first byte to its last taken by the client
  connectionsCheckingInterval: 2000, // how often the request and reply bounds are enforced
  newcomerGrace: 1000, // a newcomer at its client's cap without a whole request for this long is closed; one closed for a newcomer and left open this long counts as left open
};

// Connections the kernel completes and holds for us while the thread is
// busy (capped by net.core.somaxconn). Past them a client's SYN is dropped
// and it tries again only a second or more later; held, it is answered as
// soon as the thread is free, or refused with an answer at its client's cap.
const LISTEN_BACKLOG = 4096;

// An idle connection's close waits for a round of the event loop this
// quick, for this long at most (limitConnections: closeIdle).
const IDLE_CHECK = { quickRoundMs: 20, mostMs: 2000 };

// Requests of one connection parsed and waiting behind the one being
// answered. Browsers and the app send one at a time; a client that pipelines
// past this is cut off.
const QUEUED_REQUESTS = 4;

function connectionLimits(env = process.env, hops = 0) {
  const read = (name, fallback) => wholeSetting(env, name, fallback, { min: 0, max: 999999 });
  return {
    max: read('LUMIVANE_MAX_CONNECTIONS', 1000),
    perAddress: hops > 0 ? 0 : read('LUMIVANE_CONNECTIONS_PER_ADDRESS', 64),
    work: {
      perAddress: read('LUMIVANE_REQUESTS_PER_ADDRESS', WORK.perAddress),
      atOnce: read('LUMIVANE_REQUESTS_AT_ONCE', WORK.atOnce),
      waitMs: WORK.waitMs,
      stallMs: WORK.stallMs,
      roundMs: WORK.roundMs,
    },
    hops,
  };
}

// The status a request's log line shows when its client left before it was
// answered (nothing is sent; nginx names it so too).
const CLIENT_GONE = 499;

// Nothing we send can reach the client any more: it closed the connection,
// or half-closed it, which makes Node close our side too.
function clientGone(req) {
  const socket = req.socket;
  return !socket || socket.destroyed || !socket.writable;
}


// Listens with the long queue of LISTEN_BACKLOG whatever the caller asks.
function listenLong(server) {
  const listen = server.listen;
  server.listen = function listenWithBacklog(...args) {
    const done = typeof args[args.length - 1] === 'function' ? [args.pop()] : [];
    const [where, host] = args;
    if (where !== null && typeof where === 'object') return listen.call(this, { backlog: LISTEN_BACKLOG, ...where }, ...done);
    if (typeof where === 'number' || /^[0-9]+$/.test(String(where))) {
      return listen.call(this, { port: Number(where), ...(typeof host === 'string' ? { host } : {}), backlog: LISTEN_BACKLOG }, ...done);
    }
    return listen.call(this, ...args, ...done);
  };
}

// The process's cap: every connection, the one that has sent or read nothing
// for longest first. A connection whose request we are still answering is
// ours to finish, not idle, unless its body is still on its way (the client
// holds it up) or it waits for its turn of work; a newcomer finds no room
// only when every connection is one.
function processCap() {
  const open = new Map();
  return {
    add: (socket, state) => open.set(socket, state),
    remove: (socket) => open.delete(socket),
    // Moved to the back: it has just done something.
    touch(socket, state) {
      if (!open.delete(socket)) return; // gone, or evicted and closing
      open.set(socket, state);
    },
    get size() {
      return open.size;
    },
    entries: () => [...open],
    makeRoom() {
      for (const [socket, state] of open) {
        const res = state.current;
        if (res && state.handling && !res.writableEnded && res.req.complete) continue;
        open.delete(socket);
        reset(socket);
        return true;
      }
      return false;
    },
  };
}

// server: a node http.Server whose request listeners are in place; max and
// perAddress 0 mean no cap; work: what is worked on at once (WORK); hops:
// the proxies in front (a request's client is then the one they forward);
// log(req, status, ms): a line for a request refused here; queued and
// timeouts are for tests. Returns the bounds it keeps itself (Node's own are
// on the server).
function limitConnections(server, { max, perAddress, work = WORK, hops = 0, log = null, queued = QUEUED_REQUESTS, timeouts = TIMEOUTS }) {
  listenLong(server);
  server.keepAliveTimeout = timeouts.keepAliveTimeout;
  server.headersTimeout = timeouts.headersTimeout;
  server.requestTimeout = timeouts.requestTimeout;

  // Idle between requests: closed behind the replies (closeIdle); idle in
  // the middle of one, or with a reply the client does not take: cut.
  server.setTimeout(timeouts.idleTimeout, (socket) => {
    const state = socket[CONNECTION];
    if (!state || state.current || socket.writableLength) return reset(socket);
    closeIdle(socket, state, performance.now());
    return undefined;
  });
  // A timer comes due before the sockets are read: after the thread was held
  // (a statement waiting on another process's SQLite lock holds it for
  // seconds), a request sent on the keep-alive meanwhile is in the socket
  // unread, and closed it would go unanswered. So an idle connection is
  // closed only after a round of the event loop that read the sockets
  // quickly and brought it nothing; one that has received anything stays.
  // While the thread catches up on what came during the hold, a round is
  // long, and more may come in it: another round.
  const closeIdle = (socket, state, since) => {
    const read = socket.bytesRead;
    const from = performance.now();
    setImmediate(() => {
      if (socket.destroyed || state.current || state.waiting.length || socket.bytesRead !== read) return;
      const now = performance.now();
      if (now - from > IDLE_CHECK.quickRoundMs && now - since < IDLE_CHECK.mostMs) closeIdle(socket, state, since);
      else closeAfterReplies(socket, timeouts.replyTimeout);
    });
  };

  const open = processCap();
  let idleOrder = 0;
  const places = clientPlaces({
    perAddress,
    grace: timeouts.newcomerGrace,
    replyTimeout: timeouts.replyTimeout,
    dispatch: (...args) => dispatch(...args),
    log,
  });

  server.on('connection', (socket) => {
    if (max && open.size >= max && !open.makeRoom()) {
      socket.destroy();
      return;
    }
    const group = addressGroup(socket.remoteAddress);
    const state = { current: null, handling: false, waiting: [], held: false, progress: 0, replyFrom: 0, idleFrom: ++idleOrder, pending: false, since: performance.now(), answered: 0, answeredAt: 0, readAtAnswer: 0 };
    socket[CONNECTION] = state;
    state.pending = places.arrive(group, socket);
    open.add(socket, state);
    socket.destroySoon = () => closeAfterReplies(socket, timeouts.replyTimeout);
    // A client that closes its side is gone (clientGone): what it has not
    // read of our replies is dropped with the connection.
    socket.prependListener('end', () => {
      if (socket.bytesWritten) reset(socket);
    });
    socket.once('close', () => {
      open.remove(socket);
      state.waiting.length = 0;
      places.left(group, socket);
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
    open.touch(socket, state);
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
      state.answeredAt = performance.now();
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
    if (state.pending) places.requested();
  });

  // Now and then: note which connections moved bytes either way since the
  // last look, and cut off a client that takes too long to read a reply (the
  // idle timeout starts again with each piece of a reply the client takes,
  // so a reply in many pieces could be read for ever).
  const sweep = setInterval(() => {
    const now = Date.now();
    for (const [socket, state] of open.entries()) {
      const progress = socket.bytesRead + (socket.bytesWritten || 0) - socket.writableLength;
      if (progress !== state.progress) {
        state.progress = progress;
        open.touch(socket, state);
      }
      const res = state.current;
      if (!res || !res.headersSent || res.writableFinished) continue;
      state.replyFrom = state.replyFrom || now;
      if (now - state.replyFrom > timeouts.replyTimeout) reset(socket);
    }
  }, timeouts.connectionsCheckingInterval);
  sweep.unref();
  server.once('close', () => clearInterval(sweep));
  return { max, perAddress, work, queued, replyTimeout: timeouts.replyTimeout, checkEvery: timeouts.connectionsCheckingInterval, newcomerGrace: timeouts.newcomerGrace, backlog: LISTEN_BACKLOG, ...places.bounds, inWork: turns.inWork };
}

module.exports = { TIMEOUTS, IDLE_CHECK, QUEUED_REQUESTS, WORK, CLIENT_GONE, connectionLimits, limitConnections, clientGone, shareWork };
