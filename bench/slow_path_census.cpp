// How often the logarithm and exponential leave their first stage on the arguments a real run
// gives them: the literal law, which takes every logarithm and exponential the law writes, steps
// 100-taon scenes while every call is counted.
//
//   kelvarin-slow-path-census [steps]

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench_scenes.h"
#include "engine/time_step.h"
#include "oracle/literal_law.h"
#include "xmath/correctly_rounded.h"
#include "xmath/stages.h"

namespace {

std::uint64_t calls = 0;

struct CountingMath {
    static kelvarin::Extended Ln(kelvarin::Extended x) {
        ++calls;
        return kelvarin::Ln(x);
    }
    static kelvarin::Extended Exp(kelvarin::Extended x) {
        ++calls;
        return kelvarin::Exp(x);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20;
    for (const bool distinct : {false, true}) {
        kelvarin::Scene s = kelvarin::bench::BenchScene(100, distinct);
        calls = 0;
        const std::uint64_t secondBefore = kelvarin::xmath::SecondStageCalls();
        const std::uint64_t slowBefore = kelvarin::SlowPathCalls();
        for (int n = 0; n < steps; ++n) {
            kelvarin::oracle::LiteralAdvanceStep<CountingMath>(s, kelvarin::CoolFactor(false));
        }
        const auto second = kelvarin::xmath::SecondStageCalls() - secondBefore;
        const auto slow = kelvarin::SlowPathCalls() - slowBefore;
        std::printf(
            "100 taons, %s, %d steps: %llu calls, %llu (%.2e) to the 128-bit stage, "
            "%llu (%.2e) to the exact path\n",
            distinct ? "three groups" : "one group", steps, static_cast<unsigned long long>(calls),
            static_cast<unsigned long long>(second),
            static_cast<double>(second) / static_cast<double>(calls),
            static_cast<unsigned long long>(slow),
            static_cast<double>(slow) / static_cast<double>(calls));
    }
}
