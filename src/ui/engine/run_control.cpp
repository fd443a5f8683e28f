#include "ui/engine/run_control.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "engine/time_step.h"
#include "ui/common/guard.h"
#include "ui/common/small_widgets.h"
#include "ui/main/main_form.h"
#include "ui/main/parameter_panel.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

// How long one turn of the event loop may go on stepping when several steps come between two
// redraws: long enough that the turns cost nothing, short enough that a click is never kept
// waiting.
constexpr qint64 PassMilliseconds = 20;

}  // namespace

RunControl::RunControl(MainForm& form) : form_(form) {
    passTimer_.setInterval(0);
    connect(&passTimer_, &QTimer::timeout, this,
            [this] { Guarded(form_.dialogs(), [this] { RunPass(); }); });
}

bool RunControl::Running() const {
    return !form_.session().Stopped;
}

void RunControl::GoClick() {
    Session& session = form_.session();
    if (session.Stopped) {
        // Enter presses Go with the focus still in a box: the run takes what the box shows.
        form_.parameterPanel().CommitEdits();
        ShowRunningLook(true);
        session.Stopped = false;
        MainFormControls& c = form_.controls();
        c.Null00->setText(QStringLiteral("0"));
        QPalette palette = c.Null00->palette();
        palette.setColor(QPalette::ButtonText, QColor(128, 0, 0));
        c.Null00->setPalette(palette);
        count_ = session.StepCount;
        unshownSteps_ = 0;
        runSteps_ = 0;
        runSeconds_ = 0;
        runClock_.start();
        emit RunStarted();
        passTimer_.start();
    } else {
        Stop();
    }
}

void RunControl::Stop() {
    passTimer_.stop();
    Session& session = form_.session();
    const bool wasRunning = !session.Stopped;
    if (wasRunning && runClock_.isValid()) {
        runSeconds_ = static_cast<double>(runClock_.nsecsElapsed()) / 1e9;
    }
    ShowRunningLook(false);
    session.Stopped = true;
    // What the user sees after a stop is the state in force.
    if (unshownSteps_ > 0) {
        ShowSteps();
    }
    if (wasRunning) {
        emit RunStopped();
    }
}

void RunControl::LTimeDblClick() {
    form_.session().ShowTime = !form_.session().ShowTime;
}

void RunControl::RunPass() {
    if (!Running()) {
        passTimer_.stop();
        return;
    }
    try {
        AdvanceSteps(stepsPerRedraw_, true);
    } catch (...) {
        // Any failure, the step's own or a recorder's, ends the run; the steps that completed
        // before it are shown.
        Stop();
        throw;
    }
}

void RunControl::SingleStepClick() {
    form_.parameterPanel().CommitEdits();
    const Session& session = form_.session();
    if (Running() || session.ImageMode) {
        return;
    }
    count_ = session.StepCount;
    AdvanceSteps(1, false);
}

void RunControl::StepsPerRedrawClick() {
    const std::optional<int> steps =
        form_.dialogs().AskInteger(QStringLiteral("Steps per redraw (1 redraws after every step):"),
                                   stepsPerRedraw_, 1, MaxStepsPerRedraw);
    if (steps) {
        SetStepsPerRedraw(*steps);
    }
}

void RunControl::SetStepsPerRedraw(int steps) {
    stepsPerRedraw_ = std::clamp(steps, 1, MaxStepsPerRedraw);
}

double RunControl::StepsPerSecond() const {
    const double seconds = Running() && runClock_.isValid()
                               ? static_cast<double>(runClock_.nsecsElapsed()) / 1e9
                               : runSeconds_;
    return seconds > 0 ? static_cast<double>(runSteps_) / seconds : 0.0;
}

void RunControl::AdvanceSteps(int redrawEvery, bool timeLimited) {
    Session& session = form_.session();
    QElapsedTimer turn;
    turn.start();
    do {
        engine_.AdvanceStep(session.State, CoolFactor(session.Cool));
        ++count_;
        session.StepCount = count_;
        ++unshownSteps_;
        if (Running()) {
            ++runSteps_;
        }
        emit StepCompleted();
    } while (unshownSteps_ < redrawEvery && Running() &&
             !(timeLimited && turn.elapsed() >= PassMilliseconds));
    if (unshownSteps_ >= redrawEvery) {
        ShowSteps();
    }
}

void RunControl::ShowSteps() {
    MainFormControls& c = form_.controls();
    if (form_.session().ShowTime) {
        c.LTime->setText(QString::number(count_));
    }
    form_.DrawScene();
    if (form_.session().ShowListing) {
        form_.FillListing();
    }
    unshownSteps_ = 0;
    ++redrawCount_;
}

void RunControl::ShowRunningLook(bool running) {
    MainFormControls& c = form_.controls();
    MainMenuActions& m = form_.menu();
    c.Go->setText(running ? QStringLiteral("Stop") : QStringLiteral("Go"));
    c.Go->setIcon(c.Go->style()->standardIcon(running ? QStyle::SP_DialogCancelButton
                                                      : QStyle::SP_DialogOkButton));
    c.ShapeRed->SetColour(running ? QColor(255, 0, 0) : QColor(128, 0, 0));
    c.ShapeLime->SetColour(running ? QColor(0, 128, 0) : QColor(0, 255, 0));
    // The image commands' shortcuts must not reach them during a run either.
    m.Images->setEnabled(!running);
    m.Daons1->setEnabled(!running);
    m.Spiral1->setEnabled(!running);
    c.Null00->setEnabled(!running);
}

}  // namespace kelvarin::ui
