#include "online/json/boundedjson.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

// Reading outside JSON must stay linear in its size: a list of many small
// objects once took quadratic time (the complexity fit shows which).
static void BM_ReadListOfObjects(benchmark::State &state)
{
    QByteArray text = "{\"a\":[";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += i ? ",{}" : "{}";
    text += "]}";
    for (auto _ : state) {
        nlohmann::ordered_json out;
        benchmark::DoNotOptimize(parseBoundedJson(text, {4 * 1024 * 1024, 64, 1024}, out));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadListOfObjects)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
