#!/usr/bin/env bash
# server/backup.sh [--postgres] FILE — a copy of the database run.sh uses
# (data.db in the data folder, LUMIVANE_DATA_DIR or server/.tmp; --postgres
# its own cluster; DATABASE_CLIENT=postgres with DATABASE_URL or
# DATABASE_HOST/... one run elsewhere) into FILE, private,
# while the server runs and players upload. The copy takes FILE's name only
# once whole and checked; a failure says why, exits non-zero and leaves FILE
# as it was (operator/backup.js). PostgreSQL needs pg_dump (postgresql-client).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
umask 077
# A data folder named as the node part would refuse it, said plainly.
# shellcheck source=operator/data-dir.sh
. "$HERE/operator/data-dir.sh"
STATE=$(data_dir "$HERE") || exit 2
# shellcheck source=operator/owner.sh
. "$HERE/operator/owner.sh"
owner_fault backup.sh "$STATE" "the data folder" || exit 1
command -v node >/dev/null || { echo "backup.sh needs Node.js 18 to 22" >&2; exit 1; }
# The settings the server runs with: its database is this command's.
load_settings "$HERE" "$STATE" || exit 2
if [ ! -e "$HERE/node_modules/better-sqlite3" ] || [ ! -e "$HERE/node_modules/pg" ]; then
  echo "the server's packages are not installed here: run server/run.sh once" >&2
  exit 1
fi
# FILE is taken from where the command is run.
exec node "$HERE/operator/backup.js" "$@"
