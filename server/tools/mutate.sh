#!/usr/bin/env bash
# server/tools/mutate.sh [--list] [--tests T.test.js,...] [FILE[:FIRST-LAST]...] — the
# slips in the server's code its tests do not catch (StrykerJS, installed on
# first use outside the server's packages); see tools/mutate.js and
# DEVELOPING.md. A developer's tool: no operator command and no CI job runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -e node_modules ] || { echo "the server's packages are not installed here: run server/run.sh once" >&2; exit 1; }
exec node tools/mutate.js "$@"
