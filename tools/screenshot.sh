#!/usr/bin/env bash
# tools/screenshot.sh OUT.png [seconds] [WxH] [en|zh|ja] — runs the app under a
# virtual X server and saves a picture of the screen. The window takes the
# screen's size (there is no window manager to maximise it). Each run starts
# from fresh settings, so the language is the one asked for (default en) and
# parallel runs don't share preferences.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/lumivane.png}
wait=${2:-4}
size=${3:-1400x1000}
lang=${4:-en}
case "$lang" in en) locale=en_US ;; zh) locale=zh_CN ;; ja) locale=ja_JP ;; *) echo "language: en, zh or ja" >&2; exit 2 ;; esac
bdir=${BUILD_DIR:-build}
[ -x "$bdir/lumivane" ] || ./dev.sh build
command -v import >/dev/null || { apt-get install -y -qq imagemagick >/dev/null; }
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/lumivane-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
xvfb-run -a -s "-screen 0 ${size}x24" bash -c "
  XDG_CONFIG_HOME=$config LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 LUMIVANE_WINDOW_SIZE=$size ./$bdir/lumivane & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid
"
echo "$out"
