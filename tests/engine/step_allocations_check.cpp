// A step allocates nothing once the engine has its workers: not in handing its passes to them,
// and not in the worker count tuner, which measures and settles inside every step. The global
// operator new is replaced here, in this program of its own, to count allocations.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/step_engine.h"
#include "engine/worker_count.h"
#include "support/test_support.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// GCC takes these frees for frees of memory from new: here they are what new took it with.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace kelvarin {
namespace {

TEST(TunerAllocationsTest, MeasuringAndSettlingAllocateNothing) {
    // Every path of the tuner: trials down and up from the first guess over the most samples a
    // count takes and over few long ones, a new trial when the scene changes, and the retry
    // after RetrySeconds of settled steps.
    WorkerCountTuner tuner(16);
    const long before = allocations.load();
    long steps = 0;
    for (const int present : {50, 120, 300, 50}) {
        for (const double scale : {1e-7, 1e-3}) {
            // The fastest count is 4: slower on either side.
            for (int step = 0; step < 2000; ++step) {
                const int count = tuner.NextCount(present);
                tuner.Record(scale * (count > 4 ? count / 4.0 : 4.0 / count));
                ++steps;
            }
        }
    }
    const long made = allocations.load() - before;
    EXPECT_TRUE(tuner.settled());
    EXPECT_EQ(made, 0) << "in " << steps << " steps";
}

TEST(StepAllocationsTest, AStepOnAPoolOfWorkersAllocatesNothing) {
    Scene scene = testing::RandomScene({.seed = 7, .count = 40});
    scene.DT = 0.0001L;
    StepEngine engine(2);
    engine.AdvanceStep(scene, 1);  // the engine's workspace is made in its first step
    const long before = allocations.load();
    for (int step = 0; step < 50; ++step) {
        engine.AdvanceStep(scene, 1);
    }
    EXPECT_EQ(allocations.load() - before, 0)
        << "in 50 steps on " << engine.threads() << " workers";
}

}  // namespace
}  // namespace kelvarin
