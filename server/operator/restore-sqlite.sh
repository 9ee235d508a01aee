#!/usr/bin/env bash
# server/operator/restore-sqlite.sh [--replace-links] [--lost-machine] FILE — puts the content
# of a copy written by server/backup.sh in place of data.db's in the data
# folder: its rows read into a new file made from the live database's own
# definitions and checked first, then a running server stopped, the new file
# renamed into place and the server started again on its port with the
# environment it ran with; the id mark (data.db.ids) kept
# (operator/restore-sqlite.js). server/restore.sh runs it.
set -euo pipefail
# FILE is taken from where it was run, not from server/.
HERE=$(cd "$(dirname "$0")/.." && pwd)
umask 077
command -v node >/dev/null || { echo "the restore needs Node.js 18 to 22" >&2; exit 1; }
[ -e "$HERE/node_modules/better-sqlite3" ] || { echo "the server's packages are not installed here: run server/run.sh once" >&2; exit 1; }
exec node "$HERE/operator/restore-sqlite.js" "$@"
