#!/usr/bin/env bash
# server/copies.sh [--fewer-builds] FOLDER — the daily copies in FOLDER
# (the backup host's, fetched back) with their day, builds and newest build
# id, and on its own line the one to restore: the newest that opens and
# holds no fewer builds than the one before it (operator/copies.js).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null || { echo "copies.sh needs Node.js 18 to 22" >&2; exit 1; }
exec node "$HERE/operator/copies.js" "$@"
