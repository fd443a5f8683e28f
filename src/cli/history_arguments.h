#pragma once

// The command line of the history: run's --history and --keyframe-every, and the replay and
// history commands.

#include <string>

#include "arguments.h"

namespace CLI {
class App;
}

namespace kelvarin::cli {

/// Adds --history and --keyframe-every to the run command; the latter's text goes to `every`.
void AddRunHistoryOptions(CLI::App& run, RunOptions& options, std::string& keyframeEvery);

/// Checks them once the command line is read. Throws UsageError.
void ReadRunHistoryOptions(const CLI::App& run, RunOptions& options,
                           const std::string& keyframeEvery);

/// Lists replay and history in the runner's own help (they are read by
/// ParseHistoryCommandLine).
void ListHistoryCommands(CLI::App& app);

/// Reads a command line whose command is replay or history. Throws UsageError.
Command ParseHistoryCommandLine(int argc, const char* const* argv);

}  // namespace kelvarin::cli
