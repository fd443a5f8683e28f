#pragma once

// `kelvarin-cli run`: steps a scene, records what was asked for and reports the pace.

#include <functional>
#include <memory>
#include <string>

#include "arguments.h"
#include "engine/scene.h"

namespace kelvarin::cli {

/// The exit status of a run whose step failed.
inline constexpr int ExitStepFailed = 1;

/// A movie of the run, made by the program that draws.
class RunMovie {
  public:
    virtual ~RunMovie() = default;
    /// Adds the state after `step` steps when a frame is due. Throws FileErrorIn.
    virtual void Record(long long step, const Scene& scene) = 0;
    /// Completes the file. Throws FileErrorIn.
    virtual void Finish() = 0;
};

/// Creates the movie file `path`, a frame every `every` steps of the size and view given. Throws
/// FileErrorIn.
using MovieStarter = std::function<std::unique_ptr<RunMovie>(
    const std::string& path, long long every, const PictureOptions& picture, int framesPerSecond,
    bool lossless)>;

/// Runs the scene as the options say and prints the summary line; returns the exit status.
/// `startMovie` makes the movie when the options ask for one. Throws KelvarinError with the
/// user's message.
int Run(const RunOptions& options, const MovieStarter& startMovie);

}  // namespace kelvarin::cli
