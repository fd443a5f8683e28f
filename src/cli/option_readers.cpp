/*
 * Turns the text of command-line options into checked values and reports bad input as UsageError.
 * Work goes in two stages: AddRecordingOptions binds options to variables before parsing and
 * ParseOptions fills them, then ReadRecordingNumbers and ReadMovieOptions convert the text that
 * was given. The numeric options stay text until the second stage, so their messages come from
 * here rather than from CLI11. An option left out keeps the value already in RecordingOptions.
 */
#include "option_readers.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <system_error>
#include <vector>

#include "engine/step_engine.h"
#include "text/number_text.h"

namespace kelvarin::cli {

namespace {

// CLI11 names the option first, then a colon: "--steps: 1 required N missing".
std::string OptionNamed(const std::string& message) {
    // Without a colon, find returns npos and substr keeps the whole message.
    return message.substr(0, message.find(':'));
}

}  // namespace

std::optional<Finished> ParseOptions(CLI::App& app, int argc, const char* const* argv) {
    try {
        // The order of the handlers matters: the help, version and mismatch exceptions all derive
        // from CLI::ParseError, so the general handler must come last or it would report a request
        // for help as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // exit prints the help text and returns the status for it, which main passes on unchanged.
        return Finished{app.exit(help)};
    } catch (const CLI::CallForVersion& version) {
        return Finished{app.exit(version)};
    } catch (const CLI::ArgumentMismatch& error) {
        throw UsageError(OptionNamed(error.what()) + " needs a value");
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    return std::nullopt;
}

// The words after the options, which CLI11 hands back as "remaining": unknown options or a second
// scene file.
void RefuseExtras(const CLI::App& command, const std::string& takes) {
    const std::vector<std::string> extras = command.remaining();
    if (extras.empty()) {
        return;
    }
    // Only the first leftover word is reported. An empty word counts as an argument, not an
    // option, and shows as ''.
    const std::string& first = extras.front();
    if (!first.empty() && first[0] == '-') {
        throw UsageError("unknown option '" + first + "' for " + command.get_name());
    }
    throw UsageError("unexpected argument '" + first + "': " + command.get_name() + " takes " +
                     takes);
}

// --size WIDTHxHEIGHT, each side within what a picture may have.
void ReadSize(const std::string& text, PictureOptions& picture) {
    const std::string shown = text.empty() ? "nothing" : text;
    // Splits at the first x of either case. Without one, the first part is the whole text and the
    // second is empty, which the loop refuses. For 800x600x2 the second part is "600x2", where the
    // number stops before the end, so that is refused too.
    const std::size_t cross = text.find_first_of("xX");
    int sides[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, cross),
                                  cross == std::string::npos ? "" : text.substr(cross + 1)};
    bool inRange = true;
    for (int n = 0; n < 2; ++n) {
        const std::string& part = parts[n];
        const char* end = part.data() + part.size();
        // A number too large for int still counts as well formed: from_chars consumes its digits
        // and reports result_out_of_range, which leads to the range message. So 99999999999x600
        // and -5x600 are told the limits, while 800x6a is told the form.
        const auto [stop, error] = std::from_chars(part.data(), end, sides[n]);
        if (part.empty() || stop != end ||
            (error != std::errc() && error != std::errc::result_out_of_range)) {
            throw UsageError("--size must be WIDTHxHEIGHT in pixels, e.g. 800x600 (got " + shown +
                             ")");
        }
        inRange = inRange && error == std::errc() && sides[n] >= 1 && sides[n] <= render::MaxSide;
    }
    // Judged after both sides are parsed, so a malformed second side takes precedence: 0xabc gets
    // the message about the form, not the range. The picture is changed only past this point.
    if (!inRange) {
        throw UsageError("--size must be WIDTHxHEIGHT with each from 1 to " +
                         std::to_string(render::MaxSide) + " pixels (got " + shown + ")");
    }
    picture.width = sides[0];
    picture.height = sides[1];
}

// --view TURN,TILT,ZOOM: three numbers as the scene files' own text reads them.
void ReadView(const std::string& text, PictureOptions& picture) {
    const std::string shown = text.empty() ? "nothing" : text;
    // Starts with one empty part and each comma opens another, so n commas give n + 1 parts. Empty
    // parts are kept: "1,,2" passes the count of three and its middle part goes to ParseFloat as
    // an empty string.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.size() != 3) {
        throw UsageError("--view must be TURN,TILT,ZOOM: three numbers, e.g. 0.5,-0.2,120 (got " +
                         shown + ")");
    }
    Extended values[3] = {0, 0, 0};
    for (int n = 0; n < 3; ++n) {
        try {
            values[n] = text::ParseFloat(parts[static_cast<std::size_t>(n)], '.');
        } catch (const ConversionError&) {
            throw UsageError(
                "--view must be TURN,TILT,ZOOM: three numbers, e.g. 0.5,-0.2,120 (got " + shown +
                ")");
        }
    }
    // The view is stored before its angles are checked, so after a UsageError from here the
    // picture holds the refused view and must not be drawn.
    picture.view = {values[0], values[1], values[2]};
    try {
        render::CheckViewAngles(picture.view);
    } catch (const KelvarinError& error) {
        throw UsageError(std::string("--view: ") + error.what() + " (in " + shown + ")");
    }
}

// CLI11 keeps references to the bound variables and writes them during parsing, so options and
// text must outlive the parse of this command.
void AddRecordingOptions(CLI::App& command, RecordingOptions& options, RecordingOptionText& text) {
    command
        .add_option("--energy", options.energyFile,
                    "CSV file of energies, momentum and centre of mass every K steps")
        ->type_name("FILE.csv");
    command
        .add_option("--xyz", options.xyzFile,
                    "Trajectory in extended XYZ (OVITO, VMD) every K steps")
        ->type_name("FILE.xyz");
    command
        .add_option("--video", options.videoFile,
                    "Movie of the view every K steps: .mp4 (H.264) or .webm (VP9), at twice the "
                    "picture's size so that the colours stay true")
        ->type_name("FILE.mp4");
    command.add_option("--every", text.every, "Record every K-th step (default 1)")->type_name("K");
    command
        .add_option("--size", text.size,
                    "Movie size in pixels (default " + std::to_string(render::DefaultWidth) + "x" +
                        std::to_string(render::DefaultHeight) + ", the window's view)")
        ->type_name("WxH");
    command
        .add_option("--view", text.view,
                    "Movie's turn and tilt in radians and zoom; default 0,0,120, the window's "
                    "start view")
        ->type_name("TURN,TILT,ZOOM");
    command.add_option("--fps", text.fps, "Movie frames per second (default 30)")->type_name("F");
    command.add_flag("--lossless", options.lossless,
                     "Movie frames kept exactly at the picture's size (RGB; plays in VLC, mpv, "
                     "FFmpeg, not in every browser)");
    command
        .add_option("--threads", text.threads,
                    "Worker threads per step (default: the engine's own choice, measured as it "
                    "runs)")
        ->type_name("T");
}

void ReadRecordingNumbers(const CLI::App& command, const RecordingOptionText& text,
                          RecordingOptions& options) {
    // Asks whether the option was given, not whether its text is empty, so an explicitly empty
    // value is still read instead of passing for the default. The command must have been through
    // AddRecordingOptions, since count throws for an option it does not know.
    if (command.count("--every") != 0) {
        options.every = WholeNumberOption("--every", text.every, 1, std::nullopt);
    }
    if (command.count("--threads") != 0) {
        // The upper bound MostWorkers is what lets the result be narrowed to int.
        options.threads = static_cast<int>(
            WholeNumberOption("--threads", text.threads, 1, StepEngine::MostWorkers));
    }
}

void ReadMovieOptions(const CLI::App& command, const RecordingOptionText& text,
                      RecordingOptions& options) {
    // Runs before any value is read, so a missing --video is reported ahead of a malformed size or
    // view. --every and --threads are not listed because they also serve runs without a movie.
    // --lossless needs no reading later: its flag was stored during parsing.
    for (const char* option : {"--size", "--view", "--fps", "--lossless"}) {
        if (command.count(option) != 0 && options.videoFile.empty()) {
            throw UsageError(std::string(option) + " sets the movie: give --video FILE.mp4 too");
        }
    }
    if (command.count("--size") != 0) {
        ReadSize(text.size, options.videoPicture);
    }
    if (command.count("--view") != 0) {
        ReadView(text.view, options.videoPicture);
    }
    if (command.count("--fps") != 0) {
        // The range 1 to 1000 fits int, so the cast loses nothing.
        options.framesPerSecond = static_cast<int>(WholeNumberOption("--fps", text.fps, 1, 1000));
    }
}

}  // namespace kelvarin::cli
