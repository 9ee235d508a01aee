# Sourced by run.sh, stop.sh, operator/run-shared.sh, bench.sh and dev.sh,
# with the data folder's rule (data_dir).
# shellcheck source=data-dir.sh
. "$(dirname "${BASH_SOURCE[0]}")/data-dir.sh"
#
# A recorded PID is trusted only while it is still the process recorded: a
# PID file outlives a reboot or a crash, and its number may by then belong to
# any program, which a stop would signal and a start would take for a server
# already running.

# pid_state SERVER_DIR FILE — prints "ours", "gone" (no such process, or a
# zombie waiting to be reaped) or "other" (alive, but not what the file
# names; "unknown" when the data folder cannot be named). server*.pid names a node process that runs the framework's entry
# file from SERVER_DIR; pg/cluster.pid (and the cluster's own postmaster.pid)
# the postmaster of the cluster run-shared.sh keeps in the data folder.
pid_state() {
  local dir=$1 file=$2 pid args data state
  pid=$(head -1 "$file" 2>/dev/null | head -c 32 | tr -d '[:space:]')
  [[ "$pid" =~ ^[1-9][0-9]{0,9}$ ]] || { echo gone; return; }
  if [ ! -r "/proc/$pid/stat" ] || [ "$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)" = Z ]; then
    echo gone
    return
  fi
  # Errors redirected before the file is opened: quiet when the process ends meanwhile.
  args=$(tr '\0' '\n' 2>/dev/null < "/proc/$pid/cmdline") || true
  case "$(basename "$file")" in
    cluster.pid | postmaster.pid)
      # The commands refuse a data folder they cannot name before they get here.
      state=$(data_dir "$dir") || { echo unknown; return; }
      data="$(cat "$state/pg/cluster-home" 2>/dev/null || echo "$state/pg")/data"
      if [ "$(basename "$(head -1 <<<"$args")")" = postgres ] && grep -qxF -- "$data" <<<"$args"; then
        echo ours
        return
      fi
      ;;
    *)
      if [ "$(basename "$(head -1 <<<"$args")")" = node ] &&
        grep -qx 'node_modules/@strapi/strapi/bin/strapi\.js' <<<"$args" &&
        [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$(cd "$dir" && pwd -P)" ]; then
        echo ours
        return
      fi
      ;;
  esac
  echo other
}

# pid_ours SERVER_DIR FILE — succeeds when FILE names our live process. A
# file naming another program is removed, with a line saying so.
pid_ours() {
  case "$(pid_state "$1" "$2")" in
    ours) return 0 ;;
    other)
      echo "$2 named process $(head -1 "$2" | head -c 32 | tr -d '[:space:]'), which is no longer ours: ignored and removed" >&2
      rm -f "$2"
      ;;
  esac
  return 1
}
