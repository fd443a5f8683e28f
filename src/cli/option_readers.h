#pragma once

// Readers of the option values that more than one command takes.

#include <optional>
#include <string>

#include "arguments.h"

namespace CLI {
class App;
}

namespace kelvarin::cli {

/// Reads the command line into `app`. Returns Finished once help or the version is printed;
/// throws UsageError for a command line CLI11 refuses.
std::optional<Finished> ParseOptions(CLI::App& app, int argc, const char* const* argv);

/// Refuses words left after a command's options: an unknown option or a second file, saying
/// what the command takes.
void RefuseExtras(const CLI::App& command, const std::string& takes = "one scene file");

/// --size WIDTHxHEIGHT into the picture. Throws UsageError.
void ReadSize(const std::string& text, PictureOptions& picture);

/// --view TURN,TILT,ZOOM into the picture. Throws UsageError.
void ReadView(const std::string& text, PictureOptions& picture);

/// The recording options' values as given, read once the whole command line is.
struct RecordingOptionText {
    std::string every;
    std::string size;
    std::string view;
    std::string fps;
    std::string threads;
};

/// Adds the options of a run's and a replay's recordings: --energy, --xyz, --video, --every,
/// --size, --view, --fps, --lossless and --threads.
void AddRecordingOptions(CLI::App& command, RecordingOptions& options, RecordingOptionText& text);

/// --every and --threads as given to the command. Throws UsageError.
void ReadRecordingNumbers(const CLI::App& command, const RecordingOptionText& text,
                          RecordingOptions& options);

/// A movie's options as given to the command (--size, --view and --fps, and --lossless, each
/// refused without --video): into the movie's picture and frame rate. Throws UsageError.
void ReadMovieOptions(const CLI::App& command, const RecordingOptionText& text,
                      RecordingOptions& options);

}  // namespace kelvarin::cli
