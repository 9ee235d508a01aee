// What the connection rules do to a socket: hold back its requests, let them
// go again, close it behind its replies, or reset it. Shared by
// connections.js (one request at a time, the process's cap) and newcomers.js
// (a client's places).

// The state connections.js keeps on each socket it counts.
const CONNECTION = Symbol('lumivane.connection');
// Set on a socket closed behind its replies: the timer of its reset.
const LINGER = Symbol('lumivane.linger');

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

// Our side of a connection that has replied closes behind the replies
// (nothing is lost for a client still reading them), and the connection
// stays counted against its client until the client closes too, or is
// reset when it has not within the reply bound. Also the close Node makes
// after a reply that ends the connection.
function closeAfterReplies(socket, replyTimeout) {
  if (socket.destroyed || socket[LINGER]) return;
  if (!socket.bytesWritten) return void socket.destroy();
  if (socket.writable) socket.end();
  socket[LINGER] = setTimeout(() => reset(socket), replyTimeout);
  socket[LINGER].unref();
  socket.once('close', () => clearTimeout(socket[LINGER]));
}

const closing = (socket) => Boolean(socket[LINGER]);

module.exports = { CONNECTION, hold, release, reset, closeAfterReplies, closing };
