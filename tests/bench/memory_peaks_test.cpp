// The soak run's verdict: private memory may grow by what the session's history grew by (and
// the heap's step), and by nothing where the history shrank or stayed.

#include "memory_peaks.h"

#include <gtest/gtest.h>

namespace kelvarin::bench {
namespace {

TEST(MemoryPeaksTest, TheHistoryGrowthIsRoundedUpAndNeverBelowZero) {
    EXPECT_EQ(GrowthKiB(1000, 1000), 0);
    EXPECT_EQ(GrowthKiB(1000, 1001), 1);
    EXPECT_EQ(GrowthKiB(0, 1024), 1);
    EXPECT_EQ(GrowthKiB(0, 1025), 2);
    EXPECT_EQ(GrowthKiB(5 << 20, 3 << 20), 0);  // the oldest steps dropped
    EXPECT_EQ(GrowthKiB(1, 0), 0);
}

TEST(MemoryPeaksTest, GrowthBeyondTheHistoryIsReported) {
    MemoryPeaks peaks;
    peaks.privateFirst = 100000;
    const auto grewBy = [&](long kib, std::size_t historyFirst, std::size_t historyLast) {
        peaks.privateEnd = peaks.privateFirst + kib;
        peaks.historyGrowth = GrowthKiB(historyFirst, historyLast);
        return peaks.Grew();
    };
    EXPECT_FALSE(grewBy(0, 0, 0));
    EXPECT_TRUE(grewBy(1, 0, 0));
    // 1000 KiB of history and the heap's step of 128 KiB are allowed, not a KiB more.
    EXPECT_FALSE(grewBy(1000 + MemoryPeaks::HeapStepKiB, 0, 1000 * 1024));
    EXPECT_TRUE(grewBy(1001 + MemoryPeaks::HeapStepKiB, 0, 1000 * 1024));
    // A history that shrank allows nothing.
    EXPECT_FALSE(grewBy(0, 2 << 20, 1 << 20));
    EXPECT_TRUE(grewBy(4096, 2 << 20, 1 << 20));
}

}  // namespace
}  // namespace kelvarin::bench
