#include "ui/diagnostics/diagnostics_controller.h"

#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "ui/common/guard.h"
#include "ui/common/user_dialogs.h"
#include "ui/common/window_placement.h"
#include "ui/diagnostics/diagnostics_window.h"
#include "ui/engine/run_control.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

// Only the groups that have taons act on anything.
bool GroupsInUseDiffer(const Scene& state) {
    std::optional<GroupParameters> shared;
    bool inUse[4] = {};
    for (int j = 1; j <= MaxTaons; ++j) {
        if (state.IsPresent(j)) {
            inUse[GroupOf(j)] = true;
        }
    }
    for (int g = 1; g <= 3; ++g) {
        if (!inUse[g]) {
            continue;
        }
        const GroupParameters p = ParametersOfGroup(state, g);
        if (!shared) {
            shared = p;
        } else if (!SameParameters(*shared, p)) {
            return true;
        }
    }
    return false;
}

}  // namespace

DiagnosticsController::DiagnosticsController(Session& session, RunControl& run,
                                             UserDialogs& dialogs, QWidget* windowParent)
    : session_(session),
      run_(run),
      dialogs_(dialogs),
      windowParent_(windowParent),
      clock_(SteadyMilliseconds) {
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { Refresh(); });
    connect(&run_, &RunControl::StepCompleted, this, [this] { OnStepCompleted(); });
    connect(&run_, &RunControl::RunStarted, this, [this] { OnRunStarted(); });
    connect(&run_, &RunControl::RunStopped, this, [this] { OnRunStopped(); });
    connect(&session_, &Session::changed, this, [this](Changes what) { OnSessionChanged(what); });
}

DiagnosticsController::~DiagnosticsController() = default;

void DiagnosticsController::SetClock(Clock clock) {
    clock_ = std::move(clock);
    sampledAt_.reset();
}

DiagnosticsWindow* DiagnosticsController::Window() const {
    return window_;
}

void DiagnosticsController::DiagnosticsClick() {
    if (!window_) {
        window_ = new DiagnosticsWindow(windowParent_);
        connect(window_, &DiagnosticsWindow::ExportCsvClicked, this,
                [this] { Guarded(dialogs_, [this] { ExportCsvClick(); }); });
        connect(window_, &DiagnosticsWindow::RestartClicked, this,
                [this] { Guarded(dialogs_, [this] { RestartClick(); }); });
        // A run before the window existed is not known to have run this scene.
        seriesRun_ = run_.Running();
    }
    // Filled first, so the window is sized for what it shows.
    Sample();
    Refresh();
    // Beside the main window, which stays in sight while the figures change.
    ShowInFrontBeside(*window_, windowParent_ != nullptr ? windowParent_->window() : nullptr);
}

void DiagnosticsController::ExportCsvClick() {
    if (series_.Empty()) {
        dialogs_.ShowInformation(QStringLiteral("No diagnostics have been recorded yet."));
        return;
    }
    const std::optional<QString> name = dialogs_.ChooseCsvToSave(
        csvFolders_.Export(QStringLiteral("Export Energies"), session_, QStringLiteral("csv")));
    if (!name) {
        return;
    }
    csvFolders_.Used(*name);
    // Written beside the target and renamed over it: a failed export leaves an old file intact.
    QSaveFile file(*name);
    const std::string text = series_.CsvText();
    const auto size = static_cast<qint64>(text.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), size) != size ||
        !file.commit()) {
        throw FileError(
            QStringLiteral("Cannot write %1: %2").arg(*name, file.errorString()).toStdString());
    }
}

void DiagnosticsController::RestartClick() {
    StartSeries();
}

void DiagnosticsController::OnSessionChanged(Changes what) {
    if (what & Change::Options) {
        ScheduleRefresh();  // the conditions line says what Cool means for the run to come
    }
    // Steps, the step counter and the view leave the scene as it was.
    if (!(what & (Change::Taons | Change::Parameters | Change::Mode))) {
        return;
    }
    // Nothing is measured before the window has been opened; it samples when it opens.
    if (window_) {
        StartSeries();
    }
}

void DiagnosticsController::StartSeries() {
    series_.Clear();
    seriesRun_ = run_.Running();
    Sample();
    Refresh();
}

bool DiagnosticsController::Recording() const {
    return window_ && window_->isVisible();
}

void DiagnosticsController::OnStepCompleted() {
    if (!Recording()) {
        return;
    }
    if (run_.Running() && sampledAt_ && clock_() - *sampledAt_ < sampleInterval_) {
        return;
    }
    Sample();
}

void DiagnosticsController::OnRunStarted() {
    seriesRun_ = true;
    // Once the window has been opened, every run is measured from its start, shown or not:
    // one sample per run costs nothing worth saving.
    if (window_ && Sample()) {
        series_.TakeLastAsReference();
    }
}

void DiagnosticsController::OnRunStopped() {
    if (Recording()) {
        Sample();
    }
}

bool DiagnosticsController::Sample() {
    const Scene& state = session_.State();
    const qint64 began = clock_();
    sampledAt_ = began;
    ScheduleRefresh();
    if (session_.ImageMode()) {
        problem_.clear();  // the conditions line says there is no scene
        return false;
    }
    try {
        series_.Record(session_.StepCount(), ComputeDiagnostics(state));
        problem_.clear();
    } catch (const std::exception& error) {
        // Never thrown on into the run: the step itself will report a real fault.
        problem_ = QStringLiteral("No sample at step %1: %2")
                       .arg(session_.StepCount())
                       .arg(QString::fromUtf8(error.what()));
        return false;
    }
    sampleInterval_ = std::max(MinSampleMilliseconds, 10 * (clock_() - began));
    return true;
}

void DiagnosticsController::ScheduleRefresh() {
    if (refreshTimer_.isActive()) {
        return;
    }
    const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : RefreshMilliseconds;
    refreshTimer_.start(static_cast<int>(std::max<qint64>(0, RefreshMilliseconds - since)));
}

void DiagnosticsController::Refresh() {
    refreshTimer_.stop();
    if (!window_) {
        return;
    }
    sinceRefresh_.start();
    DiagnosticsReadout readout;
    if (seriesRun_) {
        readout.stepsPerSecond = run_.StepsPerSecond();
    }
    readout.conditions = Conditions();
    readout.problem = problem_;
    readout.decimalSeparator = session_.DecimalSeparator();
    window_->ShowSeries(series_, readout);
}

QString DiagnosticsController::Conditions() const {
    const Scene& state = session_.State();
    if (session_.ImageMode()) {
        return QStringLiteral("The figure is shown: there is no scene to measure.");
    }
    QStringList reasons;
    if (GroupsInUseDiffer(state)) {
        reasons << QStringLiteral("the groups in use have different parameters");
    }
    if (session_.Cool()) {
        reasons << QStringLiteral("Cool is on");
    }
    if (reasons.isEmpty()) {
        return QStringLiteral(
            "Now: the groups in use share their parameters and Cool is off, so energy and "
            "momentum should be kept.");
    }
    return QStringLiteral("Now: %1, so energy and momentum are not expected to be kept.")
        .arg(reasons.join(QStringLiteral(" and ")));
}

}  // namespace kelvarin::ui
