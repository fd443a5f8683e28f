/*
 * Declares and checks the options that concern histories. For run, AddRunHistoryOptions binds two
 * options before parsing and ReadRunHistoryOptions checks them afterwards, both called from
 * ParseCommandLine. ParseHistoryCommandLine handles replay and history from start to end with a
 * CLI11 app of its own. Its checks on replay decide which combinations of options reach the Replay
 * function, which relies on them when it reads the optional steps.
 */
#include "history_arguments.h"

#include <CLI/CLI.hpp>

#include "option_readers.h"

namespace kelvarin::cli {

// The number is kept as text until ReadRunHistoryOptions, so keyframeEvery must outlive the
// parsing.
void AddRunHistoryOptions(CLI::App& run, RunOptions& options, std::string& keyframeEvery) {
    run.add_option("--history", options.historyFile,
                   "Exact history of the run, replayable to every step (.kvrh)")
        ->type_name("H.kvrh");
    run.add_option("--keyframe-every", keyframeEvery,
                   "Whole states in the history every K steps (default 200)")
        ->type_name("K");
}

void ReadRunHistoryOptions(const CLI::App& run, RunOptions& options,
                           const std::string& keyframeEvery) {
    // Left out, the option keeps options.keyframeEvery at 0, which RunHistory replaces with
    // history::DefaultKeyframeEvery.
    if (run.count("--keyframe-every") == 0) {
        return;
    }
    if (options.historyFile.empty()) {
        throw UsageError("--keyframe-every sets the history: give --history H.kvrh too");
    }
    // The least value is 1 because 0 already stands for "not given".
    options.keyframeEvery = WholeNumberOption("--keyframe-every", keyframeEvery, 1, std::nullopt);
}

// Adds bare names for the help text only. They carry no options, since ParseCommandLine sends both
// words elsewhere before its own app parses anything.
void ListHistoryCommands(CLI::App& app) {
    app.add_subcommand("replay", "Replay a history (.kvrh) to a step, or over steps A to B");
    app.add_subcommand("history", "List a history's segments and events");
}

// Takes the whole argument vector, command word included, which is why both commands are declared
// as subcommands again here.
Command ParseHistoryCommandLine(int argc, const char* const* argv) {
    CLI::App app{"Kelvarin batch runner: replays and lists exact histories (.kvrh)",
                 "kelvarin-cli"};
    app.require_subcommand(1);

    ReplayOptions replay;
    std::string step, from, to;
    CLI::App* replayCommand =
        app.add_subcommand("replay", "Replay a history to a step, or over steps A to B");
    replayCommand->allow_extras();
    replayCommand->add_option("history", replay.input, "History file to replay")
        ->type_name("H.kvrh");
    replayCommand->add_option("--step", step, "The step whose state --out writes")->type_name("M");
    replayCommand->add_option("--out", replay.output, "Scene file of the state at --step")
        ->type_name("OUT.kvrn");
    replayCommand->add_option("--from", from, "First step of the recordings")->type_name("A");
    replayCommand->add_option("--to", to, "Last step of the recordings")->type_name("B");
    RecordingOptionText recordingText;
    AddRecordingOptions(*replayCommand, replay, recordingText);
    // Must follow AddRecordingOptions, so that a repeated recording option also takes its last
    // value.
    for (CLI::Option* option : replayCommand->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }

    HistoryListOptions list;
    CLI::App* listCommand = app.add_subcommand("history", "List a history's segments and events");
    listCommand->allow_extras();
    listCommand->add_option("history", list.input, "History file to list")->type_name("H.kvrh");
    listCommand->add_flag("--check", list.check,
                          "Replay the whole history and compare it with every keyframe");

    if (const std::optional<Finished> finished = ParseOptions(app, argc, argv)) {
        return *finished;
    }

    if (listCommand->parsed()) {
        RefuseExtras(*listCommand, "one history file");
        if (list.input.empty()) {
            throw UsageError("history needs a history file: kelvarin-cli history H.kvrh");
        }
        return list;
    }
    // One subcommand is required, so when history was not parsed it was replay.
    RefuseExtras(*replayCommand, "one history file");
    if (replay.input.empty()) {
        throw UsageError(
            "replay needs a history file: kelvarin-cli replay H.kvrh --step M --out S.kvrn");
    }
    // Keeps an option left out apart from one given as 0, since step 0 is a step that can be asked
    // for.
    const auto number = [&](const char* option, const std::string& text) {
        return replayCommand->count(option) == 0
                   ? std::nullopt
                   : std::optional<long long>(WholeNumberOption(option, text, 0, std::nullopt));
    };
    replay.step = number("--step", step);
    replay.from = number("--from", from);
    replay.to = number("--to", to);
    ReadRecordingNumbers(*replayCommand, recordingText, replay);
    const bool series =
        !replay.energyFile.empty() || !replay.xyzFile.empty() || !replay.videoFile.empty();
    // The checks from here on tie the options into two groups: --step with --out, and --from and
    // --to with the recordings. At least one group must be there, and both may be.
    if (replay.output.empty() && !series) {
        throw UsageError(
            "replay writes --out S.kvrn (with --step M), or --xyz, --energy or "
            "--video (with --from A --to B)");
    }
    if (!replay.output.empty() && !replay.step) {
        throw UsageError("--out needs --step M: the step whose state to write");
    }
    if (replay.step && replay.output.empty()) {
        throw UsageError("--step sets the state --out writes: give --out S.kvrn too");
    }
    if (series && !(replay.from && replay.to)) {
        throw UsageError("--xyz, --energy and --video need --from A and --to B");
    }
    // Together with the check above, this makes --from and --to either both set or both empty from
    // here on. Replay depends on that: it tests only from and then reads to as well.
    if (!series && (replay.from || replay.to)) {
        throw UsageError("--from and --to set the recordings: give --xyz, --energy or --video too");
    }
    // Equal steps are allowed: --from 5 --to 5 covers the single step 5. The message quotes the
    // texts as they were typed.
    if (replay.from && replay.to && *replay.from > *replay.to) {
        throw UsageError("--from must not be after --to (got " + from + " and " + to + ")");
    }
    ReadMovieOptions(*replayCommand, recordingText, replay);
    return replay;
}

}  // namespace kelvarin::cli
