#include "ui/storage/trajectory_recording.h"

#include <algorithm>

namespace kelvarin::ui {

TrajectoryRecording::TrajectoryRecording(const std::string& basePath, int interval,
                                         const Scene& state, int stepCount, bool firstFrame)
    : writer_(basePath),
      interval_(std::max(interval, 1)),
      time_(static_cast<Extended>(stepCount) * state.DT) {
    if (firstFrame) {
        WriteFrame(state, stepCount);
    }
}

void TrajectoryRecording::StepCompleted(const Scene& state, int stepCount) {
    // No handler runs between a step and its report, so DT is the one the step used.
    time_ += state.DT;
    ++stepsCounted_;
    if (stepsCounted_ % interval_ == 0) {
        WriteFrame(state, stepCount);
    }
}

void TrajectoryRecording::WriteFrame(const Scene& state, int stepCount) {
    writer_.WriteFrame(state, stepCount, time_);
    ++framesWritten_;
}

}  // namespace kelvarin::ui
