#!/usr/bin/env bash
# tools/screenshot_analysis.sh OUT.png [WxH] [en|zh|ja] [themeId] — like
# screenshot.sh, but starts on the character of the theme id (0 ganyu, 1
# yoimiya, ...) and opens the Panel Analysis dialog as its floating button
# does, so the picture shows the dialog over the page.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-/tmp/analysis.png}")
size=${2:-1400x1000}
lang=${3:-en}
theme=${4:-0}
case "$lang" in en) locale=en_US ;; zh) locale=zh_CN ;; ja) locale=ja_JP ;; *) echo "language: en, zh or ja" >&2; exit 2 ;; esac
bdir=${BUILD_DIR:-build}
[ -x "$bdir/lumivane" ] || ./dev.sh build
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/lumivane-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/Lumivane"
printf '[General]\nselectedThemeId=%s\n' "$theme" > "$config/Lumivane/Lumivane.conf"
# The app's own steps: the floating button's action once the page has
# settled (LUMIVANE_SHOT_WAIT seconds, default 8), its grab 2 s later.
wait=${LUMIVANE_SHOT_WAIT:-8}
[[ "$wait" =~ ^[1-9][0-9]{0,2}$ ]] || { echo "LUMIVANE_SHOT_WAIT: a whole number of seconds from 1 to 999" >&2; exit 2; }
xvfb-run -a -s "-screen 0 ${size}x24" \
  env XDG_CONFIG_HOME="$config" LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 LUMIVANE_WINDOW_SIZE=$size \
  LUMIVANE_STEPS="analysis;wait:2000;shot:$out" LUMIVANE_STEPS_DELAY=$((wait * 1000)) \
  timeout $((wait + 60)) "./$bdir/lumivane" 2>&1 | grep -E '\.png$' || true
[ -s "$out" ] || { echo "no picture saved at $out" >&2; exit 1; }
