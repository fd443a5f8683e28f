#include "ui/engine/step_counter_label.h"

#include <QLabel>
#include <chrono>

namespace kelvarin::ui {

StepCounterLabel::StepCounterLabel(QLabel& label, const Session& session, Clock clock)
    : label_(label), session_(session), clock_(std::move(clock)) {}

void StepCounterLabel::Follow(Changes what) {
    if (!(what & (Change::StepCount | Change::RunState))) {
        return;
    }
    const bool bySteps = what & (Change::Steps | Change::RunState);
    if (!bySteps) {
        Write();  // a command set the count
        return;
    }
    if (session_.Stopped()) {
        // Once no run goes on the label shows the step in force, the live count on or off: the
        // final count of a run, or a single step's.
        Write();
        lastLiveWrite_.reset();
        return;
    }
    if (!session_.ShowTime()) {
        return;  // the label keeps the last count it showed while the run goes on
    }
    const qint64 now = clock_();
    if (!lastLiveWrite_ || now - *lastLiveWrite_ >= FrameMilliseconds) {
        Write();
        lastLiveWrite_ = now;
    }
}

void StepCounterLabel::Write() {
    label_.setText(QString::number(session_.StepCount()));
    ++writes_;
}

}  // namespace kelvarin::ui
