#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace kelvarin::ui {

class DiagnosticsSeries;

/// What the diagnostics window shows besides the series.
struct DiagnosticsReadout {
    /// Steps per second of the run in progress or the last run.
    double stepsPerSecond = 0;
    /// Whether the scene as it stands now conserves energy and momentum, and why not.
    QString conditions;
    /// Why the last sample could not be taken; empty when it was.
    QString problem;
    char decimalSeparator = '.';
};

/// The diagnostics window: the last sample's energies, drift, momentum, centre of mass and
/// count, the run's pace, and a chart of the energies over the steps. Not modal; it only shows
/// what it is given.
class DiagnosticsWindow : public QDialog {
    Q_OBJECT

  public:
    explicit DiagnosticsWindow(QWidget* parent);

    /// Shows the series' last sample and redraws the chart.
    void ShowSeries(const DiagnosticsSeries& series, const DiagnosticsReadout& readout);

    /// The chart shows at most about this many points per curve; longer series are thinned.
    static constexpr int MaxChartPoints = 2000;

  signals:
    void ExportCsvClicked();
    void RestartClicked();

  private:
    void ShowChart(const DiagnosticsSeries& series);

    QLabel* step_ = nullptr;
    QLabel* kinetic_ = nullptr;
    QLabel* potential_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* energyChange_ = nullptr;
    std::array<QLabel*, 3> momentum_{};
    std::array<QLabel*, 3> center_{};
    QLabel* presentCount_ = nullptr;
    QLabel* stepsPerSecond_ = nullptr;
    QLabel* conditions_ = nullptr;
    QLabel* problem_ = nullptr;
    QChartView* chartView_ = nullptr;
    QLineSeries* kineticCurve_ = nullptr;
    QLineSeries* potentialCurve_ = nullptr;
    QLineSeries* totalCurve_ = nullptr;
    QValueAxis* stepAxis_ = nullptr;
    QValueAxis* energyAxis_ = nullptr;
};

}  // namespace kelvarin::ui
