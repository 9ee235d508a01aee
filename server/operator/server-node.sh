# Sourced by run.sh and operator/run-shared.sh: how node starts a server
# process. SERVER_NODE holds node's flags and preloads, to go before the
# framework's entry file: src/lib/process/signals.js first (no signal opens
# or ends the process), then the log (src/lib/log/log-to-file.js).
# In node's own start, before the preload runs (a tenth of a second, more on
# a loaded machine), SIGUSR1 opens the debugger where --inspect-port says:
# an address in the discard-only block 100::/64, which is on no machine, so
# it cannot listen (a line "Starting inspector on 100::1:0 failed" says the
# signal came); unless the operator asks for a debugger (--inspect in
# NODE_OPTIONS), which then listens where asked. --disable-sigusr1, where the
# Node has it, keeps the signal from the process altogether.
_server_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SERVER_NODE=(-r "$_server_dir/src/lib/process/signals.js" -r "$_server_dir/src/lib/log/log-to-file.js")
if ! [[ " ${NODE_OPTIONS:-} " =~ [[:space:]]--inspect(-brk|-wait)?(=|[[:space:]]) ]]; then
  SERVER_NODE=(--inspect-port='[100::1]:0' "${SERVER_NODE[@]}")
fi
if node -e 'process.exit(process.allowedNodeEnvironmentFlags.has("--disable-sigusr1") ? 0 : 1)'; then
  SERVER_NODE=(--disable-sigusr1 "${SERVER_NODE[@]}")
fi
# And in node's start before the preload, HUP, USR2 and the other signals
# whose default ends a process: SERVER_PRELOAD, node's LD_PRELOAD, loads
# src/lib/process/early-signals.c (built once per its text into the package
# cache, with the compiler better-sqlite3's build needs), whose handlers
# node keeps until the preload takes the signals. Without a compiler, or a
# cache the user cannot write, said, and the start goes on without.
SERVER_PRELOAD=${LD_PRELOAD:-}
_early_signals() {
  local source="$_server_dir/src/lib/process/early-signals.c" root lib
  root=$(readlink -e "$_server_dir/node_modules") && root=$(dirname "$(dirname "$root")") && [[ "$root" != *[[:space:]:]* ]] || return 1
  lib="$root/early-signals-$(sha256sum < "$source" | cut -c1-16).so"
  if [ ! -f "$lib" ] && ! { cc -shared -fPIC -O2 -o "$lib.$$" "$source" 2>/dev/null && mv -f "$lib.$$" "$lib"; }; then
    rm -f "$lib.$$"
    return 1
  fi
  echo "$lib"
}
if _early_signals_lib=$(_early_signals); then
  SERVER_PRELOAD="$_early_signals_lib${SERVER_PRELOAD:+ $SERVER_PRELOAD}"
else
  echo "no C compiler (cc) or no room in the package cache for src/lib/process/early-signals.c: a HUP or USR2 in node's own start (before the server's code runs) may end it" >&2
fi

# Ignored from here on (HUP, USR1 and USR2 from run.sh's first line), so
# that none ends node between its exec and that library's handlers. The
# real-time signals end a process by default too, and Node lets no listener
# take them: ignored here, they stay ignored in node, which resets only the
# signals below 32.
# shellcheck disable=SC2046 # one signal number a word
trap '' HUP USR1 USR2 QUIT ALRM VTALRM PROF XCPU IO PWR SYS STKFLT $(seq "$(kill -l RTMIN)" "$(kill -l RTMAX)")

# out_of_memory OUT — succeeds, printing Node's own reason, when the process
# whose output is OUT ran out of memory: Node then prints V8's trace (some
# 30 lines of native stack, or a JavaScript one) around a reason of one
# line, which is all a start that failed says.
out_of_memory() {
  local line
  line=$(grep -m1 -E 'JavaScript heap out of memory|Fatal process OOM|Out of memory|Cannot allocate memory' "$1" 2>/dev/null) || return 1
  line=${line#\# }
  echo "${line:0:200}"
}
memory_advice="give it more memory (the machine's, ulimit -v, the unit's MemoryMax=) or a larger heap (NODE_OPTIONS=--max-old-space-size=MiB)"
