// Our correctly rounded extended ln and e^x against the C library's logl and expl, on the same
// arguments, side by side in one run. Each iteration is one call; the arguments cycle through a
// table of 4096 so that branch predictors see ordinary variety.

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

BENCHMARK(ExpPairLaw);
BENCHMARK(ExplPairLaw);
BENCHMARK(ExpSmall);
BENCHMARK(ExplSmall);
BENCHMARK(LnDistances);
BENCHMARK(LoglDistances);
BENCHMARK(LnNearOne);
BENCHMARK(LoglNearOne);

}  // namespace

BENCHMARK_MAIN();
