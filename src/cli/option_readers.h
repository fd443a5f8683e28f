#pragma once

// Readers of the option values that more than one command takes.

#include <string>

#include "arguments.h"

namespace CLI {
class App;
}

namespace kelvarin::cli {

/// Refuses words left after a command's options: an unknown option or a second file, saying
/// what the command takes.
void RefuseExtras(const CLI::App& command, const std::string& takes = "one scene file");

/// --size WIDTHxHEIGHT into the picture. Throws UsageError.
void ReadSize(const std::string& text, PictureOptions& picture);

/// --view TURN,TILT,ZOOM into the picture. Throws UsageError.
void ReadView(const std::string& text, PictureOptions& picture);

/// A movie's options as given to the command (--size, --view and --fps, and --lossless, each
/// refused without --video): into the movie's picture and frame rate. Throws UsageError.
void ReadMovieOptions(const CLI::App& command, bool movie, const std::string& size,
                      const std::string& view, const std::string& fps, PictureOptions& picture,
                      int& framesPerSecond);

}  // namespace kelvarin::cli
