#pragma once

class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QWidget;

namespace kelvarin::ui {

class DiagnosticsSeries;

/// The diagnostics window's two charts over the steps: kinetic and potential energy in one, the
/// total energy's change from the series' first sample in its own, so a drift far smaller than
/// the energies themselves still shows. Axis labels are in the general number format.
class DiagnosticsCharts {
  public:
    /// Makes both chart views, children of `parent`, which lays them out.
    explicit DiagnosticsCharts(QWidget* parent);

    QChartView* EnergyView() const { return energyView_; }
    QChartView* TotalView() const { return totalView_; }

    /// Redraws both charts from the series.
    void Show(const DiagnosticsSeries& series, char separator);

    /// The charts show at most about this many points per curve; longer series are thinned.
    static constexpr int MaxPoints = 2000;

  private:
    QChartView* energyView_ = nullptr;
    QChartView* totalView_ = nullptr;
    QLineSeries* kineticCurve_ = nullptr;
    QLineSeries* potentialCurve_ = nullptr;
    QCategoryAxis* energyStepAxis_ = nullptr;
    QCategoryAxis* energyAxis_ = nullptr;
    QLineSeries* totalDriftCurve_ = nullptr;
    QCategoryAxis* totalStepAxis_ = nullptr;
    QCategoryAxis* totalDriftAxis_ = nullptr;
};

}  // namespace kelvarin::ui
