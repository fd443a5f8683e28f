#include "arguments.h"

#include <CLI/CLI.hpp>

#include "history_arguments.h"
#include "option_readers.h"

#include <charconv>
#include <system_error>

#include <vector>
#include "text/number_text.h"

namespace kelvarin::cli {

namespace {

constexpr const char* Commands = "commands: run, show, render, replay, history";
constexpr long long MostThreads = 64;

bool IsHelp(const std::string& argument) {
    return argument == "-h" || argument == "--help";
}

bool IsVersion(const std::string& argument) {
    return argument == "-v" || argument == "--version";
}

// What an option with a range takes, in words, for its message.
std::string Takes(long long least, std::optional<long long> most) {
    if (most) {
        return "a whole number from " + std::to_string(least) + " to " + std::to_string(*most);
    }
    return least == 0 ? "a whole number, 0 or more"
                      : "a whole number of at least " + std::to_string(least);
}

// CLI11 names the option first, then a colon: "--steps: 1 required N missing".
std::string OptionNamed(const std::string& message) {
    return message.substr(0, message.find(':'));
}

}  // namespace

// The words after the options, which CLI11 hands back as "remaining": unknown options or a second
// scene file.
void RefuseExtras(const CLI::App& command, const std::string& takes) {
    const std::vector<std::string> extras = command.remaining();
    if (extras.empty()) {
        return;
    }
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
    const std::size_t cross = text.find_first_of("xX");
    int sides[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, cross),
                                  cross == std::string::npos ? "" : text.substr(cross + 1)};
    bool inRange = true;
    for (int n = 0; n < 2; ++n) {
        const std::string& part = parts[n];
        const char* end = part.data() + part.size();
        const auto [stop, error] = std::from_chars(part.data(), end, sides[n]);
        if (part.empty() || stop != end ||
            (error != std::errc() && error != std::errc::result_out_of_range)) {
            throw UsageError("--size must be WIDTHxHEIGHT in pixels, e.g. 800x600 (got " + shown +
                             ")");
        }
        inRange = inRange && error == std::errc() && sides[n] >= 1 && sides[n] <= render::MaxSide;
    }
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
    picture.view = {values[0], values[1], values[2]};
    try {
        render::CheckViewAngles(picture.view);
    } catch (const KelvarinError& error) {
        throw UsageError(std::string("--view: ") + error.what() + " (in " + shown + ")");
    }
}

void ReadMovieOptions(const CLI::App& command, bool movie, const std::string& size,
                      const std::string& view, const std::string& fps, PictureOptions& picture,
                      int& framesPerSecond) {
    for (const char* option : {"--size", "--view", "--fps", "--lossless"}) {
        if (command.count(option) != 0 && !movie) {
            throw UsageError(std::string(option) + " sets the movie: give --video FILE.mp4 too");
        }
    }
    if (command.count("--size") != 0) {
        ReadSize(size, picture);
    }
    if (command.count("--view") != 0) {
        ReadView(view, picture);
    }
    if (command.count("--fps") != 0) {
        framesPerSecond = static_cast<int>(WholeNumberOption("--fps", fps, 1, 1000));
    }
}

long long WholeNumberOption(const std::string& option, const std::string& text, long long least,
                            std::optional<long long> most) {
    const std::string shown = text.empty() ? "nothing" : text;
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc::result_out_of_range && stop == end) {
        throw UsageError(option + " is too large (got " + shown + ")");
    }
    if (error != std::errc() || stop != end || value < least || (most && value > *most)) {
        throw UsageError(option + " must be " + Takes(least, most) + " (got " + shown + ")");
    }
    return value;
}

Command ParseCommandLine(int argc, const char* const* argv) {
    // CLI11 would report an unknown command as a missing one; this says which word it did not
    // know.
    if (argc < 2) {
        throw UsageError(std::string("a command is required; ") + Commands);
    }
    const std::string first = argv[1];
    if (first == "replay" || first == "history") {
        return ParseHistoryCommandLine(argc, argv);
    }
    if (first != "run" && first != "show" && first != "render" && !IsHelp(first) &&
        !IsVersion(first)) {
        throw UsageError(
            (first.empty() || first[0] != '-' ? "unknown command '" : "unknown option '") + first +
            "'; " + Commands);
    }

    CLI::App app{"Kelvarin batch runner: runs and prints Kelvarin scene files (.kvrn)",
                 "kelvarin-cli"};
    app.require_subcommand(1);
    app.set_version_flag("-v,--version", "kelvarin-cli " KELVARIN_VERSION,
                         "Print the program's version and exit");

    // Values are taken as text and checked below, so every mistake gets its own sentence.
    RunOptions run;
    std::string steps;
    std::string threads;
    std::string every;
    CLI::App* runCommand = app.add_subcommand("run", "Run a scene for a number of steps");
    runCommand->allow_extras();
    runCommand->add_option("scene", run.input, "Scene file to run")->type_name("IN.kvrn");
    runCommand->add_option("--steps", steps, "Number of time steps")->type_name("N");
    runCommand->add_flag("--cool", run.cool, "Damp the velocities by 0.99 in every step");
    runCommand->add_option("--out", run.output, "Scene file to write the final state to")
        ->type_name("OUT.kvrn");
    runCommand
        ->add_option("--energy", run.energyFile,
                     "CSV file of energies, momentum and centre of mass every K steps")
        ->type_name("FILE.csv");
    runCommand
        ->add_option("--xyz", run.xyzFile, "Trajectory in extended XYZ (OVITO, VMD) every K steps")
        ->type_name("FILE.xyz");
    runCommand
        ->add_option("--video", run.videoFile,
                     "Movie of the view every K steps: .mp4 (H.264) or .webm (VP9), at twice the "
                     "picture's size so that the colours stay true")
        ->type_name("FILE.mp4");
    runCommand->add_option("--every", every, "Record every K-th step (default 1)")->type_name("K");
    std::string runSize;
    std::string runView;
    std::string fps;
    runCommand
        ->add_option("--size", runSize,
                     "Movie size in pixels (default " + std::to_string(render::DefaultWidth) + "x" +
                         std::to_string(render::DefaultHeight) + ", the window's view)")
        ->type_name("WxH");
    runCommand
        ->add_option("--view", runView,
                     "Movie's turn and tilt in radians and zoom; default 0,0,120, the window's "
                     "start view")
        ->type_name("TURN,TILT,ZOOM");
    runCommand->add_option("--fps", fps, "Movie frames per second (default 30)")->type_name("F");
    runCommand->add_flag(
        "--lossless", run.lossless,
        "Movie frames kept exactly at the picture's size (RGB; plays in VLC, mpv, FFmpeg, "
        "not in every browser)");
    runCommand
        ->add_option("--threads", threads, "Worker threads per step (default: one per processor)")
        ->type_name("T");
    std::string keyframeEvery;
    AddRunHistoryOptions(*runCommand, run, keyframeEvery);
    for (CLI::Option* option : runCommand->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }

    ShowOptions show;
    CLI::App* showCommand =
        app.add_subcommand("show", "Print a scene's time step, parameters and taons");
    showCommand->allow_extras();
    showCommand->add_option("scene", show.input, "Scene file to print")->type_name("IN.kvrn");

    PictureOptions picture;
    std::string size;
    std::string view;
    CLI::App* renderCommand = app.add_subcommand(
        "render", "Draw a scene as the window's view shows it and save the picture as PNG");
    renderCommand->allow_extras();
    renderCommand->add_option("scene", picture.input, "Scene file to draw")->type_name("IN.kvrn");
    renderCommand->add_option("--png", picture.png, "PNG file to write the picture to")
        ->type_name("OUT.png");
    renderCommand
        ->add_option("--size", size,
                     "Picture size in pixels (default " + std::to_string(render::DefaultWidth) +
                         "x" + std::to_string(render::DefaultHeight) + ", the window's view)")
        ->type_name("WxH");
    renderCommand
        ->add_option("--view", view,
                     "Turn and tilt in radians and zoom (a length of 1 is ZOOM/2 pixels); "
                     "default 0,0,120, the window's start view")
        ->type_name("TURN,TILT,ZOOM");
    for (CLI::Option* option : renderCommand->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    ListHistoryCommands(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return Finished{app.exit(help)};
    } catch (const CLI::CallForVersion& version) {
        return Finished{app.exit(version)};
    } catch (const CLI::ArgumentMismatch& error) {
        throw UsageError(OptionNamed(error.what()) + " needs a value");
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }

    if (showCommand->parsed()) {
        RefuseExtras(*showCommand);
        if (show.input.empty()) {
            throw UsageError("show needs a scene file: kelvarin-cli show IN.kvrn");
        }
        return show;
    }
    if (renderCommand->parsed()) {
        RefuseExtras(*renderCommand);
        if (picture.input.empty()) {
            throw UsageError(
                "render needs a scene file: kelvarin-cli render IN.kvrn --png OUT.png");
        }
        if (renderCommand->count("--png") == 0) {
            throw UsageError("--png is required: the PNG file to write");
        }
        if (renderCommand->count("--size") != 0) {
            ReadSize(size, picture);
        }
        if (renderCommand->count("--view") != 0) {
            ReadView(view, picture);
        }
        return picture;
    }
    RefuseExtras(*runCommand);
    if (run.input.empty()) {
        throw UsageError("run needs a scene file: kelvarin-cli run IN.kvrn --steps N");
    }
    if (runCommand->count("--steps") == 0) {
        throw UsageError("--steps is required: how many steps to run");
    }
    run.steps = WholeNumberOption("--steps", steps, 0, std::nullopt);
    if (runCommand->count("--every") != 0) {
        run.every = WholeNumberOption("--every", every, 1, std::nullopt);
    }
    if (runCommand->count("--threads") != 0) {
        run.threads = static_cast<int>(WholeNumberOption("--threads", threads, 1, MostThreads));
    }
    ReadMovieOptions(*runCommand, !run.videoFile.empty(), runSize, runView, fps, run.videoPicture,
                     run.framesPerSecond);
    ReadRunHistoryOptions(*runCommand, run, keyframeEvery);
    return run;
}

}  // namespace kelvarin::cli
