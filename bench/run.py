#!/usr/bin/env python3
"""Runs the benchmarks of a bench build and prints a short table.

usage: run.py BUILD_DIR [--quick]

Expects a display (dev.sh bench runs it under xvfb-run with software GL).
Wall-clock figures on a shared machine are noisy: every figure is a median over
repeated runs, and the spread (p95, or the repetitions' coefficient of
variation) is printed beside it. Results are also written to
BUILD_DIR/bench-results.json.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
quick = "--quick" in sys.argv
# --only micro|frames|startup runs one part.
only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else None
SIZE = "1920x1080"


def pct(values, p):
    v = sorted(values)
    if not v:
        return float("nan")
    k = (len(v) - 1) * p / 100
    lo, hi = int(k), min(int(k) + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)


TIME_SCALE = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}  # to µs


def micro():
    out = subprocess.run(
        [os.path.join(build, "bench", "lumivane_bench"),
         "--benchmark_repetitions=%d" % (3 if quick else 9),
         "--benchmark_min_time=%s" % ("0.05" if quick else "0.2"),
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        name = b["run_name"]
        agg = b.get("aggregate_name")
        if agg in ("BigO", "RMS"):
            # The complexity fit over the sizes of one family: no time of its own.
            fit = rows.setdefault(name, {})
            if agg == "BigO":
                fit["big_o"] = b["big_o"]
                fit["coefficient_us"] = b["real_coefficient"] * TIME_SCALE[b["time_unit"]]
            else:
                fit["rms"] = b["rms"]
            continue
        entry = rows.setdefault(name, {"label": b.get("label", "")})
        scale = TIME_SCALE[b["time_unit"]]
        if agg == "median":
            entry["us"] = b["real_time"] * scale
            for k, v in b.items():
                if "/" in k:
                    entry[k] = v
        elif agg == "cv":
            entry["cv"] = b["real_time"]
    return rows


def first_frame(cmd, runs):
    """Times from process start to the first frame and to the first frame with the
    whole page built (the app builds its cells after its first frame), and the
    resident memory at each."""
    env = dict(os.environ, LUMIVANE_FIRST_FRAME_EXIT="1", LUMIVANE_WINDOW_SIZE=SIZE,
               LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
    out = {"first_ms": [], "first_rss_mb": [], "complete_ms": [], "rss_mb": []}
    with tempfile.TemporaryDirectory() as config:
        env["XDG_CONFIG_HOME"] = config  # fresh preferences every run
        for i in range(runs + 1):
            t0 = time.perf_counter()
            p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            seen = {}
            for line in p.stdout:
                for key in ("first-frame", "page-complete"):
                    if line.startswith(key):
                        seen[key] = ((time.perf_counter() - t0) * 1000, int(line.split("rss_kb=")[1]) / 1024)
                if "page-complete" in seen:
                    break
            p.kill()
            p.wait()
            if "page-complete" not in seen or "first-frame" not in seen:
                raise SystemExit("no complete first frame from %s" % cmd[0])
            if i == 0:
                continue  # the first run warms the file cache
            out["first_ms"].append(seen["first-frame"][0])
            out["first_rss_mb"].append(seen["first-frame"][1])
            out["complete_ms"].append(seen["page-complete"][0])
            out["rss_mb"].append(seen["page-complete"][1])
    return out


def startup(runs):
    app, bare = [os.path.join(build, "lumivane")], [os.path.join(build, "bench", "bare_window")]
    # Interleaved, so both see the same load on the machine.
    a, b = {}, {}
    for _ in range(runs):
        for acc, cmd in ((a, app), (b, bare)):
            for k, v in first_frame(cmd, 1).items():
                acc.setdefault(k, []).extend(v)
    return a, b


def frames():
    env = dict(os.environ)
    out = subprocess.run([os.path.join(build, "bench", "lumivane_frames"), "--size", SIZE,
                          "--drag", "60", "--taps", "20"],
                         env=env, check=True, capture_output=True, text=True, timeout=600).stdout
    runs = {}
    for line in out.splitlines():
        o = json.loads(line)
        runs[o.get("run", "page")] = o
    return runs


def machine_load():
    """The load average over 1, 5 and 15 minutes: wall-clock figures are only
    comparable at a like load, so every table says what it was."""
    return [round(x, 2) for x in os.getloadavg()]


results = {"cores": len(os.sched_getaffinity(0)), "load_before": machine_load()}
print("%d cores, load average %s" % (results["cores"], " ".join("%.2f" % x for x in results["load_before"])))
if only in (None, "micro"):
    results["micro"] = micro()
if "micro" in results:
    print("\nBenchmarks (median of repetitions; cv = spread between repetitions)")
    print("%-46s %12s %6s  %s" % ("", "time", "cv", "counters"))
for name, r in results.get("micro", {}).items():
    if "big_o" in r:
        # e.g. "0.0123 µs × N, rms 2.1%": the time per element the fit found.
        print("%-46s %9.4f µs × %s, rms %.1f%%" % (name + " [fit]", r["coefficient_us"], r["big_o"],
                                                  100 * r.get("rms", float("nan"))))
        continue
    counters = "  ".join("%s %.4g" % (k, v) for k, v in r.items() if "/" in k)
    label = name + (" [%s]" % r["label"] if r.get("label") else "")
    print("%-46s %9.2f µs %5.1f%%  %s" % (label[:46], r.get("us", float("nan")), 100 * r.get("cv", float("nan")),
                                          counters))

runs = frames() if only in (None, "frames") else {}
results["frames"] = runs
if runs:
    print("\nInput to frame, real page at %s (ms; each change waits for its frame); %d items, %d hidden"
          % (SIZE, runs.get("page", {}).get("items", 0), runs.get("page", {}).get("hiddenItems", 0)))
    print("%-22s %8s %8s %8s %10s %12s" % ("", "median", "p95", "max", "→rebuilt", "rows/change"))
for name, title in (("drag", "slider drag, 60 steps"), ("chip", "chip taps, 20")):
    o = runs.get(name)
    if not o:
        continue
    f = [v for v in o["input_to_frame_ms"] if v >= 0]
    missed = len(o["input_to_frame_ms"]) - len(f)
    print("%-22s %8.1f %8.1f %8.1f %10.2f %12.0f%s" % (
        title, statistics.median(f), pct(f, 95), max(f), statistics.median(o["input_to_rebuilt_ms"]),
        statistics.median(o["rows_signalled"]), "  (%d without a frame)" % missed if missed else ""))

n = 3 if quick else 9
if only in (None, "startup"):
    a, b = startup(n)
    results["startup"] = {"app": a, "bare": b}
    med = statistics.median
    print("\nStart-up at %s (median of %d runs, interleaved; ms from process start)" % (SIZE, n))
    print("The app's first frame shows the bar and the character cell; the other cells are built at once after it.")
    print("%-14s %12s %8s %15s %8s %14s" % ("", "first frame", "p95", "page complete", "p95", "RSS MB (then)"))
    for name, r in (("app", a), ("bare window", b)):
        print("%-14s %12.0f %8.0f %15.0f %8.0f %14.1f" % (name, med(r["first_ms"]), pct(r["first_ms"], 95),
                                                       med(r["complete_ms"]), pct(r["complete_ms"], 95), med(r["rss_mb"])))
    print("%-14s %12.2f %8s %15.2f %8s %+14.1f" % ("app / bare", med(a["first_ms"]) / med(b["first_ms"]), "",
                                                  med(a["complete_ms"]) / med(b["complete_ms"]), "",
                                                  med(a["rss_mb"]) - med(b["rss_mb"])))

results["load_after"] = machine_load()
print("\nload average at the end %s" % " ".join("%.2f" % x for x in results["load_after"]))
with open(os.path.join(build, "bench-results.json"), "w") as f:
    json.dump(results, f, indent=1)
