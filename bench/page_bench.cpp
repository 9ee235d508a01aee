#include "core/models/keyedlistmodel.h"
#include "main_screen/stats/buildpass.h"
#include "pagefixture.h"

#include <QAbstractItemModel>
#include <benchmark/benchmark.h>

namespace {

const Setup kSetups[] = {Setup::Default, Setup::Diy, Setup::Heavy};

// Rows signalled by every list model of the page: one re-bound delegate each.
struct RowCounter {
    explicit RowCounter(QObject *root)
    {
        for (KeyedListModel *m : root->findChildren<KeyedListModel *>()) {
            QObject::connect(m, &QAbstractItemModel::dataChanged, m,
                             [this](const QModelIndex &a, const QModelIndex &b) { rows += b.row() - a.row() + 1; });
            QObject::connect(m, &QAbstractItemModel::rowsInserted, m,
                             [this](const QModelIndex &, int a, int b) { rows += b - a + 1; });
        }
    }
    long rows = 0;
};

// Out of line, so an instruction count (callgrind --toggle-collect) can
// take exactly the changes of the timed loop.
[[gnu::noinline]] void changeAndRebuild(PageController &page, int level)
{
    page.state().level = level;
    page.rebuild();
}

} // namespace

// The build pass alone: every stat, multiplier, reaction and damage value.
static void BM_Pass(benchmark::State &state)
{
    const Setup setup = kSetups[state.range(0)];
    state.SetLabel(setupName(setup));
    MyHomePageState s;
    applySetup(s, setup);
    runBuildPass(s, setupTheme(setup));
    int level = 80;
    for (auto _ : state) {
        s.level = level;
        runBuildPass(s, setupTheme(setup));
        benchmark::DoNotOptimize(s.allatk);
        level = level == 80 ? 90 : 80;
    }
}
BENCHMARK(BM_Pass)->DenseRange(0, 2);

// One change as the page handles it: the pass, every view model of the page
// and the diff into its list models (what QML then re-binds).
static void BM_PassViewModelsRefresh(benchmark::State &state)
{
    const Setup setup = kSetups[state.range(0)];
    state.SetLabel(setupName(setup));
    BenchPage p(setup);
    RowCounter counter(p.page.get());
    int level = 80;
    for (auto _ : state) {
        changeAndRebuild(*p.page, level);
        level = level == 80 ? 90 : 80;
    }
    state.counters["rows/change"] = benchmark::Counter(double(counter.rows) / double(state.iterations()));
}
BENCHMARK(BM_PassViewModelsRefresh)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A rebuild that changes nothing: no row may be signalled.
static void BM_PassViewModelsRefresh_unchanged(benchmark::State &state)
{
    BenchPage p(Setup::Default);
    RowCounter counter(p.page.get());
    for (auto _ : state)
        p.page->rebuild();
    state.counters["rows/change"] = benchmark::Counter(double(counter.rows) / double(state.iterations()));
}
BENCHMARK(BM_PassViewModelsRefresh_unchanged)->Unit(benchmark::kMicrosecond);

// The diff of a long list in which one row's one value changed.
static void BM_RefreshOneValue(benchmark::State &state)
{
    const QStringList roles{QStringLiteral("label"), QStringLiteral("value"), QStringLiteral("colour"),
                            QStringLiteral("length")};
    auto rowsWith = [](double changed) {
        std::vector<KeyedRow> rows;
        for (int i = 0; i < 350; ++i)
            rows.push_back({QStringLiteral("row%1").arg(i),
                            {QStringLiteral("Label %1").arg(i), QString::number(i * 1.5, 'f', 1),
                             QStringLiteral("#2196F3"), i == 175 ? changed : double(i)}});
        return rows;
    };
    const std::vector<KeyedRow> a = rowsWith(1.0), b = rowsWith(2.0);
    KeyedListModel model(roles);
    model.setRows(a);
    long signalled = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&signalled](const QModelIndex &, const QModelIndex &, const QList<int> &r) {
                         signalled += r.size();
                     });
    bool flip = false;
    for (auto _ : state) {
        model.setRows(flip ? a : b);
        flip = !flip;
    }
    state.counters["roles/change"] = benchmark::Counter(double(signalled) / double(state.iterations()));
}
BENCHMARK(BM_RefreshOneValue)->Unit(benchmark::kMicrosecond);
