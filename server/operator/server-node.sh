# Sourced by run.sh and operator/run-shared.sh: how node starts a server
# process. SERVER_NODE holds node's flags and preloads, to go before the
# framework's entry file: operator/signals.js first (no signal opens or ends
# the process), then the log (operator/log-to-file.js). Where this Node has
# --disable-sigusr1, SIGUSR1 opens no debugger even in the moment before the
# preloads run.
SERVER_NODE=(-r "$(dirname "${BASH_SOURCE[0]}")/signals.js" -r "$(dirname "${BASH_SOURCE[0]}")/log-to-file.js")
if node -e 'process.exit(process.allowedNodeEnvironmentFlags.has("--disable-sigusr1") ? 0 : 1)'; then
  SERVER_NODE=(--disable-sigusr1 "${SERVER_NODE[@]}")
fi
