#pragma once

// The runner's history: recording a run, replaying a history and listing one.

#include <memory>
#include <string>

#include "arguments.h"
#include "engine/scene.h"
#include "run_command.h"
#include "storage/scene_record.h"

namespace kelvarin::cli {

/// A run's history, from the scene it starts with to the last step it took.
class RunHistory {
  public:
    /// Creates the file and records the scene as its base (its clock at 0). Throws FileError
    /// with the runner's message.
    RunHistory(const RunOptions& options, const Scene& start, const storage::SceneRecord& record);
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    /// One step taken; `after` is the state it left. Throws FileError.
    void StepTaken(const Scene& after);

    /// Writes the last steps and closes the file; also after a failed step. Throws FileError.
    void Finish();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool cool_;
};

/// kelvarin-cli replay; `startMovie` makes the movie of --video. Returns the exit code; throws
/// KelvarinError with the message.
int Replay(const ReplayOptions& options, const MovieStarter& startMovie);

/// kelvarin-cli history. Returns the exit code; throws KelvarinError with the message.
int ListHistory(const HistoryListOptions& options);

}  // namespace kelvarin::cli
