#!/usr/bin/env bash
# server/offsite.sh [MOST_MB] — the backup host's side of the daily job: the
# forced command of the servers' keys in its account's authorized_keys
# (command="/usr/local/bin/lumivane-offsite",restrict), which sshd runs
# whatever the client asks (SSH_ORIGINAL_COMMAND). The key sends a copy and
# reads the copies back, nothing else. This host names each copy by its own
# clock and keeps history on its own schedule: a send never removes,
# replaces or pushes out a kept copy, so a server lost, emptied or in an
# intruder's hands takes none of them. One send takes at most MOST_MB
# (2048 by default) on the disk, checked before it is kept.
#
#   true     reached
#   days     the copies kept, a line each (DAY/ or DAY.N/ for a day's Nth)
#   fresh    fails, saying so, when no copy was kept in the last 26 hours
#   rsync --server --sender ...   every copy read back
#   rsync --server ...            a copy sent, apart (never over a kept one)
#   keep     the copy sent kept under the day's name, flushed; prints the name
#
# The copies are in ~/lumivane, the only folder the key reads; what is
# being sent, the lock and the record of keeps beside it.
set -euo pipefail
umask 077
most_kb=$(( ${1:-2048} * 1024 ))
# A day holds the daily copy and the few a move or an operator adds by hand.
PER_DAY=3
# Kept: every copy of the newest 14 days that have one, and those of the
# first such day of each of the newest 8 weeks and 12 months. A day is
# this host's: the sender cannot make days pass, so daily sends push out
# nothing younger than two weeks, and the weeks and months stay behind.
DAILIES=14 WEEKLIES=8 MONTHLIES=12
FRESH_SECONDS=$((26 * 3600))

store=$HOME/lumivane
install -d -m 700 "$store"
cd "$HOME"
# One send or keep at a time: a keep never takes a half-received copy.
exec 8>.lumivane-lock
flock 8

refused() {
  echo "$*" >&2
  exit 1
}

# What .lumivane-part takes: its bytes as written and as stated (a sparse file
# counts whole), and its entries.
too_big() {
  local used stated entries
  used=$(du -sk .lumivane-part | cut -f1)
  stated=$(du -sk --apparent-size .lumivane-part | cut -f1)
  entries=$(find .lumivane-part | wc -l)
  [ "$used" -gt "$most_kb" ] || [ "$stated" -gt "$most_kb" ] || [ "$entries" -gt 64 ]
}

# rrsync receives into .lumivane-part; a send past the bound is ended and removed.
receive() {
  rm -rf .lumivane-part
  mkdir .lumivane-part
  ulimit -f $((most_kb))
  # A group of its own: rsync's receiver and generator are ended together,
  # and none of them writes on once .lumivane-part is removed.
  set -m
  rrsync -wo -no-del -munge "$HOME/.lumivane-part" <&0 &
  local pid=$! status=0 big=
  set +m
  # The sender gone mid-send (its ssh ended, sshd hangs up): nothing of it kept.
  trap 'kill -KILL -- -"$pid" 2>/dev/null; rm -rf .lumivane-part; exit 1' HUP INT TERM PIPE
  while kill -0 "$pid" 2>/dev/null; do
    if too_big; then
      kill -KILL -- -"$pid" 2>/dev/null || true
      big=1
      break
    fi
    sleep 0.2
  done
  wait "$pid" || status=$?
  while kill -0 -- -"$pid" 2>/dev/null; do sleep 0.1; done
  # A send cut short (past the bound, a lost connection) is no copy.
  if [ -n "$big" ] || [ "$status" != 0 ]; then
    rm -rf .lumivane-part
    [ -z "$big" ] || refused "refused: the copy sent takes more than $((most_kb / 1024)) MB on this host"
  fi
  return "$status"
}

prune() {
  local days weeks d k=0
  cd "$store"
  mapfile -t days < <(ls -d 2*/ 2>/dev/null | cut -c1-10 | sort -u)
  [ ${#days[@]} != 0 ] || { cd "$HOME"; return 0; }
  mapfile -t weeks < <(printf '%s\n' "${days[@]}" | date -u -f - +%G-%V)
  # Each week's and month's first day, oldest first.
  declare -A first kept
  local firsts=()
  for d in "${days[@]}"; do
    for k2 in "w${weeks[$k]}" "m${d:0:7}"; do
      [ -n "${first[$k2]-}" ] || { first[$k2]=$d; firsts+=("$k2 $d"); }
    done
    k=$((k + 1))
  done
  # (${days[@]: -14} of fewer than 14 is none)
  for d in "${days[@]:$((${#days[@]} > DAILIES ? ${#days[@]} - DAILIES : 0))}"; do kept[$d]=1; done
  local w=0 m=0 i
  for ((i = ${#firsts[@]} - 1; i >= 0; i--)); do
    d=${firsts[$i]#* }
    case ${firsts[$i]} in
      w*) [ $((w += 1)) -gt "$WEEKLIES" ] || kept[$d]=1 ;;
      m*) [ $((m += 1)) -gt "$MONTHLIES" ] || kept[$d]=1 ;;
    esac
  done
  for d in 2*/; do
    [ -n "${kept[${d:0:10}]-}" ] || rm -rf -- "$d"
  done
  cd "$HOME"
}

keep() {
  [ -n "$(ls -A .lumivane-part 2>/dev/null)" ] || refused "no copy was sent"
  if too_big; then
    rm -rf .lumivane-part
    refused "refused: the copy sent takes more than $((most_kb / 1024)) MB on this host"
  fi
  local day name n=1
  day=$(date -u +%F)
  name=$day
  while [ -e "$store/$name" ]; do
    n=$((n + 1))
    name=$day.$n
  done
  [ "$n" -le "$PER_DAY" ] || refused "refused: $PER_DAY copies were kept today already (this host's day $day)"
  chmod -R go= .lumivane-part
  # Whole on the disk before it takes a name, and the name before it is said.
  find .lumivane-part -type f -exec sync -- {} +
  sync .lumivane-part
  mv .lumivane-part "$store/$name"
  sync "$store"
  echo "$(date -u +%s) $name" >> .lumivane-kept
  sync .lumivane-kept
  prune
  sync "$store"
  echo "$name"
}

fresh() {
  local last now
  last=$(tail -n 1 .lumivane-kept 2>/dev/null | cut -d' ' -f1 || true)
  now=$(date -u +%s)
  [ -n "$last" ] || refused "no copy was ever kept here"
  [ $((now - last)) -le "$FRESH_SECONDS" ] || refused "the newest copy kept here ($(tail -n 1 .lumivane-kept | cut -d' ' -f2)) is $(((now - last) / 3600)) hours old"
}

case ${SSH_ORIGINAL_COMMAND-} in
  true) ;;
  days) cd "$store" && { ls -d 2*/ 2>/dev/null || true; } ;;
  fresh) fresh ;;
  'rsync --server --sender '*) exec rrsync -ro "$store" 8>&- ;;
  'rsync --server '*) receive ;;
  keep) keep ;;
  *) refused "refused: this key only sends and reads Lumivane's copies" ;;
esac
