#pragma once

#include <string>
#include <vector>

#include "engine/extended.h"
#include "engine/scene.h"
#include "storage/xyz_trajectory.h"

namespace kelvarin::ui {

/// A trajectory being recorded from the window: the extended XYZ files, which steps go into them
/// and the time the frames carry.
///
/// The first frame is the state when the recording starts; after it, every interval-th completed
/// step is a frame. A frame's Step is the scene's StepCount. Its Time is the simulated time: it
/// starts at StepCount × DT and each completed step adds the DT that step used, so a change of the
/// time step during the recording keeps the times right, and the time runs on through a scene
/// opened meanwhile (whose StepCount starts again at 0).
class TrajectoryRecording {
  public:
    /// Creates the first file and, when `firstFrame` is set, writes the state as it is as the
    /// first frame. Throws FileError; then no recording exists.
    TrajectoryRecording(const std::string& basePath, int interval, const Scene& state,
                        int stepCount, bool firstFrame);

    /// Counts one completed step, whose result the state holds, and writes it when it is due.
    /// Throws FileError; the frames written before stay in their files.
    void StepCompleted(const Scene& state, int stepCount);

    /// The files written so far; a change of the present taons starts the next one.
    const std::vector<std::string>& Files() const { return writer_.Files(); }
    long long FramesWritten() const { return framesWritten_; }

  private:
    void WriteFrame(const Scene& state, int stepCount);

    storage::XyzTrajectoryWriter writer_;
    int interval_;
    long long stepsCounted_ = 0;
    long long framesWritten_ = 0;
    Extended time_;
};

}  // namespace kelvarin::ui
