#!/usr/bin/env bash
# server/stop.sh [--sqlite | --postgres | --servers | --cluster] — stops what
# run.sh started, by the PIDs it recorded: the SQLite server, the processes
# of run.sh --postgres / --instances and then their PostgreSQL cluster. Both
# unless one is named; --servers stops the processes of run.sh --postgres,
# not their cluster, --cluster the cluster alone.
# A server process stops cleanly on SIGTERM: no new connection, every
# request that has arrived answered, then it exits (within 20 s, else its
# requests in work are cut; src/lib/connections/stopping.js).
# The PID files are in the data folder (LUMIVANE_DATA_DIR, as for run.sh).
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=operator/pidfile.sh
. operator/pidfile.sh
which=${1:-all}
case "$which" in --sqlite | --postgres | --servers | --cluster | all) ;; *) echo "usage: $0 [--sqlite | --postgres | --servers | --cluster]" >&2; exit 2 ;; esac
STATE=$(data_dir "$PWD") || exit 2

# Alive and not a zombie: a killed daemon may wait a while to be reaped.
running() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -c1)" != Z ]; }

# stop_pid FILE SIGNAL SECONDS: signal, wait, then end it for good.
stop_pid() {
  local file=$1 signal=$2 seconds=$3 pid
  [ -f "$file" ] || return 1
  pid=$(head -1 "$file")
  # Only our own process is signalled; pid_ours drops a file naming another.
  if ! pid_ours "$PWD" "$file"; then
    [ -f "$file" ] || return 1
    rm -f "$file"
    return 0
  fi
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 1 $((seconds * 4))); do
    running "$pid" || break
    sleep 0.25
  done
  [ "$(pid_state "$PWD" "$file")" = ours ] && kill -9 "$pid" 2>/dev/null || true
  rm -f "$file"
}

# Longer than a server process takes to answer what is in work and exit.
SERVER_STOP_SECONDS=25
stopped=0
if [ "$which" = all ] || [ "$which" = --sqlite ]; then
  stop_pid "$STATE/server.pid" TERM "$SERVER_STOP_SECONDS" && { echo "server stopped"; stopped=1; }
fi
if [ "$which" = all ] || [ "$which" = --postgres ] || [ "$which" = --servers ]; then
  for f in "$STATE"/server-*.pid; do
    [ -e "$f" ] || continue
    port=${f#"$STATE"/server-}
    stop_pid "$f" TERM "$SERVER_STOP_SECONDS" && { echo "server on port ${port%.pid} stopped"; stopped=1; }
  done
fi
if [ "$which" = all ] || [ "$which" = --postgres ] || [ "$which" = --cluster ]; then
  # Fast shutdown (SIGINT): open sessions end, committed data stays. Should
  # it hang, SIGKILL still loses nothing committed; the next start recovers.
  stop_pid "$STATE/pg/cluster.pid" INT 30 && { echo "PostgreSQL stopped"; stopped=1; }
fi
[ "$stopped" = 1 ] || echo "no server started by run.sh with the data folder $STATE"
exit 0
