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

struct RunOptions {
    std::string input;
    long long steps = 0;
    bool cool = false;
    std::string output;
    int threads = 0;  // 0: one per processor
    std::string energyFile;
    std::string xyzFile;
    long long every = 1;
    std::string videoFile;
    PictureOptions videoPicture;  // its size and view
    int framesPerSecond = 30;
    bool lossless = false;
};

struct ShowOptions {
    std::string input;
};

/// Help or version text already printed: the program ends with this exit code.
struct Finished {
    int exitCode;
};

using Command = std::variant<RunOptions, ShowOptions, PictureOptions, Finished>;

/// Reads the command line. Prints help when asked for it and returns Finished; throws UsageError
/// for a command line it cannot follow.
Command ParseCommandLine(int argc, const char* const* argv);

/// The value of a whole-number option, from `least` up to `most`. Throws UsageError naming the
/// option, what it takes and the text given.
long long WholeNumberOption(const std::string& option, const std::string& text, long long least,
                            std::optional<long long> most);

}  // namespace kelvarin::cli
