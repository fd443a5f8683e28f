#include "ui/diagnostics/diagnostics_charts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "ui/diagnostics/diagnostics_numbers.h"
#include "ui/diagnostics/diagnostics_series.h"

namespace kelvarin::ui {

namespace {

// The range of the values with a margin, at least `minSpan` wide so that a flat curve shows
// too and no two ticks round to the same label.
std::pair<Extended, Extended> Padded(Extended low, Extended high, Extended minSpan) {
    if (high - low < minSpan) {
        const Extended middle = low / 2 + high / 2;
        return {middle - minSpan / 2, middle + minSpan / 2};
    }
    const Extended pad = (high - low) * 0.05L;
    return {low - pad, high + pad};
}

// The smallest span an axis shows around values of this size: a thousandth of it, or 1 at 0.
Extended MinSpanAround(Extended magnitude) {
    return magnitude > 0 ? magnitude * 1e-3L : 1;
}

// Ticks at multiples of 1, 2 or 5 times a power of ten, about `intervals` of them over the
// range, never closer than `minSpacing`.
std::vector<Extended> NiceTicks(Extended low, Extended high, int intervals, Extended minSpacing) {
    const Extended raw = std::max((high - low) / intervals, minSpacing);
    if (!(raw >= std::numeric_limits<Extended>::min()) || !std::isfinite(raw)) {
        return {};  // no range an axis could show
    }
    Extended power = 1;
    while (power > raw) {
        power /= 10;
    }
    while (power * 10 <= raw) {
        power *= 10;
    }
    Extended spacing = power * 10;
    for (const Extended factor : {1.0L, 2.0L, 5.0L}) {
        if (power * factor >= raw) {
            spacing = power * factor;
            break;
        }
    }
    std::vector<Extended> ticks;
    for (Extended k = std::ceil(low / spacing); k * spacing <= high; k += 1) {
        ticks.push_back(k * spacing);
    }
    return ticks;
}

// Sets the axis to the range with its ticks labelled in the general format.
void ShowAxis(QCategoryAxis* axis, Extended low, Extended high, Extended minSpacing,
              char separator) {
    // Fewer along the steps, whose labels lie side by side.
    const int intervals = axis->orientation() == Qt::Horizontal ? 3 : 5;
    for (const QString& label : axis->categoriesLabels()) {
        axis->remove(label);
    }
    // The first category starts outside the range, so a tick on its low end still gets a label.
    axis->setStartValue(static_cast<double>(low - (high - low)));
    for (const Extended tick : NiceTicks(low, high, intervals, minSpacing)) {
        axis->append(DiagnosticsNumber(tick, separator), static_cast<double>(tick));
    }
    axis->setRange(static_cast<double>(low), static_cast<double>(high));
}

QCategoryAxis* NewAxis(const QString& title) {
    auto* axis = new QCategoryAxis;
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    return axis;
}

QLineSeries* NewCurve(QChart* chart, const QString& name, QCategoryAxis* x, QCategoryAxis* y) {
    auto* curve = new QLineSeries;
    curve->setName(name);
    chart->addSeries(curve);
    curve->attachAxis(x);
    curve->attachAxis(y);
    return curve;
}

QChartView* NewChartView(QWidget* parent, const char* name, QChart* chart) {
    chart->setAnimationOptions(QChart::NoAnimation);
    // The chart's own wide margins would leave the step labels too little room.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // On the right, room for half of the longest step number, centred on a tick at the end.
    const QFont font = chart->axes(Qt::Horizontal).constFirst()->labelsFont();
    const int halfStep = QFontMetrics(font).horizontalAdvance(QStringLiteral("-2147483648")) / 2;
    chart->setMargins(QMargins(6, 2, halfStep + 4, 12));
    chart->setBackgroundRoundness(0);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    // As wide as the figures above: Qt Charts shortens a step label that gets less than its
    // share of the axis, and long runs have long step numbers.
    view->setMinimumSize(480, 180);
    return view;
}

}  // namespace

DiagnosticsCharts::DiagnosticsCharts(QWidget* parent) {
    auto* energyChart = new QChart;
    energyStepAxis_ = NewAxis(QStringLiteral("Step"));
    energyAxis_ = NewAxis(QStringLiteral("Energy"));
    energyChart->addAxis(energyStepAxis_, Qt::AlignBottom);
    energyChart->addAxis(energyAxis_, Qt::AlignLeft);
    kineticCurve_ = NewCurve(energyChart, QStringLiteral("Kinetic"), energyStepAxis_, energyAxis_);
    potentialCurve_ =
        NewCurve(energyChart, QStringLiteral("Potential"), energyStepAxis_, energyAxis_);

    auto* totalChart = new QChart;
    totalStepAxis_ = NewAxis(QStringLiteral("Step"));
    totalDriftAxis_ = NewAxis(QStringLiteral("Change"));  // the legend says of what
    // Absolute, beside the relative value above, and named so.
    totalChart->addAxis(totalStepAxis_, Qt::AlignBottom);
    totalChart->addAxis(totalDriftAxis_, Qt::AlignLeft);
    totalDriftCurve_ = NewCurve(totalChart, QStringLiteral("Absolute total energy change"),
                                totalStepAxis_, totalDriftAxis_);

    energyView_ = NewChartView(parent, "EnergyChart", energyChart);
    totalView_ = NewChartView(parent, "TotalChart", totalChart);
}

void DiagnosticsCharts::Show(const DiagnosticsSeries& series, char separator) {
    const std::vector<DiagnosticsSample>& samples = series.Samples();
    const std::size_t n = samples.size();
    const std::size_t stride = std::max<std::size_t>(1, (n + MaxPoints - 1) / MaxPoints);
    QList<QPointF> kinetic, potential, drift;
    std::optional<std::pair<Extended, Extended>> energyRange, driftRange;
    const auto widen = [](std::optional<std::pair<Extended, Extended>>& range, Extended value) {
        if (!std::isfinite(static_cast<double>(value))) {
            return;  // beyond what the chart can draw
        }
        range = range ? std::pair{std::min(range->first, value), std::max(range->second, value)}
                      : std::pair{value, value};
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (i % stride != 0 && i + 1 != n) {
            continue;
        }
        const double step = samples[i].step;
        const Diagnostics& d = samples[i].figures;
        // The change is taken in extended precision, before the far larger total is rounded.
        const Extended change = d.total - samples.front().figures.total;
        kinetic.append({step, static_cast<double>(d.kinetic)});
        potential.append({step, static_cast<double>(d.potential)});
        drift.append({step, static_cast<double>(change)});
        widen(energyRange, d.kinetic);
        widen(energyRange, d.potential);
        widen(driftRange, change);
    }
    kineticCurve_->replace(kinetic);
    potentialCurve_->replace(potential);
    totalDriftCurve_->replace(drift);
    // A line needs two points: a lone sample shows as a dot.
    for (QLineSeries* curve : {kineticCurve_, potentialCurve_, totalDriftCurve_}) {
        curve->setPointsVisible(n == 1);
    }
    if (n == 0) {
        for (QCategoryAxis* axis :
             {energyStepAxis_, energyAxis_, totalStepAxis_, totalDriftAxis_}) {
            for (const QString& label : axis->categoriesLabels()) {
                axis->remove(label);
            }
        }
        return;
    }
    Extended firstStep = samples.front().step;
    Extended lastStep = samples.back().step;
    if (n == 1) {
        // The lone sample in the middle, above its own step's label.
        firstStep -= 0.5L;
        lastStep += 0.5L;
    } else {
        lastStep = std::max(lastStep, firstStep + 1);
    }
    for (QCategoryAxis* axis : {energyStepAxis_, totalStepAxis_}) {
        ShowAxis(axis, firstStep, lastStep, 1, separator);
    }
    if (energyRange) {
        const auto [low, high] = *energyRange;
        const Extended magnitude = std::max(std::abs(low), std::abs(high));
        const auto [from, to] = Padded(low, high, MinSpanAround(magnitude));
        ShowAxis(energyAxis_, from, to, 0, separator);
    }
    if (driftRange) {
        // A change below a millionth of a millionth of the total is the rounding of the sums.
        const Extended total = std::abs(samples.front().figures.total);
        const Extended minSpan =
            total > 0 && std::isfinite(static_cast<double>(total)) ? total * 1e-12L : 1e-12L;
        const auto [from, to] = Padded(driftRange->first, driftRange->second, minSpan);
        ShowAxis(totalDriftAxis_, from, to, 0, separator);
    }
}

}  // namespace kelvarin::ui
