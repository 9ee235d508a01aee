#!/usr/bin/env bash
# server/stop.sh [--sqlite | --postgres | --servers | --cluster] — stops what
# run.sh started, by the PIDs it recorded: the SQLite server, the processes
# of run.sh --postgres / --instances and then their PostgreSQL cluster. Both
# unless one is named; --servers stops the processes of run.sh --postgres,
# not their cluster, --cluster the cluster alone.
# A server process stops cleanly on SIGTERM: no new connection, every
# request that has arrived answered, then it exits (within 20 s, else its
# requests in work are cut; src/lib/connections/stopping.js).
# The PID files are in the data folder (LUMIVANE_DATA_DIR, as for run.sh),
# and so is the lock each server process holds (operator/pidfile.sh): a
# server of the folder is stopped whichever checkout started it, and a PID
# file is removed only once no server holds the folder's lock.
# Exits 1 when a PID file cannot be read, or a server still holds the
# folder's lock once its PID files are done with: what they name may run on.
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

# A start under way holds a lock on the data folder (operator/pidfile.sh)
# until it has started what it starts, and records its PIDs only as it
# goes: a stop then found none, said "no server", and the start came up
# after it. It is waited for, then what it started is stopped below;
# unless this stop is that start's own (run.sh --restart).
START_WAIT_SECONDS=600
if [ -d "$STATE" ] && start_held "$STATE" && ! lock_holders "$STATE" | grep -qx "$PPID"; then
  starts=$(lock_holders "$STATE" | paste -sd, - | sed 's/,/, /g')
  echo "a start is under way in the data folder $STATE (pid ${starts:-unknown to $(id -un)}): waiting for it to end, then stopping what it started"
  until_seconds=$((SECONDS + START_WAIT_SECONDS))
  while start_held "$STATE"; do
    if [ "$SECONDS" -ge "$until_seconds" ]; then
      echo "the start in $STATE is still under way after $START_WAIT_SECONDS s (pid ${starts:-unknown}): nothing stopped; run stop.sh again once it has ended" >&2
      exit 1
    fi
    sleep 0.25
  done
fi

# Alive and not a zombie: a killed daemon may wait a while to be reaped.
# One read of its state: a zombie reaped between a look at the file and its
# read would be taken for a live process (its state read as nothing).
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || true
  [ -n "$state" ] && [ "$state" != Z ]
}

# gone_within PID SECONDS: waits for it to end; false if it still runs.
gone_within() {
  for _ in $(seq 1 $(($2 * 4))); do
    running "$1" || return 0
    sleep 0.25
  done
  ! running "$1"
}

# killed PID SECONDS WHAT: one that outlived its signal, ended for good and
# gone before the folder's lock is looked at, which it holds until then.
killed() {
  kill -9 "$1" 2>/dev/null || true
  gone_within "$1" 5 || true
  echo "$3 (pid $1) did not stop within $2 s: killed"
}

# stop_pid FILE SIGNAL SECONDS WHAT: signal, wait, then end it for good;
# says what it found. found=1 when FILE is there; unreadable=1 when it
# cannot be read (another user's), or is no PID file to read (a symlink,
# perhaps to another data folder's): the process it names, running or not,
# is unknown, so nothing is stopped, removed or said to be gone.
found=0 unreadable=0
stop_pid() {
  local file=$1 signal=$2 seconds=$3 what=$4 pid fault
  [ -e "$file" ] || [ -L "$file" ] || return 0
  found=1
  if [ -f "$file" ] && [ ! -L "$file" ] && [ ! -r "$file" ]; then
    echo "$what: cannot read its PID file $file as $(id -un) (it is $(stat -c %U "$file")'s): whether it runs is unknown, nothing stopped; run stop.sh as that user" >&2
    unreadable=1
    return 0
  fi
  fault=$(pid_file_fault "$file")
  if [ -n "$fault" ]; then
    echo "$what: $fault; nothing stopped, the file left as it is" >&2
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
  gone_within "$pid" "$seconds" || true
  if [ "$(pid_state "$PWD" "$file")" = ours ]; then
    killed "$pid" "$seconds" "$what"
  fi
  rm -f "$file"
  echo "$what stopped"
}

# held_after LOCK WHAT: a server process of the folder still holds its lock
# once the PID files are done with (its own removed or lost, or a process it
# started living on): said, with the PIDs that hold it, and exit 1 at the end.
held_after() {
  # A process whose first thread has ended (a zombie to running above) may
  # hold its descriptors a moment longer while its other threads end.
  for _ in $(seq 1 100); do
    [ "$(lock_state "$1")" != free ] || return 0
    sleep 0.1
  done
  found=1 unreadable=1
  local holders
  holders=$(lock_holders "$1" | paste -sd, - | sed 's/,/, /g')
  echo "$2: a process still holds the data folder's lock $1 (pid ${holders:-unknown to $(id -un)}), which no PID file here names: it may serve the folder still; nothing more stopped (stop it by its pid, then run stop.sh again)" >&2
}

# stop_unnamed SCOPE KIND SIGNAL SECONDS WHAT: the processes of KIND that
# have the folder's files of SCOPE open (operator/holders.js) though no PID
# file here named them (removed, with the lock's file, under a running
# server: it goes on writing into data.db, whose name a restore or a start
# would give another file): stopped as stop_pid stops one, each said.
stop_unnamed() {
  local pid files
  while IFS=$'\t' read -r pid _ files _; do
    [ -n "$pid" ] || continue
    found=1
    kill "-$3" "$pid" 2>/dev/null || true
    gone_within "$pid" "$4" || killed "$pid" "$4" "$5"
    echo "$5 (pid $pid), which no PID file here named ($files), stopped"
  done < <(folder_holders "$STATE" "$1" | awk -F'\t' -v kind="$2" '$2 == kind')
}

# Longer than a server process takes to answer what is in work and exit.
SERVER_STOP_SECONDS=25
if [ "$which" = all ] || [ "$which" = --sqlite ]; then
  stop_pid "$STATE/server.pid" TERM "$SERVER_STOP_SECONDS" server
  [ "$unreadable" = 1 ] || stop_unnamed sqlite server TERM "$SERVER_STOP_SECONDS" server
  [ "$unreadable" = 1 ] || held_after "$STATE/server.lock" server
fi
if [ "$which" = all ] || [ "$which" = --postgres ] || [ "$which" = --servers ]; then
  for f in "$STATE"/server-*.pid; do
    [ -e "$f" ] || continue
    port=${f#"$STATE"/server-}
    stop_pid "$f" TERM "$SERVER_STOP_SECONDS" "server on port ${port%.pid}"
  done
  [ "$unreadable" = 1 ] || stop_unnamed servers server TERM "$SERVER_STOP_SECONDS" "server of run.sh --postgres"
  [ "$unreadable" = 1 ] || held_after "$STATE/servers.lock" "servers of run.sh --postgres"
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
  # Its PID files removed, the cluster's postmaster still works there.
  stop_unnamed cluster cluster INT 30 PostgreSQL
fi
[ "$found" = 1 ] || echo "no server started by run.sh with the data folder $STATE"
[ "$unreadable" = 0 ] || exit 1
exit 0
