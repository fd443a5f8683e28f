#pragma once

#include <QObject>
#include <QTimer>

#include "engine/step_engine.h"

namespace kelvarin::ui {

class MainForm;

/// Starting and stopping runs. A run does one step per turn of the event loop, so every other
/// handler runs between two steps and never during one.
class RunControl : public QObject {
    Q_OBJECT

  public:
    explicit RunControl(MainForm& form);

    bool Running() const;

    /// Starts a run when stopped, stops it when running.
    void GoClick();
    /// Switches the live step count of the time label on or off.
    void LTimeDblClick();
    /// One pass of the run: a step, the count, the redraw and, when chosen, the listing. A failed
    /// step ends the run with the state as it was before that step, and its message is shown.
    void RunPass();
    /// Ends a run in progress, as the stop click does.
    void Stop();
    /// View > Single Step: one step while the run is stopped.
    void SingleStepClick();
    /// View > Steps per Redraw...: how many steps a run does between two redraws.
    void StepsPerRedrawClick();

  signals:
    /// A step has completed and been stored; the state holds its result.
    void StepCompleted();

  private:
    void ShowRunningLook(bool running);

    MainForm& form_;
    QTimer passTimer_;
    StepEngine engine_;
    /// The run's own step count; it goes on from where it began even if a scene is loaded
    /// meanwhile.
    int count_ = 0;
};

}  // namespace kelvarin::ui
