#include "ui/engine/run_control.h"

#include <algorithm>
#include <optional>

#include "engine/time_step.h"
#include "ui/common/guard.h"
#include "ui/common/pending_edits.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

// How long one turn of the event loop may go on stepping when several steps come between two
// redraws: long enough that the turns cost nothing, short enough that a click is never kept
// waiting.
constexpr qint64 PassMilliseconds = 20;

}  // namespace

RunControl::RunControl(Session& session, UserDialogs& dialogs, PendingEdits& edits)
    : session_(session), dialogs_(dialogs), edits_(edits), clock_(SteadyNanoseconds) {
    passTimer_.setInterval(0);
    connect(&passTimer_, &QTimer::timeout, this,
            [this] { Guarded(dialogs_, session_, [this] { RunPass(); }); });
}

bool RunControl::Running() const {
    return !session_.Stopped();
}

void RunControl::HoldForModal() {
    if (holds_++ > 0) {
        return;
    }
    passTimer_.stop();
    holdStart_ = Now();
    // The window's time until now is the last redraw's; the time held is nobody's.
    if (passEnd_ != NotStarted) {
        outsideNanoseconds_ += holdStart_ - passEnd_;
        passEnd_ = NotStarted;
    }
}

void RunControl::ReleaseAfterModal() {
    if (holds_ == 0 || --holds_ > 0) {
        return;
    }
    if (Running()) {
        passEnd_ = Now();
        heldNanoseconds_ += passEnd_ - holdStart_;
        passTimer_.start();
    }
    holdStart_ = NotStarted;
}

void RunControl::GoClick() {
    if (session_.Stopped()) {
        // Enter presses Go with the focus still in a box: the run takes what the box shows.
        edits_.CommitEdits();
        session_.SetStopped(false);
        session_.SetZeroed(false);
        count_ = session_.StepCount();
        unshownSteps_ = 0;
        unshownNanoseconds_ = 0;
        passEnd_ = NotStarted;
        outsideNanoseconds_ = 0;
        autoSteps_ = 1;
        runSteps_ = 0;
        runSeconds_ = 0;
        heldNanoseconds_ = 0;
        runStart_ = Now();
        emit RunStarted();
        if (Held()) {
            holdStart_ = runStart_;  // the run's time begins now, held
        } else {
            passTimer_.start();
        }
    } else {
        Stop();
    }
}

void RunControl::Stop() {
    passTimer_.stop();
    const bool wasRunning = !session_.Stopped();
    if (wasRunning && runStart_ != NotStarted) {
        runSeconds_ = static_cast<double>(RunNanoseconds()) / 1e9;
    }
    session_.SetStopped(true);
    // What the user sees after a stop is the state in force.
    if (unshownSteps_ > 0) {
        ShowSteps();
    }
    if (wasRunning) {
        emit RunStopped();
    }
}

void RunControl::LTimeDblClick() {
    session_.SetShowTime(!session_.ShowTime());
}

void RunControl::RunPass() {
    if (!Running() || Held()) {
        passTimer_.stop();
        return;
    }
    if (passEnd_ != NotStarted) {
        outsideNanoseconds_ += Now() - passEnd_;
    }
    try {
        AdvanceSteps(StepsPerRedrawInForce(), true);
        passEnd_ = Now();
    } catch (...) {
        // Any failure, the step's own or a recorder's, ends the run; the steps that completed
        // before it are shown.
        Stop();
        throw;
    }
}

void RunControl::SingleStepClick() {
    edits_.CommitEdits();
    if (Running() || session_.ImageMode()) {
        return;
    }
    count_ = session_.StepCount();
    AdvanceSteps(1, false);
}

void RunControl::StepsPerRedrawClick() {
    const std::optional<int> steps =
        dialogs_.AskInteger(QStringLiteral("Steps per redraw (1 redraws after every step):"),
                            stepsPerRedraw_, 1, MaxStepsPerRedraw);
    if (steps) {
        SetStepsPerRedraw(*steps);
    }
}

void RunControl::SetStepsPerRedraw(int steps) {
    stepsPerRedraw_ = std::clamp(steps, 1, MaxStepsPerRedraw);
}

void RunControl::SetAutoStepsPerRedraw(bool on) {
    autoStepsPerRedraw_ = on;
    autoSteps_ = 1;
}

int RunControl::StepsPerRedrawInForce() const {
    return autoStepsPerRedraw_ ? autoSteps_ : stepsPerRedraw_;
}

double RunControl::StepsPerSecond() const {
    const double seconds = Running() && runStart_ != NotStarted
                               ? static_cast<double>(RunNanoseconds()) / 1e9
                               : runSeconds_;
    return seconds > 0 ? static_cast<double>(runSteps_) / seconds : 0.0;
}

void RunControl::AdvanceSteps(int redrawEvery, bool timeLimited) {
    constexpr qint64 PassNanoseconds = PassMilliseconds * 1000000;
    const qint64 turnStart = Now();
    qint64 turnEnd = turnStart;
    do {
        engine_.AdvanceStep(session_.StateForSteps(), CoolFactor(session_.Cool()));
        ++count_;
        session_.CountStep(count_);
        ++unshownSteps_;
        if (Running()) {
            ++runSteps_;
        }
        emit StepCompleted();
        turnEnd = Now();
    } while (unshownSteps_ < redrawEvery && Running() &&
             !(timeLimited && turnEnd - turnStart >= PassNanoseconds));
    unshownNanoseconds_ += turnEnd - turnStart;
    if (unshownSteps_ >= redrawEvery) {
        ShowSteps();
    }
}

void RunControl::ShowSteps() {
    const int steps = unshownSteps_;
    const qint64 stepsNanoseconds = unshownNanoseconds_;
    unshownSteps_ = 0;
    unshownNanoseconds_ = 0;
    const qint64 redrawStart = Now();
    ++redrawCount_;
    {
        // Shown now, not when the command ends: the redraw's cost is measured here.
        Session::ScopedChange shown(session_);
        session_.StepsShown();
        shown.End();
    }
    // The window's time between the passes since the last redraw, its painting among it, counts
    // as this redraw's.
    const qint64 redrawNanoseconds = Now() - redrawStart + outsideNanoseconds_;
    outsideNanoseconds_ = 0;
    if (Running() && autoStepsPerRedraw_) {
        AdaptToMeasuredCost(stepsNanoseconds, steps, redrawNanoseconds);
    }
}

qint64 RunControl::RunNanoseconds() const {
    const qint64 now = Now();
    const qint64 held =
        heldNanoseconds_ + (Held() && holdStart_ != NotStarted ? now - holdStart_ : 0);
    return std::max<qint64>(0, now - runStart_ - held);
}

void RunControl::AdaptToMeasuredCost(qint64 stepsNanoseconds, int steps, qint64 redrawNanoseconds) {
    autoSteps_ = AdaptedAutoSteps(stepsNanoseconds, steps, redrawNanoseconds, autoSteps_);
}

int RunControl::AdaptedAutoSteps(qint64 stepsNanoseconds, int steps, qint64 redrawNanoseconds,
                                 int current) {
    const qint64 perStep = std::max<qint64>(1, stepsNanoseconds / std::max(1, steps));
    const qint64 budget =
        std::max(FrameNanoseconds - redrawNanoseconds, StepsPerRedrawCost * redrawNanoseconds);
    const qint64 fit = std::max<qint64>(1, budget / perStep);
    // Doubling at most per frame: one step measured short (a cache, a preempted clock) cannot
    // make a frame last seconds; a step grown costly is followed at once.
    const qint64 ceiling = std::min<qint64>(MaxStepsPerRedraw, 2 * qint64{current} + 1);
    return static_cast<int>(std::min(fit, ceiling));
}

}  // namespace kelvarin::ui
