/*
 * Times the damage routines on a state filled in by hand: sixty damage bars built per iteration,
 * and one calcDMG call per iteration with its heap allocations counted.
 */
#include "core/bars/bars.h"
#include "core/damage/damage.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "allocations.h"

#include <benchmark/benchmark.h>

// The custom character rebuilds sixty computed damage blocks on every change.
static void BM_builddamagebarwithcritB_sixtyBlocks(benchmark::State &state)
{
    MyHomePageState s;
    s.allatk = 2000;
    s.allCR = 60;
    s.allCD = 150;
    const QList<BaseSectionItem> items{BaseSectionItem(300.0)};
    const QString label = QStringLiteral("Pyro Elemental Skill Damage:(300.0%)");
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            // Runs through the values 0 to 7 and starts again, so i = 8 gives 0; sixty blocks use
            // the first four values eight times and the others seven.
            const auto element = Element(i % 8);
            benchmark::DoNotOptimize(
                builddamagebarwithcritB(s, kBlack, label, items, element, AttackKind::Normal, 1.5));
        }
    }
}
BENCHMARK(BM_builddamagebarwithcritB_sixtyBlocks);

static void BM_calcDMG(benchmark::State &state)
{
    MyHomePageState s;
    s.allatk = 2000;
    s.echo4pc = true;
    const QList<BaseSectionItem> items{BaseSectionItem(100.0), BaseSectionItem(50.0, QStringLiteral("alldef"))};
    // Read after the state and the items are built, so their own allocations stay out of the
    // count.
    const std::size_t before = allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(calcDMG(s, items, Element::Cryo, AttackKind::Normal, CritMode::Exp));
    // The routine must stay field reads and arithmetic: no heap allocation.
    state.counters["allocs/call"] =
        benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
}
BENCHMARK(BM_calcDMG);
