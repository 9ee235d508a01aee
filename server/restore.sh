#!/usr/bin/env bash
# server/restore.sh [--postgres] [--replace-links] [--lost-machine] FILE — puts a copy written by backup.sh back
# into the database run.sh uses (its data folder LUMIVANE_DATA_DIR, else
# server/.tmp): with --postgres run.sh's own cluster, with
# DATABASE_CLIENT=postgres (DATABASE_URL or DATABASE_HOST/...) one run
# elsewhere, beside the running processes (operator/restore-postgres.sh);
# otherwise SQLite, the running server stopped and started again
# (operator/restore-sqlite.sh). The copy's content (builds, videos, version)
# replaces the server's; its own tables and token stay. A copy that would
# remove a live build (one it does not hold) or give a live share link
# another build is refused unless --replace-links. --lost-machine: the
# copy is all that is left of a machine that took uploads after it, whose
# ids are skipped so that their share links open nothing. With --postgres an
# SQLite copy is moved into PostgreSQL; moved into run.sh's cluster, the
# data folder serves PostgreSQL from then on (operator/moved.js).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# A data folder named as the node part would refuse it, said plainly.
# shellcheck source=operator/data-dir.sh
. "$HERE/operator/data-dir.sh"
STATE=$(data_dir "$HERE") || exit 2
# shellcheck source=operator/owner.sh
. "$HERE/operator/owner.sh"
owner_fault restore.sh "$STATE" "the data folder" || exit 1
command -v node >/dev/null || { echo "restore.sh needs Node.js 18 to 22" >&2; exit 1; }
# The settings the server runs with: its database is the one restored.
load_settings "$HERE" "$STATE" || exit 2
# --postgres among the flags in any order (--replace-links --postgres FILE
# is not an SQLite restore); a folder moved into run.sh's cluster is
# restored there, as with --postgres.
postgres=0
for word in "$@"; do
  [ "$word" != --postgres ] || postgres=1
done
moved=$(moved_database "$STATE") || exit 2
[ -z "$moved" ] || [ "$postgres" = 1 ] || { set -- --postgres "$@"; postgres=1; }
if [ "$postgres" = 1 ] || [ "${DATABASE_CLIENT:-sqlite}" = "postgres" ]; then
  exec "$HERE/operator/restore-postgres.sh" "$@"
fi
# A folder run.sh --postgres started before it recorded so, and no SQLite
# database beside its cluster: say where the copy goes, not "start SQLite".
if [ ! -e "$STATE/data.db" ] && [ -e "$STATE/pg/password" ]; then
  echo "this data folder holds run.sh's PostgreSQL cluster ($STATE/pg) and no SQLite database: restore into the cluster with server/restore.sh --postgres $*; a start with server/run.sh --postgres records that the folder serves it, and bare commands then act on it. Nothing changed" >&2
  exit 1
fi
exec "$HERE/operator/restore-sqlite.sh" "$@"
