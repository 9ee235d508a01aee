#!/usr/bin/env bash
# in-keyring-session.sh TEST-BINARY [ARGS...] — runs a keychain test against a
# real secret service: a private D-Bus session with gnome-keyring's secrets
# component, unlocked, in throw-away folders. Outside CI a machine without
# them skips (exit 77); in CI that is a failure.
set -uo pipefail

skip_or_fail() {
  if [ "${CI:-}" = "true" ]; then
    echo "keyring test: $1" >&2
    exit 1
  fi
  echo "keyring test skipped: $1"
  exit 77
}

if [ "${1:-}" != "--inside" ]; then
  missing=()
  for tool in dbus-run-session dbus-send gnome-keyring-daemon timeout; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] || skip_or_fail "missing ${missing[*]} (./dev.sh build installs them)"
  # Never hangs: the whole session has a deadline.
  exec timeout -k 5 60 dbus-run-session -- bash "$0" --inside "$@"
fi
shift

scratch=$(mktemp -d)
keyring_pid=""
cleanup() {
  if [ -n "$keyring_pid" ]; then
    kill "$keyring_pid" 2>/dev/null
    wait "$keyring_pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config \
  XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The password on stdin creates and unlocks the login keyring. The daemon's
# output goes to a file so it cannot hold the test's output open.
start_keyring() {
  printf 'lumivane' | "$1" --foreground --unlock --components=secrets >>"$scratch/keyring.log" 2>&1 &
  keyring_pid=$!
  for _ in $(seq 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
      return 0
    fi
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$keyring_pid" 2>/dev/null
  wait "$keyring_pid" 2>/dev/null
  keyring_pid=""
  return 1
}

daemon=$(command -v gnome-keyring-daemon)
# A container whose bounding set lacks the daemon's file capability
# (cap_ipc_lock) refuses to start it; a copy carries no capability.
if ! start_keyring "$daemon"; then
  cp "$daemon" "$scratch/gnome-keyring-daemon"
  start_keyring "$scratch/gnome-keyring-daemon" || {
    cat "$scratch/keyring.log" >&2
    skip_or_fail "the secret service did not start"
  }
fi

LUMIVANE_KEYRING_SESSION=1 "$@"
status=$?
exit $status
