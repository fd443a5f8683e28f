/*
 * Carries out one batch run: it checks the output names, loads the scene, opens the recordings,
 * steps the scene and then closes everything and prints a summary. A single Scene is shared by the
 * engine and the recording callbacks, which read it by reference as the run advances. The
 * requested output scene is written last, and only if no step failed. Errors that carry a file are
 * rethrown as FileError with that file named in the message.
 */
#include "run_command.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "history_commands.h"
#include "runner_files.h"
#include "storage/output_check.h"
#include "storage/run_recording.h"
#include "storage/scene_record.h"

namespace kelvarin::cli {

int Run(const RunOptions& options, const MovieStarter& startMovie) {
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
        // Refused here, before the scene is read or an output file is created.
        if (!startMovie) {
            throw KelvarinError("this program makes no movies: run --video with kelvarin-cli");
        }
        outputs.push_back({"--video", options.videoFile, false});
    }
    if (!options.historyFile.empty()) {
        outputs.push_back({"--history", options.historyFile, false});
    }
    // Every output is tried before any is made, so a refused one leaves the others untouched.
    try {
        storage::CheckOutputs({{"the scene file being run", options.input}}, outputs);
    } catch (const FileErrorIn& error) {
        throw FileError(CannotWrite(error.file(), error.what()));
    }

    // The record is kept beside the unpacked state because both the history's base and the final
    // scene file are made from the pair.
    storage::SceneRecord record = ReadScene(options.input);
    Scene state;
    storage::UnpackSceneRecord(record, state);

    const Extended factor = CoolFactor(options.cool);
    StepEngine engine(options.threads);
    std::optional<storage::RunRecording> recording;
    std::unique_ptr<RunMovie> movie;
    try {
        // Created even when neither file is asked for, with empty names, so the recorder below can
        // call it unconditionally.
        recording.emplace(options.energyFile, options.xyzFile, options.every);
        if (!options.videoFile.empty()) {
            movie = startMovie(options.videoFile, options.every, options.videoPicture,
                               options.framesPerSecond, options.lossless);
        }
    } catch (const FileErrorIn& error) {
        throw FileError(CannotWrite(error.file(), error.what()));
    }
    // The movie is complete up to the last frame made, also when a step fails.
    const auto finishMovie = [&] {
        if (movie) {
            try {
                movie->Finish();
            } catch (const FileErrorIn& error) {
                throw FileError(CannotWrite(error.file(), error.what()));
            }
        }
    };
    std::optional<RunHistory> history;
    if (!options.historyFile.empty()) {
        // Must come before the first step, as the history's base is the state at this moment.
        history.emplace(options, state, record);
    }
    storage::RecordedRun run(engine, state, factor, options.steps);
    if (history) {
        // The history takes every step, whatever --every says; that interval is handed to the
        // recording and the movie instead.
        run.AfterEachStep([&] { history->StepTaken(state); });
    }
    run.AddRecorder([&](long long step) {
        // Time is the step number times DT, not a running sum, so rounding errors do not pile up
        // over a long run: step 1000 with DT 0.5 gives 500.
        recording->Record(step, state, static_cast<Extended>(step) * state.DT);
    });
    if (movie) {
        run.AddRecorder([&](long long step) { movie->Record(step, state); });
    }
    // The measured time includes the recording callbacks, but not loading the scene or finishing
    // the files.
    const auto start = std::chrono::steady_clock::now();
    try {
        run.Continue();
    } catch (const storage::StepFailed& error) {
        // A failed step still leaves usable recordings, but returns before the --out scene is
        // written and the summary is printed.
        std::cerr << "step " << error.step() << ": " << error.what() << '\n';
        finishMovie();
        if (history) {
            history->Finish();  // the steps that were taken
        }
        return ExitStepFailed;
    } catch (const FileErrorIn& error) {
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
    for (int i = 1; i <= MaxTaons; ++i) {
        present += state.IsPresent(i) ? 1 : 0;
    }
    const double seconds = elapsed.count();
    // Guards against a clock that shows no elapsed time. For example, 500 steps in 0.25 s print as
    // 2000.0 steps/s.
    const double rate = seconds > 0 ? static_cast<double>(options.steps) / seconds : 0.0;
    std::printf("steps %lld, present taons %d, elapsed %.3f s, %.1f steps/s\n", options.steps,
                present, seconds, rate);
    return 0;
}

}  // namespace kelvarin::cli
