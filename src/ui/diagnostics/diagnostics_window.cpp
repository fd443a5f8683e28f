#include "ui/diagnostics/diagnostics_window.h"

#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "text/number_text.h"
#include "ui/diagnostics/diagnostics_series.h"

namespace kelvarin::ui {

namespace {

QLabel* Figure(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(140);
    return label;
}

QWidget* Triple(QWidget* parent, std::array<QLabel*, 3>& labels, const char* prefix) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const char axes[] = {'X', 'Y', 'Z'};
    for (int k = 0; k < 3; ++k) {
        const std::string name = std::string(prefix) + axes[k];
        labels[k] = Figure(row, name.c_str());
        layout->addWidget(labels[k]);
    }
    return row;
}

QString Full(Extended value, char separator) {
    return QString::fromStdString(text::FormatGeneral(value, separator));
}

// Three significant digits are all a drift or a pace needs.
QString Short(double value, char separator) {
    QString text = QString::number(value, 'g', 3);
    if (separator != '.') {
        text.replace(QLatin1Char('.'), QLatin1Char(separator));
    }
    return text;
}

// A range that shows a flat curve too.
std::pair<double, double> Padded(double low, double high) {
    if (!(low < high)) {
        const double pad = std::max(std::abs(low) * 1e-3, 1e-9);
        return {low - pad, high + pad};
    }
    const double pad = (high - low) * 0.05;
    return {low - pad, high + pad};
}

}  // namespace

DiagnosticsWindow::DiagnosticsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DiagnosticsWindow"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    setModal(false);

    auto* figures = new QFormLayout;
    step_ = Figure(this, "SampleStep");
    kinetic_ = Figure(this, "Kinetic");
    potential_ = Figure(this, "Potential");
    total_ = Figure(this, "Total");
    energyChange_ = Figure(this, "EnergyChange");
    presentCount_ = Figure(this, "PresentCount");
    stepsPerSecond_ = Figure(this, "StepsPerSecond");
    figures->addRow(QStringLiteral("At step:"), step_);
    figures->addRow(QStringLiteral("Kinetic energy:"), kinetic_);
    figures->addRow(QStringLiteral("Potential energy:"), potential_);
    figures->addRow(QStringLiteral("Total energy:"), total_);
    figures->addRow(QStringLiteral("Total energy change since the run started:"), energyChange_);
    figures->addRow(QStringLiteral("Total momentum (x, y, z):"),
                    Triple(this, momentum_, "Momentum"));
    figures->addRow(QStringLiteral("Centre of mass (x, y, z):"), Triple(this, center_, "Center"));
    figures->addRow(QStringLiteral("Taons present:"), presentCount_);
    figures->addRow(QStringLiteral("Steps per second:"), stepsPerSecond_);

    kineticCurve_ = new QLineSeries;
    kineticCurve_->setName(QStringLiteral("Kinetic"));
    potentialCurve_ = new QLineSeries;
    potentialCurve_->setName(QStringLiteral("Potential"));
    totalCurve_ = new QLineSeries;
    totalCurve_->setName(QStringLiteral("Total"));
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    stepAxis_ = new QValueAxis;
    stepAxis_->setTitleText(QStringLiteral("Step"));
    stepAxis_->setLabelFormat(QStringLiteral("%g"));
    energyAxis_ = new QValueAxis;
    energyAxis_->setTitleText(QStringLiteral("Energy"));
    chart->addAxis(stepAxis_, Qt::AlignBottom);
    chart->addAxis(energyAxis_, Qt::AlignLeft);
    for (QLineSeries* curve : {kineticCurve_, potentialCurve_, totalCurve_}) {
        chart->addSeries(curve);
        curve->attachAxis(stepAxis_);
        curve->attachAxis(energyAxis_);
    }
    chartView_ = new QChartView(chart, this);
    chartView_->setObjectName(QStringLiteral("EnergyChart"));
    chartView_->setMinimumSize(460, 260);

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
    layout->addWidget(chartView_, 1);
    layout->addWidget(note);
    layout->addWidget(conditions_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void DiagnosticsWindow::ShowSeries(const DiagnosticsSeries& series,
                                   const DiagnosticsReadout& readout) {
    const char separator = readout.decimalSeparator;
    stepsPerSecond_->setText(Short(readout.stepsPerSecond, separator));
    conditions_->setText(readout.conditions);
    problem_->setText(readout.problem);
    problem_->setVisible(!readout.problem.isEmpty());
    if (!series.Empty()) {
        const DiagnosticsSample& last = series.Last();
        const Diagnostics& d = last.figures;
        step_->setText(QString::number(last.step));
        kinetic_->setText(Full(d.kinetic, separator));
        potential_->setText(Full(d.potential, separator));
        total_->setText(Full(d.total, separator));
        const Extended momentum[] = {d.momentumX, d.momentumY, d.momentumZ};
        const Extended center[] = {d.centerX, d.centerY, d.centerZ};
        for (int k = 0; k < 3; ++k) {
            momentum_[k]->setText(Full(momentum[k], separator));
            center_[k]->setText(Full(center[k], separator));
        }
        presentCount_->setText(QString::number(d.presentCount));
        if (const std::optional<Extended> relative = series.RelativeEnergyChange()) {
            energyChange_->setText(
                Short(static_cast<double>(*relative), separator) +
                QStringLiteral(" (relative, from step %1)").arg(*series.ReferenceStep()));
        } else if (const std::optional<Extended> change = series.EnergyChange()) {
            energyChange_->setText(
                Full(*change, separator) +
                QStringLiteral(" (absolute, from step %1)").arg(*series.ReferenceStep()));
        }
    } else {
        for (QLabel* label : {step_, kinetic_, potential_, total_, energyChange_, presentCount_}) {
            label->setText(QStringLiteral("-"));
        }
        for (int k = 0; k < 3; ++k) {
            momentum_[k]->setText(QStringLiteral("-"));
            center_[k]->setText(QStringLiteral("-"));
        }
    }
    ShowChart(series);
}

void DiagnosticsWindow::ShowChart(const DiagnosticsSeries& series) {
    const std::vector<DiagnosticsSample>& samples = series.Samples();
    const std::size_t n = samples.size();
    const std::size_t stride = std::max<std::size_t>(1, (n + MaxChartPoints - 1) / MaxChartPoints);
    QList<QPointF> kinetic, potential, total;
    double low = 0, high = 0;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % stride != 0 && i + 1 != n) {
            continue;
        }
        const double step = samples[i].step;
        const Diagnostics& d = samples[i].figures;
        const double values[] = {static_cast<double>(d.kinetic), static_cast<double>(d.potential),
                                 static_cast<double>(d.total)};
        kinetic.append({step, values[0]});
        potential.append({step, values[1]});
        total.append({step, values[2]});
        for (double value : values) {
            if (!std::isfinite(value)) {
                continue;
            }
            low = first ? value : std::min(low, value);
            high = first ? value : std::max(high, value);
            first = false;
        }
    }
    kineticCurve_->replace(kinetic);
    potentialCurve_->replace(potential);
    totalCurve_->replace(total);
    if (n == 0) {
        return;
    }
    stepAxis_->setRange(samples.front().step,
                        std::max(samples.back().step, samples.front().step + 1));
    const auto [energyLow, energyHigh] = Padded(low, high);
    energyAxis_->setRange(energyLow, energyHigh);
    stepAxis_->applyNiceNumbers();
    energyAxis_->applyNiceNumbers();
}

}  // namespace kelvarin::ui
