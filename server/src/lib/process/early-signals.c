/* Loaded into node alone (LD_PRELOAD, operator/server-node.sh), before node
 * itself runs: from its first moment the signals whose default ends a
 * process reach a handler that does nothing, until the preload
 * (signals.js) takes them. Node resets a signal ignored across exec to its
 * default at start, and a tenth of a second or more passes before any of
 * the server's code runs; a handler it keeps (an embedder's, as here).
 * SIGUSR1 is the debugger's (its address cannot be listened on); SIGXFSZ
 * Node ignores itself once it runs, taken here for the moment before; the
 * faults (SEGV, BUS, FPE, ILL, TRAP, ABRT) keep their default: a handler
 * would run the process on past them. operator/server-node.sh checks that
 * a process this is loaded into catches each of these. */
#include <signal.h>
#include <stddef.h>
#include <string.h>

static void ignore(int signal, siginfo_t *info, void *context) {
  (void)signal;
  (void)info;
  (void)context;
}

__attribute__((constructor)) static void take_signals(void) {
  static const int signals[] = {SIGHUP, SIGUSR2, SIGQUIT, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSYS, SIGSTKFLT};
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = ignore;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++) sigaction(signals[i], &action, NULL);
}
