#pragma once

// What a batch run or a replay records on its way: the diagnostics series and the trajectory,
// first the state at its first step, then every K-th step after it. The runner's run and replay
// and the Python module share it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/scene.h"
#include "engine/step_engine.h"
#include "storage/diagnostics_csv.h"
#include "storage/xyz_trajectory.h"

namespace kelvarin::storage {

class RunRecording {
  public:
    /// Creates the files named (an empty name records nothing of that kind); steps are due
    /// every `every` from `firstStep`. Throws FileErrorIn.
    RunRecording(const std::string& energyFile, const std::string& xyzFile, long long every,
                 long long firstStep = 0);

    /// Records the state at `step`, its clock at `time`, when the step is due. Throws
    /// FileErrorIn.
    void Record(long long step, const Scene& scene, const Extended& time);

    /// The files made so far: the series and every file of the trajectory.
    std::vector<std::string> Files() const;

  private:
    long long every_;
    long long firstStep_;
    std::string energyFile_;
    std::optional<DiagnosticsCsvWriter> energy_;
    std::optional<XyzTrajectoryWriter> xyz_;
};

/// A floating-point error in a step of a run, or in the records of the state after it.
class StepFailed : public FloatingPointError {
  public:
    StepFailed(long long step, const std::string& message)
        : FloatingPointError(message), step_(step) {}
    /// The step, counted from 1; 0 for the records of the state before the first step.
    long long step() const { return step_; }

  private:
    long long step_;
};

/// The one loop of a recorded run, for the runner and the Python module: the state before the
/// first step is recorded, then every step is taken and the state after it recorded.
class RecordedRun {
  public:
    /// Records the state after `step` steps of the run, when it is due. May throw FileErrorIn,
    /// and FloatingPointError for figures that cannot be computed.
    using Recorder = std::function<void(long long step)>;

    RecordedRun(StepEngine& engine, Scene& scene, Extended coolFactor, long long steps);

    /// Adds a recorder; the recorders record in the order they were added.
    void AddRecorder(Recorder recorder);

    /// Runs after every step, before its records.
    void AfterEachStep(std::function<void()> afterStep);

    /// Goes on with the run: the first call records the state before the first step, then steps
    /// are taken and recorded until all are done, or until `pauseAfter(steps done)`, asked after
    /// every step and its records, says to stop for now. Returns false when it stopped for now
    /// (after the last step too), true when every step is done.
    /// Throws StepFailed for a floating-point error of a step (which leaves the scene as it was
    /// before it) or of its records, and what a recorder throws otherwise; what `pauseAfter`
    /// throws passes as it is.
    bool Continue(const std::function<bool(long long done)>& pauseAfter = nullptr);

    long long done() const { return done_; }

  private:
    void RecordAll(long long step);

    StepEngine& engine_;
    Scene& scene_;
    Extended coolFactor_;
    long long steps_;
    long long done_ = 0;
    bool started_ = false;
    std::vector<Recorder> recorders_;
    std::function<void()> afterStep_;
};

}  // namespace kelvarin::storage
