// A clean stop on SIGTERM (stop.sh, restore.sh, the service manager) or
// SIGINT. The framework's own handler destroyed every connection at once,
// so an upload in work was reset, stored or not. Here the listener closes
// first (no new connection), every request that has arrived is answered
// with `Connection: close`, connections with nothing in work are closed
// after IDLE_GRACE_MS, and once none is left the framework is let go and
// the process exits 0. What still works after graceMs is cut; the process
// then exits 1.
const net = require('net');

// A little less than stop.sh waits before SIGKILL and than the unit's
// TimeoutStopSec, so the process ends by itself: an upload takes
// milliseconds, one whose body crawls is bounded by the request timeout.
const STOP_GRACE_MS = 20000;

// An idle keep-alive connection is closed only this long after the stop:
// a client that sent its next request on it as the stop came (an app
// uploading one build after another) would meet a connection closed under
// that request. Arrived within it, the request is answered.
const IDLE_GRACE_MS = 1000;

// server: a node http.Server; installed after every request listener
// (connections.js moves them), so a request is seen as it arrives.
// Returns stop(): a promise of true when every request was answered,
// false when some were cut at the bound.
function drainOnStop(server, { graceMs = STOP_GRACE_MS, idleGraceMs = IDLE_GRACE_MS } = {}) {
  const inWork = new Map(); // socket -> its responses not yet finished, in order
  let stopping = null;
  let idleClosed = false;

  // The last response of a connection closes it, unless its client asked
  // for that already; one that arrives behind it takes that over.
  const lastOfConnection = (res) => {
    if (res.headersSent || !res.shouldKeepAlive) return;
    res.shouldKeepAlive = false;
    res[CLOSES] = true;
  };

  server.prependListener('request', (req, res) => {
    const socket = req.socket;
    const responses = inWork.get(socket) || [];
    if (stopping) {
      const before = responses[responses.length - 1];
      if (before && before[CLOSES] && !before.headersSent) before.shouldKeepAlive = true;
      lastOfConnection(res);
    }
    responses.push(res);
    inWork.set(socket, responses);
    res.once('close', () => {
      responses.splice(responses.indexOf(res), 1);
      if (responses.length) return;
      inWork.delete(socket);
      // Answered with keep-alive (its headers went out before the stop):
      // our side closes behind what is written, once the grace is over.
      if (idleClosed && !socket.destroyed) socket.destroySoon();
    });
  });

  return function stop() {
    if (stopping) return stopping;
    stopping = new Promise((resolve) => {
      // Node's own list of the server's connections: none kept here to leak.
      const timer = setTimeout(() => {
        server.closeAllConnections();
        resolve(false);
      }, graceMs);
      // The listener alone: http's own close would close the idle
      // connections at once too. The callback comes once every connection
      // has ended.
      net.Server.prototype.close.call(server, () => {
        clearTimeout(timer);
        clearTimeout(idle);
        resolve(true);
      });
      // Those with nothing in work or on its way (node's notion, from its
      // parser; a reply still being written counts as work).
      const idle = setTimeout(() => {
        idleClosed = true;
        server.closeIdleConnections();
      }, idleGraceMs);
    });
    for (const responses of inWork.values()) lastOfConnection(responses[responses.length - 1]);
    return stopping;
  };
}

const CLOSES = Symbol('lumivane.closesConnection');

// Replaces the framework's SIGTERM and SIGINT handlers: drain, then the
// framework's own end (the database closed), then exit 0, or 1 when a
// request was cut. A second signal ends the process at once.
function stopOnSignals(strapi, server, options) {
  const stop = drainOnStop(server, options);
  let signalled = false;
  const onSignal = async (signal) => {
    if (signalled) return process.exit(1);
    signalled = true;
    strapi.log.info(`${signal}: stopping, the requests in work answered first`);
    const answered = await stop();
    if (!answered) strapi.log.warn(`requests still in work after ${(options && options.graceMs) || STOP_GRACE_MS} ms were cut`);
    try {
      await strapi.destroy();
    } catch (e) {
      strapi.log.error(`stopping: ${e.message}`);
      return process.exit(1);
    }
    return process.exit(answered ? 0 : 1);
  };
  for (const signal of ['SIGTERM', 'SIGINT']) {
    process.removeAllListeners(signal);
    process.on(signal, onSignal);
  }
  return stop;
}

// A listen that fails (an address not, or not yet, on the machine; a port
// taken in a race; one below 1024 without root's right) was logged by the
// framework with its stack, and the process ran on with no socket: up to a
// service manager, whose restart never acted. It ends, non-zero, with the
// reason in one line, the framework's listener left out (it ends the process
// itself for a port taken, and hears every error once listening). The line
// is given a moment to reach the log.
const FLUSH_MS = 200;
const PRIVILEGED_BELOW = 1024;
function endIfNotListening(strapi, server, exit = (code) => process.exit(code)) {
  const framework = server.listeners('error');
  server.removeAllListeners('error');
  server.on('error', (error) => {
    if (server.listening || error.code === 'EADDRINUSE') return framework.forEach((listener) => listener.call(server, error));
    const privileged = error.code === 'EACCES' && error.port < PRIVILEGED_BELOW ? `; a port below ${PRIVILEGED_BELOW} is root's: take one above it, behind the proxy` : '';
    strapi.log.error(`the server cannot listen on ${error.address || '?'} port ${error.port === undefined ? '?' : error.port} (${error.code}: ${error.message})${privileged}: stopping`);
    process.exitCode = 1;
    return setTimeout(() => exit(1), FLUSH_MS);
  });
}

module.exports = { STOP_GRACE_MS, drainOnStop, stopOnSignals, endIfNotListening };
