/*
 * Times formatShortest on a double that grows by 0.001 after each call.
 */
#include "core/format/format.h"

#include <benchmark/benchmark.h>

static void BM_FormatShortest(benchmark::State &state)
{
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatShortest(v));
        v += 0.001;
    }
}
BENCHMARK(BM_FormatShortest);
