#pragma once

#include <QObject>
#include <QTimer>

#include "engine/step_engine.h"
#include "ui/common/holding_dialogs.h"
#include "ui/common/steady_clock.h"

namespace kelvarin::ui {

class Session;
class UserDialogs;
class PendingEdits;

/// Starting and stopping runs, single steps and the pace of a run. A run does its steps in
/// turns of the event loop, so every other handler runs between two steps and never during one.
/// It changes the session and tells its followers: Steps | StepCount when steps are to be shown,
/// RunState when a run starts or stops. While a modal window of the program is open the run
/// waits, still running, and goes on from the same step when the window closes.
class RunControl : public QObject, public ModalHold {
    Q_OBJECT

  public:
    RunControl(Session& session, UserDialogs& dialogs, PendingEdits& edits);

    bool Running() const;
    /// The run's next pass is waiting in the event loop: false while stopped and while a modal
    /// window holds the run, so nothing spins meanwhile.
    bool PassesScheduled() const { return passTimer_.isActive(); }
    /// A modal window is open: no step is done until it closes (holds nest).
    bool Held() const { return holds_ > 0; }
    void HoldForModal() override;
    void ReleaseAfterModal() override;

    /// Starts a run when stopped, stops it when running.
    void GoClick();
    /// Switches the live step count of the time label on or off.
    void LTimeDblClick();
    /// One pass of the run: steps, each counted, then the redraw once the steps since the last
    /// redraw reach the steps per redraw. A failed step ends the run with the state as it was
    /// before that step, and its message is shown.
    void RunPass();
    /// Ends a run in progress, as the stop click does; steps not yet shown are shown.
    void Stop();
    /// View > Single Step: one step while the run is stopped, counted, drawn and listed as a
    /// step of a run. Does nothing during a run or while the figure is shown.
    void SingleStepClick();
    /// View > Steps per Redraw...: asks how many steps a run does between two redraws.
    void StepsPerRedrawClick();

    /// The clock a run times its steps, its redraws and its pace by, in nanoseconds: the steady
    /// clock of the machine unless a test sets one of its own.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    /// The steps per redraw chosen by number; 1 redraws after every step.
    int StepsPerRedraw() const { return stepsPerRedraw_; }
    /// Sets the steps per redraw; values below 1 count as 1. A run in progress follows it from
    /// its next step.
    void SetStepsPerRedraw(int steps);
    /// View > Auto: while on, a run does as many steps between two redraws as fit in one frame
    /// of a 60 Hz display, measured as it runs, instead of the number chosen; where a redraw
    /// costs more than a thirty-third of a frame, enough steps that redraws take at most about
    /// 3 % of the run's time. A redraw's cost is the notice of the steps and all the time the
    /// window spends outside the run's steps until the next redraw (its painting among it).
    bool AutoStepsPerRedraw() const { return autoStepsPerRedraw_; }
    void SetAutoStepsPerRedraw(bool on);
    /// The steps a run does between two redraws now: the number chosen, or Auto's measure.
    int StepsPerRedrawInForce() const;
    /// How many times steps have been shown (time label, view, listing) since the window opened.
    long long RedrawCount() const { return redrawCount_; }
    /// Steps per second of the run in progress, or of the last run once it has stopped; 0 before
    /// the first run.
    double StepsPerSecond() const;

    /// The largest steps per redraw the menu command accepts.
    static constexpr int MaxStepsPerRedraw = 1000000;
    /// One frame of a 60 Hz display: what Auto fills with steps.
    static constexpr qint64 FrameNanoseconds = 1000000000 / 60;
    /// Auto's steps between two redraws take at least this many times what a redraw costs.
    static constexpr qint64 StepsPerRedrawCost = 32;

    /// Auto's rule: the steps between two redraws after a measure of `steps` steps that took
    /// `stepsNanoseconds` and a redraw that took `redrawNanoseconds`, when `current` steps were
    /// in force. As many steps as fill what is left of a frame, or, where a redraw costs more
    /// than a thirty-third of a frame, StepsPerRedrawCost times the redraw; at least 1, at most
    /// twice the current count and one more, and at most MaxStepsPerRedraw.
    static int AdaptedAutoSteps(qint64 stepsNanoseconds, int steps, qint64 redrawNanoseconds,
                                int current);

  signals:
    /// A step has completed and been stored; the state holds its result. Once per step.
    void StepCompleted();
    /// Go has started a run; no step of it has been done yet.
    void RunStarted();
    /// A run has ended (stop click, failed step or closing window) and its last step is shown.
    void RunStopped();

  private:
    /// The step code runs, single steps and batches share: steps until the steps since the last
    /// redraw reach `redrawEvery` (or, during a run, the pass's time is used up), then shows
    /// them. Throws what the step throws, with the failed step undone and not counted.
    void AdvanceSteps(int redrawEvery, bool timeLimited);
    /// Tells the followers to show the steps done so far: the time label, the view and, when
    /// chosen, the listing.
    void ShowSteps();
    /// Auto's steps per redraw from the latest measure of a step and of a redraw.
    void AdaptToMeasuredCost(qint64 stepsNanoseconds, int steps, qint64 redrawNanoseconds);
    /// The run's time so far, the time held by modal windows left out.
    qint64 RunNanoseconds() const;
    qint64 Now() const { return clock_(); }
    /// A moment that has not been taken.
    static constexpr qint64 NotStarted = -1;

    Session& session_;
    UserDialogs& dialogs_;
    PendingEdits& edits_;
    QTimer passTimer_;
    Clock clock_;
    int holds_ = 0;
    /// Since the outermost hold began: its time is neither the run's nor the window's.
    qint64 holdStart_ = NotStarted;
    qint64 heldNanoseconds_ = 0;
    StepEngine engine_;
    /// The run's own step count; it goes on from where it began even if a scene is loaded
    /// meanwhile.
    int count_ = 0;
    int stepsPerRedraw_ = 1;
    bool autoStepsPerRedraw_ = false;
    /// Auto's steps per redraw, measured; starts at one step and adapts with every redraw.
    int autoSteps_ = 1;
    /// Steps done but not yet shown; 0 whenever the run is stopped.
    int unshownSteps_ = 0;
    /// The time the unshown steps took, for Auto's measure.
    qint64 unshownNanoseconds_ = 0;
    /// Since the end of the last pass of the run: the event loop's own time, which Auto counts
    /// as redrawing, summed since the last redraw.
    qint64 passEnd_ = NotStarted;
    qint64 outsideNanoseconds_ = 0;
    long long redrawCount_ = 0;
    /// The pace of the run in progress (or the last one).
    qint64 runStart_ = NotStarted;
    long long runSteps_ = 0;
    double runSeconds_ = 0;
};

}  // namespace kelvarin::ui
