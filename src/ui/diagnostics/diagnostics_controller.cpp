#include "ui/diagnostics/diagnostics_controller.h"

#include <QCheckBox>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "ui/diagnostics/diagnostics_window.h"
#include "ui/engine/run_control.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

bool SameParameters(const GroupParameters& a, const GroupParameters& b) {
    return a.A == b.A && a.B == b.B && a.C == b.C && a.D == b.D && a.F == b.F && a.G == b.G;
}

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

DiagnosticsController::DiagnosticsController(MainForm& form) : form_(form) {
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { Refresh(); });
    RunControl& run = form_.runControl();
    connect(&run, &RunControl::StepCompleted, this, [this] { OnStepCompleted(); });
    connect(&run, &RunControl::RunStarted, this, [this] { OnRunStarted(); });
    connect(&run, &RunControl::RunStopped, this, [this] { OnRunStopped(); });
    connect(&form_.session(), &Session::changed, this,
            [this](Changes what) { OnSessionChanged(what); });
    // The conditions line follows the Cool box at once; queued, so the session has taken the
    // box's state first.
    if (auto* cool = form_.findChild<QCheckBox*>(QStringLiteral("Cool"))) {
        connect(
            cool, &QCheckBox::toggled, this, [this] { ScheduleRefresh(); }, Qt::QueuedConnection);
    }
}

DiagnosticsController::~DiagnosticsController() = default;

DiagnosticsWindow* DiagnosticsController::Window() const {
    return window_;
}

void DiagnosticsController::DiagnosticsClick() {
    if (!window_) {
        window_ = new DiagnosticsWindow(&form_);
        connect(window_, &DiagnosticsWindow::ExportCsvClicked, this,
                [this] { form_.Run([this] { ExportCsvClick(); }); });
        connect(window_, &DiagnosticsWindow::RestartClicked, this,
                [this] { form_.Run([this] { RestartClick(); }); });
        // A run before the window existed is not known to have run this scene.
        seriesRun_ = form_.runControl().Running();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    Sample();
    Refresh();
}

void DiagnosticsController::ExportCsvClick() {
    if (series_.Empty()) {
        form_.dialogs().ShowInformation(QStringLiteral("No diagnostics have been recorded yet."));
        return;
    }
    const std::optional<QString> name = form_.dialogs().ChooseCsvToSave();
    if (!name) {
        return;
    }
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
    seriesRun_ = form_.runControl().Running();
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
    if (form_.runControl().Running() && sinceSample_.isValid() &&
        sinceSample_.elapsed() < sampleInterval_) {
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
    const Scene& state = form_.session().State;
    sinceSample_.start();
    ScheduleRefresh();
    if (form_.session().ImageMode) {
        problem_.clear();  // the conditions line says there is no scene
        return false;
    }
    QElapsedTimer cost;
    cost.start();
    try {
        series_.Record(form_.session().StepCount, ComputeDiagnostics(state));
        problem_.clear();
    } catch (const std::exception& error) {
        // Never thrown on into the run: the step itself will report a real fault.
        problem_ = QStringLiteral("No sample at step %1: %2")
                       .arg(form_.session().StepCount)
                       .arg(QString::fromUtf8(error.what()));
        return false;
    }
    sampleInterval_ = std::max(MinSampleMilliseconds, 10 * cost.elapsed());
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
        readout.stepsPerSecond = form_.runControl().StepsPerSecond();
    }
    readout.conditions = Conditions();
    readout.problem = problem_;
    readout.decimalSeparator = form_.session().DecimalSeparator;
    window_->ShowSeries(series_, readout);
}

QString DiagnosticsController::Conditions() const {
    const Scene& state = form_.session().State;
    if (form_.session().ImageMode) {
        return QStringLiteral("The figure is shown: there is no scene to measure.");
    }
    QStringList reasons;
    if (GroupsInUseDiffer(state)) {
        reasons << QStringLiteral("the groups in use have different parameters");
    }
    if (form_.session().Cool) {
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
