# Sourced by run.sh and operator/run-shared.sh: how node starts a server
# process. SERVER_NODE holds node's flags and preloads, to go before the
# framework's entry file: operator/signals.js first (no signal opens or ends
# the process), then the log (src/lib/log/log-to-file.js). Where this Node has
# --disable-sigusr1, SIGUSR1 opens no debugger even in the moment before the
# preloads run.
SERVER_NODE=(-r "$(dirname "${BASH_SOURCE[0]}")/signals.js" -r "$(dirname "${BASH_SOURCE[0]}")/../src/lib/log/log-to-file.js")
if node -e 'process.exit(process.allowedNodeEnvironmentFlags.has("--disable-sigusr1") ? 0 : 1)'; then
  SERVER_NODE=(--disable-sigusr1 "${SERVER_NODE[@]}")
fi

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
