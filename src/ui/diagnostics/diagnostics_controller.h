#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

#include "ui/common/dialog_folders.h"
#include "ui/common/steady_clock.h"
#include "ui/diagnostics/diagnostics_series.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

class RunControl;
class UserDialogs;
class DiagnosticsWindow;

/// The diagnostics window: energies, momentum and the centre of mass of the scene, recorded as
/// a series that can be exported.
///
/// A series belongs to one scene: once the window has been opened, every change of the scene
/// (another scene or the figure, edited taons, zeroed velocities, a committed parameter) starts
/// a new series at once with a sample of the new state, whether a run goes on or not. Steps,
/// single or of a run, extend the series.
///
/// A sample costs about as much as a step, so a run is not sampled at every step: while the
/// window is shown, a step takes a sample when at least 100 ms have passed since the last one,
/// or ten times the last sample's own cost if that is longer. A run therefore gives at most ten
/// samples a second and loses at most about a tenth of its pace to them. Single steps, the start
/// of a run (its reference for the energy's drift) and its end are always sampled. The window
/// itself is refreshed at most four times a second, however fast the run goes. Nothing is
/// computed before the window has been opened.
class DiagnosticsController : public QObject {
    Q_OBJECT

  public:
    /// Follows the session and the run; the window, once opened, is a child of `windowParent`.
    DiagnosticsController(Session& session, RunControl& run, UserDialogs& dialogs,
                          QWidget* windowParent);
    ~DiagnosticsController() override;

    /// View > Diagnostics: shows the diagnostics window with a sample of the state now.
    void DiagnosticsClick();
    /// The window's "Export CSV...": writes the recorded series to a file the user chooses.
    void ExportCsvClick();
    /// The window's "Restart Series": forgets the samples and starts again from the state now.
    void RestartClick();

    const DiagnosticsSeries& Series() const { return series_; }
    /// The window once it has been opened, else null; the main window owns it.
    DiagnosticsWindow* Window() const;

    /// Measures the sampling intervals and the samples' cost with `clock`, in milliseconds, from
    /// now on.
    void SetClock(Clock clock);

    static constexpr qint64 MinSampleMilliseconds = 100;
    static constexpr qint64 RefreshMilliseconds = 250;

  private:
    bool Recording() const;
    void OnSessionChanged(Changes what);
    /// Forgets the samples and starts again from the state now.
    void StartSeries();
    void OnStepCompleted();
    void OnRunStarted();
    void OnRunStopped();
    /// Records the state now; false when it could not be measured.
    bool Sample();
    void ScheduleRefresh();
    void Refresh();
    /// Whether the scene as it stands conserves energy and momentum, in words.
    QString Conditions() const;

    Session& session_;
    RunControl& run_;
    UserDialogs& dialogs_;
    QWidget* windowParent_;
    DiagnosticsSeries series_;
    QPointer<DiagnosticsWindow> window_;
    QString problem_;
    QTimer refreshTimer_;
    QElapsedTimer sinceRefresh_;
    Clock clock_;
    /// When the last sample was taken, by the clock.
    std::optional<qint64> sampledAt_;
    qint64 sampleInterval_ = MinSampleMilliseconds;
    /// A run has gone on during this series, so its pace belongs to it.
    bool seriesRun_ = false;
    DialogFolders csvFolders_;
};

}  // namespace kelvarin::ui
