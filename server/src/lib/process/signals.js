// Preloaded first (node -r, operator/server-node.sh) in every server
// process: no signal a careless hand sends opens the process or ends it.
// Every signal whose default ends a process and that Node lets a listener
// take is taken here, first thing, before anything is required: said in the
// log (a few times a minute at most: a write that meets a file-size limit
// raises SIGXFSZ, and saying so writes again) and ignored.
// SIGUSR1, what nginx's and many log rotators' recipes send to "reopen the
// logs", made Node open its debugger on 127.0.0.1:9229 with no password:
// any user of the machine could run code inside the server and read its
// token. SIGHUP and SIGUSR2 ended it, its requests in work reset (systemd
// counts a death by SIGHUP a clean stop, and left it down); QUIT, ALRM,
// XCPU, VTALRM, PROF, IO, PWR, SYS and STKFLT too, with nothing said. The
// log turns its own files: there is nothing to reopen.
// SIGXFSZ Node ignores from its start too; taken here it is said, and the
// write that met the limit fails all the same (EFBIG).
// Not here: SIGTERM and SIGINT stop it (src/lib/connections/stopping.js);
// SIGPIPE Node ignores, and a client gone under its reply raises one on
// each write: nothing is said; SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE
// and SIGSEGV say the process itself is broken, and a listener would run
// it on past the fault: they end it, which the unit counts a failure and
// restarts; the real-time signals, which Node lets no listener take,
// run.sh ignores before node starts (Node resets only the others).
// Before this file runs, in node's own start, early-signals.c's handlers
// (node's LD_PRELOAD) take the same signals, and the debugger's address is
// one that cannot be listened on (server-node.sh); a debugger found open
// here that nobody asked for refuses the start.
const SAID = {
  SIGHUP: 'SIGHUP: ignored, the server goes on (stop it with SIGTERM: server/stop.sh)',
  SIGUSR1: 'SIGUSR1: ignored, no debugger opens and the server goes on (the log turns its own files: nothing to reopen)',
  SIGUSR2: 'SIGUSR2: ignored, the server goes on (the log turns its own files: nothing to reopen)',
  SIGQUIT: 'SIGQUIT: ignored, the server goes on (stop it with SIGTERM: server/stop.sh)',
  SIGALRM: 'SIGALRM: ignored, the server goes on',
  SIGVTALRM: 'SIGVTALRM: ignored, the server goes on',
  SIGPROF: 'SIGPROF: ignored, the server goes on',
  SIGXCPU: 'SIGXCPU: ignored, the server goes on (its CPU time limit is met: at the hard one the kernel kills it)',
  SIGXFSZ: 'SIGXFSZ: ignored, the server goes on (a file-size limit is met: the write that met it fails, EFBIG)',
  SIGIO: 'SIGIO: ignored, the server goes on',
  SIGPWR: 'SIGPWR: ignored, the server goes on',
  SIGSYS: 'SIGSYS: ignored, the server goes on',
  SIGSTKFLT: 'SIGSTKFLT: ignored, the server goes on',
};

// What a signal sent in a loop may write to the log: this many lines a minute, then one that says the rest goes unsaid.
const SAID_PER_MINUTE = 10;
const MINUTE_MS = 60000;

function sayer(say, now = Date.now) {
  const seen = new Map();
  return (signal) => {
    const at = now();
    let s = seen.get(signal);
    if (!s || at - s.from >= MINUTE_MS) seen.set(signal, (s = { from: at, count: 0 }));
    s.count += 1;
    if (s.count <= SAID_PER_MINUTE) say(SAID[signal]);
    else if (s.count === SAID_PER_MINUTE + 1) say(`${signal}: ignored, more than ${SAID_PER_MINUTE} times within a minute: the next are not said until ${new Date(s.from + MINUTE_MS).toISOString()}`);
  };
}

// A profiler asked for on the command line samples by SIGPROF: its own.
const asks = (proc, flag) => [...proc.execArgv, ...String(proc.env.NODE_OPTIONS || '').split(/\s+/)].some((arg) => flag.test(arg));
const PROFILER = /^--(prof|cpu-prof)(=|$)/;
// Opening the debugger; --inspect-port alone only says where a signal opens it.
const INSPECT = /^--inspect(-brk|-wait)?(=|$)/;

function takeSignals({ proc = process, say = (line) => console.log(line), onUsr1 = () => true } = {}) {
  const said = sayer(say);
  for (const signal of Object.keys(SAID)) {
    if (signal === 'SIGPROF' && asks(proc, PROFILER)) continue;
    proc.on(signal, () => signal !== 'SIGUSR1' || onUsr1() ? said(signal) : undefined);
  }
}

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

// The start's check, once the signals are taken. A debugger open now that
// the command line did not ask for (--inspect) was opened by a signal in
// node's own start: refused. One asked for is a developer's own: then
// nothing is tried. Else SIGUSR1 is tried once on the process itself, where
// it can arrive (--disable-sigusr1 keeps it from the process for good), and
// a debugger it opened refuses the start.
function keepSignals({ proc = process, say = (line) => console.log(line), refuse = refuseToStart, inspector, looks = LOOKS } = {}) {
  let trying = false;
  const opened = (how) => {
    const at = openAt(inspector);
    inspector.close();
    refuse(`${how} opened Node's debugger in this process (${at}, Node ${proc.version}), which any user of the machine could use and nobody asked for (--inspect): not starting; run the server on a Node that has --disable-sigusr1 or lets a listener take the signal, with run.sh (its --inspect-port cannot be listened on)`);
  };
  takeSignals({
    proc,
    say,
    onUsr1: () => {
      if (!trying) return true;
      trying = false;
      setImmediate(() => openAt(inspector) && opened('SIGUSR1'));
      return false;
    },
  });
  if (inspector === undefined) inspector = loadInspector();
  if (!inspector || asks(proc, INSPECT)) return;
  if (openAt(inspector)) return opened('a signal in node\'s start');
  if (asks(proc, /^--disable-sigusr1$/)) return;
  trying = true;
  let left = looks;
  const look = () => {
    if (openAt(inspector)) return opened('SIGUSR1');
    if (!trying) return undefined;
    if (--left > 0) return setTimeout(look, LOOK_MS).unref();
    return refuse('SIGUSR1 sent by the server to itself at start was never heard: not starting, as nothing shows that the signal opens no debugger here');
  };
  proc.kill(proc.pid, 'SIGUSR1');
  setTimeout(look, LOOK_MS).unref();
}

// The library that kept the signals in node's own start is node's alone:
// a child started from here starts as any program does.
function unloadEarly(env = process.env) {
  if (env.LD_PRELOAD === undefined) return;
  const rest = env.LD_PRELOAD.split(/[\s:]+/).filter((lib) => lib && !/\/early-signals-[0-9a-f]{16}\.so$/.test(lib));
  if (rest.length) env.LD_PRELOAD = rest.join(' ');
  else delete env.LD_PRELOAD;
}

if (!require.main) {
  keepSignals();
  unloadEarly();
}

module.exports = { keepSignals, sayer, unloadEarly, SAID, SAID_PER_MINUTE };
