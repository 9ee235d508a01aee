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
# shellcheck source=helpers.sh
declare -F shielded >/dev/null || . "$_server_dir/operator/helpers.sh"
SERVER_NODE=(-r "$_server_dir/src/lib/process/signals.js" -r "$_server_dir/src/lib/log/log-to-file.js")
if ! [[ " ${NODE_OPTIONS:-} " =~ [[:space:]]--inspect(-brk|-wait)?(=|[[:space:]]) ]]; then
  SERVER_NODE=(--inspect-port='[100::1]:0' "${SERVER_NODE[@]}")
fi
_has_flag=0
shielded node -e 'process.exit(process.allowedNodeEnvironmentFlags.has("--disable-sigusr1") ? 0 : 1)' || _has_flag=$?
ended_by_signal "the look at node's flags" "$_has_flag"
[ "$_has_flag" != 0 ] || SERVER_NODE=(--disable-sigusr1 "${SERVER_NODE[@]}")
# And in node's start before the preload, HUP, USR2 and the other signals
# whose default ends a process: SERVER_PRELOAD, node's LD_PRELOAD, loads
# src/lib/process/early-signals.c (built once per its text into the package
# cache, with the compiler better-sqlite3's build needs), whose handlers
# node keeps until the preload takes the signals. run.sh ignores them from
# its first line, which covers node's exec up to that library. Without a
# compiler, or a cache the user cannot write, said, and the start goes on
# without.
SERVER_PRELOAD=${LD_PRELOAD:-}
# What the library must catch in a process it is loaded into.
_early_wanted=0
for _s in HUP USR2 QUIT ALRM VTALRM PROF XCPU XFSZ IO PWR SYS STKFLT; do
  _early_wanted=$((_early_wanted | 1 << ($(kill -l "$_s") - 1)))
done
# _early_takes LIB — a process LIB is preloaded into catches every one of
# them (its SigCgt): a file cut short, empty, or of other text loads as
# nothing, with only the loader's line to say so.
_early_takes() {
  local caught
  caught=$(LD_PRELOAD=$1 grep -m1 '^SigCgt:' /proc/self/status 2>/dev/null) || return 1
  caught=${caught##*[[:space:]]}
  [[ "$caught" =~ ^[0-9a-f]+$ ]] && (((16#$caught & _early_wanted) == _early_wanted))
}
# _early_unsafe PATH — says why PATH is not to be loaded: not this user's
# or root's, or writable by another user, who could then put any code into
# the server (run as root, into root's).
_early_unsafe() {
  local owner mode
  read -r owner mode < <(stat -c '%u %a' -- "$1") || { echo "$1 cannot be read"; return 0; }
  if [ "$owner" != 0 ] && [ "$owner" != "$(id -u)" ]; then
    echo "$1 is $(stat -c %U -- "$1")'s, not $(id -un)'s$([ "$(id -u)" = 0 ] || echo " or root's")"
  elif (((8#$mode & 8#022) != 0)); then
    echo "$1 may be written by other users (mode $mode)"
  else
    return 1
  fi
}
_early_signals() {
  local source="$_server_dir/src/lib/process/early-signals.c" root lib why
  root=$(readlink -e "$_server_dir/node_modules") && root=$(dirname "$(dirname "$root")") && [[ "$root" != *[[:space:]:]* ]] ||
    { echo "the package cache's path is not known or holds a space or a colon"; return 1; }
  lib="$root/early-signals-$(sha256sum < "$source" | cut -c1-16).so"
  if why=$(_early_unsafe "$root") || { [ -e "$lib" ] && why=$(_early_unsafe "$lib"); }; then
    echo "$why: not loaded"
    return 1
  fi
  if [ -e "$lib" ] && ! _early_takes "$lib"; then
    echo "$lib takes none or not all of the signals (a file cut short or damaged): built again" >&2
    rm -f "$lib" 2>/dev/null || { echo "$lib cannot be removed: not loaded"; return 1; }
  fi
  if [ ! -e "$lib" ] && ! { cc -shared -fPIC -O2 -o "$lib.$$" "$source" 2>/dev/null && _early_takes "$lib.$$" && mv -f "$lib.$$" "$lib"; }; then
    rm -f "$lib.$$"
    echo "no C compiler (cc), or no room in the package cache, for src/lib/process/early-signals.c"
    return 1
  fi
  echo "$lib"
}
if _early_signals_lib=$(_early_signals); then
  SERVER_PRELOAD="$_early_signals_lib${SERVER_PRELOAD:+ $SERVER_PRELOAD}"
else
  echo "$_early_signals_lib: a HUP or USR2 in node's own start (before the server's code runs) may end it" >&2
fi

# server_background LOG OUT — starts the server process in the background,
# its log LOG and node's own output OUT; sets server_pid, and server_watch,
# a descriptor that gives the signal that ended it (SIGBUS...), or nothing
# when it exited. A shell waits for it, and writes a line naming the signal
# that ended it into LOG: one no handler can pass (a bus error on a file
# made immutable, SIGKILL) left nothing said. That shell ignores what
# run.sh ignores, and holds neither the folder's lock (the server's alone)
# nor run.sh's output (a caller reading it would wait for it for ever), nor
# the start's own lock (stop.sh waits while a start holds it).
server_background() {
  local log=$1 out=$2
  exec {server_watch}< <(
    exec 2>/dev/null </dev/null 6>&-
    LD_PRELOAD=$SERVER_PRELOAD LUMIVANE_LOG_FILE=$log node "${SERVER_NODE[@]}" node_modules/@strapi/strapi/bin/strapi.js start > "$out" 2>&1 &
    pid=$!
    exec 7>&-
    echo "$pid"
    status=0
    wait "$pid" || status=$?
    if [ "$status" -gt 128 ] && signal=$(kill -l "$status"); then
      echo "---- $(date -u +%Y-%m-%dT%H:%M:%SZ) the server process (pid $pid) ended by SIG$signal" >> "$log"
      echo "SIG$signal"
    fi
  )
  read -r server_pid <&"$server_watch"
}
# server_ended — after the server process has ended, the signal that ended
# it, or nothing.
server_ended() {
  local signal=
  read -r -t 10 signal <&"$server_watch" || true
  echo "$signal"
}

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
