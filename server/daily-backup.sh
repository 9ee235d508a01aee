#!/usr/bin/env bash
# server/daily-backup.sh [--fewer-builds] BACKUPS HOST — the daily job
# (lumivane-backup.service): a copy of the players' server and what a
# restore needs beside it, in a folder of BACKUPS named as the backup host
# HOST (user@name, its key's command server/offsite.sh) names it, sent
# there first. The data folder is LUMIVANE_DATA_DIR. A copy holding fewer
# than half the builds of the newest one here is not sent (an emptied data
# folder would push good copies out) unless --fewer-builds. A copy the host
# does not take is kept here as DAY.unsent and the job fails.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
umask 077
fewer=0
[ "${1-}" != --fewer-builds ] || { fewer=1; shift; }
[ $# = 2 ] || { echo "usage: server/daily-backup.sh [--fewer-builds] BACKUPS USER@HOST" >&2; exit 2; }
backups=$1 far=$2
: "${LUMIVANE_DATA_DIR:?the data folder}"
day=$(date -u +%F)
# Made apart: a failed run leaves no dated folder a restore would take for a copy.
part=$backups/.part
rm -rf "$part"
mkdir "$part"
cd "$LUMIVANE_DATA_DIR"
# PostgreSQL's copy is a dump: the folder records that it serves it, or the settings name it.
if [ -e database ] || grep -qx 'DATABASE_CLIENT=postgres' settings.env 2>/dev/null; then
  said=$("$HERE/backup.sh" "$part/lumivane.dump")
else
  said=$("$HERE/backup.sh" "$part/lumivane.db")
  # read beside the copy by a restore
  [ ! -e data.db.ids ] || cp data.db.ids "$part/lumivane.db.ids"
fi
echo "$said"
for f in access-token settings.env secrets.env database; do [ ! -e "$f" ] || cp "$f" "$part/"; done
builds=$(sed -n 's/^backed up \([0-9]*\) builds.*/\1/p' <<< "$said")
echo "${builds:?backup.sh said no count}" > "$part/builds"
# On the disk, the ids mark too, before anything is called done.
sync "$part"/* "$part"

unsent() {
  rm -rf "${backups:?}/$day.unsent"
  mv "$part" "$backups/$day.unsent"
  sync "$backups"
  echo "$*; this copy is kept here as $backups/$day.unsent" >&2
  exit 1
}
# The newest copy sent (DAY.2 after DAY): one not sent, the day before's
# refused copy too, is no measure.
newest=$(ls -d "$backups"/2* 2>/dev/null | grep -v '\.unsent$' | tail -n 1 || true)
before=$(cat "$newest/builds" 2>/dev/null || echo 0)
if [ "$fewer" = 0 ] && [ $((builds * 2)) -lt "$before" ]; then
  unsent "not sent: the copy holds $builds builds, fewer than half the $before of $(basename "$newest") (a data folder emptied?); if that is right, send it with: $HERE/daily-backup.sh --fewer-builds $backups $far"
fi
# Off the machine first; the backup host names it by its own clock.
rsync -a "$part/" "$far:" || unsent "the copy did not reach $far"
name=$(ssh "$far" keep) || unsent "$far did not keep the copy"
[[ $name =~ ^2[0-9]{3}-[0-9]{2}-[0-9]{2}(\.[0-9]+)?$ ]] || unsent "$far answered no name of a copy: $name"
# Then here under the same name, the rename on the disk; the oldest go only now.
rm -rf "${backups:?}/$name"
mv "$part" "$backups/$name"
sync "$backups"
echo "kept as $name here and on $far"
ls -d "$backups"/2* | head -n -14 | xargs -r rm -rf --
