#pragma once

#include <QtGlobal>
#include <optional>

#include "ui/common/steady_clock.h"
#include "ui/main/session.h"

class QLabel;

namespace kelvarin::ui {

/// The time label `LTime`. A count a command sets (Open, New) is shown at once. The count of a
/// run in progress is shown only while ShowTime is on, and then at most once per display frame
/// however fast the run goes, so following it costs the run almost nothing; when the run stops,
/// and after a single step, the label shows the final count whether ShowTime is on or not.
class StepCounterLabel {
  public:
    /// `clock` counts milliseconds.
    StepCounterLabel(QLabel& label, const Session& session, Clock clock = SteadyMilliseconds);

    void Follow(Changes what);

    /// How many times the label has been written: the live count's cost.
    long long Writes() const { return writes_; }

    /// The shortest time between two live writes: one frame of a 60 Hz display.
    static constexpr qint64 FrameMilliseconds = 16;

  private:
    void Write();

    QLabel& label_;
    const Session& session_;
    Clock clock_;
    std::optional<qint64> lastLiveWrite_;
    long long writes_ = 0;
};

}  // namespace kelvarin::ui
