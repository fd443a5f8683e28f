#pragma once

// The soak run's figures of one run and its verdict on them.

#include <cstddef>
#include <cstdio>

namespace kelvarin::bench {

// Peaks in KiB of a run's private memory (heap, stacks, images) and of its whole resident memory,
// after the first 1000 steps and over the whole run.
// The window also keeps its session's history, which grows by design (bounded, 64 MiB by
// default): what it grew by is allowed, with the heap's own step of growth (its top pad, 128 KiB)
// for the pages the history's new blocks land in.
struct MemoryPeaks {
    long privateFirst = -1, privateEnd = -1;
    long residentFirst = -1, residentEnd = -1;
    long historyGrowth = 0;  // KiB the session's history grew by between the two readings
    double seconds = 0;

    static constexpr long HeapStepKiB = 128;

    bool Measured() const { return privateFirst > 0 && privateEnd > 0; }
    bool Grew() const {
        const long allowed = historyGrowth > 0 ? historyGrowth + HeapStepKiB : 0;
        return privateEnd - privateFirst > allowed;
    }
    void Print(const char* run) const {
        std::printf(
            "%s (%.0f s)\n"
            "  peak private:  %ld KiB after 1000 steps, %ld KiB at the end\n"
            "  peak resident: %ld KiB after 1000 steps, %ld KiB at the end\n",
            run, seconds, privateFirst, privateEnd, residentFirst, residentEnd);
        if (historyGrowth > 0) {
            std::printf("  the session's history grew by %ld KiB\n", historyGrowth);
        }
        std::fflush(stdout);
    }
};

/// What a history of `first` bytes grew by to `last` bytes, in KiB rounded up; 0 where it shrank
/// (it drops its oldest steps when full), which allows no growth of memory.
inline long GrowthKiB(std::size_t first, std::size_t last) {
    return last > first ? static_cast<long>((last - first + 1023) / 1024) : 0;
}

}  // namespace kelvarin::bench
