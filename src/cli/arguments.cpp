#include "arguments.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <system_error>
#include <vector>

namespace kelvarin::cli {

namespace {

constexpr const char* Commands = "commands: run, show";
constexpr long long MostThreads = 64;

bool IsHelp(const std::string& argument) {
    return argument == "-h" || argument == "--help";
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

// The words after the options, which CLI11 hands back as "remaining": unknown options or a second
// scene file.
void RefuseExtras(const CLI::App& command) {
    const std::vector<std::string> extras = command.remaining();
    if (extras.empty()) {
        return;
    }
    const std::string& first = extras.front();
    if (!first.empty() && first[0] == '-') {
        throw UsageError("unknown option '" + first + "' for " + command.get_name());
    }
    throw UsageError("unexpected argument '" + first + "': " + command.get_name() +
                     " takes one scene file");
}

}  // namespace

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
    if (first != "run" && first != "show" && !IsHelp(first)) {
        throw UsageError(
            (first.empty() || first[0] != '-' ? "unknown command '" : "unknown option '") + first +
            "'; " + Commands);
    }

    CLI::App app{"Kelvarin batch runner: runs and prints Kelvarin scene files (.kvrn)",
                 "kelvarin-cli"};
    app.require_subcommand(1);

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
    runCommand->add_option("--every", every, "Record every K-th step (default 1)")->type_name("K");
    runCommand
        ->add_option("--threads", threads, "Worker threads per step (default: one per processor)")
        ->type_name("T");
    for (CLI::Option* option : runCommand->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }

    ShowOptions show;
    CLI::App* showCommand =
        app.add_subcommand("show", "Print a scene's time step, parameters and taons");
    showCommand->allow_extras();
    showCommand->add_option("scene", show.input, "Scene file to print")->type_name("IN.kvrn");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return Finished{app.exit(help)};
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
    return run;
}

}  // namespace kelvarin::cli
