// Our correctly rounded extended ln and e^x against the C library's logl and expl, on the same
// arguments, side by side in one run; then the batches on each path of their first stage. Each
// iteration is one call; the arguments cycle through a table of 4096 so that branch predictors see
// ordinary variety. The Five* benchmarks take five independent arguments an iteration, as a pair's
// length terms do: by one batch, by five of our calls and by five of the C library's; their
// ns_per_argument counter is the time per argument.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "xmath/correctly_rounded.h"
#include "xmath/stages.h"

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

constexpr int kFive = 5;

benchmark::Counter PerArgument() {
    return benchmark::Counter(
        kFive, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

// One family per function and range of arguments: our call, the C library's, then five of each
// and one batch, each run side by side with the others.
template <long double (*Own)(long double), long double (*Libc)(long double),
          void (*OwnBatch)(const long double*, long double*, int)>
struct Family {
    const char* own;
    const char* libc;
    const char* range;
    long double low;
    long double high;

    void RegisterSingles() const {
        const long double l = low, h = high;
        Add(std::string(own) + range, [l, h](benchmark::State& s) { Run<Own>(s, l, h); });
        Add(std::string(libc) + range, [l, h](benchmark::State& s) { Run<Libc>(s, l, h); });
    }
    void RegisterFives() const {
        const long double l = low, h = high;
        Add(std::string("Five") + own + range + "Batch",
            [l, h](benchmark::State& s) { RunBatch<OwnBatch>(s, l, h); });
        Add(std::string("Five") + own + range,
            [l, h](benchmark::State& s) { RunFive<Own>(s, l, h); });
        Add(std::string("Five") + libc + range,
            [l, h](benchmark::State& s) { RunFive<Libc>(s, l, h); });
    }

    template <typename Function>
    static void Add(const std::string& name, Function run) {
        benchmark::RegisterBenchmark(name.c_str(), run);
    }
};

// One batch of n arguments an iteration on the given path of the batches' first stage, for the
// time per argument of each path at the sizes of one bracket's batches (16 for its exponentials,
// 12 for its logarithms, 5 for its last exponentials) and of several brackets' (32, 96).
template <void (*F)(const long double*, long double*, int)>
void RunPathBatch(benchmark::State& state, long double low, long double high) {
    const kelvarin::xmath::Path chosen = kelvarin::xmath::ActivePath();
    if (!kelvarin::xmath::SetPath(static_cast<kelvarin::xmath::Path>(state.range(0)))) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    const int n = static_cast<int>(state.range(1));
    const std::vector<long double> xs = Arguments(low, high);
    long double out[96];
    std::size_t i = 0;
    for (auto _ : state) {
        F(&xs[i], out, n);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        i = i + 2 * static_cast<std::size_t>(n) <= xs.size() ? i + static_cast<std::size_t>(n) : 0;
    }
    state.counters["ns_per_argument"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    kelvarin::xmath::SetPath(chosen);
}

void PathArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"path", "n"});
    for (const int path : {0, 1, 2}) {
        for (const int n : {96, 32, 16, 12, 5}) {
            b->Args({path, n});
        }
    }
}

void PathExp(benchmark::State& state) {
    RunPathBatch<kelvarin::ExpBatch>(state, -60.0L, 5.0L);
}
void PathLn(benchmark::State& state) {
    RunPathBatch<kelvarin::LnBatch>(state, 1e-3L, 1e3L);
}

using ExpFamily = Family<kelvarin::Exp, LibcExp, kelvarin::ExpBatch>;
using LnFamily = Family<kelvarin::Ln, LibcLn, kelvarin::LnBatch>;

}  // namespace

int main(int argc, char** argv) {
    // Ln on 0.7 < x < 1.42 takes the first stage's two-step reduction.
    const ExpFamily exps[] = {{"Exp", "Expl", "PairLaw", -60.0L, 5.0L},
                              {"Exp", "Expl", "Small", -0.5L, 0.5L}};
    const LnFamily lns[] = {{"Ln", "Logl", "Distances", 1e-3L, 1e3L},
                            {"Ln", "Logl", "NearOne", 0.75L, 1.3L}};
    for (const auto& f : exps) f.RegisterSingles();
    for (const auto& f : lns) f.RegisterSingles();
    for (const auto& f : exps) f.RegisterFives();
    for (const auto& f : lns) f.RegisterFives();
    // path: 0 baseline, 1 AVX2, 2 AVX-512 (the path the others run is the fastest there is).
    benchmark::RegisterBenchmark("PathExpPairLaw", PathExp)->Apply(PathArgs);
    benchmark::RegisterBenchmark("PathLnDistances", PathLn)->Apply(PathArgs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
