#!/usr/bin/env bash
# The PostgreSQL half of run.sh, called by it once the packages are installed:
#   run-shared.sh FRESH LOCAL_PG INSTANCES MAX_CONNECTIONS FOREGROUND REPLACE
# With LOCAL_PG=1 it starts a cluster of its own in DATA/pg, DATA the data
# folder (initdb on first use, Unix socket in DATA/pg/run, no TCP; both in
# the cluster user's home when that user cannot reach DATA), owned by the
# postgres user when run as root, with a role "lumivane" whose random
# password is in DATA/pg/password; otherwise DATABASE_* from the environment
# name the server. Then INSTANCES server processes on PORT.. share that
# database and the secrets in DATA/secrets.env. Whatever already runs is kept; what is missing
# (a process killed, the cluster stopped) is started again. INSTANCES 0
# starts the cluster only; FOREGROUND=1 runs the one process on PORT as this
# one (exec), for a service manager. FRESH=1 empties the cluster's
# database, refused while it holds builds unless REPLACE=1 (--replace-links).
set -euo pipefail
cd "$(dirname "$0")/.."
HERE=$(pwd)
# shellcheck source=pidfile.sh
. "$HERE/operator/pidfile.sh"
ENDED_SAYS="not starting the server"
STATE=$(data_dir "$HERE") || exit 2
PGSTATE="$STATE/pg"
# shellcheck source=listen.sh
. "$HERE/operator/listen.sh"
# shellcheck source=demo-line.sh
. "$HERE/operator/demo-line.sh"
PORT=${LUMIVANE_SERVER_PORT:-1337}
fresh=$1 local_pg=$2 instances=$3 max_connections=$4 foreground=${5:-0} replace=${6:-0}

# Alive, not a zombie (a killed daemon may wait a while to be reaped), and
# still the process recorded.
alive() { [ -s "$1" ] && pid_ours "$HERE" "$1"; }
ports() { seq "$PORT" $((PORT + instances - 1)); }

running_anything() {
  local f
  for f in "$STATE"/server-*.pid "$PGSTATE/cluster.pid"; do
    alive "$f" && return 0
  done
  return 1
}

# Servers of the folder that no PID file names (theirs and the lock's file
# removed under them): they still have servers.lock open, deleted or not.
unnamed_servers() {
  local f named=" "
  for f in "$STATE"/server-*.pid; do
    alive "$f" && named+="$(head -1 "$f" | tr -d '[:space:]') "
  done
  folder_holders "$STATE" servers | awk -F'\t' -v named="$named" '$2 == "server" && index(named, " " $1 " ") == 0' | said_holders
}

if [ "$fresh" = 1 ]; then
  if running_anything || [ "$(lock_state "$STATE/servers.lock")" != free ]; then
    echo "servers or the cluster of an earlier run.sh --postgres are running: server/stop.sh first" >&2
    exit 1
  fi
  holders=$(folder_holders "$STATE" servers,cluster | said_holders) || ended_by_signal "$HOLDERS_STEP" $?
  if [ -n "$holders" ]; then
    echo "servers or the cluster of an earlier run.sh --postgres are running, though no PID file here names them: $holders; server/stop.sh first" >&2
    exit 1
  fi
fi

# ---- the cluster ----
if [ "$local_pg" = 1 ]; then
  # One start at a time: service units for several ports may start together.
  exec 9>"$STATE/.cluster-start.lock"
  flock -n 9 || { echo "waiting for another start of the cluster in $STATE/pg to finish"; flock 9; }
  find_bindir() {
    local d
    for d in "$(pg_config --bindir 2>/dev/null || true)" $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
      [ -n "$d" ] && [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && [ -x "$d/psql" ] && { echo "$d"; return 0; }
    done
    return 1
  }
  if ! BIN=$(find_bindir); then
    echo "installing PostgreSQL (Debian's postgresql package)"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq postgresql >/dev/null
    BIN=$(find_bindir) || { echo "no PostgreSQL server programs found after installing postgresql" >&2; exit 1; }
  fi

  # PostgreSQL refuses to run as root: then the cluster belongs to the
  # postgres user the package made, and root talks to it over the socket.
  if [ "$(id -u)" -eq 0 ]; then
    PGUSER_OS=postgres
    id "$PGUSER_OS" >/dev/null 2>&1 || { echo "no postgres user: is Debian's postgresql package installed?" >&2; exit 1; }
    as_pg() { (cd / && runuser -u "$PGUSER_OS" -- "$@"); }
    shielded_pg() { (cd / && shielded runuser -u "$PGUSER_OS" -- "$@"); }
  else
    PGUSER_OS=$(id -un)
    as_pg() { "$@"; }
    shielded_pg() { shielded "$@"; }
  fi
  mkdir -p "$PGSTATE"
  chmod 711 "$PGSTATE"
  # The cluster's own files (data, socket, log) live here, unless its user
  # cannot pass through the folders above (a checkout in /root) or the socket
  # path would be too long: then in that user's home, one folder per data
  # folder (operator/data-dir.sh). Where it was made it stays, whatever
  # name the folder is reached by now: decided again through a symlink
  # (another length, another name to hash), a start made a second cluster
  # beside the running one. In the folder, its files go by the folder's
  # resolved name: a long link to it made too long a socket path.
  PGHOME=$(realpath -e -- "$PGSTATE")
  recorded=$(cat "$PGSTATE/cluster-home" 2>/dev/null || true)
  if [ -n "$recorded" ]; then
    PGHOME=$recorded
  elif [ ! -e "$PGSTATE/data" ] && { ! as_pg test -x "$PGSTATE" || [ ${#PGHOME} -gt 80 ]; }; then
    home=$(getent passwd "$PGUSER_OS" | cut -d: -f6)
    PGHOME="$home/$(cluster_home_name "$HERE" "$STATE")"
  fi
  if [ -n "$recorded" ] || [ ! "$PGHOME" -ef "$PGSTATE" ]; then
    as_pg mkdir -p "$PGHOME" || { echo "the $PGUSER_OS user can reach neither $PGSTATE nor $PGHOME" >&2; exit 1; }
    as_pg chmod 700 "$PGHOME"
    [ -n "$recorded" ] || echo "$PGHOME" | write_whole "$PGSTATE/cluster-home"
    echo "the cluster's files are in $PGHOME (the $PGUSER_OS user cannot reach $PGSTATE, or its path is long)"
  fi
  DATA="$PGHOME/data" SOCK="$PGHOME/run" LOG="$PGHOME/cluster.log"
  mkdir -p "$SOCK"
  chown "$PGUSER_OS" "$SOCK"
  chmod 700 "$SOCK"
  touch "$LOG"
  chown "$PGUSER_OS" "$LOG"
  chmod 600 "$LOG"

  if [ ! -s "$DATA/PG_VERSION" ]; then
    # Made beside it and renamed once whole: an initdb ended part-way left
    # a PG_VERSION in a cluster no start could run.
    rm -rf "$DATA" "$DATA.init"
    mkdir -p "$DATA.init"
    chown "$PGUSER_OS" "$DATA.init"
    chmod 700 "$DATA.init"
    # initdb ends itself on a HUP.
    shielded_pg "$BIN/initdb" -D "$DATA.init" -U "$PGUSER_OS" -E UTF8 --locale=C.UTF-8 --auth-local=peer --auth-host=reject \
      >"$PGSTATE/initdb.log" 2>&1 || {
      ended_by_signal "initdb, the making of the cluster" $?
      cat "$PGSTATE/initdb.log" >&2
      exit 1
    }
    mv -T "$DATA.init" "$DATA"
  fi
  # Set up once after initdb, postgresql.conf's include line last, so a
  # start cut short before it does it again. Each file is written anew,
  # whole: appended in place, postgresql.conf ended in NUL bytes after a
  # power cut, and the cluster would not start.
  include="include_if_exists = 'lumivane.conf'"
  if ! as_pg grep -qxF "$include" "$DATA/postgresql.conf"; then
    # The server's role signs in with its password over the socket; the
    # cluster's owner by being that OS user; nothing over TCP.
    printf '%s\n' "local all $PGUSER_OS peer" 'local lumivane lumivane scram-sha-256' | write_whole "$DATA/pg_hba.conf" as_pg
    conf=$(as_pg cat "$DATA/postgresql.conf")
    printf '%s\n%s\n' "$conf" "$include" | write_whole "$DATA/postgresql.conf" as_pg
  fi
  # Set as the role's password at each start: a new one harms nothing, but
  # an empty one would.
  if [ ! -e "$PGSTATE/password" ]; then
    password=$(shielded node -e "process.stdout.write(require('crypto').randomBytes(24).toString('hex'))") || ended_by_signal "the making of the cluster's password" $?
    [[ "$password" =~ ^[0-9a-f]{48}$ ]] || { echo "the cluster's password made came out ${#password} characters long, not 48: not written; $ENDED_SAYS" >&2; exit 1; }
    printf '%s' "$password" | write_whole "$PGSTATE/password"
  elif fault=$(torn_fault "$PGSTATE/password"); [ -n "$fault" ]; then
    echo "$PGSTATE/password $fault (a start cut short by a power cut or a full disk?): remove it, and the next start gives the cluster's role lumivane a new password. Not starting" >&2
    exit 1
  fi
  # Written at each start: the checkout may have moved. The sessions' zone is
  # UTC like the server's (src/lib/data/clock.js), not the zone of the shell that
  # made the cluster, so the database's own now() means what the server means;
  # its log is stamped in UTC like the server's. A commit is on the disk
  # before it is answered, whatever postgresql.conf says (ALTER SYSTEM or a
  # role's setting still could turn it off: the server refuses to start then,
  # src/lib/data/durable.js).
  write_whole "$DATA/lumivane.conf" as_pg <<EOF
timezone = 'UTC'
log_timezone = 'UTC'
listen_addresses = ''
unix_socket_directories = '$SOCK'
unix_socket_permissions = 0700
port = 5432
max_connections = $max_connections
fsync = on
synchronous_commit = on
full_page_writes = on
EOF

  # A cluster.pid lost or naming another program: the cluster's own lock
  # file may still name our postmaster, which then goes on running.
  if ! alive "$PGSTATE/cluster.pid" && [ -s "$DATA/postmaster.pid" ] &&
    [ "$(pid_state "$HERE" "$DATA/postmaster.pid")" = ours ]; then
    head -1 "$DATA/postmaster.pid" > "$PGSTATE/cluster.pid"
  fi
  if ! alive "$PGSTATE/cluster.pid"; then
    # A postmaster killed outright may linger as a zombie until reaped, and
    # PostgreSQL takes its lock file for a live server's: wait, then drop it.
    if [ -s "$PGSTATE/cluster.pid" ] && [ -e "/proc/$(cat "$PGSTATE/cluster.pid")" ]; then
      for _ in $(seq 1 20); do
        [ -e "/proc/$(cat "$PGSTATE/cluster.pid")" ] || break
        sleep 0.5
      done
      if [ -e "/proc/$(cat "$PGSTATE/cluster.pid")" ] && ! alive "$PGSTATE/cluster.pid" &&
        [ "$(head -1 "$DATA/postmaster.pid" 2>/dev/null)" = "$(cat "$PGSTATE/cluster.pid")" ]; then
        rm -f "$DATA/postmaster.pid"
      fi
    fi
    # After a reboot the lock file's PID may be another program's, which
    # PostgreSQL would take for a live postmaster and so refuse to start.
    if [ -s "$DATA/postmaster.pid" ] && [ "$(pid_state "$HERE" "$DATA/postmaster.pid")" = other ]; then
      rm -f "$DATA/postmaster.pid"
    fi
    # pg_ctl's own notes go to the log too ("another server might be running"
    # after a crash: the start goes on and recovers).
    # The cluster outlives the start: it does not hold the start's lock.
    as_pg "$BIN/pg_ctl" -D "$DATA" -l "$LOG" -w -t 60 start >/dev/null 2>>"$LOG" 6>&- ||
      { tail -n 20 "$LOG" >&2; exit 1; }
    head -1 "$DATA/postmaster.pid" > "$PGSTATE/cluster.pid"
    echo "PostgreSQL up (pid $(cat "$PGSTATE/cluster.pid"), socket in $SOCK, log $LOG)"
  fi
  # Idempotent, so a run that stopped half-way is finished by the next.
  pw=$(cat "$PGSTATE/password")
  as_pg "$BIN/psql" -h "$SOCK" -p 5432 -d postgres -v ON_ERROR_STOP=1 -qAt >/dev/null <<EOF
SELECT format('%s ROLE lumivane LOGIN PASSWORD %L',
  CASE WHEN EXISTS (SELECT FROM pg_roles WHERE rolname = 'lumivane') THEN 'ALTER' ELSE 'CREATE' END, '$pw') \gexec
SELECT 'CREATE DATABASE lumivane OWNER lumivane'
  WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = 'lumivane') \gexec
EOF
  # --fresh: the database made anew once its builds are known (the cluster
  # has to run to say them; removed with its folder before, the players'
  # builds went in silence). Refused, the cluster is stopped as it was.
  if [ "$fresh" = 1 ]; then
    fresh_status=0
    removed=$(as_pg "$BIN/psql" -h "$SOCK" -p 5432 -d lumivane -v ON_ERROR_STOP=1 -qAt <<'EOF' | shielded node "$HERE/operator/fresh.js" ids "$replace"
SELECT to_regclass('public.dbuilds') IS NOT NULL AS has_builds \gset
\if :has_builds
SELECT id FROM public.dbuilds ORDER BY id;
\endif
EOF
    ) || fresh_status=$?
    if [ "$fresh_status" != 0 ]; then
      as_pg "$BIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null 2>>"$LOG" || true
      rm -f "$PGSTATE/cluster.pid"
      ended_by_signal "the look at the builds a fresh start would remove (operator/fresh.js)" "$fresh_status"
      exit 1
    fi
    as_pg "$BIN/psql" -h "$SOCK" -p 5432 -d postgres -v ON_ERROR_STOP=1 -qAt >/dev/null <<'EOF'
DROP DATABASE lumivane WITH (FORCE);
CREATE DATABASE lumivane OWNER lumivane;
EOF
    [ -z "$removed" ] || echo "$removed"
  fi
  export DATABASE_CLIENT=postgres DATABASE_HOST="$SOCK" DATABASE_PORT=5432
  # The zone initdb found in the shell that made the cluster: the server warns
  # when it takes the stored times for another zone's (src/lib/data/clock.js).
  LUMIVANE_CLUSTER_ZONE=$(as_pg sed -n "s/^timezone = '\([^']*\)'.*/\1/p" "$DATA/postgresql.conf" | tail -n 1)
  export LUMIVANE_CLUSTER_ZONE
  export DATABASE_NAME=lumivane DATABASE_USERNAME=lumivane DATABASE_PASSWORD="$(cat "$PGSTATE/password")"
  unset DATABASE_URL DATABASE_SSL
  flock -u 9
fi
[ "$instances" = 0 ] && exit 0

# ---- secrets shared by every process, kept so a restarted one matches ----
SECRETS=(APP_KEYS API_TOKEN_SALT ADMIN_JWT_SECRET TRANSFER_TOKEN_SALT JWT_SECRET)
if [ ! -e "$STATE/secrets.env" ]; then
  # Looked for again with the start's lock held alone (pidfile.sh one_maker).
  one_maker
  if [ ! -e "$STATE/secrets.env" ]; then
    # Made whole before anything is written: an empty one is never kept.
    made=$(new_secrets 6) || { ended_by_signal "the making of the server's secrets" $?; exit 1; }
    read -r key1 key2 rest <<<"$made"
    {
      echo "APP_KEYS=$key1,$key2"
      for k in "${SECRETS[@]:1}"; do
        echo "$k=${rest%% *}"
        rest=${rest#* }
      done
    } | write_whole "$STATE/secrets.env"
  fi
  not_alone
fi
# One cut short leaves a process without its secrets, or with others than
# its neighbours'.
fault=$(torn_fault "$STATE/secrets.env")
for k in "${SECRETS[@]}"; do
  [ -n "$fault" ] || grep -q "^$k=." "$STATE/secrets.env" || fault="lacks $k"
done
if [ -n "$fault" ]; then
  echo "$STATE/secrets.env $fault (a start cut short by a power cut or a full disk?): with every server process of this folder stopped (server/stop.sh --servers), remove it, and the next start makes new secrets; the upload token stays as it is. Not starting" >&2
  exit 1
fi
set -a
# shellcheck source=/dev/null
. "$STATE/secrets.env"
set +a

# shellcheck source=server-node.sh
. "$HERE/operator/server-node.sh"
export NODE_ENV=production
export STRAPI_TELEMETRY_DISABLED=true STRAPI_DISABLE_UPDATE_NOTIFICATION=true STRAPI_HIDE_STARTUP_MESSAGE=true
# LUMIVANE_SEED comes from run.sh (1 with --demo or --fresh).
# Links in the seeded records: behind a load balancer, set its address here.
export LUMIVANE_PUBLIC_URL=${LUMIVANE_PUBLIC_URL:-http://127.0.0.1:$PORT}

unnamed=$(unnamed_servers) || ended_by_signal "$HOLDERS_STEP" $?
if [ "$instances" != 0 ] && [ -n "$unnamed" ]; then
  echo "a server of this data folder runs, though no PID file here names it: $unnamed; stop it (server/stop.sh --servers stops it), then start again" >&2
  exit 1
fi

# ---- in the foreground: the one process is this one ----
if [ "$foreground" = 1 ]; then
  pidfile="$STATE/server-$PORT.pid"
  if alive "$pidfile"; then
    echo "a server already runs on port $PORT (pid $(cat "$pidfile")): stop it first (server/stop.sh --servers)" >&2
    exit 1
  elif (exec 3<>"/dev/tcp/$REACH/$PORT") 2>/dev/null; then
    echo "port $PORT is taken by another program: not starting (set LUMIVANE_SERVER_PORT)" >&2
    exit 1
  fi
  # The folder's lock, shared by its server processes for their whole life.
  hold_lock "$STATE/servers.lock" -s || exit 1
  write_pid "$pidfile" "$$"
  echo "starting the server in the foreground on $REACH_URL_HOST:$PORT (pid $$)"
  export PORT LUMIVANE_LOG_FILE=-
  LD_PRELOAD=$SERVER_PRELOAD exec node "${SERVER_NODE[@]}" node_modules/@strapi/strapi/bin/strapi.js start < /dev/null 6>&-
fi

# ---- the server processes, all at once: they take turns on the database ----
to_start=()
declare -A log_from=() watch=()
for port in $(ports); do
  pidfile="$STATE/server-$port.pid"
  if alive "$pidfile"; then
    echo "server already running on port $port (pid $(cat "$pidfile"))"
  elif (exec 3<>"/dev/tcp/$REACH/$port") 2>/dev/null; then
    echo "port $port is taken by another program: not starting (set LUMIVANE_SERVER_PORT)" >&2
    exit 1
  else
    to_start+=("$port")
  fi
done
# The folder's lock, shared by its server processes (each inherits it) for
# their whole life: stop.sh and the commands of any checkout see them by it.
[ "${#to_start[@]}" = 0 ] || hold_lock "$STATE/servers.lock" -s || exit 1
for port in "${to_start[@]}"; do
  # The log is rotated by size as the process runs (src/lib/log/log-to-file.js);
  # the .out file holds only what node prints before that or as it dies.
  log="$STATE/server-$port.log" out="$STATE/server-$port.out"
  [ -f "$out" ] && mv -f "$out" "$out.1"
  log_from[$port]=$(stat -c %s "$log" 2>/dev/null || echo 0)
  echo "---- $(date -u +%Y-%m-%dT%H:%M:%SZ) start on port $port" >> "$log"
  PORT=$port server_background "$log" "$out"
  write_pid "$STATE/server-$port.pid" "$server_pid"
  watch[$port]=$server_watch
done

# Up, and the one answering on its port is the process started here.
answering_is_ours() {
  local pid=$1 port=$2 listeners
  kill -0 "$pid" 2>/dev/null || return 1
  command -v ss >/dev/null || return 0
  listeners=$(ss -ltnpH "sport = :$port" 2>/dev/null || true)
  grep -q "pid=$pid," <<<"$listeners" && return 0
  ! grep -q "pid=" <<<"$listeners"
}
# Why a start failed: what this start printed (the .out file has all of it
# up to a MiB, the log only once its file was open), else the log's end.
start_output() {
  if [ -s "$2" ]; then
    tail -n 40 "$2"
  else
    tail -n 40 "$1"
  fi
}
failed=0
for port in "${to_start[@]}"; do
  pid=$(cat "$STATE/server-$port.pid") log="$STATE/server-$port.log" up=0
  echo "waiting for the server on port $port to answer at http://$REACH_URL_HOST:$port/api/version (pid $pid, up to 120 s)"
  for _ in $(seq 1 240); do
    kill -0 "$pid" 2>/dev/null || break
    if curl -fs --connect-timeout 2 --max-time 5 -o /dev/null "http://$REACH_URL_HOST:$port/api/version"; then
      answering_is_ours "$pid" "$port" && up=1
      break
    fi
    sleep 0.5
  done
  if [ "$up" = 1 ]; then
    echo "server up at http://$REACH_URL_HOST:$port (pid $pid, log $log)"
    [ "${LUMIVANE_SEED:-0}" = 0 ] || demo_said "$log" "${log_from[$port]}"
    continue
  fi
  failed=1
  if ! kill -0 "$pid" 2>/dev/null && reason=$(out_of_memory "$STATE/server-$port.out"); then
    echo "the server on port $port ran out of memory while starting ($reason): $memory_advice" >&2
  elif ! kill -0 "$pid" 2>/dev/null; then
    ended=$(server_watch=${watch[$port]} server_ended)
    echo "the server on port $port stopped while starting${ended:+, ended by $ended} (log $log):" >&2
    start_output "$log" "$STATE/server-$port.out" >&2 || true
  elif curl -fs --connect-timeout 2 --max-time 5 -o /dev/null "http://$REACH_URL_HOST:$port/api/version"; then
    echo "another program answers on port $port, not the server started here (pid $pid): stopping it" >&2
  else
    echo "the server on port $port did not answer within 120 s (log $log)" >&2
    start_output "$log" "$STATE/server-$port.out" >&2 || true
  fi
  kill "$pid" 2>/dev/null || true
  rm -f "$STATE/server-$port.pid"
done
exit "$failed"
