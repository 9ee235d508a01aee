#!/usr/bin/env bash
# server/restore.sh [--postgres] FILE — puts a copy written by backup.sh back
# into the database run.sh uses: with --postgres run.sh's own cluster, with
# DATABASE_CLIENT=postgres (DATABASE_URL or DATABASE_HOST/...) one run
# elsewhere, beside the running processes (scripts/restore-postgres.sh);
# otherwise SQLite (scripts/restore-sqlite.sh).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--postgres" ] || [ "${DATABASE_CLIENT:-sqlite}" = "postgres" ]; then
  exec "$HERE/scripts/restore-postgres.sh" "$@"
fi
if [ -x "$HERE/scripts/restore-sqlite.sh" ]; then
  exec "$HERE/scripts/restore-sqlite.sh" "$@"
fi
echo "on SQLite: stop the server, put the copy in place of server/.tmp/data.db and start it again (server/README.md, Data and backup)" >&2
exit 1
