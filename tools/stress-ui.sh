#!/usr/bin/env bash
# Runs UI test classes as many copies at once beside busy loops, the way a
# loaded CI machine runs them, to shake out crashes that need a busy machine
# (teardown races, waits that assume a quick turn of the loop).
#
#   tools/stress-ui.sh [-b build] [-c copies] [-l loops] [-r rounds] [-k] [Class...]
#
# Defaults: build/, 8 copies, 32 busy loops, 1 round, every UI class.
# Copies and loops run at nice 19 so a shared machine stays usable. A failed
# copy's output is kept in the log folder (printed at the end); -k also keeps
# its core dump there.
set -u

build=build copies=8 loops=32 rounds=1 cores=0
while getopts "b:c:l:r:k" opt; do
  case $opt in
    b) build=$OPTARG ;;
    c) copies=$OPTARG ;;
    l) loops=$OPTARG ;;
    r) rounds=$OPTARG ;;
    k) cores=1 ;;
    *) sed -n '6,7p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(cd "$root" && realpath -e "$build/tests/tests_ui" 2>/dev/null) || {
  echo "no $build/tests/tests_ui: build first (BUILD_DIR=$build ./dev.sh build)" >&2
  exit 2
}
classes=("$@")
if [ ${#classes[@]} -eq 0 ]; then
  mapfile -t classes < <(sed -n 's/^LUMIVANE_TEST(\([A-Za-z0-9_]*\)).*/\1/p' "$root"/tests/ui/*.cpp | sort)
fi

logs=$(mktemp -d /tmp/stress-ui.XXXXXX)
busy=() pids=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${busy[@]}" 2>/dev/null
  busy=()
}
# Interrupted: the copies in flight end too (timeout passes the signal on).
trap 'kill "${pids[@]}" 2>/dev/null; stop_busy; exit 130' INT TERM
trap stop_busy EXIT
for ((i = 0; i < loops; i++)); do
  nice -n 19 sh -c 'while :; do :; done' &
  busy+=($!)
done

[ "$cores" = 1 ] && ulimit -c unlimited
export QT_QPA_PLATFORM=offscreen LUMIVANE_SOURCE_DIR=$root QTEST_FUNCTION_TIMEOUT=900000
runs=0 failures=0
for ((round = 1; round <= rounds; round++)); do
  for cls in "${classes[@]}"; do
    pids=() dirs=()
    start=$SECONDS
    for ((c = 1; c <= copies; c++)); do
      dir=$logs/r$round-$cls-$c
      mkdir -p "$dir"
      (cd "$dir" && exec nice -n 19 timeout -s ABRT 900 "$binary" "$cls" >out.txt 2>&1) &
      pids+=($!) dirs+=("$dir")
    done
    bad=0
    for i in "${!pids[@]}"; do
      wait "${pids[$i]}"
      rc=$?
      runs=$((runs + 1))
      if [ "$rc" -ne 0 ]; then
        bad=$((bad + 1))
        echo "round $round $cls copy $((i + 1)): exit $rc (${dirs[$i]})"
      else
        rm -rf "${dirs[$i]}"
      fi
    done
    failures=$((failures + bad))
    echo "round $round $cls: $((copies - bad))/$copies passed in $((SECONDS - start)) s"
  done
done
echo "$runs copies, $failures failed; logs of failures in $logs"
[ "$failures" -eq 0 ]
