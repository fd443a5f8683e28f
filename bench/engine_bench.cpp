// Step cost of the engine against the literal transcription of the law it must match.

#include <benchmark/benchmark.h>

#include "engine/time_step.h"
#include "bench_scenes.h"
#include "oracle/literal_law.h"

namespace {

using kelvarin::SimulationState;
using kelvarin::bench::BenchScene;

template <void (*Step)(SimulationState&, kelvarin::Extended)>
void StepBenchmark(benchmark::State& state) {
    const SimulationState scene = BenchScene(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        SimulationState s = scene;  // every iteration steps the same scene
        Step(s, 1.0L);
        benchmark::DoNotOptimize(s.X[1]);
    }
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"taons", "distinct"});
    b->Args({100, 0})->Args({100, 1})->Args({20, 1});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(StepBenchmark<kelvarin::AdvanceStep>)->Name("EngineStep")->Apply(Args);
BENCHMARK(StepBenchmark<kelvarin::oracle::LiteralAdvanceStep>)->Name("LiteralStep")->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
