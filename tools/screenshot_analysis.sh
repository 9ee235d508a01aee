#!/usr/bin/env bash
# tools/screenshot_analysis.sh OUT.png [WxH] [en|zh|ja] [themeId] — like
# screenshot.sh, but starts on the character of the theme id (0 ganyu, 1
# yoimiya, ...) and presses the floating button, so the picture shows the
# Panel Analysis dialog over the page.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/analysis.png}
size=${2:-1400x1000}
lang=${3:-en}
theme=${4:-0}
case "$lang" in en) locale=en_US ;; zh) locale=zh_CN ;; ja) locale=ja_JP ;; *) echo "language: en, zh or ja" >&2; exit 2 ;; esac
w=${size%x*}
h=${size#*x}
bdir=${BUILD_DIR:-build}
[ -x "$bdir/lumivane" ] || ./dev.sh build
command -v import >/dev/null || { apt-get install -y -qq imagemagick >/dev/null; }
command -v xdotool >/dev/null || { apt-get install -y -qq xdotool >/dev/null; }
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/lumivane-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/Lumivane"
printf '[General]\nselectedThemeId=%s\n' "$theme" > "$config/Lumivane/Lumivane.conf"
# The floating button sits 16 px in from the bottom-right corner, 56 px wide.
xvfb-run -a -s "-screen 0 ${size}x24" bash -c "
  XDG_CONFIG_HOME=$config LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 LUMIVANE_WINDOW_SIZE=$size ./$bdir/lumivane & pid=\$!
  sleep ${LUMIVANE_SHOT_WAIT:-8}
  xdotool mousemove $((w - 44)) $((h - 44)) click 1
  sleep 2
  import -window root '$out'
  kill \$pid
"
echo "$out"
