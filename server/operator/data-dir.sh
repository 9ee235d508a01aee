# Sourced by the operator's commands (through pidfile.sh): where the server's
# data lives. operator/data-dir.js decides the same for the node parts.
# shellcheck source=whole.sh
. "$(dirname "${BASH_SOURCE[0]}")/whole.sh"
# shellcheck source=helpers.sh
. "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
#
# data_dir SERVER_DIR — prints the data folder: LUMIVANE_DATA_DIR, else
# SERVER_DIR/.tmp (inside the checkout, where a git clean -fdx erases it).
# A relative LUMIVANE_DATA_DIR is refused (status 2, the reason on stderr):
# each command changes folder as it runs, and a start from cron or another
# shell would meet a new, empty folder rather than the server's data.
data_dir() {
  local dir=${LUMIVANE_DATA_DIR:-}
  if [ -z "$dir" ]; then
    printf '%s\n' "$1/.tmp"
    return 0
  fi
  if [ "${dir#/}" = "$dir" ]; then
    echo "LUMIVANE_DATA_DIR must be an absolute path, not $dir (as in LUMIVANE_DATA_DIR=/var/lib/lumivane)" >&2
    return 2
  fi
  # Written one way (no //, /./ or trailing /) wherever it is compared or hashed.
  realpath -ms -- "$dir"
}

# cluster_home_name SERVER_DIR DATA_DIR — the folder in the postgres user's
# home for run.sh's cluster when that user cannot reach DATA_DIR: one per
# data folder, so two never share a cluster and a new checkout of the same
# data folder finds its own. SERVER_DIR/.tmp keeps the name it had when it
# was the only data folder, keyed by the checkout, so that cluster is found.
# Keyed by the folder's resolved name: reached through a symlink or by a
# name with one in it, the folder is the same, and so is its cluster.
cluster_home_name() {
  local key=$2
  { [ "$2" = "$1/.tmp" ] || [ "$2" -ef "$1/.tmp" ]; } && key=$1
  key=$(realpath -e -- "$key" 2>/dev/null || printf '%s' "$key")
  printf 'lumivane-%s\n' "$(printf '%s' "$key" | sha256sum | cut -c1-16)"
}

# load_settings SERVER_DIR DATA_DIR — exports each setting of
# DATA_DIR/settings.env that the environment lacks (the environment goes
# first), so every command acts on the database the server was started with:
# a DATABASE_CLIENT=postgres kept only in the file is not a SQLite file to
# content.sh, backup.sh or restore.sh. A line it cannot take: status 2, its
# number said. Read twice so that a bad line stops the command before any
# setting is taken.
load_settings() {
  local file="$2/settings.env" setting
  [ -e "$file" ] || return 0
  local status=0
  shielded node "$1/operator/settings.js" load "$file" >/dev/null || status=$?
  ended_by_signal "reading $file (operator/settings.js)" "$status"
  [ "$status" = 0 ] || return 2
  while IFS= read -r -d '' setting; do
    # shellcheck disable=SC2163 # the word is NAME=VALUE
    export "$setting"
  done < <(shielded node "$1/operator/settings.js" load "$file")
  # Ended part-way, it gave some of the settings: the others would be
  # their defaults.
  wait $! || status=$?
  ended_by_signal "reading $file (operator/settings.js)" "$status"
  [ "$status" = 0 ] || return 2
}

# moved_database DATA_DIR — prints "postgres" when the data folder serves
# run.sh's cluster (DATA/database, written by the move of its SQLite content
# there, operator/moved.js, or by run.sh --postgres: record_postgres below),
# nothing otherwise. The folder then serves PostgreSQL whatever the
# command's flags, as with --postgres: SQLite files there are set aside or
# none, and one served or written again would hold neither the builds
# uploaded since nor their ids. So DATABASE_CLIENT=sqlite is refused there,
# and a record it cannot read too (status 2, why on stderr);
# operator/data-dir.js reads it the same way.
moved_database() {
  local file="$1/database" record
  [ -e "$file" ] || return 0
  record=$(head -c 64 -- "$file" 2>/dev/null) || { echo "cannot read $file, which names the data folder's database" >&2; return 2; }
  if [ "$record" != postgres ]; then
    # Removed there, a start would serve a new, empty SQLite database, its
    # ids from 1 again: a folder that serves PostgreSQL is said to.
    local serves
    serves=$(serves_postgres "$1")
    if [ -n "$serves" ]; then
      echo "$file names no database this server knows (it holds postgres once the folder serves run.sh's PostgreSQL cluster), and this folder serves PostgreSQL: $serves. Put postgres in it (echo postgres > $file); removed, a start would serve a new, empty SQLite database" >&2
    else
      echo "$file names no database this server knows (it holds postgres once the folder serves run.sh's PostgreSQL cluster): put postgres in it, or remove it if the folder serves SQLite" >&2
    fi
    return 2
  fi
  if [ "${DATABASE_CLIENT:-}" = sqlite ]; then
    echo "this data folder serves PostgreSQL ($file, written by run.sh --postgres or the move of its SQLite content there); its SQLite files, if any, are set aside as data.db.moved-to-postgres and are never used again: remove DATABASE_CLIENT=sqlite (from settings.env or the environment)" >&2
    return 2
  fi
  echo postgres
}

# serves_postgres DATA_DIR — why the folder serves run.sh's cluster whatever
# its record says, or nothing: a move set its SQLite files aside, or its
# cluster is there and no SQLite database beside it. data-dir.js alike.
serves_postgres() {
  if compgen -G "$1/data.db.moved-to-postgres*" >/dev/null; then
    echo "its SQLite files were set aside (data.db.moved-to-postgres...) once its content was moved into the cluster"
  elif [ -d "$1/pg" ] && [ ! -e "$1/data.db" ]; then
    echo "its cluster is in $1/pg, with no SQLite database beside it"
  fi
}

# record_postgres DATA_DIR — run.sh starting the folder's own cluster: the
# folder serves it from now on (DATA/database, as a move records it), so
# every bare command acts on PostgreSQL there. Not beside an SQLite
# database (data.db) nor DATABASE_CLIENT=sqlite, which stay what bare
# commands act on, said on stderr: the move starts the cluster beside the
# SQLite server it then copies, and records it once the content is in.
record_postgres() {
  local file="$1/database"
  [ ! -e "$file" ] || return 0
  if [ -e "$1/data.db" ]; then
    echo "this data folder holds an SQLite database ($1/data.db), which run.sh, backup.sh, content.sh and restore.sh go on acting on without --postgres: give them --postgres for this cluster, or move the SQLite content into it (README.md#to-postgresql), after which the folder serves PostgreSQL alone" >&2
    return 0
  fi
  if [ "${DATABASE_CLIENT:-}" = sqlite ]; then
    echo "DATABASE_CLIENT=sqlite: run.sh, backup.sh, content.sh and restore.sh go on acting on SQLite in this data folder without --postgres" >&2
    return 0
  fi
  printf 'postgres\n' | write_whole "$file" || {
    echo "cannot write $file, which names the data folder's database" >&2
    return 1
  }
  echo "this data folder serves PostgreSQL from now on ($file): run.sh, stop.sh, backup.sh, content.sh and restore.sh act on its cluster without --postgres"
}
