// How often the logarithm and exponential leave their first stage on the arguments a real run
// gives them: the literal law, which takes every logarithm and exponential the law writes, steps
// 100-taon scenes while every call is counted. Then the same arguments go through the batches
// on each path of the batches' first stage that this processor has, 16 at a time (as many as
// the step engine's larger batches): the fractions that reach the 128-bit stage and the exact
// path (MPFR) on each.
//
//   kelvarin-slow-path-census [steps]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_scenes.h"
#include "engine/time_step.h"
#include "oracle/literal_law.h"
#include "xmath/correctly_rounded.h"
#include "xmath/stages.h"

namespace {

std::vector<long double> ln_arguments;
std::vector<long double> exp_arguments;

struct CountingMath {
    static kelvarin::Extended Ln(kelvarin::Extended x) {
        ln_arguments.push_back(x);
        return kelvarin::Ln(x);
    }
    static kelvarin::Extended Exp(kelvarin::Extended x) {
        exp_arguments.push_back(x);
        return kelvarin::Exp(x);
    }
};

struct Counts {
    std::uint64_t second;
    std::uint64_t exact;
};

template <typename Run>
Counts Count(Run run) {
    const std::uint64_t second = kelvarin::xmath::SecondStageCalls();
    const std::uint64_t exact = kelvarin::SlowPathCalls();
    run();
    return {kelvarin::xmath::SecondStageCalls() - second, kelvarin::SlowPathCalls() - exact};
}

void Print(const char* how, std::uint64_t calls, Counts c) {
    std::printf("  %-30s %llu (%.2e) to the 128-bit stage, %llu (%.2e) to the exact path\n", how,
                static_cast<unsigned long long>(c.second),
                static_cast<double>(c.second) / static_cast<double>(calls),
                static_cast<unsigned long long>(c.exact),
                static_cast<double>(c.exact) / static_cast<double>(calls));
}

// The arguments through `batch`, 16 at a time.
void Batches(void (*batch)(const long double*, long double*, int),
             const std::vector<long double>& arguments) {
    constexpr int kBatch = 16;
    long double out[kBatch];
    for (std::size_t start = 0; start < arguments.size(); start += kBatch) {
        const int n = static_cast<int>(std::min<std::size_t>(kBatch, arguments.size() - start));
        batch(&arguments[start], out, n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20;
    const kelvarin::xmath::Path chosen = kelvarin::xmath::ActivePath();
    for (const bool distinct : {false, true}) {
        kelvarin::Scene s = kelvarin::bench::BenchScene(100, distinct);
        ln_arguments.clear();
        exp_arguments.clear();
        const Counts scalar = Count([&] {
            for (int n = 0; n < steps; ++n) {
                kelvarin::oracle::LiteralAdvanceStep<CountingMath>(s, kelvarin::CoolFactor(false));
            }
        });
        const std::uint64_t calls = ln_arguments.size() + exp_arguments.size();
        std::printf("100 taons, %s, %d steps: %llu calls (%llu ln, %llu exp)\n",
                    distinct ? "three groups" : "one group", steps,
                    static_cast<unsigned long long>(calls),
                    static_cast<unsigned long long>(ln_arguments.size()),
                    static_cast<unsigned long long>(exp_arguments.size()));
        Print("one call at a time:", calls, scalar);
        for (const kelvarin::xmath::Path path :
             {kelvarin::xmath::Path::Baseline, kelvarin::xmath::Path::Avx2,
              kelvarin::xmath::Path::Avx512}) {
            char how[64];
            std::snprintf(how, sizeof how, "batches of 16, %s:", kelvarin::xmath::PathName(path));
            if (!kelvarin::xmath::SetPath(path)) {
                std::printf("  %-30s not on this processor\n", how);
                continue;
            }
            Print(how, calls, Count([] {
                      Batches(kelvarin::LnBatch, ln_arguments);
                      Batches(kelvarin::ExpBatch, exp_arguments);
                  }));
        }
        kelvarin::xmath::SetPath(chosen);
    }
}
