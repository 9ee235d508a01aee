// What one process lets clients hold. Idle and slow clients are cut off soon,
// so they cannot pile up; the process takes a bounded number of connections
// in all and, when clients reach it directly, a few per client (an IPv4
// address or an IPv6 /64), so one client cannot take them all. When the
// process is full, the connection that has done least lately makes room for
// the newcomer. Behind a proxy every connection comes from the proxy: the
// per-address cap belongs there (see the README).
const { wholeSetting } = require('./settings');
const { addressGroup } = require('./addresses');

const TIMEOUTS = {
  headersTimeout: 15000, // the request line and headers, from the first byte
  requestTimeout: 30000, // the whole request, body included
  keepAliveTimeout: 5000, // idle between requests on one connection
  idleTimeout: 15000, // no byte either way: a connection that never sends
  replyTimeout: 30000, // one reply, from its first byte to its last taken by the client
  connectionsCheckingInterval: 2000, // how often the request and reply bounds are enforced
};

// Requests of one connection parsed and waiting behind the one being
// answered. Browsers and the app send one at a time; a client that pipelines
// past this is cut off.
const QUEUED_REQUESTS = 4;

function connectionLimits(env = process.env, hops = 0) {
  const read = (name, fallback) => wholeSetting(env, name, fallback, { min: 0, max: 999999 });
  return {
    max: read('LUMIVANE_MAX_CONNECTIONS', 1000),
    perAddress: hops > 0 ? 0 : read('LUMIVANE_CONNECTIONS_PER_ADDRESS', 64),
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

function release(socket, state) {
  if (!state.held) return;
  state.held = false;
  if (!socket._paused) return;
  socket._paused = false;
  if (socket.parser) socket.parser.resume();
  socket.resume();
}

// server: a node http.Server whose request listeners are in place; max and
// perAddress 0 mean no cap; queued and timeouts are for tests. Returns the
// bounds it keeps itself (Node's own are on the server).
function limitConnections(server, { max, perAddress, queued = QUEUED_REQUESTS, timeouts = TIMEOUTS }) {
  server.keepAliveTimeout = timeouts.keepAliveTimeout;
  server.headersTimeout = timeouts.headersTimeout;
  server.requestTimeout = timeouts.requestTimeout;
  server.setTimeout(timeouts.idleTimeout, (socket) => socket.destroy());

  // Every connection, the one that has sent or read nothing for longest first.
  const open = new Map();
  const perGroup = new Map();
  const touch = (socket, state) => {
    if (!open.delete(socket)) return; // gone, or evicted and closing
    open.set(socket, state);
  };
  // A connection whose request we are still answering is ours to finish,
  // not idle, unless its body is still on its way (the client holds it up);
  // a newcomer finds no room only when every connection is one.
  const makeRoom = () => {
    for (const [socket, state] of open) {
      const res = state.current;
      if (res && !res.writableEnded && res.req.complete) continue;
      open.delete(socket);
      socket.destroy();
      return true;
    }
    return false;
  };

  server.on('connection', (socket) => {
    const group = addressGroup(socket.remoteAddress);
    const count = (perGroup.get(group) || 0) + 1;
    if ((perAddress && count > perAddress) || (max && open.size >= max && !makeRoom())) {
      socket.destroy();
      return;
    }
    perGroup.set(group, count);
    const state = { current: null, waiting: [], held: false, progress: 0, replyFrom: 0 };
    socket[CONNECTION] = state;
    open.set(socket, state);
    socket.once('close', () => {
      open.delete(socket);
      state.waiting.length = 0;
      const left = perGroup.get(group) - 1;
      if (left > 0) perGroup.set(group, left);
      else perGroup.delete(group);
    });
  });

  // One request of a connection at a time. Node's parser hands over every
  // request it finds in one read at once, so the bound sits between it and
  // the handlers; a request is handled only once the one before it has been
  // answered, and none for a connection that has gone.
  const handlers = server.listeners('request');
  server.removeAllListeners('request');
  const dispatch = (socket, state, req, res) => {
    state.current = res;
    state.replyFrom = 0;
    touch(socket, state);
    res.once('close', () => {
      state.current = null;
      if (socket.destroyed || !socket.writable) {
        state.waiting.length = 0;
        return;
      }
      const next = state.waiting.shift();
      if (!state.waiting.length) release(socket, state);
      if (next) dispatch(socket, state, ...next);
    });
    for (const handler of handlers) handler.call(server, req, res);
  };
  server.on('request', (req, res) => {
    const socket = req.socket;
    const state = socket[CONNECTION];
    if (!state) return handlers.forEach((handler) => handler.call(server, req, res));
    // Parsed after a reply that closes the connection: nobody would read its answer.
    if (!socket.writable) return undefined;
    if (!state.current) return dispatch(socket, state, req, res);
    if (state.waiting.length >= queued) return socket.destroy();
    state.waiting.push([req, res]);
    hold(socket, state);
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
      if (now - state.replyFrom > timeouts.replyTimeout) socket.destroy();
    }
  }, timeouts.connectionsCheckingInterval);
  sweep.unref();
  server.once('close', () => clearInterval(sweep));
  return { max, perAddress, queued, replyTimeout: timeouts.replyTimeout, checkEvery: timeouts.connectionsCheckingInterval };
}

module.exports = { TIMEOUTS, QUEUED_REQUESTS, CLIENT_GONE, connectionLimits, limitConnections, clientGone };
