/*
 * Times the build pass on a state whose level changes with every iteration, and the export of a
 * state that has been through one pass.
 */
#include "core/state/state.h"
#include "main_screen/stats/buildpass.h"
#include "online/buildrecord/buildrecord.h"

#include <benchmark/benchmark.h>

// One rebuild's computation: every stat, multiplier, reaction and damage value.
static void BM_BuildPass(benchmark::State &state)
{
    MyHomePageState s;
    runBuildPass(s, 0);
    int level = 80;
    for (auto _ : state) {
        s.level = level;
        runBuildPass(s, 4);
        benchmark::DoNotOptimize(s.allatk);
        // Alternates 80 and 90, so no timed pass repeats the level of the one before.
        level = level == 80 ? 90 : 80;
    }
}
BENCHMARK(BM_BuildPass);

static void BM_ExportRecord(benchmark::State &state)
{
    MyHomePageState s;
    runBuildPass(s, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(exportdata(s));
}
BENCHMARK(BM_ExportRecord);
