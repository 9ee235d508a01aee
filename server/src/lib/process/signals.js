// Preloaded by run.sh before anything else (node -r) in every server
// process: no signal a careless hand sends opens the process or ends it.
// SIGUSR1, what nginx's and many log rotators' recipes send to "reopen the
// logs", made Node open its debugger on 127.0.0.1:9229 with no password:
// any user of the machine could run code inside the server and read its
// token. SIGUSR2 ended the process at once, its requests in work reset.
// Both are taken here, said in the log and ignored: the log turns its own
// files, there is nothing to reopen. A JS listener takes SIGUSR1 from the
// debugger (Node 20 on); run.sh adds --disable-sigusr1 where Node has it,
// which also covers the moment before this file runs. Whether the debugger
// stays shut is tried at start, by sending the process the signal itself:
// a Node where it opens refuses to start.
// SIGHUP is operator/log-to-file.js', the stop signals are
// src/lib/connections/stopping.js'. SIGPIPE Node ignores by itself, and a
// client gone under its reply raises it on each write: nothing is said.

const SAID = {
  SIGUSR1: 'SIGUSR1: ignored, no debugger opens and the server goes on (the log turns its own files: nothing to reopen)',
  SIGUSR2: 'SIGUSR2: ignored, the server goes on (the log turns its own files: nothing to reopen)',
};

// Looks for the start's own signal, each a turn of the event loop at least
// (a start that blocks the loop for seconds does not run them out), before
// the start is refused as unproven.
const LOOKS = 100;
const LOOK_MS = 100;

function loadInspector() {
  try {
    return require('inspector');
  } catch (e) {
    return null; // a Node built without one: nothing a signal could open
  }
}

const openAt = (inspector) => {
  try {
    return inspector.url();
  } catch (e) {
    return undefined;
  }
};

function refuseToStart(line) {
  console.error(line);
  process.exit(1);
}

// Takes SIGUSR1 and SIGUSR2, then tries SIGUSR1 once on the process itself.
// A debugger asked for on the command line (--inspect) is a developer's own:
// then nothing is tried.
function keepSignals({ proc = process, say = (line) => console.log(line), refuse = refuseToStart, inspector = loadInspector(), looks = LOOKS } = {}) {
  let trying = false;
  const opened = () => {
    inspector.close();
    refuse(`SIGUSR1 opened Node's debugger in this process (Node ${proc.version}), which any user of the machine could use: not starting; run the server on a Node that has --disable-sigusr1 or lets a listener take the signal`);
  };
  proc.on('SIGUSR1', () => {
    if (!trying) return say(SAID.SIGUSR1);
    trying = false;
    return setImmediate(() => openAt(inspector) && opened());
  });
  proc.on('SIGUSR2', () => say(SAID.SIGUSR2));
  if (!inspector || openAt(inspector)) return;
  trying = true;
  let left = looks;
  const look = () => {
    if (openAt(inspector)) return opened();
    if (!trying) return undefined;
    if (--left > 0) return setTimeout(look, LOOK_MS).unref();
    return refuse('SIGUSR1 sent by the server to itself at start was never heard: not starting, as nothing shows that the signal opens no debugger here');
  };
  proc.kill(proc.pid, 'SIGUSR1');
  setTimeout(look, LOOK_MS).unref();
}

if (require.main !== module) keepSignals();

module.exports = { keepSignals, SAID };
