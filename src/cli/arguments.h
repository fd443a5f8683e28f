#pragma once

// The runner's command line: read with CLI11, every value checked here so that each mistake gets
// a sentence that says what the option takes.

#include <optional>
#include <string>
#include <variant>

#include "engine/errors.h"
#include "render/picture_settings.h"

namespace kelvarin::cli {

/// A command line the runner cannot follow; the message is the user's.
class UsageError : public KelvarinError {
  public:
    using KelvarinError::KelvarinError;
};

struct PictureOptions {
    std::string input;
    std::string png;
    int width = render::DefaultWidth;
    int height = render::DefaultHeight;
    render::ViewAngles view;
};

/// What run and replay record on their way, and the threads they step with.
struct RecordingOptions {
    std::string energyFile;
    std::string xyzFile;
    std::string videoFile;
    long long every = 1;
    PictureOptions videoPicture;  // its size and view
    int framesPerSecond = 30;
    bool lossless = false;
    int threads = 0;  // 0: the engine's own choice, measured as it runs
};

struct RunOptions : RecordingOptions {
    std::string input;
    long long steps = 0;
    bool cool = false;
    std::string output;
    std::string historyFile;      // empty: no history recorded
    long long keyframeEvery = 0;  // 0: the history's default
};

struct ShowOptions {
    std::string input;
};

/// Help or version text already printed: the program ends with this exit code.
struct Finished {
    int exitCode;
};

/// kelvarin-cli replay H.kvrh: the state at --step to --out, the recordings over --from..--to.
struct ReplayOptions : RecordingOptions {
    std::string input;
    std::optional<long long> step;
    std::string output;
    std::optional<long long> from;
    std::optional<long long> to;
};

/// kelvarin-cli history H.kvrh [--check]: its segments and events in words.
struct HistoryListOptions {
    std::string input;
    bool check = false;
};

using Command = std::variant<RunOptions, ShowOptions, PictureOptions, Finished, ReplayOptions,
                             HistoryListOptions>;

/// Reads the command line. Prints help when asked for it and returns Finished; throws UsageError
/// for a command line it cannot follow.
Command ParseCommandLine(int argc, const char* const* argv);

/// The value of a whole-number option, from `least` up to `most`. Throws UsageError naming the
/// option, what it takes and the text given.
long long WholeNumberOption(const std::string& option, const std::string& text, long long least,
                            std::optional<long long> most);

}  // namespace kelvarin::cli
