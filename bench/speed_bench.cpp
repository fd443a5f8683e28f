// Where people run the engine: the worker count the engine chooses against the best forced one,
// the runner's start, the runner's first 64 steps of drawn scenes against the law as written,
// and each vector path against the cost of its correctly rounded calls alone.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "drawn_scenes.h"
#include "engine/errors.h"
#include "engine/fast_bracket.h"
#include "engine/literal_law.h"
#include "engine/step_engine.h"
#include "engine/worker_count.h"
#include "storage/scene_record.h"
#include "written_law.h"
#include "xmath/correctly_rounded.h"
#include "xmath/stages.h"

extern char** environ;

// The batches' arguments of one step, recorded on their way into the program's LnBatch and
// ExpBatch: the link wraps the engine's calls of both (see bench/CMakeLists.txt).
namespace kelvarin::bench {
struct RecordedBatch {
    bool ln;
    std::vector<long double> arguments;
};
std::vector<RecordedBatch>* recordedBatches = nullptr;
}  // namespace kelvarin::bench

extern "C" {
void __real__ZN8kelvarin7LnBatchEPKePei(const long double* x, long double* result, int n);
void __real__ZN8kelvarin8ExpBatchEPKePei(const long double* x, long double* result, int n);

void __wrap__ZN8kelvarin7LnBatchEPKePei(const long double* x, long double* result, int n) {
    if (kelvarin::bench::recordedBatches != nullptr) [[unlikely]] {
        kelvarin::bench::recordedBatches->push_back({true, {x, x + n}});
    }
    __real__ZN8kelvarin7LnBatchEPKePei(x, result, n);
}
void __wrap__ZN8kelvarin8ExpBatchEPKePei(const long double* x, long double* result, int n) {
    if (kelvarin::bench::recordedBatches != nullptr) [[unlikely]] {
        kelvarin::bench::recordedBatches->push_back({false, {x, x + n}});
    }
    __real__ZN8kelvarin8ExpBatchEPKePei(x, result, n);
}
}

namespace {

using kelvarin::Scene;
using kelvarin::StepEngine;
using Clock = std::chrono::steady_clock;

struct CLibraryMath {
    static kelvarin::Extended Ln(kelvarin::Extended x) { return logl(x); }
    static kelvarin::Extended Exp(kelvarin::Extended x) { return expl(x); }
};

constexpr kelvarin::xmath::Path kPaths[] = {
    kelvarin::xmath::Path::Baseline, kelvarin::xmath::Path::Avx2, kelvarin::xmath::Path::Avx512};

// One step, starting again from `start` should the scene have run into an error.
void StepOrRestart(StepEngine& engine, Scene& s, const Scene& start) {
    try {
        engine.AdvanceStep(s, 0.99L);  // cooled, so the scene stays bounded however long
    } catch (const kelvarin::KelvarinError&) {
        s = start;
    }
}

// Each iteration one step of a run from `start` that goes on, on `threads` workers (0: the
// engine's own choice); `workers` is the count of the last step.
void StepsOfARun(benchmark::State& state, const Scene& start, int threads) {
    Scene s = start;
    StepEngine engine(threads);
    for (auto _ : state) {
        StepOrRestart(engine, s, start);
        benchmark::DoNotOptimize(s.X[1]);
    }
    state.counters["workers"] = engine.threads();
}

// ---- The worker count -------------------------------------------------------------------------

// Arguments: taons, threads (0: the engine's own choice). Each iteration is one step of a run
// that goes on, so the choice's trials and retrials count in its pace; `workers` is the count
// of the last step.
void WorkerChoice(benchmark::State& state) {
    StepsOfARun(state, kelvarin::bench::DrawnCloud(static_cast<int>(state.range(0)), 1.1, 1, 5),
                static_cast<int>(state.range(1)));
}

void WorkerChoiceArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"taons", "threads"});
    for (int taons : {2, 5, 13, 25, 50, 75, 100}) {
        b->Args({taons, 0});
        for (int count : kelvarin::WorkerCountCandidates(kelvarin::UsableProcessors())) {
            b->Args({taons, count});
        }
    }
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(WorkerChoice)->Apply(WorkerChoiceArgs);

// The drawn clouds: four spacings, one or three parameter sets, then each of `last`.
void DrawnCloudArgs(benchmark::internal::Benchmark* b, const std::vector<long long>& last) {
    for (int spacing : {6, 8, 11, 13}) {
        for (int sets : {1, 3}) {
            for (long long value : last) {
                b->Args({spacing, sets, value});
            }
        }
    }
}

#ifdef KELVARIN_CLI
// ---- The runner -------------------------------------------------------------------------------

// Runs kelvarin-cli with the arguments, its output dropped; false unless it ended with 0.
bool RunRunner(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {KELVARIN_CLI};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A scene file for the runner, in a folder of its own that goes with it.
class SceneFile {
  public:
    explicit SceneFile(const Scene& scene) {
        char pattern[] = "/tmp/kelvarin-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        path_ = folder_ + "/scene.kvrn";
        kelvarin::storage::SceneRecord record{};
        kelvarin::storage::WriteSceneFile(path_, scene, record);
    }
    ~SceneFile() { std::filesystem::remove_all(folder_); }
    const std::string& path() const { return path_; }

  private:
    std::string folder_, path_;
};

// `kelvarin-cli run SCENE --steps 0`: loading the program, reading the scene, writing nothing.
void RunnerStart(benchmark::State& state) {
    const SceneFile scene(kelvarin::bench::BenchScene(13, false));
    for (auto _ : state) {
        if (!RunRunner({"run", scene.path(), "--steps", "0"})) {
            state.SkipWithError("the runner failed");
            return;
        }
    }
}

BENCHMARK(RunnerStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step of the law as written with the C library's logl and expl, the fastest of two.
double WrittenLawStep(const Scene& scene) {
    double best = 1e30;
    for (int n = 0; n < 2; ++n) {
        Scene s = scene;
        const auto start = Clock::now();
        kelvarin::bench::WrittenAdvanceStep<CLibraryMath>(s, 1.0L);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(s.X[1]);
    }
    return best;
}

// Arguments: the grid's spacing in tenths, parameter sets (1 or 3), steps. The runner's whole
// run, start included, on a drawn 100-taon cloud; `ms_per_step` its time over the steps,
// `written_ms` a step of the law as written in the same run, and `x_written` how many times as
// fast as that law the runner did its steps.
void RunnerOnDrawnCloud(benchmark::State& state) {
    const double spacing = static_cast<double>(state.range(0)) / 10;
    const int sets = static_cast<int>(state.range(1));
    const long long steps = state.range(2);
    const Scene cloud = kelvarin::bench::DrawnCloud(
        100, spacing, sets, 100 + static_cast<unsigned>(state.range(0) * 3 + sets));
    const SceneFile scene(cloud);
    const double written = WrittenLawStep(cloud);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!RunRunner({"run", scene.path(), "--steps", std::to_string(steps)})) {
            state.SkipWithError("the runner failed");
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double run = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_step"] = 1e3 * run / static_cast<double>(steps);
    state.counters["written_ms"] = 1e3 * written;
    state.counters["x_written"] = written * static_cast<double>(steps) / run;
}

BENCHMARK(RunnerOnDrawnCloud)
    ->ArgNames({"spacing10", "sets", "steps"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        DrawnCloudArgs(b, {64, 640});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

#endif  // KELVARIN_CLI

// The share of a scene's length terms, over every taon and every other as its source, that the
// step adds as the zero they certainly are (law::TermVanishes), with the step's own constants.
double ShareOfZeroTerms(const Scene& s) {
    const auto k = kelvarin::law::ComputeLengthConstants<kelvarin::Extended>(s);
    const kelvarin::law::GroupConstants sources[3] = {kelvarin::law::MakeGroupConstants(0, k[0]),
                                                      kelvarin::law::MakeGroupConstants(0, k[1]),
                                                      kelvarin::law::MakeGroupConstants(0, k[2])};
    long long terms = 0, zeros = 0;
    for (int i = 1; i <= kelvarin::MaxTaons; ++i) {
        for (int j = 1; j <= kelvarin::MaxTaons; ++j) {
            if (i == j || !s.IsPresent(i) || !s.IsPresent(j)) {
                continue;
            }
            const kelvarin::Extended r =
                kelvarin::law::Distance(s.X[i] - s.X[j], s.Y[i] - s.Y[j], s.Z[i] - s.Z[j]);
            for (const auto& where : sources[kelvarin::GroupOf(j) - 1].vanishing) {
                ++terms;
                zeros += kelvarin::law::TermVanishes(where, static_cast<double>(r)) ? 1 : 0;
            }
        }
    }
    return terms == 0 ? 0 : static_cast<double>(zeros) / static_cast<double>(terms);
}

// Arguments as above, the last the engine's threads (0: its own choice): one step in process.
// `zero_terms` is the share of the cloud's length terms that are certain zeros at its start.
void StepOnDrawnCloud(benchmark::State& state) {
    const Scene start = kelvarin::bench::DrawnCloud(
        100, static_cast<double>(state.range(0)) / 10, static_cast<int>(state.range(1)),
        100 + static_cast<unsigned>(state.range(0) * 3 + state.range(1)));
    StepsOfARun(state, start, static_cast<int>(state.range(2)));
    state.counters["zero_terms"] = ShareOfZeroTerms(start);
}

BENCHMARK(StepOnDrawnCloud)
    ->ArgNames({"spacing10", "sets", "threads"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        DrawnCloudArgs(b, {1, 2, 0});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- The correctly rounded calls alone --------------------------------------------------------

// Arguments: the scene (0 the benchmark's 100 taons, one group; 1 the same with three groups;
// 2 a drawn cloud of spacing 1.1, one set; 3 the same with three sets), the path. Each
// iteration makes the Ln and Exp batches of one engine step on one thread, on the same
// arguments: the floor no evaluation that calls them can go below. `engine_ms` is the step
// itself on the path, `x_calls` its time over the calls'.
void CallsAlone(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const Scene scene = kind < 2 ? kelvarin::bench::BenchScene(100, kind == 1)
                                 : kelvarin::bench::DrawnCloud(100, 1.1, kind == 2 ? 1 : 3, 137);
    const kelvarin::xmath::Path chosen = kelvarin::xmath::ActivePath();
    if (!kelvarin::xmath::SetPath(kPaths[state.range(1)])) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    StepEngine engine(1);
    std::vector<kelvarin::bench::RecordedBatch> batches;
    {
        Scene s = scene;
        kelvarin::bench::recordedBatches = &batches;
        engine.AdvanceStep(s, 1.0L);
        kelvarin::bench::recordedBatches = nullptr;
    }
    double engineStep = 1e30;
    for (int n = 0; n < 5; ++n) {
        Scene s = scene;
        const auto start = Clock::now();
        engine.AdvanceStep(s, 1.0L);
        engineStep =
            std::min(engineStep, std::chrono::duration<double>(Clock::now() - start).count());
    }
    long long arguments = 0;
    for (const auto& batch : batches) {
        arguments += static_cast<long long>(batch.arguments.size());
    }
    std::vector<long double> results(4096);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const auto& batch : batches) {
            const int n = static_cast<int>(batch.arguments.size());
            results.resize(std::max(results.size(), batch.arguments.size()));
            (batch.ln ? kelvarin::LnBatch : kelvarin::ExpBatch)(batch.arguments.data(),
                                                                results.data(), n);
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(results.data());
    }
    kelvarin::xmath::SetPath(chosen);
    const double calls = seconds / static_cast<double>(state.iterations());
    state.counters["arguments"] = static_cast<double>(arguments);
    state.counters["engine_ms"] = 1e3 * engineStep;
    state.counters["x_calls"] = engineStep / calls;
}

BENCHMARK(CallsAlone)
    ->ArgNames({"scene", "path"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
