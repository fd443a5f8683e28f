// kelvarin-cli: runs scenes in batch and prints them, for scripted experiments.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include <optional>

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "engine/simulation_state.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "storage/diagnostics_csv.h"
#include "storage/scene_record.h"
#include "storage/xyz_trajectory.h"
#include "text/number_text.h"

namespace {

using kelvarin::SimulationState;
using kelvarin::text::FormatGeneral;
namespace storage = kelvarin::storage;

constexpr int ExitStepFailed = 1;
constexpr int ExitUsage = 2;

struct RunOptions {
    std::string input;
    long long steps = 0;
    bool cool = false;
    std::string output;
    int threads = 0;
    std::string energyFile;
    std::string xyzFile;
    long long every = 1;
};

// The series a run records every K steps, from the state before the first step on.
class RunRecorders {
  public:
    explicit RunRecorders(const RunOptions& options) : every_(options.every) {
        if (!options.energyFile.empty()) {
            energy_.emplace(options.energyFile);
        }
        if (!options.xyzFile.empty()) {
            xyz_.emplace(options.xyzFile);
        }
    }

    void Record(long long step, const SimulationState& state) {
        if (step % every_ != 0) {
            return;
        }
        if (energy_) {
            energy_->Write(step, kelvarin::ComputeDiagnostics(state));
        }
        if (xyz_) {
            xyz_->WriteFrame(state, step, static_cast<kelvarin::Extended>(step) * state.DT);
        }
    }

  private:
    long long every_;
    std::optional<storage::DiagnosticsCsvWriter> energy_;
    std::optional<storage::XyzTrajectoryWriter> xyz_;
};

int Run(const RunOptions& options) {
    storage::SceneRecord record = storage::ReadSceneFile(options.input);
    SimulationState state;
    storage::UnpackSceneRecord(record, state);

    const kelvarin::Extended factor = kelvarin::CoolFactor(options.cool);
    kelvarin::StepEngine engine(options.threads);
    RunRecorders recorders(options);
    const auto start = std::chrono::steady_clock::now();
    for (long long step = 0; step <= options.steps; ++step) {
        try {
            if (step > 0) {
                engine.AdvanceStep(state, factor);
            }
            recorders.Record(step, state);
        } catch (const kelvarin::FloatingPointError& error) {
            std::cerr << "step " << step << ": " << error.what() << '\n';
            return ExitStepFailed;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (!options.output.empty()) {
        storage::WriteSceneFile(options.output, state, record);
    }
    int present = 0;
    for (int i = 1; i <= state.TaonCount; ++i) {
        present += state.IsPresent(i) ? 1 : 0;
    }
    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(options.steps) / seconds : 0.0;
    std::printf("steps %lld, present taons %d, elapsed %.3f s, %.1f steps/s\n", options.steps,
                present, seconds, rate);
    return 0;
}

int Show(const std::string& input) {
    SimulationState state;
    storage::UnpackSceneRecord(storage::ReadSceneFile(input), state);

    static constexpr const char* ScalarNames[] = {"DT", "A1", "B1", "C1", "D1", "F1", "G1",
                                                  "A2", "B2", "C2", "D2", "F2", "G2", "A3",
                                                  "B3", "C3", "D3", "F3", "G3"};
    const auto scalars = kelvarin::ScalarParameters(state);
    for (std::size_t n = 0; n < scalars.size(); ++n) {
        std::cout << ScalarNames[n] << " = " << FormatGeneral(*scalars[n]) << '\n';
    }
    for (int i = 1; i <= state.TaonCount; ++i) {
        if (!state.IsPresent(i)) {
            continue;
        }
        std::cout << "taon " << i << " group " << kelvarin::GroupOf(state, i) << ": position "
                  << FormatGeneral(state.X[i]) << ' ' << FormatGeneral(state.Y[i]) << ' '
                  << FormatGeneral(state.Z[i]) << "  velocity " << FormatGeneral(state.V[i]) << ' '
                  << FormatGeneral(state.U[i]) << ' ' << FormatGeneral(state.W[i]) << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Kelvarin batch runner: runs and prints Kelvarin scene files (.kvrn)"};
    app.require_subcommand(1);

    RunOptions runOptions;
    CLI::App* run = app.add_subcommand("run", "Run a scene for a number of steps");
    run->add_option("input", runOptions.input, "Scene file to run")->required();
    run->add_option("--steps", runOptions.steps, "Number of time steps")
        ->required()
        ->check(CLI::NonNegativeNumber);
    run->add_flag("--cool", runOptions.cool, "Damp the velocities by 0.99 in every step");
    run->add_option("--out", runOptions.output, "Scene file to write the final state to");
    run->add_option("--energy", runOptions.energyFile,
                    "CSV file of energies, momentum and centre of mass every K steps");
    run->add_option("--xyz", runOptions.xyzFile,
                    "Trajectory in extended XYZ (OVITO, VMD) every K steps");
    run->add_option("--every", runOptions.every, "K: record every K-th step (default 1)")
        ->check(CLI::PositiveNumber);
    run->add_option("--threads", runOptions.threads,
                    "Worker threads per step (default: one per processor)")
        ->check(CLI::Range(1, 64));

    std::string showInput;
    CLI::App* show = app.add_subcommand("show", "Print a scene's time step, parameters and taons");
    show->add_option("input", showInput, "Scene file to print")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return ExitUsage;
    }

    try {
        if (run->parsed()) {
            return Run(runOptions);
        }
        return Show(showInput);
    } catch (const kelvarin::KelvarinError& error) {
        std::cerr << "kelvarin-cli: " << error.what() << '\n';
        return ExitUsage;
    }
}
