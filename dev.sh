#!/usr/bin/env bash
# dev.sh run | test | build | fuzz [seconds] | bench [--quick] — installs what
# is missing, configures, builds, then runs the app, the whole test suite
# (headless), the fuzz targets (clang, libFuzzer, sanitizers; each for
# `seconds`, 60 by default, in FUZZ_JOBS parallel jobs, 2 by default), or the
# benchmarks (an optimised build in build-bench, under a virtual X server).
# dev.sh test-server [COMMAND...] — only the tests' REST server, as `test`
# starts it, with COMMAND run against it (LUMIVANE_TEST_SERVER names it,
# LUMIVANE_ACCESS_TOKEN holds its token); stopped when COMMAND ends.
set -euo pipefail
cd "$(dirname "$0")"
# The tests' servers start --fresh in the checkout's own server/.tmp, never
# in an operator's data folder named in this shell.
unset LUMIVANE_DATA_DIR

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins
  qt6-httpserver-dev qt6-websockets-dev qtkeychain-qt6-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qt-labs-platform
  qml6-module-qtcore qml6-module-qttest qml6-module-qtquick-shapes qml6-module-qt-labs-folderlistmodel
  nlohmann-json3-dev libbenchmark-dev libgl-dev libxkbcommon-dev
  qt6-svg-dev fonts-material-design-icons-iconfont
  xvfb xauth fonts-wqy-microhei dbus gnome-keyring libsecret-1-dev curl
  # the operator's guide's test runs its daily job's rsync (a fresh Debian has
  # none) and the backup host's rrsync (rsync's, in Python), and makes its
  # SSH key with ssh-keygen
  rsync python3 openssh-client
  # the server's fault tests make a write fail (strace's injection, chattr)
  # and cut the power under a disk of their own (losetup, mkfs.ext4, mount);
  # without these they skip, and CI would pass without them
  strace e2fsprogs util-linux mount
  # the share page's test loads it in a real browser
  chromium
)

# Only `dev.sh fuzz` needs these; the normal build and CI never install them.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_deps() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

BUILD_DIR=${BUILD_DIR:-build}
# Jobs at once: CMake's and CTest's own settings where given (a busy or shared
# machine), else one per core.
BUILD_JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
TEST_JOBS=${CTEST_PARALLEL_LEVEL:-$(nproc)}
# Paths in the compile cache relative to the checkout, so another clone or
# worktree of the same sources reuses it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

build() {
  install_deps
  # Several people may build in one tree at once: one build at a time per folder.
  mkdir -p "$BUILD_DIR"
  exec 9>"$BUILD_DIR/.build.lock"
  flock 9
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g0" >/dev/null
  fi
  # AutoMoc does not notice a new file that includes its own .moc; rescanning is cheap.
  find "$BUILD_DIR" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  cmake --build "$BUILD_DIR" -j"$BUILD_JOBS"
}

fuzz() {
  local seconds=${1:-60} jobs=${FUZZ_JOBS:-2} dir=${FUZZ_BUILD_DIR:-build-fuzz}
  install_deps "${FUZZ_PACKAGES[@]}"
  mkdir -p "$dir"
  exec 8>"$dir/.build.lock"
  flock 8
  if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DLUMIVANE_FUZZ=ON -DBUILD_TESTING=OFF -DLUMIVANE_BENCH=OFF >/dev/null
  fi
  find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  nice cmake --build "$dir" --target fuzz_setbuild fuzz_showcase fuzz_seeds -j"${FUZZ_BUILD_JOBS:-$BUILD_JOBS}"
  "$dir/fuzz/fuzz_seeds" fuzz
  local src=$PWD/fuzz
  for t in setbuild showcase; do
    mkdir -p "$dir/corpus/$t" "$dir/artifacts"
    echo "fuzzing $t for ${seconds}s in $jobs jobs"
    # New inputs go to the build folder; crashes to $dir/artifacts.
    (cd "$dir" && "./fuzz/fuzz_$t" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
       ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} -dict="$src/$t.dict" -timeout=10 -rss_limit_mb=2048 \
       -malloc_limit_mb=1024 -artifact_prefix="artifacts/$t-" "corpus/$t" "$src/corpus/$t")
    # Keep in the committed corpus only what reaches new code (edges, not
    # hit counts: that keeps it a few hundred small files).
    (cd "$dir" && "./fuzz/fuzz_$t" -merge=1 -use_counters=0 "$src/corpus/$t" "corpus/$t" >/dev/null 2>&1) || true
  done
  if ls "$dir"/artifacts/* >/dev/null 2>&1; then
    echo "fuzzing found inputs: $dir/artifacts" >&2
    return 1
  fi
}

# Benchmarks: an optimised build of their own (not the tests' flags), run
# under a virtual X server with software GL; prints a short table.
bench() {
  local dir=${BENCH_BUILD_DIR:-build-bench}
  install_deps
  mkdir -p "$dir"
  exec 7>"$dir/.build.lock"
  flock 7
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLUMIVANE_BENCH=ON >/dev/null
  fi
  find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  cmake --build "$dir" --target lumivane lumivane_bench lumivane_frames bare_window -j"$BUILD_JOBS"
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/run.py "$dir" "$@"
}

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/lumivane-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

STOP_ON_EXIT=()
stop_on_exit() {
  STOP_ON_EXIT+=("$1")
  trap 'for w in "${STOP_ON_EXIT[@]}"; do "'"$PWD"'/server/stop.sh" "$w" >/dev/null; done' EXIT
}

# The REST server for the integration tests: a fresh one of dev.sh's own on
# LUMIVANE_TEST_PORT (1337), stopped when the tests end. Never one already
# answering, nor one started with this shell's server or database settings:
# the shell may be an operator's (DATABASE_URL naming the players' database,
# the service on 1337 and its token), whose database the tests would upload
# into.
SERVER_PORT=${LUMIVANE_TEST_PORT:-1337}
own_settings() {
  unset LUMIVANE_TEST_SERVER LUMIVANE_TEST_SERVER_READ LUMIVANE_TEST_SERVER_LOG
  local dropped
  if command -v node >/dev/null; then
    dropped=$(node server/tools/own-settings.js)
  else
    dropped=$(compgen -e | grep -E '^(DATABASE_|LUMIVANE_(ACCESS_TOKEN|SERVER_PORT)$)' || true)
  fi
  [ -n "$dropped" ] || return 0
  echo "dev.sh: not taken from this shell (the tests' servers have settings of their own):" $dropped >&2
  # shellcheck disable=SC2086 # one name a word
  unset $dropped
}
# Another program on a port the tests' servers would take (an operator's
# own server on 1337, the guide's port) failed their start and skipped
# every integration test: they take free ports of their own then, said so.
# test_ports WHAT PORT COUNT: the first of COUNT ports in a row to use.
test_ports() {
  local at said
  at=$(node server/tools/free-ports.js "$2" "$3") || return 1
  if [ "$at" != "$2" ]; then
    said="port $at"
    [ "$3" = 1 ] || said="ports $at to $((at + $3 - 1))"
    echo "dev.sh: $1 is taken by another program: the tests' server takes $said" >&2
  fi
  echo "$at"
}
start_test_server() {
  if ! command -v node >/dev/null; then
    echo "no Node.js: the server's integration tests will be skipped" >&2
    return 0
  fi
  if ! SERVER_PORT=$(test_ports "port $SERVER_PORT (LUMIVANE_TEST_PORT)" "$SERVER_PORT" 1); then
    [ "${CI:-}" != "true" ] || exit 1
    echo "no port for the REST server of the tests: its integration tests are skipped" >&2
    return 0
  fi
  LUMIVANE_ACCESS_TOKEN=$(node -e "process.stdout.write(require('crypto').randomBytes(128).toString('hex'))")
  export LUMIVANE_ACCESS_TOKEN
  # A small log, so one test can fill it past its cap in a few seconds.
  if LUMIVANE_LOG_BYTES=131072 LUMIVANE_SERVER_PORT=$SERVER_PORT server/run.sh --fresh --replace-links; then
    export LUMIVANE_TEST_SERVER="http://127.0.0.1:$SERVER_PORT"
    export LUMIVANE_TEST_SERVER_LOG="$PWD/server/.tmp/server.log" LUMIVANE_LOG_BYTES=131072
    stop_on_exit --sqlite
  elif [ "${CI:-}" = "true" ]; then
    echo "the REST server did not start" >&2
    exit 1
  else
    echo "the REST server for the tests did not start on port $SERVER_PORT (LUMIVANE_TEST_PORT picks another): its integration tests are skipped" >&2
  fi
}

# Then SQLite locked by another process under the server started above, apart
# from the other tests (the lock would fail theirs): an upload answered 503
# is not kept, and sent again it is stored once.
test_locked_sqlite() {
  [ -n "${LUMIVANE_TEST_SERVER_LOG:-}" ] || return 0
  LUMIVANE_TEST_DATABASE_FILE="$PWD/server/.tmp/data.db" node --test --test-reporter=spec server/test/database-hung.test.js
}

# The tests that talk to the REST server, once more on PostgreSQL with two
# server processes sharing it, as behind a load balancer: uploads go through
# one, reads through the other, and the upload limit counts across both.
SERVER_TESTS='ServerIntegration|server\.site'
test_on_postgres() {
  command -v node >/dev/null || return 0
  local port=${LUMIVANE_PG_SERVER_PORT:-$((SERVER_PORT + 1))} f
  if ! port=$(test_ports "port $port or $((port + 1)) (the PostgreSQL pass's)" "$port" 2); then
    [ "${CI:-}" != "true" ] || exit 1
    echo "no ports for the REST servers on PostgreSQL: their integration tests are skipped" >&2
    return 0
  fi
  # shellcheck source=server/operator/pidfile.sh
  . server/operator/pidfile.sh
  for f in server/.tmp/server-*.pid server/.tmp/pg/cluster.pid; do
    if [ -s "$f" ] && pid_ours "$PWD/server" "$f"; then
      echo "server/run.sh --postgres is running here: its integration tests on a fresh PostgreSQL are skipped (server/stop.sh --postgres stops it)" >&2
      [ "${CI:-}" = "true" ] && exit 1
      return 0
    fi
  done
  # The first process is started in New York's zone, the second in UTC: they
  # share one clock all the same.
  if ! { TZ=America/New_York LUMIVANE_PROXY_HOPS=1 LUMIVANE_SERVER_PORT=$port server/run.sh --postgres --fresh --replace-links --instances 1 &&
    LUMIVANE_PROXY_HOPS=1 LUMIVANE_SERVER_PORT=$port server/run.sh --postgres --instances 2; }; then
    server/stop.sh --postgres >/dev/null
    if [ "${CI:-}" = "true" ]; then
      echo "the REST server did not start on PostgreSQL" >&2
      exit 1
    fi
    echo "no REST server on PostgreSQL: its integration tests are skipped" >&2
    return 0
  fi
  stop_on_exit --postgres
  echo "the REST server's tests on PostgreSQL, ports $port and $((port + 1))"
  # The list plans are checked on the cluster in server/.tmp/pg as well.
  # Their logs, for the client a line names.
  (export LUMIVANE_TEST_PG_STATE="$PWD/server/.tmp" LUMIVANE_TEST_SERVER_LOGS="$PWD/server/.tmp/server-$port.log $PWD/server/.tmp/server-$((port + 1)).log" && cd "$BUILD_DIR" &&
    LUMIVANE_TEST_SERVER="http://127.0.0.1:$port" LUMIVANE_TEST_SERVER_READ="http://127.0.0.1:$((port + 1))" LUMIVANE_PROXY_HOPS=1 \
      LUMIVANE_TEST_SERVER_LOG= ctest --output-on-failure -R "$SERVER_TESTS")
  # A copy restored beside uploads through both processes, and backup.sh's
  # copies, apart from the other tests: a restore replaces every table they
  # use, and a dump waits for every table's lock.
  LUMIVANE_TEST_RESTORE_STATE="$PWD/server/.tmp" LUMIVANE_TEST_SERVER="http://127.0.0.1:$port" LUMIVANE_TEST_SERVER_READ="http://127.0.0.1:$((port + 1))" \
    node --test --test-reporter=spec server/test/restore.test.js server/test/backup-postgres.test.js
  # The operator's guide's move to PostgreSQL, run as written on a scratch
  # machine with a cluster of its own.
  LUMIVANE_TEST_GUIDE_POSTGRES=1 node --test --test-reporter=spec server/test/guide.test.js
  local pg pids hung=0
  if ! pid_ours "$PWD/server" server/.tmp/pg/cluster.pid; then
    echo "the cluster that run.sh started is gone: the tests of the database hanging and going away are skipped" >&2
    [ "${CI:-}" = "true" ] && exit 1
    return 0
  fi
  pg=$(head -1 server/.tmp/pg/cluster.pid)
  # Then the database hangs under both processes (the cluster's processes
  # stopped by the test, by these ids, and let go on after): they answer 503
  # in time, and from the database again once it goes on.
  pids="$pg $(ps -o pid= --ppid "$pg" | tr '\n' ' ')"
  LUMIVANE_TEST_CLUSTER_PIDS=$pids LUMIVANE_TEST_SERVER="http://127.0.0.1:$port" LUMIVANE_TEST_SERVER_READ="http://127.0.0.1:$((port + 1))" \
    LUMIVANE_TEST_SERVER_LOGS="$PWD/server/.tmp/server-$port.log $PWD/server/.tmp/server-$((port + 1)).log" \
    node --test --test-reporter=spec server/test/database-hung.test.js || hung=1
  # shellcheck disable=SC2086 # one id a word
  kill -CONT $pids 2>/dev/null || true
  [ "$hung" = 0 ] || exit 1
  # Then the server's database sessions ended under both processes again
  # and again: every request is answered from the database or 503, never
  # 500. After the hang, whose test counts the note of the database gone
  # that this one makes too (once a minute).
  LUMIVANE_TEST_END_SESSIONS="$PWD/server/.tmp" LUMIVANE_TEST_SERVER="http://127.0.0.1:$port" LUMIVANE_TEST_SERVER_READ="http://127.0.0.1:$((port + 1))" \
    node --test --test-reporter=spec server/test/database-sessions.test.js
  # Last, the database goes away under both processes: they answer 503.
  kill -INT "$pg"
  for _ in $(seq 1 120); do
    kill -0 "$pg" 2>/dev/null || break
    sleep 0.25
  done
  LUMIVANE_TEST_DATABASE_DOWN=1 LUMIVANE_TEST_SERVER="http://127.0.0.1:$port" LUMIVANE_TEST_SERVER_READ="http://127.0.0.1:$((port + 1))" \
    node --test --test-reporter=spec server/test/database-down.test.js
}

case "${1:-}" in
  build)
    build
    ;;
  run)
    build
    exec "$BUILD_DIR/lumivane"
    ;;
  test)
    build
    export QT_QPA_PLATFORM=offscreen
    own_settings
    start_test_server
    (cd "$BUILD_DIR" && ctest --output-on-failure -j"$TEST_JOBS")
    test_locked_sqlite
    test_on_postgres
    ;;
  test-server)
    shift
    own_settings
    start_test_server
    "$@"
    ;;
  fuzz)
    fuzz "${2:-60}"
    ;;
  bench)
    shift
    bench "$@"
    ;;
  *)
    echo "usage: $0 run | test | test-server [COMMAND...] | build | fuzz [seconds] | bench [--quick]" >&2
    exit 2
    ;;
esac
