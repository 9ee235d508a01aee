#!/usr/bin/env bash
# server/stop.sh — stops the server that run.sh started, by its recorded PID.
set -euo pipefail
cd "$(dirname "$0")"
PIDFILE=.tmp/server.pid
[ -f "$PIDFILE" ] || { echo "no server started by run.sh"; exit 0; }
pid=$(cat "$PIDFILE")
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
fi
rm -f "$PIDFILE"
echo "server stopped"
