#!/usr/bin/env bash
# server/content.sh [--postgres] COMMAND … — the operator's content: the
# recommended videos, and the builds marked verified or official, added,
# changed, removed and listed in the database run.sh uses (data.db in the
# data folder, LUMIVANE_DATA_DIR or server/.tmp; --postgres its own cluster;
# DATABASE_CLIENT=postgres with DATABASE_URL or DATABASE_HOST/... one run
# elsewhere), whether the server runs or not. The app sees a change on its
# next list. Local access only: nothing goes over
# HTTP. `server/content.sh help` lists the commands (operator/content.js).
set -euo pipefail
cd "$(dirname "$0")"
umask 077
# A data folder named as the node part would refuse it, said plainly.
# shellcheck source=operator/data-dir.sh
. "$PWD/operator/data-dir.sh"
STATE=$(data_dir "$PWD") || exit 2
# shellcheck source=operator/owner.sh
. "$PWD/operator/owner.sh"
owner_fault content.sh "$STATE" "the data folder" || exit 1
command -v node >/dev/null || { echo "content.sh needs Node.js 18 to 22" >&2; exit 1; }
# The settings the server runs with: its database is this command's.
load_settings "$PWD" "$STATE" || exit 2
if [ ! -e node_modules/better-sqlite3 ] || [ ! -e node_modules/pg ]; then
  echo "the server's packages are not installed here: run server/run.sh once" >&2
  exit 1
fi
exec node operator/content.js "$@"
