// Step cost of the engine against the literal transcription of the law it must match, measured
// side by side in one run. Results are identical to the last bit (the engine tests check it).
// The literal law is also timed with the C library's logl and expl, the starting point before
// the program had its own correctly rounded functions, and so is the law as its formula is
// written (written_law.h), every Power with its own logarithm: the yardstick of the speed goals.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench_scenes.h"
#include "engine/periodic_check.h"
#include "engine/step_engine.h"
#include "oracle/literal_law.h"
#include "written_law.h"
#include "xmath/stages.h"

namespace {

using kelvarin::Scene;
using kelvarin::bench::BenchScene;

struct CLibraryMath {
    static kelvarin::Extended Ln(kelvarin::Extended x) { return logl(x); }
    static kelvarin::Extended Exp(kelvarin::Extended x) { return expl(x); }
};

constexpr kelvarin::xmath::Path kPaths[] = {
    kelvarin::xmath::Path::Baseline, kelvarin::xmath::Path::Avx2, kelvarin::xmath::Path::Avx512};

// Arguments: taons, distinct group parameters (0 or 1), engine threads (0: literal law,
// −1: literal law with the C library's Ln and Exp, −2: the law as written with them), and for
// the engine the path of the batches' first stage (0 baseline, 1 AVX2, 2 AVX-512; the laws call
// Ln and Exp one at a time).
void Step(benchmark::State& state) {
    const Scene scene = BenchScene(static_cast<int>(state.range(0)), state.range(1) != 0);
    const int threads = static_cast<int>(state.range(2));
    const kelvarin::xmath::Path chosen = kelvarin::xmath::ActivePath();
    if (threads > 0 && !kelvarin::xmath::SetPath(kPaths[state.range(3)])) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    kelvarin::StepEngine engine(threads > 0 ? threads : 1);
    for (auto _ : state) {
        Scene s = scene;  // every iteration steps the same scene
        if (threads > 0) {
            engine.AdvanceStep(s, 1.0L);
        } else if (threads == 0) {
            kelvarin::oracle::LiteralAdvanceStep(s, 1.0L);
        } else if (threads == -1) {
            kelvarin::oracle::LiteralAdvanceStep<CLibraryMath>(s, 1.0L);
        } else {
            kelvarin::bench::WrittenAdvanceStep<CLibraryMath>(s, 1.0L);
        }
        benchmark::DoNotOptimize(s.X[1]);
    }
    kelvarin::xmath::SetPath(chosen);
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"taons", "distinct", "threads", "path"});
    const int machine = kelvarin::UsableProcessors();
    for (const auto& scene : {std::pair{100, 0}, std::pair{100, 1}, std::pair{20, 1}}) {
        b->Args({scene.first, scene.second, -2, 0});
        b->Args({scene.first, scene.second, -1, 0});
        b->Args({scene.first, scene.second, 0, 0});
        for (int path = 0; path < 3; ++path) {
            if (!kelvarin::xmath::PathSupported(kPaths[path])) {
                continue;
            }
            // 1 thread, the 2 of the goals' machine, and every processor of this one
            b->Args({scene.first, scene.second, 1, path});
            if (machine > 1) {
                b->Args({scene.first, scene.second, 2, path});
            }
            if (machine > 2) {
                b->Args({scene.first, scene.second, machine, path});
            }
        }
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Step)->Apply(Args);

// The Python module's step loop looks at the clock every step, so that Ctrl-C is seen within
// 20 ms: the same small scene stepped on one thread with (1) and without (0) that look.
void StepWithInterruptCheck(benchmark::State& state) {
    const Scene scene = BenchScene(13, false);
    const bool check = state.range(0) != 0;
    kelvarin::StepEngine engine(1);
    kelvarin::PeriodicCheck signals(std::chrono::milliseconds(20));
    Scene s = scene;
    long long looks = 0;
    for (auto _ : state) {
        engine.AdvanceStep(s, 0.99L);  // cooled, so the scene stays bounded however long
        if (check && signals.Due()) {
            ++looks;
        }
        benchmark::DoNotOptimize(s.X[1]);
    }
    benchmark::DoNotOptimize(looks);
}

BENCHMARK(StepWithInterruptCheck)->ArgName("check")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The look alone, for a figure below the noise of a step.
void InterruptCheckAlone(benchmark::State& state) {
    kelvarin::PeriodicCheck signals(std::chrono::milliseconds(20));
    long long looks = 0;
    for (auto _ : state) {
        looks += signals.Due() ? 1 : 0;
    }
    benchmark::DoNotOptimize(looks);
}

BENCHMARK(InterruptCheckAlone);

}  // namespace

// The yardstick must be the law: with the program's Ln and Exp, one step of each scene gives the
// literal law's bits.
bool WrittenLawIsTheLaw() {
    for (const auto& [taons, distinct] : {std::pair{100, false}, std::pair{100, true}}) {
        Scene written = BenchScene(taons, distinct);
        Scene literal = written;
        kelvarin::bench::WrittenAdvanceStep<kelvarin::oracle::CorrectlyRoundedMath>(written, 1.0L);
        kelvarin::oracle::LiteralAdvanceStep(literal, 1.0L);
        for (int i = 1; i <= kelvarin::MaxTaons; ++i) {
            for (const auto& [a, b] :
                 {std::pair{written.X[i], literal.X[i]}, std::pair{written.Y[i], literal.Y[i]},
                  std::pair{written.Z[i], literal.Z[i]}, std::pair{written.V[i], literal.V[i]},
                  std::pair{written.U[i], literal.U[i]}, std::pair{written.W[i], literal.W[i]}}) {
                if (std::memcmp(&a, &b, 10) != 0) {
                    std::fprintf(stderr, "the written law differs from the literal law: taon %d\n",
                                 i);
                    return false;
                }
            }
        }
    }
    return true;
}

int main(int argc, char** argv) {
    if (!WrittenLawIsTheLaw()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
