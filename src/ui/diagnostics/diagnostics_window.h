#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "ui/diagnostics/diagnostics_charts.h"

class QLabel;

namespace kelvarin::ui {

class DiagnosticsSeries;

/// What the diagnostics window shows besides the series.
struct DiagnosticsReadout {
    /// Steps per second of the run of this series in progress or of its last run; nothing
    /// before the series has been run.
    std::optional<double> stepsPerSecond;
    /// Whether the scene as it stands now conserves energy and momentum, and why not.
    QString conditions;
    /// Why the last sample could not be taken; empty when it was.
    QString problem;
    char decimalSeparator = '.';
};

/// The diagnostics window: the last sample's energies, momentum, centre of mass and count, the
/// drift of the total energy, the run's pace, and two charts over the steps: kinetic and
/// potential energy in one, the total energy's change from the series' first sample in its own,
/// so a drift far smaller than the energies themselves still shows. Not modal; it only shows
/// what it is given. Every value label is wide enough for the longest number the general format
/// can give, so nothing is ever cut.
class DiagnosticsWindow : public QDialog {
    Q_OBJECT

  public:
    explicit DiagnosticsWindow(QWidget* parent);

    /// Shows the series' last sample and redraws the charts.
    void ShowSeries(const DiagnosticsSeries& series, const DiagnosticsReadout& readout);

  signals:
    void ExportCsvClicked();
    void RestartClicked();

  private:
    void ShowFigures(const DiagnosticsSeries& series, char separator);

    QLabel* step_ = nullptr;
    QLabel* kinetic_ = nullptr;
    QLabel* potential_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* energyChangeCaption_ = nullptr;
    QLabel* energyChangeFrom_ = nullptr;
    QLabel* energyChange_ = nullptr;
    std::array<QLabel*, 3> momentum_{};
    std::array<QLabel*, 3> center_{};
    QLabel* presentCount_ = nullptr;
    QLabel* stepsPerSecond_ = nullptr;
    QLabel* conditions_ = nullptr;
    QLabel* problem_ = nullptr;

    std::unique_ptr<DiagnosticsCharts> charts_;
};

}  // namespace kelvarin::ui
