#!/usr/bin/env bash
# server/run.sh [--demo] [--fresh [--replace-links]] [--postgres] [--instances N] [--foreground]
#   [--restart] [--install-only] [--cluster-only] — installs the server's
# packages (once per machine, cached outside the checkout), starts it on
# 127.0.0.1 (or LUMIVANE_LISTEN_ADDRESS) and waits until it answers. A bare
# start (the players' server) leaves a new database empty. --demo seeds demo
# content (builds and videos) into a database that never held any, for
# trying the server; --fresh starts from an empty database, build ids from 1
# again, with the demo (a test database only): over a database holding
# builds only with --replace-links, which says the builds it removed
# (operator/fresh.js). server/stop.sh stops it.
#
# --foreground runs one server process in the foreground until it is stopped
# (for a service manager: server/systemd/), its log on its output;
# --install-only installs the packages and links server/node_modules to them,
# starting nothing, a running server left as it is; --restart stops a
# running server (its requests in work answered) once the packages are in
# place and starts it anew;
# --cluster-only starts the PostgreSQL cluster of --postgres alone.
#
# The data (the SQLite database, the cluster, secrets.env, the token, logs
# and PID files) is in the data folder: LUMIVANE_DATA_DIR, an absolute path,
# made private when missing; server/.tmp by default, inside the checkout,
# where a git clean -fdx erases it (operator/data-dir.sh). Every operator
# command finds it by the same setting.
#
# --postgres runs a PostgreSQL cluster of its own (data in DATA/pg, Unix
# socket only) instead of SQLite; DATABASE_CLIENT=postgres with DATABASE_URL
# or DATABASE_HOST/... uses a server run elsewhere. Started so in a data
# folder without an SQLite database, the folder records that it serves the
# cluster, and every command there acts on it without --postgres
# (operator/data-dir.sh). On PostgreSQL,
# --instances N starts N server processes on ports PORT..PORT+N-1 sharing
# the database and the secrets in DATA/secrets.env. Behind a load balancer,
# LUMIVANE_PROXY_HOPS=1 counts uploads by the address it forwards.
#
# Its settings come from DATA/settings.env (KEY=VALUE lines) and the
# environment, which goes first; each, with its default and meaning, is a
# row of the table in README.md#settings. They are recorded with the server
# started: run again with another, run.sh names it and exits 1 (--restart
# applies it).
# Exits non-zero when the port is taken or the server does not come up.
set -euo pipefail
# No signal a careless hand sends ends the start: each whose default ends a
# process, but the stop signals (TERM, INT) and the faults, is ignored from
# here on, in this shell and in what it runs, node included until it takes
# them (operator/server-node.sh). Node keeps the real-time ones ignored.
# Named, not counted by a command: one that ran first left a moment open.
trap '' HUP USR1 USR2 QUIT PIPE ALRM VTALRM PROF XCPU XFSZ IO PWR SYS STKFLT RTMIN RTMIN+{1..15} RTMAX-{14..1} RTMAX
# The start is under way from here on: stop.sh waits for a start that
# holds the data folder's lock (operator/pidfile.sh hold_start_lock), and on
# a busy machine the steps before it took seconds, in which a stop found
# nothing and the start then served. So it is taken here, before anything
# but flock runs (the folder made first when missing: the later mkdir's);
# the checks of the folder come after, and a start refused by one ends as
# before. A folder that cannot be locked here is locked, or refused, below.
start_dir=${LUMIVANE_DATA_DIR:-}
if [ -z "$start_dir" ]; then
  case $0 in */*) start_dir=${0%/*}/.tmp ;; *) start_dir=./.tmp ;; esac
fi
if [ -n "${LUMIVANE_DATA_DIR:-}" ] && [ "${start_dir#/}" = "$start_dir" ]; then
  : # a relative folder, refused below
elif { [ -e "$start_dir" ] || (umask 077 && mkdir -p -- "$start_dir") 2>/dev/null; } &&
  [ -d "$start_dir" ] && [ -O "$start_dir" ] && exec 6<"$start_dir"; then
  flock -w 120 -s 6 || exec 6<&-
fi
unset start_dir
# A start in a terminal's background (run.sh &) goes on once the terminal
# is closed: what it prints goes through relays that drop what a closed
# terminal refuses (a write there failed, and ended the start), and no
# helper meets the terminal (node aborts on one that has hung up). Not in
# the foreground, whose server prints there for as long as it runs. A
# terminal closed already is one still: -t says no of it.
terminal() { [ -t "$1" ] || [[ "$(readlink "/proc/$$/fd/$1" 2>/dev/null)" =~ ^/dev/(pts/|tty|console) ]]; }
! terminal 0 || exec </dev/null
if [[ " $* " != *" --foreground "* ]] && { terminal 1 || terminal 2; }; then
  exec 3>&1 4>&2
  exec 1> >(tee --output-error=warn /dev/null >&3 2>/dev/null 3>&- 4>&- 6<&-)
  out_relay=$!
  exec 2> >(tee --output-error=warn /dev/null >&4 2>/dev/null 3>&- 4>&- 6<&-) 3>&- 4>&-
  err_relay=$!
  # All it printed is out before the caller's prompt comes back.
  trap 'exec >&- 2>&-; wait "$out_relay" "$err_relay" 2>/dev/null || true' EXIT
fi
cd "$(dirname "$0")"
# Each node this start runs would wait for a debugger, for ever.
if [[ " ${NODE_OPTIONS:-} " =~ [[:space:]](--inspect-(brk|wait)[^[:space:]]*) ]]; then
  echo "NODE_OPTIONS holds ${BASH_REMATCH[1]}, which has every node this start runs wait for a debugger to attach: not starting (--inspect opens one without waiting)" >&2
  exit 2
fi
# The database, logs and secrets in the data folder are for this user alone.
umask 077
HERE=$(pwd)
# shellcheck source=operator/pidfile.sh
. "$HERE/operator/pidfile.sh"
# What a helper ended by a signal has the start say (operator/helpers.sh).
ENDED_SAYS="not starting the server"
# PORT, DATABASE_FILENAME and LUMIVANE_SEED are run.sh's own
# (README.md#settings): one given otherwise is not used, and run.sh says so.
given_port=${PORT:-} given_file=${DATABASE_FILENAME:-}
STATE=$(data_dir "$HERE") || exit 2
# shellcheck source=operator/owner.sh
. "$HERE/operator/owner.sh"
owner_fault run.sh "$STATE" "the data folder" || exit 1
# From here until it has started what it starts, the start is under way:
# stop.sh waits for it rather than find no server yet.
mkdir -p "$STATE"
hold_start_lock "$STATE" || exit 1
command -v node >/dev/null || { echo "run.sh needs Node.js 18 to 22" >&2; exit 1; }
# The checkout's commit, which the health check names, kept beside it for a
# copy made without .git.
shielded node "$HERE/src/lib/data/version.js" --record-commit 2>/dev/null || ended_by_signal "the record of the checkout's commit (src/lib/data/version.js)" $?
SETTINGS="$STATE/settings.env"
# It holds the token: private like access-token and secrets.env, whatever
# the umask of the hand that wrote it.
if [ -e "$SETTINGS" ] && [ -n "$(find "$SETTINGS" -maxdepth 0 -perm /077 2>/dev/null)" ]; then
  mode=$(stat -L -c %a "$SETTINGS")
  if [ -O "$SETTINGS" ] && chmod 600 "$SETTINGS"; then
    echo "$SETTINGS was readable by others (mode $mode): made private (600)"
  else
    echo "$SETTINGS is readable by others (mode $mode) and not $(id -un)'s to change: make it private (chmod 600, as its owner), then start again" >&2
    exit 1
  fi
fi
# The file's settings, each unless the environment has it already; a name
# that is no setting (a misspelt one stayed its default in silence) or a
# value the server would refuse stops here, named.
load_settings "$HERE" "$STATE" || exit 2
shielded node "$HERE/operator/settings.js" check "$SETTINGS" || {
  ended_by_signal "the settings check (operator/settings.js check)" $?
  echo "not starting the server: see README.md#settings" >&2
  exit 2
}
# shellcheck source=operator/listen.sh
. "$HERE/operator/listen.sh"
# shellcheck source=operator/demo-line.sh
. "$HERE/operator/demo-line.sh"
PORT=${LUMIVANE_SERVER_PORT:-1337}

fresh=0 replace=0 demo=0 local_pg=0 instances=1 foreground=0 restart=0 install_only=0 cluster_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=1 ;;
    --fresh) fresh=1 demo=1 ;;
    --replace-links) replace=1 ;;
    --postgres) local_pg=1 ;;
    --instances) instances=${2:-}; shift ;;
    --instances=*) instances=${1#*=} ;;
    --foreground) foreground=1 ;;
    --restart) restart=1 ;;
    --install-only) install_only=1 ;;
    --cluster-only) local_pg=1 cluster_only=1 ;;
    *) echo "usage: $0 [--demo] [--fresh [--replace-links]] [--postgres] [--instances N] [--foreground] [--restart] [--install-only] [--cluster-only]" >&2; exit 2 ;;
  esac
  shift
done
# It starts nothing: a stop need not wait for it.
[ "$install_only" = 0 ] || exec 6>&-
[ "$replace" = 0 ] || [ "$fresh" = 1 ] || { echo "--replace-links goes with --fresh: it lets a fresh start remove the builds a database holds" >&2; exit 2; }
[[ "$instances" =~ ^[1-9][0-9]?$ ]] || { echo "--instances takes a number from 1 to 99" >&2; exit 2; }
if [ "$foreground" = 1 ] && [ "$instances" != 1 ]; then
  echo "--foreground runs one process: one unit (or run.sh --foreground) per port" >&2
  exit 2
fi
if [ "$foreground" = 1 ] && [ "$restart" = 1 ]; then
  echo "--foreground with --restart: stop the running server first (server/stop.sh, or its service)" >&2
  exit 2
fi
# A folder whose SQLite content was moved into its cluster serves that.
moved=$(moved_database "$STATE") || exit 2
[ -z "$moved" ] || local_pg=1
[ "$cluster_only" = 1 ] && instances=0
shared_db=$local_pg
[ "${DATABASE_CLIENT:-sqlite}" = postgres ] && shared_db=1
[ -z "$given_port" ] || [ "$given_port" = "$PORT" ] ||
  echo "PORT=$given_port is not used: the server's port is LUMIVANE_SERVER_PORT ($PORT)" >&2
[ "$shared_db" = 1 ] || [ -z "$given_file" ] || [ "$given_file" = "$STATE/data.db" ] ||
  echo "DATABASE_FILENAME=$given_file is not used: run.sh keeps the SQLite database in $STATE/data.db" >&2
[ -z "${LUMIVANE_SEED:-}" ] || [ "$LUMIVANE_SEED" = "$demo" ] ||
  echo "LUMIVANE_SEED=$LUMIVANE_SEED is not used: run.sh adds the demo content with --demo or --fresh only" >&2
if [ "$fresh" = 1 ] && [ "$shared_db" = 1 ] && [ "$local_pg" = 0 ]; then
  echo "--fresh empties only run.sh's own database (SQLite, or the cluster of --postgres), not one run elsewhere (DATABASE_CLIENT=postgres): nothing started; start without --fresh" >&2
  exit 2
fi
if [ "$instances" -gt 1 ] && [ "$shared_db" = 0 ]; then
  echo "several processes need a shared database: add --postgres (SQLite has one writer)" >&2
  exit 2
fi
# The cluster of --postgres takes this many connections: each process opens
# up to DATABASE_POOL_MAX and one more while it starts (the start-up lock);
# a few stay free for the set-up here and the cluster's own reserved ones.
PG_MAX_CONNECTIONS=300 PG_HEADROOM=10
if [ "$local_pg" = 1 ]; then
  pool=${DATABASE_POOL_MAX:-10}
  [[ "$pool" =~ ^[1-9][0-9]{0,3}$ ]] || { echo "DATABASE_POOL_MAX takes a number from 1 to 9999" >&2; exit 2; }
  if [ $((instances * (pool + 1) + PG_HEADROOM)) -gt "$PG_MAX_CONNECTIONS" ]; then
    echo "--instances $instances is too many for the cluster's $PG_MAX_CONNECTIONS connections: each process takes up to $((pool + 1)) (DATABASE_POOL_MAX $pool, and one while it starts) and $PG_HEADROOM stay free, so at most $(((PG_MAX_CONNECTIONS - PG_HEADROOM) / (pool + 1))) processes; lower DATABASE_POOL_MAX for more" >&2
    exit 2
  fi
fi
# The record of what the last start ran on (none for --foreground on
# PostgreSQL: a unit per port). settings.env found empty or missing where
# that start took settings from it is a change lost by a power cut, not a
# wish for the defaults: refused before anything here is written.
RECORD=
if [ "$install_only" = 0 ] && [ "$shared_db" = 0 ]; then
  RECORD="$STATE/server.settings"
elif [ "$install_only" = 0 ] && [ "$cluster_only" = 0 ] && [ "$foreground" = 0 ]; then
  RECORD="$STATE/servers.settings"
fi
if [ -n "$RECORD" ]; then
  shielded node "$HERE/operator/settings.js" lost "$SETTINGS" "$RECORD" || { ended_by_signal "the look for settings lost since the last start (operator/settings.js lost)" $?; exit 1; }
fi
mkdir -p "$STATE"
# The cluster runs as the postgres user when we are root: it has to reach
# its folder, while everything else in here stays private (files are 600).
if [ -d "$STATE/pg" ] || { [ "$local_pg" = 1 ] && [ "$(id -u)" = 0 ]; }; then
  chmod 711 "$STATE"
else
  chmod 700 "$STATE"
fi
room_fault "$STATE" || exit 1

command -v curl >/dev/null || { echo "run.sh needs curl" >&2; exit 1; }
fault=$(listen_fault) || {
  ended_by_signal "the check of the listening address (src/lib/settings.js)" $?
  echo "$fault: not starting the server" >&2
  exit 1
}

# Something else on the port would answer the start-up checks in our stead:
# said before anything is installed, unless it is our own server (checked
# again once that is stopped for --restart).
port_taken() { [ "$shared_db" = 0 ] && (exec 3<>"/dev/tcp/$REACH/$PORT") 2>/dev/null; }
# A server of the folder whose PID and lock files were removed under it
# still has them and data.db open: a second one would take a new lock and
# the port would be "another program's". A fresh start removes data.db
# under whatever has it open.
if [ "$install_only" = 0 ] && [ "$shared_db" = 0 ] && ! pid_ours "$HERE" "$STATE/server.pid"; then
  if [ "$fresh" = 1 ]; then
    unnamed=$(folder_holders "$STATE" sqlite | said_holders) || ended_by_signal "$HOLDERS_STEP" $?
  else
    unnamed=$(folder_holders "$STATE" sqlite | awk -F'\t' '$2 == "server"' | said_holders) || ended_by_signal "$HOLDERS_STEP" $?
  fi
  if [ -n "$unnamed" ]; then
    echo "a server of this data folder runs, though no PID file here names it: $unnamed; stop it (server/stop.sh stops it), then start again" >&2
    exit 1
  fi
fi
if [ "$install_only" = 0 ] && ! { [ "$shared_db" = 0 ] && pid_ours "$HERE" "$STATE/server.pid"; } && port_taken; then
  echo "port $PORT is taken by another program: not starting the server (set LUMIVANE_SERVER_PORT)" >&2
  exit 1
fi

# A token the server would not take answers every upload 401: say why now
# rather than start a server that looks well (src/lib/open/access.js decides).
if [ -n "${LUMIVANE_ACCESS_TOKEN:-}" ]; then
  fault=$(shielded node -e 'const f = require(process.argv[1]).tokenFault(process.env.LUMIVANE_ACCESS_TOKEN); if (f) { process.stdout.write(f); process.exit(1); }' "$HERE/src/lib/open/access.js") || {
    ended_by_signal "the check of LUMIVANE_ACCESS_TOKEN (src/lib/open/access.js)" $?
    echo "$fault: not starting the server (openssl rand -hex 32 makes one)" >&2
    exit 1
  }
fi

if [ -z "${LUMIVANE_ACCESS_TOKEN:-}" ] && [ "$install_only" = 0 ] && [ "$cluster_only" = 0 ]; then
  # The apps upload with the token the file held: one made anew answers
  # each of them 401, so it is made only for a folder that held no database
  # yet (or a fresh start, which empties it), and a token file cut short by
  # a power cut or a full disk stops here.
  token_file="$STATE/access-token"
  token_advice="put the apps' token back in it (from a backup of the data folder, or an app's settings), or set LUMIVANE_ACCESS_TOKEN in $SETTINGS; to give every app a new token instead: openssl rand -hex 32 > $token_file. Not starting the server"
  held_alone=0
  if [ ! -e "$token_file" ] && [ ! -L "$token_file" ]; then
    one_maker
    held_alone=1
  fi
  if [ -e "$token_file" ] || [ -L "$token_file" ]; then
    if fault=$(torn_fault "$token_file"); [ -n "$fault" ]; then
      echo "$token_file $fault (a start cut short by a power cut or a full disk?): $token_advice" >&2
      exit 1
    fi
    fault=$(shielded node -e 'const f = require(process.argv[1]).tokenFault(require("fs").readFileSync(process.argv[2], "utf8").replace(/\n+$/, "")); if (f) { process.stdout.write(f.replace(/^LUMIVANE_ACCESS_TOKEN/, "its token")); process.exit(1); }' "$HERE/src/lib/open/access.js" "$token_file") || {
      ended_by_signal "the check of $token_file (src/lib/open/access.js)" $?
      echo "$token_file holds no token the server takes ($fault): $token_advice" >&2
      exit 1
    }
  else
    for held in data.db pg secrets.env; do
      if [ "$fresh" = 0 ] && [ -e "$STATE/$held" ]; then
        echo "$token_file is missing, and this data folder already holds a database ($STATE/$held): a new token would answer every app's uploads 401. Not made; $token_advice" >&2
        exit 1
      fi
    done
    # Made whole before it is written: an empty or short one is never kept.
    token=$(shielded node -e "process.stdout.write(require('crypto').randomBytes(128).toString('hex'))") || ended_by_signal "the making of the upload token" $?
    [[ "$token" =~ ^[0-9a-f]{256}$ ]] || { echo "the upload token made came out ${#token} characters long, not 256: not written; $ENDED_SAYS" >&2; exit 1; }
    printf '%s' "$token" | write_whole "$token_file"
  fi
  [ "$held_alone" = 0 ] || not_alone
  LUMIVANE_ACCESS_TOKEN=$(cat "$token_file")
  echo "upload token: export LUMIVANE_ACCESS_TOKEN=\$(cat $STATE/access-token)"
fi
export LUMIVANE_ACCESS_TOKEN

# ---- a server already running: the same settings, or stopped for new ones ----
# Checked before the install, which takes seconds when done and minutes when
# the packages changed; --restart stops the running server only once the
# new packages are in place, so its port is closed for the start alone.
stop_after_install=
# differs RECORD: prints each setting of this run that RECORD does not have
# (status 0), none (1), or its helper was ended by a signal (128+N).
differs() {
  [ -s "$1" ] || return 1
  local status=0
  shielded node "$HERE/operator/settings.js" compare "$1" || status=$?
  case $status in 0) return 1 ;; 1) return 0 ;; *) return "$status" ;; esac
}
COMPARE_STEP="the comparison with the running server's settings (operator/settings.js compare)"
refuse_changed() {
  echo "$1" >&2
  sed 's/^/  /' <<<"$2" >&2
  echo "not applied: server/run.sh --restart stops the running server (its requests in work answered) and starts it with these; or run.sh again with the running server's settings (the environment, then $SETTINGS)" >&2
  exit 1
}
if [ "$install_only" = 0 ]; then
  if [ "$shared_db" = 0 ]; then
    if pid_ours "$HERE" "$STATE/server.pid"; then
      running_port=$(cat "$STATE/server.port" 2>/dev/null || echo "$PORT")
      if [ "$running_port" != "$PORT" ] && [ "$restart" = 0 ]; then
        echo "the data folder's server already runs on port $running_port, not $PORT: stop it first (server/stop.sh), or run.sh --restart" >&2
        exit 1
      fi
      if [ "$restart" = 1 ]; then
        stop_after_install=--sqlite
      elif [ "$fresh" = 1 ]; then
        # Said done, nothing emptied: a script that went on would upload into the old database.
        echo "the data folder's server already runs (pid $(cat "$STATE/server.pid")) on port $running_port: --fresh made no fresh database beside it; stop it first (server/stop.sh), or run.sh --restart --fresh" >&2
        exit 1
      elif [ "$foreground" = 1 ]; then
        echo "the data folder's server already runs (pid $(cat "$STATE/server.pid")) on port $running_port: stop it first (server/stop.sh)" >&2
        exit 1
      elif changed=$(differs "$RECORD") || { ended_by_signal "$COMPARE_STEP" $?; false; }; then
        refuse_changed "the server already runs (pid $(cat "$STATE/server.pid")) with other settings:" "$changed"
      else
        echo "server already running (pid $(cat "$STATE/server.pid")) on port $running_port"
        exit 0
      fi
    fi
  elif [ "$cluster_only" = 0 ] && [ "$foreground" = 0 ]; then
    # A unit per port (--foreground) is its own; run-shared.sh refuses one
    # whose port runs already.
    running=0
    for f in "$STATE"/server-*.pid; do
      [ -e "$f" ] && pid_ours "$HERE" "$f" && running=1
    done
    if [ "$running" = 1 ] && [ "$restart" = 1 ]; then
      stop_after_install=--servers
    elif [ "$running" = 1 ] && { changed=$(differs "$RECORD") || { ended_by_signal "$COMPARE_STEP" $?; false; }; }; then
      refuse_changed "servers of an earlier run.sh run with other settings:" "$changed"
    fi
  fi
fi

# ---- install, cached by the lockfile and the Node version ----
if [ -n "${LUMIVANE_SERVER_CACHE:-}" ]; then
  CACHE_ROOT=$LUMIVANE_SERVER_CACHE
elif mkdir -p /var/cache/lumivane-server 2>/dev/null && [ -w /var/cache/lumivane-server ]; then
  CACHE_ROOT=/var/cache/lumivane-server
else
  CACHE_ROOT=${XDG_CACHE_HOME:-$HOME/.cache}/lumivane-server
fi
node_version=$(shielded node --version) || { ended_by_signal "node --version" $?; exit 1; }
KEY=$( (cat package.json package-lock.json; echo "$node_version") | sha256sum | cut -c1-16)
CACHE="$CACHE_ROOT/$KEY"
mkdir -p "$CACHE_ROOT" 2>/dev/null || true
# Made by another user (root's first start, then the service's user): said
# before the install meets it as a shell error.
for f in "$CACHE_ROOT" "$CACHE_ROOT/.lock"; do
  if [ -e "$f" ] && [ ! -w "$f" ]; then
    echo "run.sh runs as $(id -un), but the package cache $CACHE_ROOT is $(stat -c %U "$f")'s: give it to $(id -un) (chown -R $(id -un) $CACHE_ROOT), or set LUMIVANE_SERVER_CACHE to a folder of $(id -un)'s" >&2
    exit 1
  fi
done
[ -d "$CACHE_ROOT" ] || { echo "run.sh cannot make the package cache $CACHE_ROOT as $(id -un): set LUMIVANE_SERVER_CACHE to a folder of $(id -un)'s" >&2; exit 1; }
# The install itself, not only its mark: npm run inside server/ empties the
# cache through the node_modules link and leaves the mark behind, and a
# package may go missing deep inside. Prints what is missing.
install_damage() { shielded node "$HERE/operator/install-check.js" check "$1"; }
INSTALL_STEP="the check of the installed packages (operator/install-check.js)"
# A whole install is only read: its check runs beside the others' (a shared
# lock), so the starts of many servers at once do not wait in one line for
# each other's checks. Only an install, or a check that found one missing or
# damaged, holds the cache alone.
installed_whole() {
  (
    flock -n -s 8 || { echo "waiting for another install into $CACHE_ROOT to finish (its log: $CACHE_ROOT/install-*.log)"; flock -s 8; }
    [ -f "$CACHE/.complete" ] && damage=$(install_damage "$CACHE" 2>/dev/null) && [ -z "$damage" ]
  ) 8>"$CACHE_ROOT/.lock"
}
installed_whole || {
ended_by_signal "$INSTALL_STEP" $?
(
  # Say so before blocking: another checkout's first install holds the lock
  # for minutes, and a silent wait looks like a hang.
  flock -n 8 || { echo "waiting for another install into $CACHE_ROOT to finish (its log: $CACHE_ROOT/install-*.log)"; flock 8; }
  damage=
  if [ -f "$CACHE/.complete" ]; then
    damage=$(install_damage "$CACHE" 2>/dev/null) || {
      status=$?
      [ "$status" -le 128 ] || exit "$status"
      damage="its own package.json"
    }
    [ -z "$damage" ] || echo "the installed packages in $CACHE are damaged (missing $damage), npm run inside server/? installing them again"
  fi
  if [ ! -f "$CACHE/.complete" ] || [ -n "$damage" ]; then
    log="$CACHE_ROOT/install-$KEY.log"
    echo "installing the server's packages into $CACHE (once per machine, about 5 minutes; log: $log)"
    rm -rf "$CACHE.part"
    mkdir -p "$CACHE.part"
    cp package.json package-lock.json "$CACHE.part/"
    : > "$log"
    # Each step says what it does first: together they take minutes.
    step() {
      echo "  $1"
      local status=0
      (cd "$CACHE.part" && shielded "${@:2}") >> "$log" 2>&1 || status=$?
      [ "$status" -le 128 ] || exit "$status"
      [ "$status" = 0 ] || { tail -n 30 "$log" >&2; exit 1; }
    }
    # No install scripts: sharp would download native libraries and nothing
    # but the npm registry is reachable; better-sqlite3 is built from source.
    step "npm ci: fetching and unpacking the packages" \
      env STRAPI_TELEMETRY_DISABLED=true npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    step "building better-sqlite3 from source (a C++ compile, the longest step)" \
      env npm_config_build_from_source=true npm rebuild better-sqlite3 --nodedir=/usr --loglevel=error
    step "checking the installed packages" node "$HERE/operator/install-check.js" write "$CACHE.part"
    rm -rf "$CACHE"
    mv "$CACHE.part" "$CACHE"
    touch "$CACHE/.complete"
  fi
) 8>"$CACHE_ROOT/.lock" || { ended_by_signal "the install of the server's packages (log: $CACHE_ROOT/install-$KEY.log)" $?; exit 1; }
}

# The checkout's link into the install; a start makes it once a running
# server is stopped. npm run inside server/ may have put a folder of its own
# in the link's place.
link_install() {
  if [ -e node_modules ] && [ ! -L node_modules ]; then
    echo "server/node_modules is a folder, not the link into $CACHE: removing it (do not run npm inside server/)"
    rm -rf node_modules
  fi
  ln -sfn "$CACHE/node_modules" node_modules
}
if [ "$install_only" = 1 ]; then
  link_install
  # The start's signal library too (built once, into the cache).
  # shellcheck source=operator/server-node.sh
  . "$HERE/operator/server-node.sh"
  # A server under a unit (run.sh --foreground left server.foreground) is restarted by systemd.
  if [ -e "$STATE/server.foreground" ]; then
    echo "the packages are installed in $CACHE; the next start (systemctl restart 'lumivane@*' for the units) takes them"
  else
    echo "the packages are installed in $CACHE; the next start (run.sh --restart beside a running server) takes them"
  fi
  exit 0
fi

# A fresh start over builds is refused before anything is stopped or
# removed; looked at again below, once the server is stopped.
fresh_sqlite() { shielded node "$HERE/operator/fresh.js" sqlite "$CACHE/node_modules" "$STATE/data.db" "$replace"; }
FRESH_STEP="the look at the builds a fresh start would remove (operator/fresh.js)"
if [ "$fresh" = 1 ] && [ "$shared_db" = 0 ]; then
  fresh_sqlite >/dev/null || { ended_by_signal "$FRESH_STEP" $?; exit 1; }
fi

# The running server stopped cleanly (its requests in work answered).
if [ -n "$stop_after_install" ]; then
  "$HERE/stop.sh" "$stop_after_install" || exit 1
  if port_taken; then
    echo "port $PORT is taken by another program: not starting the server (set LUMIVANE_SERVER_PORT)" >&2
    exit 1
  fi
fi
# What it runs on recorded only once the file it read is on the disk: a
# rewrite (a shell's >, an editor's) lost by a power cut after this start
# would leave the record naming settings the file no longer holds.
if [ -n "${RECORD:-}" ]; then
  flush=("$STATE")
  [ ! -e "$SETTINGS" ] || flush=("$SETTINGS" "$STATE")
  if ! sync -- "${flush[@]}"; then
    echo "cannot flush $SETTINGS and its folder to the disk: not starting the server" >&2
    exit 1
  fi
  taken=$(shielded node "$HERE/operator/settings.js" taken "$SETTINGS") || { ended_by_signal "the list of the settings taken from $SETTINGS (operator/settings.js taken)" $?; exit 1; }
  record=$(shielded node "$HERE/operator/settings.js" record) || { ended_by_signal "the record of this start's settings (operator/settings.js record)" $?; exit 1; }
  printf '%s\n' "$taken" | write_whole "$RECORD.taken"
  printf '%s\n' "$record" | write_whole "$RECORD"
fi

link_install

# The server seeds the demo only into a database that never held a build or
# a video, and logs whether it did (the "demo content:" line shown below).
export LUMIVANE_SEED=$demo

if [ "$shared_db" = 1 ]; then
  if [ "$foreground" = 1 ]; then
    : > "$STATE/server.foreground"
  elif [ "$cluster_only" = 0 ]; then
    rm -f "$STATE/server.foreground"
  fi
  # The folder's own cluster: from now on bare commands act on it there,
  # unless an SQLite database there stays theirs (operator/data-dir.sh).
  [ "$local_pg" = 0 ] || record_postgres "$STATE" || exit 1
  exec "$HERE/operator/run-shared.sh" "$fresh" "$local_pg" "$instances" "$PG_MAX_CONNECTIONS" "$foreground" "$replace"
fi

# The folder's lock, held from here by the server process (inherited) for
# its whole life: a server of another checkout, or one whose PID file is
# gone, holds it, and nothing below touches its database.
hold_lock "$STATE/server.lock" -x || exit 1

# A restore killed outright leaves its new database (a copy's size) beside
# data.db: removed, said so, unless a restore at work holds its lock.
if compgen -G "$STATE/.data.db.restore-*" >/dev/null; then
  shielded node "$HERE/operator/restore-sqlite.js" --leftovers || { ended_by_signal "the look for a restore's leftovers (operator/restore-sqlite.js)" $?; exit 1; }
fi

# A fresh database starts its ids anew too: the demo content links ids 1 to 26.
# Its WAL goes with it: left beside a new file it would be read into it.
if [ "$fresh" = 1 ]; then
  removed=$(fresh_sqlite) || {
    ended_by_signal "$FRESH_STEP" $?
    [ -z "$stop_after_install" ] || echo "builds came while the server stopped; it stays stopped: server/run.sh starts it on the database as it is" >&2
    exit 1
  }
  rm -f "$STATE/data.db" "$STATE/data.db-journal" "$STATE/data.db-wal" "$STATE/data.db-shm" "$STATE/data.db.ids"
  [ -z "$removed" ] || echo "$removed"
fi

# shellcheck source=operator/server-node.sh
. "$HERE/operator/server-node.sh"
export PORT NODE_ENV=production
export DATABASE_FILENAME="$STATE/data.db"
secrets=$(new_secrets 6) || { ended_by_signal "the making of the server's secrets" $?; exit 1; }
read -r key1 key2 API_TOKEN_SALT ADMIN_JWT_SECRET TRANSFER_TOKEN_SALT JWT_SECRET <<<"$secrets"
export APP_KEYS="$key1,$key2" API_TOKEN_SALT ADMIN_JWT_SECRET TRANSFER_TOKEN_SALT JWT_SECRET
export STRAPI_TELEMETRY_DISABLED=true STRAPI_DISABLE_UPDATE_NOTIFICATION=true STRAPI_HIDE_STARTUP_MESSAGE=true
export LUMIVANE_ACCESS_TOKEN
# Links in the seeded records: behind a proxy, set its address here.
export LUMIVANE_PUBLIC_URL=${LUMIVANE_PUBLIC_URL:-http://127.0.0.1:$PORT}

# In the foreground the process is this one (its PID the service manager's),
# and what it prints goes to its own output, each entry cut as in the log.
# server.foreground tells restore.sh not to start it again in its stead.
if [ "$foreground" = 1 ]; then
  write_pid "$STATE/server.pid" "$$"
  echo "$PORT" > "$STATE/server.port"
  : > "$STATE/server.foreground"
  echo "starting the server in the foreground on $REACH_URL_HOST:$PORT (pid $$)"
  export LUMIVANE_LOG_FILE=-
  LD_PRELOAD=$SERVER_PRELOAD exec node "${SERVER_NODE[@]}" node_modules/@strapi/strapi/bin/strapi.js start < /dev/null 6>&-
fi

# Everything the process prints goes to the log through a transport that
# rotates it by size (src/lib/log/log-to-file.js); server.out keeps only what node
# itself prints before that is in place or as it dies.
LOG="$STATE/server.log" OUT="$STATE/server.out"
rm -f "$STATE/server.foreground"
[ -f "$OUT" ] && mv -f "$OUT" "$OUT.1"
log_from=$(stat -c %s "$LOG" 2>/dev/null || echo 0)
echo "---- $(date -u +%Y-%m-%dT%H:%M:%SZ) start on port $PORT" >> "$LOG"
# Not through nohup: all it did was ignore HUP, ignored already, and the
# library, loaded into nohup too, left each signal at its default across
# nohup's exec of node.
server_background "$LOG" "$OUT"
pid=$server_pid
write_pid "$STATE/server.pid" "$pid"
echo "$PORT" > "$STATE/server.port"

# Why a start failed: what this start printed (server.out has all of it up
# to a MiB, the log only once its file was open), else the log's end.
start_output() {
  if [ -s "$OUT" ]; then
    tail -n 40 "$OUT"
  else
    tail -n 40 "$LOG"
  fi
}

# ---- wait until it answers, and make sure it is this one ----
answering_is_ours() {
  kill -0 "$1" 2>/dev/null || return 1
  # Without ss (or without its process column) the port check above and the
  # live process are all we know.
  command -v ss >/dev/null || return 0
  local listeners
  listeners=$(ss -ltnpH "sport = :$PORT" 2>/dev/null || true)
  grep -q "pid=$1," <<<"$listeners" && return 0
  ! grep -q "pid=" <<<"$listeners"
}
echo "waiting for the server to answer at http://$REACH_URL_HOST:$PORT/api/version (pid $pid, up to 120 s)"
for _ in $(seq 1 240); do
  if ! kill -0 "$pid" 2>/dev/null; then
    if reason=$(out_of_memory "$OUT"); then
      echo "the server ran out of memory while starting ($reason): $memory_advice" >&2
    else
      ended=$(server_ended)
      echo "the server stopped while starting${ended:+, ended by $ended} (log $LOG):" >&2
      start_output >&2 || true
    fi
    rm -f "$STATE/server.pid"
    exit 1
  fi
  # Bounded: a process that has stopped reading would hold an unbounded curl for ever.
  if curl -fs --connect-timeout 2 --max-time 5 -o /dev/null "http://$REACH_URL_HOST:$PORT/api/version"; then
    if ! answering_is_ours "$pid"; then
      echo "another program answers on port $PORT, not the server started here: stopping ours (pid $pid)" >&2
      kill "$pid" 2>/dev/null || true
      rm -f "$STATE/server.pid"
      exit 1
    fi
    echo "server up at http://$REACH_URL_HOST:$PORT (pid $pid, log $STATE/server.log)"
    [ "$demo" = 0 ] || demo_said "$LOG" "$log_from"
    exit 0
  fi
  sleep 0.5
done
echo "the server did not answer within 120 s (log $LOG):" >&2
start_output >&2 || true
kill "$pid" 2>/dev/null || true
rm -f "$STATE/server.pid"
exit 1
