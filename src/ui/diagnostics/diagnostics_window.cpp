#include "ui/diagnostics/diagnostics_window.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QPalette>
#include <QPointF>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "text/number_text.h"
#include "ui/common/colour_contrast.h"
#include "ui/diagnostics/diagnostics_series.h"

namespace kelvarin::ui {

namespace {

// A pace and a relative drift need no more digits than this.
constexpr int ShortDigits = 3;

QString General(Extended value, char separator, int digits = 15) {
    return QString::fromStdString(text::FormatGeneral(value, separator, digits));
}

// The widest text the general format can give: sign, fifteen digits, separator and the
// exponent of the smallest extended value, in the widest digit of the label's font.
int WidestNumberWidth(const QFontMetrics& metrics) {
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest)) {
            widest = QLatin1Char(digit);
        }
    }
    const QString digits15(15, widest);
    return metrics.horizontalAdvance(
        QStringLiteral("-%1.%2E-%3").arg(digits15.left(1), digits15.mid(1), QString(4, widest)));
}

QLabel* Value(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(WidestNumberWidth(label->fontMetrics()) + 4);
    return label;
}

// A caption quieter than the values yet easy to read: the text colour moved toward the
// background only as far as keeps a contrast of 7:1, well above the 4.5:1 text needs.
void Quiet(QLabel* label, const QPalette& palette) {
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor back = palette.color(QPalette::Active, QPalette::Window);
    QColor quiet = text;
    for (int percent = 5; percent <= 60; percent += 5) {
        const double t = percent / 100.0;
        const QColor mixed = QColor::fromRgbF(
            static_cast<float>(text.redF() + (back.redF() - text.redF()) * t),
            static_cast<float>(text.greenF() + (back.greenF() - text.greenF()) * t),
            static_cast<float>(text.blueF() + (back.blueF() - text.blueF()) * t));
        if (ContrastRatio(mixed, back) < 7) {
            break;
        }
        quiet = mixed;
    }
    QPalette own = label->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        own.setColor(group, QPalette::WindowText, quiet);
    }
    label->setPalette(own);
}

QLabel* Caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// One group of three values: its caption above, a small heading above each value. The
// captions stand above rather than beside the values, so the window is narrow enough to stand
// beside the main window on a small screen.
void AddGroup(QGridLayout* grid, int row, const QString& caption,
              const std::array<QString, 3>& headings, const std::array<QLabel*, 3>& values,
              const QPalette& palette) {
    grid->addWidget(Caption(caption), row, 0, 1, 3);
    for (int k = 0; k < 3; ++k) {
        auto* heading = new QLabel(headings[k]);
        Quiet(heading, palette);
        grid->addWidget(heading, row + 1, k);
        grid->addWidget(values[k], row + 2, k);
    }
}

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
        axis->append(General(tick, separator), static_cast<double>(tick));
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

DiagnosticsWindow::DiagnosticsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DiagnosticsWindow"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    setModal(false);

    kinetic_ = Value(this, "Kinetic");
    potential_ = Value(this, "Potential");
    total_ = Value(this, "Total");
    const char* momentumNames[] = {"MomentumX", "MomentumY", "MomentumZ"};
    const char* centerNames[] = {"CenterX", "CenterY", "CenterZ"};
    for (int k = 0; k < 3; ++k) {
        momentum_[k] = Value(this, momentumNames[k]);
        center_[k] = Value(this, centerNames[k]);
    }
    step_ = Value(this, "SampleStep");
    presentCount_ = Value(this, "PresentCount");
    stepsPerSecond_ = Value(this, "StepsPerSecond");
    energyChange_ = Value(this, "EnergyChange");
    energyChangeFrom_ = new QLabel(QStringLiteral("since the run started"), this);
    energyChangeFrom_->setObjectName(QStringLiteral("EnergyChangeFrom"));
    // The value is the change relative to the total, the chart below shows it absolute; the
    // caption says which the value is (absolute only when the total started at 0).
    energyChangeCaption_ = Caption(QStringLiteral("Relative total energy change"));
    energyChangeCaption_->setObjectName(QStringLiteral("EnergyChangeCaption"));

    const QPalette palette = this->palette();
    Quiet(energyChangeFrom_, palette);
    auto* figures = new QGridLayout;
    figures->setColumnStretch(3, 1);
    AddGroup(figures, 0, QStringLiteral("Energy"),
             {QStringLiteral("kinetic"), QStringLiteral("potential"), QStringLiteral("total")},
             {kinetic_, potential_, total_}, palette);
    AddGroup(figures, 3, QStringLiteral("Momentum"),
             {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, momentum_, palette);
    AddGroup(figures, 6, QStringLiteral("Centre of mass"),
             {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, center_, palette);
    AddGroup(figures, 9, QStringLiteral("Sample"),
             {QStringLiteral("at step"), QStringLiteral("taons present"),
              QStringLiteral("steps per second")},
             {step_, presentCount_, stepsPerSecond_}, palette);
    figures->addWidget(energyChangeCaption_, 12, 0, 1, 3);
    figures->addWidget(energyChange_, 13, 0);
    figures->addWidget(energyChangeFrom_, 13, 1, 1, 3);

    energyChart_ = new QChart;
    energyStepAxis_ = NewAxis(QStringLiteral("Step"));
    energyAxis_ = NewAxis(QStringLiteral("Energy"));
    energyChart_->addAxis(energyStepAxis_, Qt::AlignBottom);
    energyChart_->addAxis(energyAxis_, Qt::AlignLeft);
    kineticCurve_ = NewCurve(energyChart_, QStringLiteral("Kinetic"), energyStepAxis_, energyAxis_);
    potentialCurve_ =
        NewCurve(energyChart_, QStringLiteral("Potential"), energyStepAxis_, energyAxis_);

    totalChart_ = new QChart;
    totalStepAxis_ = NewAxis(QStringLiteral("Step"));
    totalDriftAxis_ = NewAxis(QStringLiteral("Change"));  // the legend says of what
    // Absolute, beside the relative value above, and named so.
    totalChart_->addAxis(totalStepAxis_, Qt::AlignBottom);
    totalChart_->addAxis(totalDriftAxis_, Qt::AlignLeft);
    totalDriftCurve_ = NewCurve(totalChart_, QStringLiteral("Absolute total energy change"),
                                totalStepAxis_, totalDriftAxis_);

    // One above the other, each as wide as the window, so long step numbers have room.
    auto* charts = new QVBoxLayout;
    charts->addWidget(NewChartView(this, "EnergyChart", energyChart_));
    charts->addWidget(NewChartView(this, "TotalChart", totalChart_));

    auto* note = new QLabel(
        QStringLiteral("Energy and momentum are conserved only when all groups have the same "
                       "parameters and Cool is off; even then the total energy wanders a little, "
                       "less the smaller DT is."),
        this);
    note->setObjectName(QStringLiteral("ConservationNote"));
    note->setWordWrap(true);
    conditions_ = new QLabel(this);
    conditions_->setObjectName(QStringLiteral("Conditions"));
    conditions_->setWordWrap(true);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("Problem"));
    problem_->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));
    problem_->setWordWrap(true);
    problem_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* restart =
        buttons->addButton(QStringLiteral("Restart Series"), QDialogButtonBox::ActionRole);
    restart->setObjectName(QStringLiteral("RestartSeries"));
    restart->setToolTip(QStringLiteral("Forget the samples and start again from the state now"));
    QPushButton* exportCsv =
        buttons->addButton(QStringLiteral("Export CSV..."), QDialogButtonBox::ActionRole);
    exportCsv->setObjectName(QStringLiteral("ExportCsv"));
    for (QPushButton* button : {restart, exportCsv}) {
        button->setAutoDefault(false);
    }
    connect(restart, &QPushButton::clicked, this, &DiagnosticsWindow::RestartClicked);
    connect(exportCsv, &QPushButton::clicked, this, &DiagnosticsWindow::ExportCsvClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addLayout(charts, 1);
    layout->addWidget(note);
    layout->addWidget(conditions_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void DiagnosticsWindow::ShowSeries(const DiagnosticsSeries& series,
                                   const DiagnosticsReadout& readout) {
    const char separator = readout.decimalSeparator;
    if (readout.stepsPerSecond) {
        // Whole steps when there are many; the general format's rounding keeps its integer digits.
        const double pace = *readout.stepsPerSecond;
        int digits = ShortDigits;
        for (double whole = 1000; whole <= pace && digits < 15; whole *= 10) {
            ++digits;
        }
        stepsPerSecond_->setText(General(pace, separator, digits));
    } else {
        stepsPerSecond_->setText(QStringLiteral("-"));
    }
    conditions_->setText(readout.conditions);
    problem_->setText(readout.problem);
    problem_->setVisible(!readout.problem.isEmpty());
    ShowFigures(series, separator);
    ShowCharts(series, separator);
    // A wrapped text that needs another line makes the window taller: it is never cut.
    int missing = 0;
    for (const QLabel* label : {conditions_, problem_}) {
        if (label->isVisibleTo(this) && label->width() > 0) {
            missing += std::max(0, label->heightForWidth(label->width()) - label->height());
        }
    }
    if (missing > 0) {
        resize(width(), height() + missing);
    }
}

void DiagnosticsWindow::ShowFigures(const DiagnosticsSeries& series, char separator) {
    if (series.Empty()) {
        for (QLabel* label : {step_, kinetic_, potential_, total_, energyChange_, presentCount_}) {
            label->setText(QStringLiteral("-"));
        }
        for (int k = 0; k < 3; ++k) {
            momentum_[k]->setText(QStringLiteral("-"));
            center_[k]->setText(QStringLiteral("-"));
        }
        energyChangeFrom_->setText(QString());
        return;
    }
    const DiagnosticsSample& last = series.Last();
    const Diagnostics& d = last.figures;
    step_->setText(General(last.step, separator));
    kinetic_->setText(General(d.kinetic, separator));
    potential_->setText(General(d.potential, separator));
    total_->setText(General(d.total, separator));
    const Extended momentum[] = {d.momentumX, d.momentumY, d.momentumZ};
    const Extended center[] = {d.centerX, d.centerY, d.centerZ};
    for (int k = 0; k < 3; ++k) {
        momentum_[k]->setText(General(momentum[k], separator));
        center_[k]->setText(General(center[k], separator));
    }
    presentCount_->setText(General(d.presentCount, separator));
    const QString from = General(series.ReferenceStep().value_or(last.step), separator);
    if (const std::optional<Extended> relative = series.RelativeEnergyChange()) {
        energyChange_->setText(General(*relative, separator, ShortDigits));
        energyChangeCaption_->setText(QStringLiteral("Relative total energy change"));
        energyChangeFrom_->setText(QStringLiteral("since step %1").arg(from));
    } else if (const std::optional<Extended> change = series.EnergyChange()) {
        energyChange_->setText(General(*change, separator));
        energyChangeCaption_->setText(QStringLiteral("Absolute total energy change"));
        energyChangeFrom_->setText(QStringLiteral("since step %1, from a total of 0").arg(from));
    }
}

void DiagnosticsWindow::ShowCharts(const DiagnosticsSeries& series, char separator) {
    const std::vector<DiagnosticsSample>& samples = series.Samples();
    const std::size_t n = samples.size();
    const std::size_t stride = std::max<std::size_t>(1, (n + MaxChartPoints - 1) / MaxChartPoints);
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
