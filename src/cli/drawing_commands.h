#pragma once

// Pictures and movies need Qt's drawing and FFmpeg's encoders, some 150 libraries that take the
// runner tens of milliseconds to load. So kelvarin-cli links none of them and hands the commands
// that draw to a second program, kelvarin-cli-draw, which is the same runner with the drawing.

#include <variant>

#include "arguments.h"

namespace kelvarin::cli {

/// The program's name of the runner that draws, found beside kelvarin-cli or, installed, in the
/// folder for programs that others start.
inline constexpr const char* DrawingRunnerName = "kelvarin-cli-draw";

/// Whether the command draws: `render`, and `run` and `replay` with --video.
inline bool DrawsPictures(const Command& command) {
    if (std::holds_alternative<PictureOptions>(command)) {
        return true;
    }
    if (const auto* replay = std::get_if<ReplayOptions>(&command)) {
        return !replay->videoFile.empty();
    }
    const auto* run = std::get_if<RunOptions>(&command);
    return run != nullptr && !run->videoFile.empty();
}

/// Carries out a command that draws, returning its exit status. kelvarin-cli starts the drawing
/// runner in its place with the same arguments (and so returns only by throwing FileError when
/// it cannot); the drawing runner draws. Throws KelvarinError with the user's message.
int RunDrawingCommand(char** argv, const Command& command);

}  // namespace kelvarin::cli
