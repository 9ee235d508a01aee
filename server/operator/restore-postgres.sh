#!/usr/bin/env bash
# server/operator/restore-postgres.sh [--postgres] [--replace-links] [--lost-machine] FILE — puts the content of
# a copy written by server/backup.sh (a dump, or an SQLite copy to move)
# into run.sh's cluster (--postgres) or the PostgreSQL database the server's
# DATABASE_* settings name, beside its running processes: the copy's rows
# read as data and checked, then one transaction, the content's tables
# locked first, the lists' totals counted and the ids kept ahead in it
# (operator/restore-postgres.js).
# server/restore.sh runs it.
set -euo pipefail
# FILE is taken from where it was run, not from server/.
HERE=$(cd "$(dirname "$0")/.." && pwd)
umask 077
command -v node >/dev/null || { echo "the restore needs Node.js 18 to 22" >&2; exit 1; }
[ -e "$HERE/node_modules/pg" ] || { echo "the server's packages are not installed here: run server/run.sh once" >&2; exit 1; }
exec node "$HERE/operator/restore-postgres.js" "$@"
