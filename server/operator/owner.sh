# Sourced by run.sh, stop.sh, backup.sh, restore.sh and content.sh.
# A command run as a user other than the data folder's owner (root for a
# first start, then the service's user) wrote files the other could not
# read, and stopped later on a raw "Permission denied" deep inside.
#
# owner_fault COMMAND PATH WHAT — one line and status 1 when PATH exists
# and is another user's (WHAT: how to name it). The advice keeps the folder
# the user's the server runs as: given to root, the unit (its own user) met
# every write refused. Root's, it goes back to this user, which a command
# run as root took it from; another user's, the command runs as that one.
owner_fault() {
  local command=$1 path=$2 what=$3 me owner
  [ -e "$path" ] && [ ! -O "$path" ] || return 0
  me=$(id -un) owner=$(stat -c %U "$path")
  if [ "$owner" = root ]; then
    echo "$command runs as $me, but $what $path is root's (a command run as root?): give it back to $me (as root: chown -R $me $path)" >&2
  elif [ "$(id -u)" = 0 ]; then
    echo "$command runs as root, but $what $path is $owner's: run it as $owner (sudo -u $owner $command ...): given to root, $owner could no longer write it" >&2
  else
    echo "$command runs as $me, but $what $path is $owner's: run it as $owner (sudo -u $owner $command ...), or, when the server runs as $me, give it to $me (as root: chown -R $me $path)" >&2
  fi
  return 1
}

# room_fault PATH — one line and status 1 when a MiB cannot be written in
# the folder PATH (a full disk, a read-only one, a failing one): run.sh
# said so only as a write error of the shell's in the middle of its work.
room_fault() {
  local probe="$1/.room-check" error
  if error=$( { head -c 1048576 /dev/zero > "$probe"; } 2>&1 ); then
    rm -f "$probe"
    return 0
  fi
  rm -f "$probe"
  echo "no room to write in the data folder $1 (${error##*: }; $(df -Ph "$1" 2>/dev/null | awk 'NR == 2 { print $4 " free on " $6 }')): free some space there, then start again" >&2
  return 1
}
