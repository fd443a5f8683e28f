// kelvarin-cli: runs scenes in batch and prints them, for scripted experiments.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "engine/errors.h"
#include "engine/scene.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "history_commands.h"
#include "render/render.h"
#include "render/video_recording.h"
#include "storage/file_io.h"
#include "storage/output_check.h"
#include "storage/run_recording.h"
#include "storage/scene_record.h"
#include "text/number_text.h"

namespace {

using kelvarin::FileError;
using kelvarin::Scene;
using kelvarin::cli::RunOptions;
using kelvarin::text::FormatGeneral;
namespace storage = kelvarin::storage;

constexpr int ExitStepFailed = 1;
constexpr int ExitUsage = 2;

// A name as the user gave it; an empty one shows as '' rather than vanishing from the sentence.
std::string Shown(const std::string& path) {
    return path.empty() ? "''" : path;
}

std::string CannotRead(const std::string& path, const std::string& message) {
    return "cannot read " + Shown(path) + ": " + message;
}

std::string CannotWrite(const std::string& path, const std::string& message) {
    return "cannot write " + Shown(path) + ": " + message;
}

storage::SceneRecord ReadScene(const std::string& path) {
    try {
        return storage::ReadSceneFile(path);
    } catch (const FileError& error) {
        throw FileError(CannotRead(path, error.what()));
    }
}

int Run(const RunOptions& options) {
    std::vector<storage::OutputFile> outputs;
    if (!options.output.empty()) {
        // Written whole after the run, so it may replace the scene it ran.
        outputs.push_back({"--out", options.output, true});
    }
    if (!options.energyFile.empty()) {
        outputs.push_back({"--energy", options.energyFile, false});
    }
    if (!options.xyzFile.empty()) {
        outputs.push_back({"--xyz", options.xyzFile, false});
    }
    if (!options.videoFile.empty()) {
        outputs.push_back({"--video", options.videoFile, false});
    }
    if (!options.historyFile.empty()) {
        outputs.push_back({"--history", options.historyFile, false});
    }
    // Every output is tried before any is made, so a refused one leaves the others untouched.
    try {
        storage::CheckOutputs({{"the scene file being run", options.input}}, outputs);
    } catch (const kelvarin::FileErrorIn& error) {
        throw FileError(CannotWrite(error.file(), error.what()));
    }

    storage::SceneRecord record = ReadScene(options.input);
    Scene state;
    storage::UnpackSceneRecord(record, state);

    const kelvarin::Extended factor = kelvarin::CoolFactor(options.cool);
    kelvarin::StepEngine engine(options.threads);
    std::optional<storage::RunRecording> recording;
    std::optional<kelvarin::render::VideoRecording> movie;
    try {
        recording.emplace(options.energyFile, options.xyzFile, options.every);
        if (!options.videoFile.empty()) {
            const kelvarin::cli::PictureOptions& picture = options.videoPicture;
            movie.emplace(options.videoFile, options.every,
                          kelvarin::render::RenderOptions{{picture.width, picture.height}},
                          picture.view, options.framesPerSecond, options.lossless);
        }
    } catch (const kelvarin::FileErrorIn& error) {
        throw FileError(CannotWrite(error.file(), error.what()));
    }
    // The movie is complete up to the last frame made, also when a step fails.
    const auto finishMovie = [&] {
        if (movie) {
            try {
                movie->Finish();
            } catch (const kelvarin::FileErrorIn& error) {
                throw FileError(CannotWrite(error.file(), error.what()));
            }
        }
    };
    std::optional<kelvarin::cli::RunHistory> history;
    if (!options.historyFile.empty()) {
        history.emplace(options, state, record);
    }
    storage::RecordedRun run(engine, state, factor, options.steps);
    if (history) {
        run.AfterEachStep([&] { history->StepTaken(state); });
    }
    run.AddRecorder([&](long long step) { recording->Record(step, state); });
    if (movie) {
        run.AddRecorder([&](long long step) { movie->Record(step, state); });
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        run.Continue();
    } catch (const storage::StepFailed& error) {
        std::cerr << "step " << error.step() << ": " << error.what() << '\n';
        finishMovie();
        if (history) {
            history->Finish();  // the steps that were taken
        }
        return ExitStepFailed;
    } catch (const kelvarin::FileErrorIn& error) {
        throw FileError(CannotWrite(error.file(), error.what()));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    finishMovie();
    if (history) {
        history->Finish();
    }

    if (!options.output.empty()) {
        try {
            storage::WriteSceneFile(options.output, state, record);
        } catch (const FileError& error) {
            throw FileError(CannotWrite(options.output, error.what()));
        }
    }
    int present = 0;
    for (int i = 1; i <= kelvarin::MaxTaons; ++i) {
        present += state.IsPresent(i) ? 1 : 0;
    }
    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(options.steps) / seconds : 0.0;
    std::printf("steps %lld, present taons %d, elapsed %.3f s, %.1f steps/s\n", options.steps,
                present, seconds, rate);
    return 0;
}

int Show(const std::string& input) {
    Scene state;
    storage::UnpackSceneRecord(ReadScene(input), state);

    static constexpr const char* ScalarNames[] = {"DT", "A1", "B1", "C1", "D1", "F1", "G1",
                                                  "A2", "B2", "C2", "D2", "F2", "G2", "A3",
                                                  "B3", "C3", "D3", "F3", "G3"};
    const auto scalars = kelvarin::ScalarParameters(state);
    for (std::size_t n = 0; n < scalars.size(); ++n) {
        std::cout << ScalarNames[n] << " = " << FormatGeneral(*scalars[n]) << '\n';
    }
    for (int i = 1; i <= kelvarin::MaxTaons; ++i) {
        if (!state.IsPresent(i)) {
            continue;
        }
        std::cout << "taon " << i << " group " << kelvarin::GroupOf(i) << ": position "
                  << FormatGeneral(state.X[i]) << ' ' << FormatGeneral(state.Y[i]) << ' '
                  << FormatGeneral(state.Z[i]) << "  velocity " << FormatGeneral(state.V[i]) << ' '
                  << FormatGeneral(state.U[i]) << ' ' << FormatGeneral(state.W[i]) << '\n';
    }
    return 0;
}

int Picture(const kelvarin::cli::PictureOptions& options) {
    namespace render = kelvarin::render;
    // The picture must not take the place of the scene it shows.
    try {
        storage::CheckOutputs({{"the scene file being drawn", options.input}},
                              {{"--png", options.png, false}});
    } catch (const kelvarin::FileErrorIn& error) {
        throw FileError(CannotWrite(error.file(), error.what()));
    }
    Scene state;
    storage::UnpackSceneRecord(ReadScene(options.input), state);

    const QSize size(options.width, options.height);
    kelvarin::view::ViewState view = render::StartView(size, options.view);
    render::RenderOptions picture;
    picture.size = size;
    const QByteArray png = render::EncodePng(render::Render(state, view, picture));
    try {
        storage::WriteFileAtomically(options.png, png.constData(),
                                     static_cast<std::size_t>(png.size()));
    } catch (const FileError& error) {
        throw FileError(CannotWrite(options.png, error.what()));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    kelvarin::cli::Command command;
    try {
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
        if (const auto* run = std::get_if<RunOptions>(&command)) {
            return Run(*run);
        }
        if (const auto* picture = std::get_if<kelvarin::cli::PictureOptions>(&command)) {
            return Picture(*picture);
        }
        if (const auto* replay = std::get_if<kelvarin::cli::ReplayOptions>(&command)) {
            return kelvarin::cli::Replay(*replay);
        }
        if (const auto* list = std::get_if<kelvarin::cli::HistoryListOptions>(&command)) {
            return kelvarin::cli::ListHistory(*list);
        }
        return Show(std::get<kelvarin::cli::ShowOptions>(command).input);
    } catch (const kelvarin::KelvarinError& error) {
        std::cerr << "kelvarin-cli: " << error.what() << '\n';
        return ExitUsage;
    }
}
