// What the exact history costs: the share of a run's time its recording takes (100 and 13
// taons), a seek's time against running to that step from the start, and the size of a long
// history with the default keyframes. Prints one line per figure.
//
//   kelvarin-history-bench [--steps N] [--seek-steps N] [--threads T] [--folder DIR]
//                          [--seek-only 1]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "history/history_file.h"
#include "history/recorder.h"
#include "history/replayer.h"

namespace {

using namespace kelvarin;
using Seconds = std::chrono::duration<double>;

double Now() {
    return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds of a run of `steps` steps, recorded into `path` when it is not empty; the least time
// the file's closing took so far goes to `closeSeconds`.
double TimedRun(const Scene& start, long long steps, int threads, const std::string& path,
                double* closeSeconds) {
    StepEngine engine(threads);
    Scene scene = start;
    const Extended factor = CoolFactor(false);
    if (path.empty()) {
        const double begin = Now();
        for (long long n = 0; n < steps; ++n) {
            engine.AdvanceStep(scene, factor);
        }
        return Now() - begin;
    }
    history::HistoryFileWriter writer(path);
    history::Recorder recorder(writer);
    const double begin = Now();
    recorder.NewBase(scene, {});
    for (long long n = 0; n < steps; ++n) {
        engine.AdvanceStep(scene, factor);
        recorder.StepTaken(scene, false);
    }
    recorder.Flush();
    const double recorded = Now() - begin;
    // The file's one sync to the disk at the end is the disk's time, not the run's: shown
    // apart.
    const double beforeClose = Now();
    writer.Close();
    *closeSeconds = std::min(*closeSeconds, Now() - beforeClose);
    return recorded;
}

// The recorder's own time in a recorded run, the clock read around each of its calls: on a
// machine shared with other work this is steadier than the difference of two runs.
void RecorderShare(int taons, long long steps, int threads, const std::string& folder) {
    const Scene start = bench::BenchScene(taons, true);
    const std::string path = folder + "/share.kvrh";
    StepEngine engine(threads);
    Scene scene = start;
    const Extended factor = CoolFactor(false);
    history::HistoryFileWriter writer(path);
    history::Recorder recorder(writer);
    double stepping = 0;
    double recording = 0;
    recorder.NewBase(scene, {});
    for (long long n = 0; n < steps; ++n) {
        const double a = Now();
        engine.AdvanceStep(scene, factor);
        const double b = Now();
        recorder.StepTaken(scene, false);
        const double c = Now();
        stepping += b - a;
        recording += c - b;
    }
    recorder.Flush();
    writer.Close();
    std::printf("recorder's own time, %3d taons, %lld steps: %.5f s of %.4f s stepping, %.3f %%\n",
                taons, steps, recording, stepping, 100.0 * recording / stepping);
    std::filesystem::remove(path);
}

void RecordingCost(int taons, long long steps, int threads, const std::string& folder) {
    const Scene start = bench::BenchScene(taons, true);
    const std::string path = folder + "/cost.kvrh";
    // Plain and recorded runs alternate, the fastest of each counts: the machine's noise is
    // larger than the cost measured.
    double plain = 1e300;
    double recorded = 1e300;
    double close = 1e300;
    for (int round = 0; round < 7; ++round) {
        plain = std::min(plain, TimedRun(start, steps, threads, "", &close));
        recorded = std::min(recorded, TimedRun(start, steps, threads, path, &close));
    }
    std::printf(
        "recording, %3d taons, %lld steps: plain %.4f s, recorded %.4f s, cost %+.2f %% "
        "(and the final sync %.4f s)\n",
        taons, steps, plain, recorded, 100.0 * (recorded - plain) / plain, close);
    std::filesystem::remove(path);
}

void SeekCost(long long steps, int threads, const std::string& folder) {
    const Scene start = bench::BenchScene(100, true);
    const std::string path = folder + "/seek.kvrh";
    double close = 1e300;
    const double run = TimedRun(start, steps, threads, path, &close);
    const double perStep = run / static_cast<double>(steps);
    const history::EventLog log = history::ReadHistoryFile(path);
    StepEngine engine(threads);
    history::Replayer replayer(log, engine, path);
    std::mt19937 random(5);
    std::uniform_int_distribution<long long> anywhere(0, steps);
    double worst = 0;
    long long worstStep = 0;
    double worstRatio = 0;
    double total = 0;
    constexpr int Seeks = 30;
    for (int n = 0; n < Seeks; ++n) {
        const long long step = n == 0 ? steps - 1 : anywhere(random);
        const double begin = Now();
        replayer.AtStep(step);
        const double seek = Now() - begin;
        total += seek;
        if (seek > worst) {
            worst = seek;
            worstStep = step;
        }
        if (step >= 2000) {
            worstRatio = std::max(worstRatio, seek / (perStep * static_cast<double>(step)));
        }
    }
    std::printf(
        "seek, 100 taons, history of %lld steps (%.1f MB): a step %.3f ms; seek mean "
        "%.4f s, worst %.4f s at step %lld (worst against running there from the start, "
        "steps past 2000: %.4f)\n",
        steps, static_cast<double>(std::filesystem::file_size(path)) / 1e6, perStep * 1e3,
        total / Seeks, worst, worstStep, worstRatio);
    std::filesystem::remove(path);
}

// A history's size depends on its steps and keyframes, not on the physics: a million steps
// are recorded without being taken.
void HistorySize(long long steps, const std::string& folder) {
    const Scene scene = bench::BenchScene(100, true);
    const std::string path = folder + "/size.kvrh";
    {
        history::HistoryFileWriter writer(path);
        history::Recorder recorder(writer);
        recorder.NewBase(scene, {});
        for (long long n = 0; n < steps; ++n) {
            recorder.StepTaken(scene, false);
        }
        recorder.Flush();
        writer.Close();
    }
    std::printf("size, 100 taons, %lld steps, keyframes every %lld: %.1f MB\n", steps,
                history::DefaultKeyframeEvery,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    long long steps = 2000;
    long long seekSteps = 20000;
    int threads = 0;
    std::string folder = std::filesystem::temp_directory_path().string();
    bool seekOnly = false;
    for (int n = 1; n + 1 < argc; n += 2) {
        const std::string option = argv[n];
        if (option == "--steps") {
            steps = std::atoll(argv[n + 1]);
        } else if (option == "--seek-steps") {
            seekSteps = std::atoll(argv[n + 1]);
        } else if (option == "--threads") {
            threads = std::atoi(argv[n + 1]);
        } else if (option == "--folder") {
            folder = argv[n + 1];
        } else if (option == "--seek-only") {
            seekOnly = std::string(argv[n + 1]) == "1";
        }
    }
    if (!seekOnly) {
        RecordingCost(100, steps, threads, folder);
        RecordingCost(13, steps * 10, threads, folder);
        RecorderShare(100, steps, threads, folder);
        RecorderShare(13, steps * 10, threads, folder);
    }
    SeekCost(seekSteps, threads, folder);
    if (!seekOnly) {
        HistorySize(1000000, folder);
    }
    return 0;
}
