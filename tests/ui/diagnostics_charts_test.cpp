// The diagnostics window's charts: long series thinned to a bounded number of points with the
// last sample always drawn, and both charts laid out in the window, one above the other.

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTest>
#include <vector>

#include "ui/diagnostics/diagnostics_series.h"
#include "ui/diagnostics/diagnostics_window.h"

using namespace kelvarin;

namespace {

ui::DiagnosticsSeries SeriesOf(int samples) {
    ui::DiagnosticsSeries series;
    for (int step = 0; step < samples; ++step) {
        Diagnostics figures;
        figures.kinetic = 1 + step;
        figures.potential = -2 - step;
        figures.total = figures.kinetic + figures.potential;
        figures.presentCount = 3;
        series.Record(step, figures);
    }
    return series;
}

std::vector<QLineSeries*> Curves(ui::DiagnosticsWindow& window) {
    std::vector<QLineSeries*> curves;
    for (const char* name : {"EnergyChart", "TotalChart"}) {
        auto* view = window.findChild<QChartView*>(QString::fromLatin1(name));
        for (QAbstractSeries* series : view->chart()->series()) {
            curves.push_back(qobject_cast<QLineSeries*>(series));
        }
    }
    return curves;
}

}  // namespace

class DiagnosticsChartsTest : public QObject {
    Q_OBJECT

  private slots:
    // Up to the bound every sample is a point; past it the curves keep every k-th sample and
    // the last, so the newest state is always drawn.
    void LongSeriesAreThinnedAndKeepTheLastSample() {
        constexpr int bound = ui::DiagnosticsCharts::MaxPoints;
        struct Case {
            int samples;
            int points;
        };
        // stride = ceil(samples / bound): 1 up to the bound, 2 just past it (every other
        // sample and the last), 3 just past twice the bound.
        const Case cases[] = {{1, 1},
                              {bound - 1, bound - 1},
                              {bound, bound},
                              {bound + 1, (bound + 2) / 2},
                              {2 * bound, bound + 1},
                              {2 * bound + 1, (2 * bound + 1 + 2) / 3 + 1}};
        for (const Case& c : cases) {
            ui::DiagnosticsWindow window(nullptr);
            window.ShowSeries(SeriesOf(c.samples), {});
            const std::vector<QLineSeries*> curves = Curves(window);
            QCOMPARE(curves.size(), std::size_t{3});
            for (const QLineSeries* curve : curves) {
                QVERIFY2(curve->count() == c.points,
                         qPrintable(QStringLiteral("%1 samples: %2 points, not %3")
                                        .arg(c.samples)
                                        .arg(curve->count())
                                        .arg(c.points)));
                QCOMPARE(curve->points().constLast().x(), double(c.samples - 1));
                // The points before the last are every stride-th sample from the first.
                const int stride = (c.samples + bound - 1) / bound;
                for (int k = 0; k + 1 < curve->count(); ++k) {
                    QCOMPARE(curve->at(k).x(), double(k * stride));
                }
            }
        }
    }

    // Both charts are in the window's layout: equally wide, the total energy's change below
    // the energies, neither hidden behind the other.
    void BothChartsStandInTheWindowOneAboveTheOther() {
        ui::DiagnosticsWindow window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ShowSeries(SeriesOf(10), {});
        QApplication::processEvents();
        auto* energy = window.findChild<QChartView*>(QStringLiteral("EnergyChart"));
        auto* total = window.findChild<QChartView*>(QStringLiteral("TotalChart"));
        QVERIFY(energy != nullptr && total != nullptr);
        QVERIFY(energy->isVisible() && total->isVisible());
        QVERIFY(window.rect().contains(energy->geometry()));
        QVERIFY(window.rect().contains(total->geometry()));
        // Below the energies' chart, not over it (the window at its smallest may let the two
        // touch by a few pixels).
        QVERIFY(total->geometry().top() > energy->geometry().center().y());
        QCOMPARE(total->geometry().left(), energy->geometry().left());
        QCOMPARE(total->width(), energy->width());
    }
};

QTEST_MAIN(DiagnosticsChartsTest)
#include "diagnostics_charts_test.moc"
