#!/usr/bin/env bash
# tools/screenshot.sh OUT.png [seconds] [WxH] — runs the app under a virtual X
# server and saves a picture of the screen. The window takes the screen's size
# (there is no window manager to maximise it).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/lumivane.png}
wait=${2:-4}
size=${3:-1400x1000}
bdir=${BUILD_DIR:-build}
[ -x "$bdir/lumivane" ] || ./dev.sh build
command -v import >/dev/null || { apt-get install -y -qq imagemagick >/dev/null; }
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/lumivane-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 ${size}x24" bash -c "
  LUMIVANE_WINDOW_SIZE=$size ./$bdir/lumivane & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid
"
echo "$out"
