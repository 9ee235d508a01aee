# Sourced by run.sh, stop.sh, operator/run-shared.sh, bench.sh and dev.sh,
# with the data folder's rule (data_dir).
# shellcheck source=data-dir.sh
. "$(dirname "${BASH_SOURCE[0]}")/data-dir.sh"
#
# A recorded PID is trusted only while it is still the process recorded: a
# PID file outlives a reboot or a crash, and its number may by then belong to
# any program, which a stop would signal and a start would take for a server
# already running.

# Whether a server serves a data folder is the folder's to say, not the
# checkout's: each server process holds a lock on a file there for its whole
# life (server.lock for the SQLite server, held alone; servers.lock shared by
# the processes of run.sh --postgres), taken by run.sh / run-shared.sh and
# inherited by node, so that it goes only when the last process serving the
# folder ends, however it ends. A second checkout, or a command run from
# anywhere, sees it; a PID file alone (removed, copied, linked to another
# folder's) does not say.

# lock_of FILE — the lock the process of the PID file FILE holds, beside it.
lock_of() {
  case "$(basename "$1")" in
    server.pid) echo "$(dirname "$1")/server.lock" ;;
    server-*.pid) echo "$(dirname "$1")/servers.lock" ;;
  esac
}

# hold_lock FILE -x|-s — takes FILE's lock on descriptor 7, which the server
# process started next inherits (and every command this shell runs until
# then). Status 1, said on stderr, when a server holds it; 2 when it cannot
# be taken. A moment's wait: a command's look at it takes it for an instant.
hold_lock() {
  if [ -L "$1" ] || { [ -e "$1" ] && [ ! -f "$1" ]; }; then
    echo "$1 is not a regular file (a symlink?): not followed; remove it, then start again" >&2
    return 2
  fi
  exec 7>>"$1" || return 2
  flock -w 3 "$2" 7 && return 0
  exec 7>&-
  echo "a server of this data folder runs, or a restore is at work there: it holds $1 (pid $(lock_holders "$1" | paste -sd, - | sed 's/,/, /g;s/^$/unknown/'))" >&2
  return 1
}

# hold_start_lock STATE — a start under way holds a lock on the data folder
# itself (shared: the units of several ports start together) on descriptor
# 6 from its first steps until it has started what it starts, and stop.sh
# waits for it: a start's PID files come seconds later, and a stop that
# found none before them left a server to come up after it said "no
# server". The folder, not a file in it: a start refused leaves nothing
# there. The server and the cluster never hold it (their starts close it).
# run.sh takes it at its top, before anything else it runs; this takes it
# when that could not. Status 1, said, when it cannot be taken.
hold_start_lock() {
  if [ -e /dev/fd/6 ] && [ /dev/fd/6 -ef "$1" ]; then
    return 0
  fi
  exec 6<"$1" || return 1
  # Held alone only while a start makes the folder's token or secrets.
  flock -w 120 -s 6 && return 0
  exec 6<&-
  echo "the data folder $1 stays locked by another process (pid $(lock_holders "$1" | paste -sd, - | sed 's/,/, /g;s/^$/unknown/')): not starting" >&2
  return 1
}

# one_maker / not_alone — what a first start makes once per folder (the
# token, the shared secrets) is looked for and made with the start's lock
# held alone: two starts that both found none each made one and renamed it
# into place, and the server came up on a token nobody held. Waits for the
# other starts under way; a stop still sees this one, waiting or not.
one_maker() { [ ! -e /dev/fd/6 ] || flock -x 6; }
not_alone() { [ ! -e /dev/fd/6 ] || flock -s 6; }

# start_held STATE — succeeds while a start holds STATE's lock or waits for
# it, as the kernel's list of locks says: a stop takes no lock to look, so
# two stops at once never take each other's look for a start.
start_held() {
  local dev ino key
  set -- "$1" $(stat -c '%d %i' -- "$1" 2>/dev/null)
  [ $# = 3 ] || return 1
  dev=$2 ino=$3
  # st_dev as the kernel prints it there: major:minor in hex.
  key=$(printf '%02x:%02x:%s' $((((dev >> 8) & 0xfff) | ((dev >> 32) & ~0xfff))) $(((dev & 0xff) | ((dev >> 12) & ~0xff))) "$ino")
  grep -q -- " $key " /proc/locks 2>/dev/null
}

# lock_state FILE — "held" (a process holds it), "free" (none, or no such
# file: no server ever held it) or "unknown" (it cannot be opened).
lock_state() {
  [ -e "$1" ] || [ -L "$1" ] || { echo free; return; }
  if [ -L "$1" ] || [ ! -f "$1" ]; then
    echo unknown
    return
  fi
  local status=0
  flock -n -E 75 -x "$1" true 2>/dev/null || status=$?
  case $status in
    0) echo free ;;
    75) echo held ;;
    *) echo unknown ;;
  esac
}

# holds_lock PID FILE — succeeds when process PID holds a lock on FILE
# (its fdinfo names one on a descriptor open on FILE), or on the file of
# that name removed while it ran (a new one made since is no server's yet).
# Files and folders are compared by device and inode (-ef): the folder
# reached by a bind mount, a symlink or another name since a rename is
# the same folder, though /proc names it otherwise.
holds_lock() {
  local info fd gone
  while IFS= read -r info; do
    fd="/proc/$1/fd/${info##*/}"
    [ "$fd" -ef "$2" ] && return 0
    gone=$(readlink "$fd" 2>/dev/null) || continue
    [ "${gone% (deleted)}" != "$gone" ] || continue
    gone=${gone% (deleted)}
    [ "${gone##*/}" = "$(basename -- "$2")" ] && [ "${gone%/*}" -ef "$(dirname -- "$2")" ] && return 0
  done < <(grep -l '^lock:.*FLOCK' "/proc/$1/fdinfo/"* 2>/dev/null)
  return 1
}

# lock_holders FILE — the PIDs (one a line) of the processes this user may
# look into that hold FILE's lock.
lock_holders() {
  local ino fdinfo pid
  ino=$(stat -c %i -- "$1" 2>/dev/null) || return 0
  { grep -l "^lock:.*FLOCK .*:$ino " /proc/[0-9]*/fdinfo/* 2>/dev/null || true; } | while IFS= read -r fdinfo; do
    pid=${fdinfo#/proc/}
    pid=${pid%%/*}
    if holds_lock "$pid" "$1"; then echo "$pid"; fi
  done | sort -nu
}

# folder_holders STATE SCOPES — the processes that have the data folder's
# database open, its lock files and data.db deleted or not (SCOPES, comma
# joined: sqlite, servers, cluster; operator/holders.js), one line each:
# PID, kind (server, cluster, postgres, other), what it has open, the words
# that name it, tab separated. This shell and what it started are left
# out: it may hold the lock it has just taken.
folder_holders() {
  command -v node >/dev/null || return 0
  shielded node "$(dirname "${BASH_SOURCE[0]}")/holders.js" "$1" "$2" "$$"
}
HOLDERS_STEP="the look for processes that hold the data folder's files (operator/holders.js)"

# said_holders — folder_holders' lines as the commands name them, comma
# joined: "pid 123 (a server: server.lock removed while it runs, ...)".
said_holders() {
  awk -F'\t' '{ printf "%s%s", (NR > 1 ? ", " : ""), $4 } END { if (NR) print "" }'
}

# write_pid FILE PID — FILE holds PID, written anew: a symlink or another
# folder's file in its place is replaced, never written through.
write_pid() {
  printf '%s\n' "$2" > "$1.part-$$" && mv -fT "$1.part-$$" "$1"
}

# pid_file_fault FILE — why FILE may not be read as a PID file (a symlink,
# not a regular file, another user's), or nothing. A link to another data
# folder's file would name that folder's server.
pid_file_fault() {
  if [ -L "$1" ]; then
    echo "$1 is a symlink (to $(readlink -- "$1")), not a PID file run.sh wrote: not followed"
  elif [ -e "$1" ] && [ ! -f "$1" ]; then
    echo "$1 is not a regular file: not read"
  elif [ -e "$1" ] && [ "$(basename "$1")" != postmaster.pid ] && [ ! -O "$1" ]; then
    echo "$1 is $(stat -c %U -- "$1")'s, not $(id -un)'s, who runs the server here: not read"
  fi
}

# pid_state SERVER_DIR FILE — prints "ours", "gone" (no such process, or a
# zombie waiting to be reaped), "other" (alive, but not what the file
# names; "unknown" when the data folder cannot be named) or "unsafe" (no
# PID file to read: pid_file_fault). server*.pid names a node process that
# runs the framework's entry file and holds the lock of the PID file's
# folder (lock_of), whichever checkout started it; a server of a run.sh
# from before that lock, holding none, is known as then, by running from
# SERVER_DIR. pg/cluster.pid (and the cluster's own postmaster.pid) names
# the postmaster of the cluster run-shared.sh keeps in the data folder.
pid_state() {
  local dir=$1 file=$2 pid args data state
  [ -z "$(pid_file_fault "$file")" ] || { echo unsafe; return; }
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
      # The postmaster works in its data folder: known by device and inode
      # (its folder, else its -D), whatever name it was started by or is
      # reached by here (a symlink, a bind mount, a rename since).
      if [ "$(basename "$(head -1 <<<"$args")")" = postgres ] && [ -d "$data" ] &&
        { [ "/proc/$pid/cwd" -ef "$data" ] || [ "$(awk 'said == "-D" { print; exit } { said = $0 }' <<<"$args")" -ef "$data" ]; }; then
        echo ours
        return
      fi
      ;;
    *)
      if [ "$(basename "$(head -1 <<<"$args")")" = node ] &&
        grep -qx 'node_modules/@strapi/strapi/bin/strapi\.js' <<<"$args" &&
        { holds_lock "$pid" "$(lock_of "$file")" ||
          { [ -z "$(find "/proc/$pid/fd" -mindepth 1 \( -lname '*/server.lock' -o -lname '*/servers.lock' \) -print -quit 2>/dev/null)" ] &&
            [ "/proc/$pid/cwd" -ef "$dir" ]; }; }; then
        echo ours
        return
      fi
      ;;
  esac
  echo other
}

# pid_ours SERVER_DIR FILE — succeeds when FILE names our live process. A
# file naming another program is removed, with a line saying so: a server
# of this folder holds its lock, so none is named by it. One that is no PID
# file to read is left as it is, said so.
pid_ours() {
  case "$(pid_state "$1" "$2")" in
    ours) return 0 ;;
    other)
      echo "$2 named process $(head -1 "$2" | head -c 32 | tr -d '[:space:]'), which is no longer ours: ignored and removed" >&2
      rm -f "$2"
      ;;
    unsafe) echo "$(pid_file_fault "$2"); left as it is" >&2 ;;
  esac
  return 1
}
