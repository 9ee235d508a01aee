#!/usr/bin/env bash
# server/bench.sh [SECONDS] [CONFIG...] — how many list reads and uploads per
# second the server answers, on this machine over loopback: for each CONFIG
# ("sqlite", or "pgN" for run.sh --postgres --instances N; by default sqlite
# pg1 pg2 pg4) it starts fresh servers on ports LUMIVANE_BENCH_PORT.. (1337),
# sends list reads (the app's list query, 16 at a time) and then uploads (8 at
# a time) for SECONDS each (10; at most 60), spread over the processes in
# turn, prints a table, and stops what it started. Not part of CI. The
# uploads stay in the fresh databases; the next --fresh run clears them.
#
# server/bench.sh --large [SECONDS] [CONFIG...] — the lists over a large table
# instead (sqlite and pg2 by default): after the start it adds
# LUMIVANE_BENCH_BUILDS (100000) builds straight into the database, then
# times one client at a time on the app's first page, page 4166 of 24 (the
# last full page) and the deepest page the gate allows, then /api/version
# alone and while 1 and 4 clients loop page 4166 of 24; with the server
# processes' CPU milliseconds per request.
#
# server/bench.sh --recent [SECONDS] [CONFIG...] — uploads of one popular
# character (sqlite and pg2 by default): for each count of
# LUMIVANE_BENCH_RECENT ("10000 100000") fresh servers, that many recent
# uploads of one character added straight into the database
# (tools/seed-builds.js CHARACTER, which times one same-upload look-up),
# then eight uploaders from eight addresses upload new records of it for
# SECONDS while a client from another address asks for /api/version (0.1 s
# between its reply and its next request); with the server processes' CPU
# milliseconds per upload (SQLite's work included, PostgreSQL's not).
#
# server/bench.sh --scale [CONFIG...] — what each list the app asks for costs
# at 100 builds and at LUMIVANE_BENCH_SCALE (2000000), sqlite and pg1 by
# default: a fresh server, builds added straight into the database
# (tools/seed-builds.js) up to 100, the lists timed one request at a time
# (tools/list-costs.js: the first page of all, of LUMIVANE_BENCH_CHARACTER
# (hutao, the demo content's most common) and of the verified builds, the
# deepest page of all and of the character, the middle page of all; median
# of 15), then builds added up to the large count and the same again; prints
# each figure and its ratio. Minutes, and some 8 GB for SQLite's file.
set -euo pipefail
cd "$(dirname "$0")"
# Its fresh servers wipe their database and take its load: the checkout's
# own server/.tmp with settings of their own, never what this shell names
# (it may be an operator's: the players' database in DATABASE_URL, the
# service's data folder, port and token).
dropped=$(node tools/own-settings.js)
if [ -n "$dropped" ]; then
  echo "bench.sh: not taken from this shell (its servers have settings of their own):" $dropped >&2
  # shellcheck disable=SC2086 # one name a word
  unset $dropped
fi
large=0 recent=0 scale=0
if [ "${1:-}" = --large ]; then large=1; shift; fi
if [ "${1:-}" = --scale ]; then scale=1; shift; fi
if [ "${1:-}" = --recent ]; then recent=1; shift; fi
if [ "$scale" = 1 ]; then set -- 10 "$@"; fi
seconds=${1:-10}
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] && [ "$seconds" -le 60 ] || { echo "SECONDS: 1 to 60" >&2; exit 2; }
shift || true
configs=("$@")
if [ ${#configs[@]} -eq 0 ]; then
  if [ "$scale" = 1 ]; then configs=(sqlite pg1)
  elif [ "$large" = 1 ] || [ "$recent" = 1 ]; then configs=(sqlite pg2); else configs=(sqlite pg1 pg2 pg4); fi
fi
PORT=${LUMIVANE_BENCH_PORT:-1337}
[[ "$PORT" =~ ^[1-9][0-9]{0,4}$ ]] && [ "$PORT" -le 65526 ] || { echo "LUMIVANE_BENCH_PORT: 1 to 65526" >&2; exit 2; }
BUILDS=${LUMIVANE_BENCH_BUILDS:-100000}
[[ "$BUILDS" =~ ^[1-9][0-9]{0,6}$ ]] || { echo "LUMIVANE_BENCH_BUILDS: 1 to 9999999" >&2; exit 2; }
read -r -a RECENT <<<"${LUMIVANE_BENCH_RECENT:-10000 100000}"
for r in "${RECENT[@]}"; do [[ "$r" =~ ^[1-9][0-9]{0,6}$ ]] || { echo "LUMIVANE_BENCH_RECENT: counts from 1 to 9999999" >&2; exit 2; }; done

# shellcheck source=operator/pidfile.sh
. operator/pidfile.sh
for f in .tmp/server.pid .tmp/server-*.pid .tmp/pg/cluster.pid; do
  if [ -s "$f" ] && pid_ours "$PWD" "$f"; then
    echo "run.sh's servers are running: bench.sh starts fresh ones, so stop them first (server/stop.sh)" >&2
    exit 1
  fi
done
trap './stop.sh >/dev/null' EXIT
# The upload limit per client address would cut the upload figures short,
# and the share of work per address would make the one client here wait: it
# stands in for many.
export LUMIVANE_UPLOAD_LIMIT=9999999
export LUMIVANE_REQUESTS_PER_ADDRESS=0

SCALE=${LUMIVANE_BENCH_SCALE:-2000000}
[[ "$SCALE" =~ ^[1-9][0-9]{2,6}$ ]] && [ "$SCALE" -gt 100 ] || { echo "LUMIVANE_BENCH_SCALE: 101 to 9999999" >&2; exit 2; }
CHARACTER=${LUMIVANE_BENCH_CHARACTER:-hutao}
[[ "$CHARACTER" =~ ^[a-z]{1,32}$ ]] || { echo "LUMIVANE_BENCH_CHARACTER: a lower-case key" >&2; exit 2; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rows=()
if [ "$scale" = 1 ]; then
  total() { curl -fsg "http://127.0.0.1:$PORT/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc&pagination[pageSize]=1" | node -e 'let s="";process.stdin.on("data",(d)=>(s+=d)).on("end",()=>console.log(JSON.parse(s).meta.pagination.total))'; }
  for config in "${configs[@]}"; do
    case "$config" in
      sqlite) db=sqlite name=SQLite; LUMIVANE_SERVER_PORT=$PORT ./run.sh --fresh --replace-links >/dev/null ;;
      pg1) db=postgres name=PostgreSQL; LUMIVANE_SERVER_PORT=$PORT ./run.sh --postgres --fresh --replace-links --instances 1 >/dev/null ;;
      *) echo "--scale: sqlite or pg1, not $config" >&2; exit 2 ;;
    esac
    figures=()
    for builds in 100 "$SCALE"; do
      have=$(total)
      [ "$builds" -gt "$have" ] && node tools/seed-builds.js "$db" $((builds - have)) >&2
      figures+=("$(node tools/list-costs.js "$PORT" "$CHARACTER")")
      echo "$name, $builds builds: ${figures[-1]} (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    done
    rows+=("$(node -e '
      const [name, a, b] = process.argv.slice(1); const small = JSON.parse(a), big = JSON.parse(b);
      for (const [request, x] of Object.entries(small)) { const y = big[request];
        console.log(`| ${name} | ${request} | ${x.ms} (page ${x.page} of ${x.total}) | ${y.ms} (page ${y.page} of ${y.total}) | ${(y.ms / x.ms).toFixed(1)} |`); }
    ' "$name" "${figures[@]}")")
    ./stop.sh >/dev/null
  done
  echo "| database | request | ms at 100 builds | ms at $SCALE | ratio |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "$(nproc) cores; load average (1, 5, 15 min) before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg); median of 15 requests one at a time"
  exit 0
fi
if [ "$recent" = 1 ]; then
  for config in "${configs[@]}"; do
    for count in "${RECENT[@]}"; do
      case "$config" in
        sqlite) n=1 db=sqlite; LUMIVANE_SERVER_PORT=$PORT ./run.sh --fresh --replace-links >/dev/null ;;
        pg[1-9]) n=${config#pg} db=postgres; LUMIVANE_SERVER_PORT=$PORT ./run.sh --postgres --fresh --replace-links --instances "$n" >/dev/null ;;
        *) echo "unknown configuration $config (sqlite, pg1 ... pg9)" >&2; exit 2 ;;
      esac
      LUMIVANE_ACCESS_TOKEN=$(cat .tmp/access-token)
      export LUMIVANE_ACCESS_TOKEN
      ports=$(seq "$PORT" $((PORT + n - 1)))
      lookup=$(node tools/seed-builds.js "$db" "$count" hutao | sed -n 's/.*look-up: \([0-9.]*\) ms/\1/p')
      # shellcheck disable=SC2086
      LUMIVANE_LOAD_CHARACTER=hutao node tools/load.js upload 2 2 20 $ports >/dev/null # warm-up
      # shellcheck disable=SC2086
      LUMIVANE_LOAD_FROM=127.0.0.2 LUMIVANE_LOAD_PAUSE_MS=100 node tools/load.js version "$seconds" 1 100000 $ports >.tmp/bench-version.json &
      probe=$!
      # shellcheck disable=SC2086
      pids=$(for p in $ports; do cat ".tmp/server-$p.pid" 2>/dev/null || cat .tmp/server.pid; done | tr '\n' ' ')
      # shellcheck disable=SC2086
      upload=$(LUMIVANE_LOAD_PIDS=$pids LUMIVANE_LOAD_CHARACTER=hutao LUMIVANE_LOAD_FROM="$(echo 127.0.1.{2..9})" node tools/load.js upload "$seconds" 8 100000 $ports)
      wait "$probe"
      rows+=("$(node -e '
        const [config, n, count, lookup, u, v] = process.argv.slice(1); const a = JSON.parse(u), b = JSON.parse(v);
        const other = (s) => Object.entries(s).filter(([k]) => k !== "200").map(([k, v]) => `${v}×${k}`).join(" ");
        const note = [other(a.statuses), other(b.statuses)].filter(Boolean).join("; ");
        console.log(`| ${config.startsWith("pg") ? "PostgreSQL" : "SQLite"} | ${n} | ${count} | ${lookup} | ${a.perSecond} | ${a.p50} / ${a.p95} | ${a.cpuMsPerRequest} | ${b.p50} / ${b.p95} | ${note || "none"} |`);
      ' "$config" "$n" "$count" "$lookup" "$upload" "$(cat .tmp/bench-version.json)")")
      ./stop.sh >/dev/null
    done
  done
  echo "| database | processes | recent uploads of the character | one look-up ms | uploads/s (8 uploaders) | upload p50 / p95 ms | server CPU ms per upload | /api/version p50 / p95 ms | other replies |"
  echo "|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "$(nproc) cores; load average (1, 5, 15 min) before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg); $seconds s per figure"
  exit 0
fi
for config in "${configs[@]}"; do
  case "$config" in
    sqlite) n=1; LUMIVANE_SERVER_PORT=$PORT ./run.sh --fresh --replace-links >/dev/null ;;
    pg[1-9]) n=${config#pg}; LUMIVANE_SERVER_PORT=$PORT ./run.sh --postgres --fresh --replace-links --instances "$n" >/dev/null ;;
    *) echo "unknown configuration $config (sqlite, pg1 ... pg9)" >&2; exit 2 ;;
  esac
  LUMIVANE_ACCESS_TOKEN=$(cat .tmp/access-token)
  export LUMIVANE_ACCESS_TOKEN
  ports=$(seq "$PORT" $((PORT + n - 1)))
  if [ "$large" = 1 ]; then
    if [ "$config" = sqlite ]; then db=sqlite; else db=postgres; fi
    node tools/seed-builds.js "$db" "$BUILDS" >/dev/null
    LUMIVANE_LOAD_PIDS=$(for p in $ports; do cat ".tmp/server-$p.pid" 2>/dev/null || cat .tmp/server.pid; done | tr '\n' ' ')
    export LUMIVANE_LOAD_PIDS
    # shellcheck disable=SC2086
    node tools/load.js last 2 2 50 $ports >/dev/null # warm-up
    figures=()
    for kind in read last deepest version; do
      # shellcheck disable=SC2086
      figures+=("$(node tools/load.js "$kind" "$seconds" 1 100000 $ports)")
    done
    for clients in 1 4; do
      # shellcheck disable=SC2086
      node tools/load.js last "$seconds" "$clients" 100000 $ports >/dev/null &
      loop=$!
      # shellcheck disable=SC2086
      figures+=("$(LUMIVANE_LOAD_PIDS= node tools/load.js version "$seconds" 1 100000 $ports)")
      wait "$loop"
    done
    rows+=("$(node -e '
      const [config, n, builds, ...figures] = process.argv.slice(1); const f = figures.map((t) => JSON.parse(t));
      const cell = (x) => `${x.p50} / ${x.p95}` + (x.cpuMsPerRequest === undefined ? "" : ` (${x.cpuMsPerRequest})`);
      const bad = f.flatMap((x) => Object.entries(x.statuses).filter(([k]) => k !== "200").map(([k, v]) => `${v}×${k} ${x.kind}`));
      console.log(`| ${config.startsWith("pg") ? "PostgreSQL" : "SQLite"} | ${n} | ${builds} | ${f.map(cell).join(" | ")} | ${bad.join(", ") || "none"} |`);
    ' "$config" "$n" "$BUILDS" "${figures[@]}")")
    unset LUMIVANE_LOAD_PIDS
    ./stop.sh >/dev/null
    continue
  fi
  # shellcheck disable=SC2086
  node tools/load.js read 2 4 200 $ports >/dev/null # warm-up
  # shellcheck disable=SC2086
  read=$(node tools/load.js read "$seconds" 16 100000 $ports)
  # shellcheck disable=SC2086
  upload=$(node tools/load.js upload "$seconds" 8 50000 $ports)
  rows+=("$(node -e '
    const [config, n, r, u] = process.argv.slice(1); const a = JSON.parse(r), b = JSON.parse(u);
    const other = (s) => Object.entries(s).filter(([k]) => k !== "200").map(([k, v]) => `${v}×${k}`).join(" ");
    const note = [other(a.statuses), other(b.statuses)].filter(Boolean).join("; ");
    console.log(`| ${config.startsWith("pg") ? "PostgreSQL" : "SQLite"} | ${n} | ${a.perSecond} | ${a.p50} / ${a.p95} | ${b.perSecond} | ${b.p50} / ${b.p95} | ${note || "none"} |`);
  ' "$config" "$n" "$read" "$upload")")
  ./stop.sh >/dev/null
done

if [ "$large" = 1 ]; then
  echo "Milliseconds p50 / p95 of one client at a time (server CPU ms per request); /api/version alone and while 1 or 4 clients loop page 4166 of 24:"
  echo
  echo "| database | processes | builds | first page | page 4166 of 24 | deepest page | /api/version | with 1 looping | with 4 looping | other replies |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "$(nproc) cores; load average (1, 5, 15 min) before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg); $seconds s per figure"
  exit 0
fi
echo "| database | processes | list reads/s | p50 / p95 ms | uploads/s | p50 / p95 ms | other replies |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "$(nproc) cores; load average (1, 5, 15 min) before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg); $seconds s per figure"
