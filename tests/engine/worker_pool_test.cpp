// The step's workers spin a little before they sleep, and so does the thread that waits for
// them; a run must end only when every worker has finished, and must reach a sleeping worker.
// An engine chooses its count of workers among the processors it may run on.

#include "engine/worker_pool.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/step_engine.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using std::chrono::microseconds;

// Runs a job that records each worker's call, each worker first waiting `delay(worker)`, and
// checks that every worker ran exactly once and had finished when Run returned.
template <typename Delay>
void ExpectEveryWorkerFinishedOnce(WorkerPool& pool, Delay delay) {
    std::vector<std::atomic<int>> calls(static_cast<std::size_t>(pool.size()));
    pool.Run([&](int worker) {
        std::this_thread::sleep_for(delay(worker));
        calls[static_cast<std::size_t>(worker)].fetch_add(1, std::memory_order_relaxed);
    });
    for (int worker = 0; worker < pool.size(); ++worker) {
        EXPECT_EQ(calls[static_cast<std::size_t>(worker)].load(), 1) << "worker " << worker;
    }
}

TEST(WorkerPoolTest, ARunEndsWhenEveryWorkerHasFinished) {
    WorkerPool pool(3);
    ASSERT_EQ(pool.size(), 3);
    const microseconds longerThanTheSpin = 10 * WorkerPool::kSpin;
    // Runs back to back, then a worker slower than the caller's spin, then the caller slower.
    for (int run = 0; run < 200; ++run) {
        ExpectEveryWorkerFinishedOnce(pool, [](int) { return microseconds(0); });
    }
    ExpectEveryWorkerFinishedOnce(
        pool, [&](int worker) { return worker == 2 ? longerThanTheSpin : microseconds(0); });
    ExpectEveryWorkerFinishedOnce(
        pool, [&](int worker) { return worker == 0 ? longerThanTheSpin : microseconds(0); });
}

TEST(WorkerPoolTest, WorkersAsleepBetweenRunsAreWoken) {
    WorkerPool pool(2);
    for (int run = 0; run < 5; ++run) {
        std::this_thread::sleep_for(10 * WorkerPool::kSpin);  // the worker has gone to sleep
        ExpectEveryWorkerFinishedOnce(pool, [](int) { return microseconds(0); });
    }
}

TEST(WorkerPoolTest, APoolOfOneRunsTheJobOnTheCaller) {
    WorkerPool pool(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    pool.Run([&](int worker) {
        EXPECT_EQ(worker, 0);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, caller);
}

TEST(WorkerPoolTest, ANewWorkerStartsOnAProcessorOfItsOwn) {
    // Left where it was made, a new thread shares its creator's processor until the scheduler
    // moves it, tens of milliseconds later: the first steps of a run would go at one worker's
    // pace. Held to two processors, the first job's two workers run on different ones.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) {
        GTEST_SKIP() << "one processor";
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    int apart = 0;
    for (int pool = 0; pool < 5; ++pool) {
        WorkerPool workers(2);
        std::atomic<int> ranOn[2] = {-1, -1};
        workers.Run([&](int worker) {
            ranOn[worker] = sched_getcpu();
            // Long enough that two workers on one processor would have to take turns.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
        apart += ranOn[0] != ranOn[1] ? 1 : 0;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_GE(apart, 4);
}

// How long each of this process's threads has run, in nanoseconds, by thread id.
std::map<std::string, long long> ThreadRunTimes() {
    std::map<std::string, long long> times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long ran = -1;
        schedstat >> ran;
        times[task.path().filename().string()] = ran;
    }
    return times;
}

TEST(WorkerPoolTest, APoolIsMadeOnceItsWorkersHaveStarted) {
    // A new thread first runs when its creator waits, on the creator's processor: a pool that
    // went straight to its first job would do that job on the caller alone. Held to one
    // processor, a worker that had not yet started would not have run at all. Threads that were
    // there before (a sanitizer's own) are left out.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::vector<std::vector<long long>> runTimes;
    for (int pool = 0; pool < 5; ++pool) {
        const std::map<std::string, long long> before = ThreadRunTimes();
        WorkerPool workers(3);
        std::vector<long long> ofWorkers;
        for (const auto& [thread, ran] : ThreadRunTimes()) {
            if (!before.contains(thread)) {
                ofWorkers.push_back(ran);
            }
        }
        runTimes.push_back(ofWorkers);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    for (const std::vector<long long>& times : runTimes) {
        ASSERT_EQ(times.size(), 2u);
        for (const long long ran : times) {
            EXPECT_GT(ran, 0);
        }
    }
}

TEST(WorkerPoolTest, AnEngineChoosesAmongTheProcessorsItMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableProcessors(), CPU_COUNT(&all));
    Scene full = testing::RandomScene({.seed = 5, .count = 100});
    // Held to one processor, as taskset or a container's CPU set would: one worker.
    cpu_set_t one;
    CPU_ZERO(&one);
    int first = 0;
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int usable = UsableProcessors();
    StepEngine held;
    int most = 0;
    for (int n = 0; n < 8; ++n) {
        held.AdvanceStep(full, 1);
        most = std::max(most, held.threads());
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable, 1);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(StepEngine(3).threads(), 3);
}

}  // namespace
}  // namespace kelvarin
