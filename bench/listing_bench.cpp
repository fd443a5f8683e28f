// The cost of the listing's refresh after a step, on the offscreen platform: rewriting the cells
// of 100 present taons alone, and with the repaint that follows it, in the listing's own size
// (six rows in sight) and in a table tall enough to show every row. The values have fifteen
// significant digits, too many for the listing's columns (the three share its 349 pixels, each
// at least the layout's 54), so every cell in sight is shortened to fit.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "bench_scenes.h"
#include "ui/common/taon_table_model.h"
#include "ui/main/listing.h"
#include "ui/main/session.h"

namespace {

namespace ui = kelvarin::ui;

void Refresh(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    const int height = static_cast<int>(state.range(1));
    ui::Session session("/nonexistent/Start.-kvn-");
    kelvarin::Scene& s = session.ChangeState({});
    s = kelvarin::bench::BenchScene(100, false);
    for (int i = 1; i <= 100; ++i) {
        s.X[i] = -1.5772673621115E-5L * i;
    }
    QTableView table;
    table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table.verticalHeader()->setDefaultSectionSize(18);
    table.horizontalHeader()->setDefaultSectionSize(54);
    ui::ShowCellsClipped(&table);
    ui::Listing listing(&table, session);
    table.resize(349, height);
    table.show();
    listing.FillListing();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Every step moves every taon a little.
        for (int i = 1; i <= 100; ++i) {
            s.Y[i] += 1e-9L;
        }
        listing.FillListing();
        if (paint) {
            table.viewport()->repaint();
        }
    }
    state.counters["time/refresh"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("ListingRefresh", Refresh)
        ->ArgNames({"paint", "height"})
        ->Args({0, 125})
        ->Args({1, 125})
        ->Args({1, 1900})
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
