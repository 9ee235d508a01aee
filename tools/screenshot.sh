#!/usr/bin/env bash
# tools/screenshot.sh OUT.png [seconds] [WxH] [en|zh|ja] — runs the app under a
# virtual X server and saves a picture of its window, which takes the screen's
# size (there is no window manager to maximise it). Each run starts
# from fresh settings, so the language is the one asked for (default en) and
# parallel runs don't share preferences.
#
# Dev aids, read by the app from the environment (each inert unless set):
#   LUMIVANE_CHARACTER=raiden   start on this character (roster key) and its theme
#   LUMIVANE_BUILD=FILE         apply a build-record file at start, after the
#                               character. Keys the file leaves out keep their
#                               values, so {"character":"raiden","Constellation":6} is
#                               enough (the record's keys, as Export Data
#                               writes them); a whole record sets everything.
#   LUMIVANE_OPEN_PAGE=NAME     open a drawer page at start (VideoPage, WebsitePage, ...)
#   LUMIVANE_PLATFORM=ios       take the iOS paths (AppIconPage, AppWidgetPage in the drawer)
#   LUMIVANE_UNTRANSLATED=1     print each key the zh or ja table lacks, once
#   LUMIVANE_STEPS="s1;s2;..."  run steps ~0.7 s apart (LUMIVANE_STEP_PAUSE ms),
#                               the first 2.5 s after start (LUMIVANE_STEPS_DELAY ms):
#       char:KEY        switch character           build:FILE   apply a record file
#       import:FILE     "Import Data" with FILE picked: a refused file's red bar
#       lang:en|zh_CN|ja switch language           wait:MS      pause longer
#       scroll:N|end|NAME|NAME:end  scroll the main page to N px or its end;
#                       or bring the item of that objectName to the top of every
#                       view it stands in (cell1..cell5, optionsPanel,
#                       damagePanel:burst, optionsTile:usualBuffs, actionsRow,
#                       artifactBox, ...), or with ":end" its bottom edge to the
#                       views' bottom (the end of a tile just opened; wide
#                       windows scroll inside each cell, so scroll:end alone
#                       does not reach it there; a view itself, such as
#                       drawerList, scrolls to its own end). A scroll is repeated until
#                       the page holds still (panels built when scrolled near
#                       and tiles just opened lengthen it), up to 4 s
#       drawer          open the drawer          page:NAME    open a drawer page
#       analysis        the Panel Analysis dialog uid          the uid import dialog
#       sharedialog     the share dialog as an upload opens it (build 42)
#       click:NAME      press the button, tab (websiteTab1) or chip of that objectName,
#                       open a drop-down's list (dropdown:artifact4mainstatcat); an
#                       expansion tile (or NAME:header) opens if closed, closes
#                       if open: optionsTile:KEY (character, weapon, artifact,
#                       usualBuffs, manualAdjusts, diy), damageTile:ROWKEY
#                       (ganyu/burst/0, ...)
#       open:PREFIX     open every closed tile whose objectName starts with
#                       PREFIX (optionsTile:, damageTile:, or "" for all),
#                       building every panel first
#       pages:NAME      shots NAME-01, NAME-02 ... down the whole main page
#       set:ID=VALUE    hand VALUE to the control of that id (a slider: its step,
#                       0..divisions; a drop-down: the item value)
#       type:NAME=TEXT  put TEXT into the text field of that objectName as an edit
#                       (type:uidField=100000004 in the uid import dialog)
#       snack:TEXT      show a red snack bar     back         close all above the main page
#       loading         show the blue "Loading....." bar
#       pref:KEY=VALUE  store a preference (pref:uid=700000001 before uid: a
#                       returning player's stored UID)
#       shot[:NAME]     save the window to OUT-NAME.png (OUT-1.png, OUT-2.png ...
#                       without a name; an absolute path as given)
#   A step naming an item waits for it up to 10 s (the page rebuilds after
#   char:, build: and lang:), building the panels not built yet as a player
#   scrolling down would; a click then puts the views back where they were.
#   The pointer is parked at the app bar's right end, so no hover tooltip
#   covers the shots.
#   With steps, the app quits after the last one, [seconds] bounds the whole
#   run (default 120), and a shot of OUT.png is added when no step takes one;
#   the run prints the pictures it saved and every warning (QML's too).
#   The showcase import asks LUMIVANE_SHOWCASE_URL; tools/fake_showcase.py is a
#   local stand-in whose answers come after set delays (its header lists them).
#   Example: LUMIVANE_CHARACTER=raiden LUMIVANE_STEPS="shot:top;scroll:cell4;shot:damage;\
#            click:optionsTile:usualBuffs;scroll:optionsTile:usualBuffs:end;shot:buffs;lang:ja;shot:ja" \
#            tools/screenshot.sh /tmp/raiden.png "" 412x915
set -euo pipefail
out=$(realpath -m "${1:-/tmp/lumivane.png}")
[ -z "${LUMIVANE_BUILD:-}" ] || export LUMIVANE_BUILD=$(realpath -m "$LUMIVANE_BUILD")
mkdir -p "$(dirname "$out")"
cd "$(dirname "$0")/.."
wait=${2:-}
size=${3:-1400x1000}
lang=${4:-en}
case "$lang" in en) locale=en_US ;; zh) locale=zh_CN ;; ja) locale=ja_JP ;; *) echo "language: en, zh or ja" >&2; exit 2 ;; esac
bdir=${BUILD_DIR:-build}
[ -x "$bdir/lumivane" ] || ./dev.sh build
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/lumivane-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
# Without steps, the one picture is the app's own grab [seconds] after start
# (default 4), as a shot step takes it: nothing beyond dev.sh's packages.
if [ -z "${LUMIVANE_STEPS:-}" ]; then
  [[ "${wait:-4}" =~ ^[1-9][0-9]{0,2}$ ]] || { echo "seconds: a whole number from 1 to 999" >&2; exit 2; }
  LUMIVANE_STEPS="shot:$out"
  export LUMIVANE_STEPS_DELAY=$((${wait:-4} * 1000))
  wait=$((${wait:-4} + 60))
fi
case "$LUMIVANE_STEPS" in *shot*) ;; *) LUMIVANE_STEPS="$LUMIVANE_STEPS;shot:$out" ;; esac
export LUMIVANE_STEPS LUMIVANE_SHOT_BASE=${out%.png}
# Warnings (QML's among them) are marked so the filter keeps them.
xvfb-run -a -s "-screen 0 ${size}x24" \
  env XDG_CONFIG_HOME="$config" LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 LUMIVANE_WINDOW_SIZE=$size \
  QT_MESSAGE_PATTERN='%{if-warning}warning: %{endif}%{if-critical}critical: %{endif}%{if-fatal}fatal: %{endif}%{if-category}%{category}: %{endif}%{message}' \
  timeout "${wait:-120}" "./$bdir/lumivane" 2>&1 \
  | grep -E '\.png$|lumivane.dev|untranslated:|^(warning|critical|fatal): ' || true
