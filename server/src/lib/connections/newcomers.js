// A client's places: the connections counted against its cap (an IPv4
// address or an IPv6 /64), and what a newcomer at that cap meets. Many users
// behind one address (a campus, a carrier's NAT) fill its cap with their idle
// keep-alives and then reuse their places; a flood from their own address
// takes none of them; and every newcomer whose request has come is answered,
// with a place or a 429 it can show, never closed under it.
const { CONNECTION, release, closeAfterReplies, closing } = require('./sockets');
const { answerBusy } = require('./work-shares');

// Of a client at its cap, the connection a newcomer takes the place of: the
// one idle longest after its replies (no request in work or waiting,
// nothing of a next one read, no reply being written, not closing
// already); failing one, the one that has gone longest without a whole
// request since it came or since its last answer (nothing, or a request
// line trickled), if since before `silentSince`, as a newcomer without one
// is closed after the grace. A connection whose request has reached us,
// read or not, is never one.
function replaceable(members, silentSince) {
  let idle = null;
  let silent = null;
  let silentFrom = Infinity;
  for (const socket of members) {
    const state = socket[CONNECTION];
    if (state.current || state.waiting.length || socket.writableLength || !socket.writable || closing(socket)) continue;
    if (state.answered && socket.bytesRead === state.readAtAnswer) {
      if (!idle || state.idleFrom < idle[CONNECTION].idleFrom) idle = socket;
      continue;
    }
    const from = state.answered ? state.answeredAt : state.since;
    if (from <= silentSince && from < silentFrom) {
      silent = socket;
      silentFrom = from;
    }
  }
  return idle || silent;
}

// perAddress: the cap (0: none); grace: how long a newcomer may take to send
// a whole request, and a client to close a connection closed for it;
// replyTimeout: how long a connection closed behind its replies stays
// ours; dispatch(socket, state, req, res): hands a placed newcomer's first
// request on; log(req, status, ms): a line for a newcomer refused.
function clientPlaces({ perAddress, grace, replyTimeout, dispatch, log }) {
  // By client: the connections counted against its cap, those closed or
  // refused for its newcomers and not yet closed by it (with when), and its
  // newcomers that came at its cap and have no place yet (in the order
  // they came).
  const clients = new Map(); // group → { counted: Set, leaving: Map, pending: Set }

  // Leaving. One that gives way holds no request, so it is closed as a
  // keep-alive is: our FIN, which an HTTP client answers with its own at
  // once. It leaves the cap's count then, but stays in check until its
  // client closes it too (or the reply bound ends), since the kernel keeps
  // sending what the client left unread of its replies; so does a refused
  // newcomer. A client that reads closes them at once: one left open past
  // the grace counts as left open, and a client that has an eighth of its
  // cap of those reads nothing: its newcomers are refused as at a full cap,
  // or its unread connections would be traded for fresh ones with new pages
  // to compute and hold. Those closed within the grace do not count, so a
  // burst of newcomers takes every idle place there is, its cap and an
  // eighth at most closing at once.
  const leavingMax = Math.max(1, Math.ceil(perAddress / 8));
  const givingWayMax = perAddress + leavingMax;
  const leave = (socket, client) => client.leaving.set(socket, performance.now());
  const leftOpen = (client) => {
    const before = performance.now() - grace;
    let n = 0;
    for (const since of client.leaving.values()) if (since <= before) n += 1;
    return n;
  };
  const mayGiveWay = (client) => client.leaving.size < givingWayMax && leftOpen(client) < leavingMax;
  const giveWay = (socket, client) => {
    client.counted.delete(socket);
    leave(socket, client);
    closeAfterReplies(socket, replyTimeout);
  };
  // Answered at once and closed behind the answer; it counts with those
  // closed for a newcomer until its client closes it too.
  const refuse = (socket, state, client) => {
    const [req, res] = state.waiting[0];
    state.waiting.length = 0;
    state.pending = false;
    state.refused = true;
    leave(socket, client);
    release(socket, state);
    res.shouldKeepAlive = false;
    answerBusy(res, 429);
    if (log) log(req, 429, 0);
  };

  // The newcomers' queue. A newcomer at its client's cap waits for a place,
  // its requests held unread by us. Whether a connection has received
  // anything is known only once the event loop has read the sockets that
  // were readable (Node accepts a whole backlog of connections before it
  // reads any of them), so places are given a round later (a pass), in the
  // order the newcomers came, to those that have sent a request: the place
  // of a replaceable connection, else a refusal the app can show (429 with
  // Retry-After), never a reset. One that has not sent a whole request
  // within the grace (nothing, or a request line trickled) is closed
  // without having taken anyone's place. At most pendingMax newcomers of a
  // client wait at once (a burst of many users behind one address, or a
  // flood of silent or slow connections from it, which fills them faster
  // than the grace ends): past that a newcomer closes the first of them
  // that has been read since it came without a whole request; when none
  // has, it waits all the same, since it may have its request in the
  // kernel already (those it waits with are read within a pass, and
  // answered or closed within the grace).
  const pendingMax = Math.max(1, 4 * perAddress);
  let readBefore = -Infinity; // sockets that came before this have been read since
  const evictable = (socket) => !socket[CONNECTION].waiting.length && socket[CONNECTION].since < readBefore;
  const makeQueueRoom = (client) => {
    for (const socket of client.pending) {
      if (!evictable(socket)) continue;
      client.pending.delete(socket);
      socket.destroy();
      return;
    }
  };

  // Passes.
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
          place(readBy - grace);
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
    for (const client of clients.values()) {
      for (const socket of client.pending) {
        const state = socket[CONNECTION];
        if (!state.waiting.length) {
          if (state.since > silentSince) wake = Math.min(wake, state.since + grace);
          else socket.destroy();
          continue;
        }
        client.pending.delete(socket);
        if (client.counted.size >= perAddress) {
          const gaveWay = mayGiveWay(client) && replaceable(client.counted, silentSince);
          if (!gaveWay) {
            refuse(socket, state, client);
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

  return {
    // A new connection: counted against its client, or (at the cap) queued
    // as a newcomer, whose first request waits for a pass; true then.
    arrive(group, socket) {
      const client = clients.get(group) || { counted: new Set(), leaving: new Map(), pending: new Set() };
      clients.set(group, client);
      if (!perAddress || client.counted.size < perAddress) {
        client.counted.add(socket);
        return false;
      }
      if (client.pending.size >= pendingMax) makeQueueRoom(client);
      client.pending.add(socket);
      placeSoon();
      return true;
    },
    // A newcomer's request has come: placed at the next pass.
    requested: () => placeSoon(),
    left(group, socket) {
      const client = clients.get(group);
      if (!client) return;
      client.counted.delete(socket);
      client.leaving.delete(socket);
      client.pending.delete(socket);
      if (!client.counted.size && !client.leaving.size && !client.pending.size) clients.delete(group);
    },
    bounds: { leavingMax, givingWayMax, pendingMax },
  };
}

module.exports = { clientPlaces, replaceable };
