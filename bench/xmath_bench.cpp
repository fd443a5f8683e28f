// Our correctly rounded extended ln and e^x against the C library's logl and expl, on the same
// arguments, side by side in one run. Each iteration is one call; the arguments cycle through a
// table of 4096 so that branch predictors see ordinary variety. The Five* benchmarks take five
// independent arguments an iteration, as a pair's length terms do: by one batch, by five of our
// calls and by five of the C library's; their ns_per_argument counter is the time per argument.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "xmath/correctly_rounded.h"

namespace {

std::vector<long double> Arguments(long double low, long double high) {
    std::mt19937_64 random(42);
    std::vector<long double> out(4096);
    for (long double& x : out) {
        x = low + (high - low) * static_cast<long double>(random()) * 0x1p-64L;
    }
    return out;
}

long double LibcExp(long double x) {
    return expl(x);
}
long double LibcLn(long double x) {
    return logl(x);
}

template <long double (*F)(long double)>
void Run(benchmark::State& state, long double low, long double high) {
    const std::vector<long double> xs = Arguments(low, high);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(xs[i]));
        i = (i + 1) & 4095;
    }
}

void ExpPairLaw(benchmark::State& s) {
    Run<kelvarin::Exp>(s, -60.0L, 5.0L);
}
void ExplPairLaw(benchmark::State& s) {
    Run<LibcExp>(s, -60.0L, 5.0L);
}
void ExpSmall(benchmark::State& s) {
    Run<kelvarin::Exp>(s, -0.5L, 0.5L);
}
void ExplSmall(benchmark::State& s) {
    Run<LibcExp>(s, -0.5L, 0.5L);
}
void LnDistances(benchmark::State& s) {
    Run<kelvarin::Ln>(s, 1e-3L, 1e3L);
}
void LoglDistances(benchmark::State& s) {
    Run<LibcLn>(s, 1e-3L, 1e3L);
}
// 0.7 < x < 1.42 takes the first stage's two-step reduction.
void LnNearOne(benchmark::State& s) {
    Run<kelvarin::Ln>(s, 0.75L, 1.3L);
}
void LoglNearOne(benchmark::State& s) {
    Run<LibcLn>(s, 0.75L, 1.3L);
}

constexpr int kFive = 5;

benchmark::Counter PerArgument() {
    return benchmark::Counter(kFive, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}

template <long double (*F)(long double)>
void RunFive(benchmark::State& state, long double low, long double high) {
    const std::vector<long double> xs = Arguments(low, high);
    std::size_t i = 0;
    for (auto _ : state) {
        for (int lane = 0; lane < kFive; ++lane) {
            benchmark::DoNotOptimize(F(xs[i + lane]));
        }
        i = i + 2 * kFive <= xs.size() ? i + kFive : 0;
    }
    state.counters["ns_per_argument"] = PerArgument();
}

template <void (*F)(const long double*, long double*, int)>
void RunBatch(benchmark::State& state, long double low, long double high) {
    const std::vector<long double> xs = Arguments(low, high);
    long double out[kFive];
    std::size_t i = 0;
    for (auto _ : state) {
        F(&xs[i], out, kFive);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        i = i + 2 * kFive <= xs.size() ? i + kFive : 0;
    }
    state.counters["ns_per_argument"] = PerArgument();
}

void FiveExpPairLawBatch(benchmark::State& s) {
    RunBatch<kelvarin::ExpBatch>(s, -60.0L, 5.0L);
}
void FiveExpPairLaw(benchmark::State& s) {
    RunFive<kelvarin::Exp>(s, -60.0L, 5.0L);
}
void FiveExplPairLaw(benchmark::State& s) {
    RunFive<LibcExp>(s, -60.0L, 5.0L);
}
void FiveExpSmallBatch(benchmark::State& s) {
    RunBatch<kelvarin::ExpBatch>(s, -0.5L, 0.5L);
}
void FiveExpSmall(benchmark::State& s) {
    RunFive<kelvarin::Exp>(s, -0.5L, 0.5L);
}
void FiveExplSmall(benchmark::State& s) {
    RunFive<LibcExp>(s, -0.5L, 0.5L);
}
void FiveLnDistancesBatch(benchmark::State& s) {
    RunBatch<kelvarin::LnBatch>(s, 1e-3L, 1e3L);
}
void FiveLnDistances(benchmark::State& s) {
    RunFive<kelvarin::Ln>(s, 1e-3L, 1e3L);
}
void FiveLoglDistances(benchmark::State& s) {
    RunFive<LibcLn>(s, 1e-3L, 1e3L);
}
void FiveLnNearOneBatch(benchmark::State& s) {
    RunBatch<kelvarin::LnBatch>(s, 0.75L, 1.3L);
}
void FiveLnNearOne(benchmark::State& s) {
    RunFive<kelvarin::Ln>(s, 0.75L, 1.3L);
}
void FiveLoglNearOne(benchmark::State& s) {
    RunFive<LibcLn>(s, 0.75L, 1.3L);
}

BENCHMARK(ExpPairLaw);
BENCHMARK(ExplPairLaw);
BENCHMARK(ExpSmall);
BENCHMARK(ExplSmall);
BENCHMARK(LnDistances);
BENCHMARK(LoglDistances);
BENCHMARK(LnNearOne);
BENCHMARK(LoglNearOne);
BENCHMARK(FiveExpPairLawBatch);
BENCHMARK(FiveExpPairLaw);
BENCHMARK(FiveExplPairLaw);
BENCHMARK(FiveExpSmallBatch);
BENCHMARK(FiveExpSmall);
BENCHMARK(FiveExplSmall);
BENCHMARK(FiveLnDistancesBatch);
BENCHMARK(FiveLnDistances);
BENCHMARK(FiveLoglDistances);
BENCHMARK(FiveLnNearOneBatch);
BENCHMARK(FiveLnNearOne);
BENCHMARK(FiveLoglNearOne);

}  // namespace

BENCHMARK_MAIN();
