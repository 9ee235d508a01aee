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
# Exits 1 when a PID file cannot be read: what it names may run on.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=operator/pidfile.sh
. operator/pidfile.sh
which=${1:-all}
case "$which" in --sqlite | --postgres | --servers | --cluster | all) ;; *) echo "usage: $0 [--sqlite | --postgres | --servers | --cluster]" >&2; exit 2 ;; esac
STATE=$(data_dir "$PWD") || exit 2
# shellcheck source=operator/owner.sh
. "$PWD/operator/owner.sh"
owner_fault stop.sh "$STATE" "the data folder" || exit 1

# Alive and not a zombie: a killed daemon may wait a while to be reaped.
running() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -c1)" != Z ]; }

# stop_pid FILE SIGNAL SECONDS WHAT: signal, wait, then end it for good;
# says what it found. found=1 when FILE is there; unreadable=1 when it
# cannot be read (another user's): the process it names, running or not,
# is unknown, so nothing is stopped, removed or said to be gone.
found=0 unreadable=0
stop_pid() {
  local file=$1 signal=$2 seconds=$3 what=$4 pid
  [ -f "$file" ] || return 0
  found=1
  if [ ! -r "$file" ]; then
    echo "$what: cannot read its PID file $file as $(id -un) (it is $(stat -c %U "$file")'s): whether it runs is unknown, nothing stopped; run stop.sh as that user" >&2
    unreadable=1
    return 0
  fi
  pid=$(head -1 "$file" | head -c 32 | tr -d '[:space:]')
  # Only our own process is signalled; pid_ours drops a file naming another.
  if ! pid_ours "$PWD" "$file"; then
    [ -f "$file" ] || return 0
    echo "$what was not running (pid $pid is gone): its PID file removed"
    rm -f "$file"
    return 0
  fi
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 1 $((seconds * 4))); do
    running "$pid" || break
    sleep 0.25
  done
  if [ "$(pid_state "$PWD" "$file")" = ours ]; then
    kill -9 "$pid" 2>/dev/null || true
    echo "$what (pid $pid) did not stop within $seconds s: killed"
  fi
  rm -f "$file"
  echo "$what stopped"
}

# Longer than a server process takes to answer what is in work and exit.
SERVER_STOP_SECONDS=25
if [ "$which" = all ] || [ "$which" = --sqlite ]; then
  stop_pid "$STATE/server.pid" TERM "$SERVER_STOP_SECONDS" server
fi
if [ "$which" = all ] || [ "$which" = --postgres ] || [ "$which" = --servers ]; then
  for f in "$STATE"/server-*.pid; do
    [ -e "$f" ] || continue
    port=${f#"$STATE"/server-}
    stop_pid "$f" TERM "$SERVER_STOP_SECONDS" "server on port ${port%.pid}"
  done
fi
if [ "$which" = all ] || [ "$which" = --postgres ] || [ "$which" = --cluster ]; then
  # Restarted outside run.sh (pg_ctl restart), the cluster runs under a PID
  # of its own: its own lock file names it, and is trusted as cluster.pid is.
  postmaster="$(cat "$STATE/pg/cluster-home" 2>/dev/null || echo "$STATE/pg")/data/postmaster.pid"
  if [ "$(pid_state "$PWD" "$STATE/pg/cluster.pid")" != ours ] && [ "$(pid_state "$PWD" "$postmaster")" = ours ]; then
    [ ! -s "$STATE/pg/cluster.pid" ] || echo "PostgreSQL runs under pid $(head -1 "$postmaster"), not the $(head -1 "$STATE/pg/cluster.pid") run.sh recorded (restarted outside run.sh?): stopping that one"
    head -1 "$postmaster" > "$STATE/pg/cluster.pid"
  fi
  # Fast shutdown (SIGINT): open sessions end, committed data stays. Should
  # it hang, SIGKILL still loses nothing committed; the next start recovers.
  stop_pid "$STATE/pg/cluster.pid" INT 30 PostgreSQL
fi
[ "$found" = 1 ] || echo "no server started by run.sh with the data folder $STATE"
[ "$unreadable" = 0 ] || exit 1
exit 0
