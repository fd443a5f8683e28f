/*
 * Turns the argument vector into one Command value or throws UsageError. ParseCommandLine looks at
 * the first word before CLI11 does, passes replay and history on to ParseHistoryCommandLine, and
 * declares run, show and render itself. CLI11 fills option structs and text locals by reference,
 * and numbers are converted from that text only after ParseOptions comes back without a Finished
 * result. The order is therefore declare, parse, refuse leftover words, check what is required,
 * convert. WholeNumberOption does the range checks and their wording for the history command line
 * as well.
 */
#include "arguments.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <system_error>

#include "history_arguments.h"
#include "option_readers.h"

namespace kelvarin::cli {

namespace {

constexpr const char* Commands = "commands: run, show, render, replay, history";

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
    // With no upper bound, a least of 0 reads "0 or more" and a least of 1 reads "at least 1".
    return least == 0 ? "a whole number, 0 or more"
                      : "a whole number of at least " + std::to_string(least);
}

}  // namespace

// std::from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused, while "-3"
// is read as a number and then fails a least of 0.
long long WholeNumberOption(const std::string& option, const std::string& text, long long least,
                            std::optional<long long> most) {
    // Empty text is shown as a word, so the message never ends in "(got )".
    const std::string shown = text.empty() ? "nothing" : text;
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // On overflow stop still moves past the digits. Twenty nines reach the end and are called too
    // large; the same digits followed by "x" do not, and get the general message below.
    if (error == std::errc::result_out_of_range && stop == end) {
        throw UsageError(option + " is too large (got " + shown + ")");
    }
    // Comparing stop with end refuses text that only starts with a number: "12x" gives 12 but
    // stops at the x. Empty text fails with invalid_argument.
    if (error != std::errc() || stop != end || value < least || (most && value > *most)) {
        throw UsageError(option + " must be " + Takes(least, most) + " (got " + shown + ")");
    }
    return value;
}

Command ParseCommandLine(int argc, const char* const* argv) {
    // CLI11 would report an unknown command as a missing one; this says which word it did not
    // know.
    if (argc < 2) {
        // This test also has to come before argv[1] is read below.
        throw UsageError(std::string("a command is required; ") + Commands);
    }
    const std::string first = argv[1];
    // These two leave before the CLI11 app is built, because that app knows them only as names for
    // its help, without their options.
    if (first == "replay" || first == "history") {
        return ParseHistoryCommandLine(argc, argv);
    }
    // Help and version flags are let through for CLI11 to answer. An empty word counts as an
    // unknown command, and "--steps" in first place as an unknown option.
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
    // CLI11 keeps references to run, steps and the other locals bound below and writes to them
    // during ParseOptions, so they must stay in scope until then and hold only their defaults
    // before it.
    std::string steps;
    CLI::App* runCommand = app.add_subcommand("run", "Run a scene for a number of steps");
    // Leftover words are kept on the subcommand rather than refused by CLI11, which leaves them to
    // RefuseExtras after parsing.
    runCommand->allow_extras();
    runCommand->add_option("scene", run.input, "Scene file to run")->type_name("IN.kvrn");
    runCommand->add_option("--steps", steps, "Number of time steps")->type_name("N");
    runCommand->add_flag("--cool", run.cool, "Damp the velocities by 0.99 in every step");
    runCommand->add_option("--out", run.output, "Scene file to write the final state to")
        ->type_name("OUT.kvrn");
    RecordingOptionText recordingText;
    AddRecordingOptions(*runCommand, run, recordingText);
    std::string keyframeEvery;
    AddRunHistoryOptions(*runCommand, run, keyframeEvery);
    // This loop reaches only options that already exist, so it must follow the last add call. A
    // repeated option then takes its last value: "--steps 5 --steps 9" runs 9 steps.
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

    // Help and version return here, ahead of the checks for required values, so "run --help" needs
    // no scene file.
    if (const std::optional<Finished> finished = ParseOptions(app, argc, argv)) {
        return *finished;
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
        // When --size or --view is left out, the defaults in PictureOptions stand. Asking count,
        // not the text, tells an option left out from one given with empty text.
        if (renderCommand->count("--size") != 0) {
            ReadSize(size, picture);
        }
        if (renderCommand->count("--view") != 0) {
            ReadView(view, picture);
        }
        return picture;
    }
    // One subcommand is required and the first word has been checked, so what is neither show nor
    // render is run.
    RefuseExtras(*runCommand);
    if (run.input.empty()) {
        throw UsageError("run needs a scene file: kelvarin-cli run IN.kvrn --steps N");
    }
    if (runCommand->count("--steps") == 0) {
        throw UsageError("--steps is required: how many steps to run");
    }
    // Zero steps are accepted, and there is no upper limit besides the range of long long.
    run.steps = WholeNumberOption("--steps", steps, 0, std::nullopt);
    ReadRecordingNumbers(*runCommand, recordingText, run);
    ReadMovieOptions(*runCommand, recordingText, run);
    ReadRunHistoryOptions(*runCommand, run, keyframeEvery);
    return run;
}

}  // namespace kelvarin::cli
