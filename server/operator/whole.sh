# Sourced through operator/data-dir.sh by every command: how a command
# writes a file that a later start or restore reads (the token, the
# folder's database record, the cluster's settings and password, the shared
# secrets, the settings a server ran with). Written in place, such a file
# is empty or ends in NUL bytes on the disk a power cut leaves when its
# data had not reached it yet, and the next start reads that.

# write_whole FILE [RUNNER...] — FILE's new content from stdin, on the disk
# whole or not at all: written to a file of its own beside FILE, flushed,
# renamed onto FILE, and the folder flushed. RUNNER (run-shared.sh's as_pg)
# runs the steps as the user that owns the folder. Non-zero, the part
# removed, when a step fails (a full disk) or stdin brought nothing: each of
# these files holds something, and what should have made it failed.
write_whole() {
  local file=$1
  shift
  "$@" sh -c 'part="$1.part-$$"
if cat > "$part" && [ -s "$part" ] && sync -- "$part" && mv -fT -- "$part" "$1" && sync -- "$(dirname -- "$1")"; then exit 0; fi
rm -f -- "$part"
echo "could not write $1 whole (a full disk?)" >&2
exit 1' - "$file"
}

# torn_fault FILE — why FILE, once written whole, cannot be what a command
# wrote: "is empty" or "holds NUL bytes" (a write a power cut or a full disk
# cut short), or nothing. RUNNER as for write_whole.
torn_fault() {
  local file=$1 size
  shift
  size=$("$@" stat -L -c %s -- "$file") || { echo "cannot be read"; return; }
  if [ "$size" = 0 ]; then
    echo "is empty"
  elif [ "$("$@" sh -c 'tr -d "\000" < "$1" | wc -c' - "$file")" != "$size" ]; then
    echo "holds NUL bytes"
  fi
}
