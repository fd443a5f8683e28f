// kelvarin-cli: runs scenes in batch and prints them, for scripted experiments.

#include <iostream>
#include <string>

#include "arguments.h"
#include "drawing_commands.h"
#include "engine/errors.h"
#include "engine/scene.h"
#include "history_commands.h"
#include "run_command.h"
#include "runner_files.h"
#include "storage/scene_record.h"
#include "text/number_text.h"

namespace {

using kelvarin::Scene;
using kelvarin::cli::RunOptions;
using kelvarin::text::FormatGeneral;
namespace storage = kelvarin::storage;

// Shared by refused command lines and by errors caught while a command runs. A run whose step
// fails returns ExitStepFailed (1) instead, so scripts can tell the two apart.
constexpr int ExitUsage = 2;

int Show(const std::string& input) {
    Scene state;
    storage::UnpackSceneRecord(kelvarin::cli::ReadScene(input), state);

    const auto scalars = kelvarin::ScalarParameters(state);
    // Names and values are paired by index alone, so ScalarParameterNames must keep the order in
    // which ScalarParameters returns its pointers.
    for (std::size_t n = 0; n < scalars.size(); ++n) {
        std::cout << kelvarin::ScalarParameterNames[n] << " = " << FormatGeneral(*scalars[n])
                  << '\n';
    }
    for (int i = 1; i <= kelvarin::MaxTaons; ++i) {
        if (!state.IsPresent(i)) {
            continue;
        }
        // Taons are numbered from 1, matching the scene's arrays. The velocity components along x,
        // y and z are V, U and W, in that order.
        std::cout << "taon " << i << " group " << kelvarin::GroupOf(i) << ": position "
                  << FormatGeneral(state.X[i]) << ' ' << FormatGeneral(state.Y[i]) << ' '
                  << FormatGeneral(state.Z[i]) << "  velocity " << FormatGeneral(state.V[i]) << ' '
                  << FormatGeneral(state.U[i]) << ' ' << FormatGeneral(state.W[i]) << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    kelvarin::cli::Command command;
    try {
        // Parsed in its own try block so that only a refused command line gets the hint about
        // --help.
        command = kelvarin::cli::ParseCommandLine(argc, argv);
    } catch (const kelvarin::cli::UsageError& error) {
        std::cerr << "kelvarin-cli: " << error.what()
                  << "\nRun 'kelvarin-cli --help' for the commands and options.\n";
        return ExitUsage;
    }

    try {
        if (const auto* finished = std::get_if<kelvarin::cli::Finished>(&command)) {
            return finished->exitCode;
        }
        // Tested before Run and Replay, which get no movie starter below: Run refuses --video when
        // its starter is empty.
        if (kelvarin::cli::DrawsPictures(command)) {
            return kelvarin::cli::RunDrawingCommand(argv, command);
        }
        if (const auto* run = std::get_if<RunOptions>(&command)) {
            return kelvarin::cli::Run(*run, nullptr);
        }
        if (const auto* replay = std::get_if<kelvarin::cli::ReplayOptions>(&command)) {
            return kelvarin::cli::Replay(*replay, nullptr);
        }
        if (const auto* list = std::get_if<kelvarin::cli::HistoryListOptions>(&command)) {
            return kelvarin::cli::ListHistory(*list);
        }
        // What remains must be ShowOptions. A new command type needs its own branch above, because
        // std::get throws std::bad_variant_access for another alternative and the handler below
        // does not catch that.
        return Show(std::get<kelvarin::cli::ShowOptions>(command).input);
    } catch (const kelvarin::KelvarinError& error) {
        std::cerr << "kelvarin-cli: " << error.what() << '\n';
        return ExitUsage;
    }
}
