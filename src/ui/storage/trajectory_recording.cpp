#include "storage/trajectory_recording.h"

#include <algorithm>

namespace kelvarin::ui {

TrajectoryRecording::TrajectoryRecording(const std::string& basePath, int interval,
                                         const SimulationState& state, bool firstFrame)
    : writer_(basePath),
      interval_(std::max(interval, 1)),
      time_(static_cast<Extended>(state.StepCount) * state.DT) {
    if (firstFrame) {
        WriteFrame(state);
    }
}

void TrajectoryRecording::StepCompleted(const SimulationState& state) {
    // No handler runs between a step and its report, so DT is the one the step used.
    time_ += state.DT;
    ++stepsCounted_;
    if (stepsCounted_ % interval_ == 0) {
        WriteFrame(state);
    }
}

void TrajectoryRecording::WriteFrame(const SimulationState& state) {
    writer_.WriteFrame(state, state.StepCount, time_);
    ++framesWritten_;
}

}  // namespace kelvarin::ui
