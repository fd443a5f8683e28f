// The worker count: chosen from measured costs, never above the processors, a forced count
// winning; the tuner finds the fastest count of a simulated machine from its first guess, again
// when the scene or the machine's load changes; and the engine's own choice keeps the bits.

#include "engine/worker_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "engine/step_engine.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

TEST(WorkerCountTest, CandidatesDoubleUpToTheProcessors) {
    const std::map<int, std::vector<int>> expected = {
        {1, {1}},
        {2, {1, 2}},
        {3, {1, 2, 3}},
        {4, {1, 2, 4}},
        {5, {1, 2, 4, 5}},
        {15, {1, 2, 4, 8, 15}},
        {16, {1, 2, 4, 8, 16}},
        {17, {1, 2, 4, 8, 16, 17}},
    };
    for (const auto& [processors, counts] : expected) {
        EXPECT_EQ(WorkerCountCandidates(processors), counts) << processors << " processors";
    }
}

TEST(WorkerCountTest, ChoosesTheLowestMeasuredCostWithinTheProcessors) {
    const std::vector<MeasuredPace> measured = {{1, 5e-6}, {2, 3e-6}, {4, 4e-6}, {8, 1e-6}};
    EXPECT_EQ(ChooseWorkerCount(measured, 8), 8);  // at the bound: allowed
    EXPECT_EQ(ChooseWorkerCount(measured, 7), 2);  // just below: 8 workers are not there
    EXPECT_EQ(ChooseWorkerCount(measured, 1), 1);
    EXPECT_EQ(ChooseWorkerCount({}, 8), 1);  // nothing measured yet
    const std::vector<MeasuredPace> tie = {{4, 2e-6}, {2, 2e-6}, {1, 3e-6}};
    EXPECT_EQ(ChooseWorkerCount(tie, 8), 2);  // the fewer workers on a tie
    const std::vector<MeasuredPace> slower = {{1, 2e-6}, {2, 2.0000001e-6}};
    EXPECT_EQ(ChooseWorkerCount(slower, 8), 1);
}

TEST(WorkerCountTest, AForcedCountWins) {
    const std::vector<MeasuredPace> measured = {{1, 1e-6}, {2, 9e-6}};
    EXPECT_EQ(ChooseWorkerCount(measured, 2, 2), 2);
    EXPECT_EQ(ChooseWorkerCount(measured, 2, 3), 3);  // also above the processors
    EXPECT_EQ(ChooseWorkerCount(measured, 2, 0), 1);
}

TEST(WorkerCountTest, TheFirstGuessGivesAWorkerPerPairsPerWorkerPairs) {
    struct Case {
        int present, processors, guess;
    };
    // 40 taons are 780 pairs, 41 are 820: 2 × PairsPerWorker lies between.
    static_assert(PairsPerWorker == 400);
    const Case cases[] = {{0, 8, 1},    {1, 8, 1},    {2, 8, 1},   {13, 8, 1},
                          {40, 8, 1},   {41, 8, 2},   {41, 1, 1},  {100, 2, 2},
                          {100, 15, 8}, {100, 64, 8}, {100, 3, 3}, {64, 15, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(FirstWorkerGuess(c.present, c.processors), c.guess)
            << c.present << " taons on " << c.processors << " processors";
    }
}

// Steps the tuner on a machine whose step at each count costs cost(count), until it settles;
// returns the count it settled on, checking every count it tried.
int SettleOn(WorkerCountTuner& tuner, int present, const std::function<double(int)>& cost) {
    for (int step = 0; step < 1000; ++step) {
        const int count = tuner.NextCount(present);
        EXPECT_GE(count, 1);
        EXPECT_LE(count, tuner.processors());
        if (tuner.settled()) {
            return count;
        }
        tuner.Record(cost(count));
    }
    ADD_FAILURE() << "the tuner did not settle";
    return 0;
}

TEST(WorkerCountTest, TheTunerSettlesOnTheFastestCount) {
    struct Case {
        int present, processors, fastest;
    };
    // From every first guess (1 for 13 taons, 2 for 50, 8 for 100 on 15 processors), and with
    // the fastest below, at or above it.
    const Case cases[] = {{13, 15, 1}, {13, 15, 2},  {13, 15, 15}, {50, 15, 1},  {50, 15, 2},
                          {50, 15, 4}, {100, 15, 1}, {100, 15, 4}, {100, 15, 8}, {100, 15, 15},
                          {50, 2, 1},  {50, 2, 2},   {13, 2, 2},   {13, 1, 1}};
    for (const Case& c : cases) {
        WorkerCountTuner tuner(c.processors);
        // Slower the further a count lies from the fastest, as a step's sharing and waiting make.
        const auto cost = [&](int count) {
            const double ratio = static_cast<double>(count) / c.fastest;
            return 1e-4 * (ratio > 1 ? ratio : 1 / ratio);
        };
        EXPECT_EQ(SettleOn(tuner, c.present, cost), c.fastest)
            << c.present << " taons on " << c.processors << " processors";
    }
}

TEST(WorkerCountTest, AStepMeasuresOverEnoughStepsAndTime) {
    // Steps far shorter than MinSeconds: a count takes MaxSamples of them; longer ones enough to
    // make MinSeconds, and at least MinSamples.
    static_assert(WorkerCountTuner::MinSamples == 3);
    for (const auto& [seconds, steps] : std::vector<std::pair<double, int>>{
             {1e-7, WorkerCountTuner::MaxSamples},
             {WorkerCountTuner::MinSeconds / 4 * 1.001, 4},  // four just reach MinSeconds
             {WorkerCountTuner::MinSeconds / 4 * 0.999, 5},
             {WorkerCountTuner::MinSeconds / 2, 3},  // two would reach it: MinSamples
             {1e-2, 3}}) {
        WorkerCountTuner tuner(2);
        const int first = tuner.NextCount(50);
        int taken = 0;
        while (tuner.NextCount(50) == first && !tuner.settled()) {
            tuner.Record(seconds);
            ++taken;
        }
        EXPECT_EQ(taken, steps) << seconds << " s a step";
    }
}

TEST(WorkerCountTest, AStepHeldUpByAnotherProgramDoesNotMoveTheChoice) {
    // 50 taons on 2 processors: 2 workers are faster, but the first of their measured steps
    // waited a hundred times as long for the processor; the median step is still theirs.
    WorkerCountTuner tuner(2);
    ASSERT_EQ(tuner.NextCount(50), 2);
    ASSERT_FALSE(tuner.settled());
    int taken = 0;
    for (int step = 0; step < 1000 && !tuner.settled(); ++step) {
        const int count = tuner.NextCount(50);
        const bool heldUp = count == 2 && taken++ == 0;
        tuner.Record(heldUp ? 0.1 : count == 2 ? 1e-3 : 1.6e-3);
    }
    EXPECT_TRUE(tuner.settled());
    EXPECT_EQ(tuner.NextCount(50), 2);
}

TEST(WorkerCountTest, AllProcessorsAreCertainlyWorthItFromFourTimesTheirWork) {
    struct Case {
        int present, processors;
        bool certainly;
    };
    // 80 taons are 3160 pairs, 81 are 3240: 4 × PairsPerWorker × 2 lies between.
    static_assert(ManyTimesTheWork == 4 && PairsPerWorker == 400);
    const Case cases[] = {{80, 2, false}, {81, 2, true},   {100, 2, true},
                          {100, 3, true}, {100, 4, false}, {100, 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(AllProcessorsAreCertainlyWorthIt(c.present, c.processors), c.certainly)
            << c.present << " taons on " << c.processors << " processors";
    }
}

TEST(WorkerCountTest, ASceneWithWorkForAllProcessorsStartsOnThemAndMeasuresAtTheRetry) {
    // 100 taons on 2 processors: the first steps run on both without a trial of one, which
    // would slow a short run; while the machine is busy one worker is faster, and the retry
    // finds it.
    WorkerCountTuner tuner(2);
    EXPECT_EQ(tuner.NextCount(100), 2);
    EXPECT_TRUE(tuner.settled());
    const auto busy = [](int count) { return 1e-3 * count; };
    double settledFor = 0;
    while (settledFor < WorkerCountTuner::RetrySeconds) {
        ASSERT_EQ(tuner.NextCount(100), 2);
        tuner.Record(busy(2));
        settledFor += busy(2);
    }
    EXPECT_FALSE(tuner.settled());
    EXPECT_EQ(SettleOn(tuner, 100, busy), 1);
}

TEST(WorkerCountTest, TheTunerMeasuresAgainWhenTheSceneOrTheLoadChanges) {
    WorkerCountTuner tuner(15);
    bool busy = false;
    // A quiet machine runs 100 taons fastest on 8 workers; while other programs hold most
    // processors, on 1; 3 taons on 1 always.
    const auto cost = [&](int count) { return busy ? 1e-3 * count : 1e-2 / count + 1e-4 * count; };
    EXPECT_EQ(SettleOn(tuner, 100, cost), 8);
    busy = true;
    double settledFor = 0;
    while (settledFor < WorkerCountTuner::RetrySeconds) {
        ASSERT_EQ(tuner.NextCount(100), 8);  // still settled until the retry is due
        tuner.Record(0.25);
        settledFor += 0.25;
    }
    EXPECT_FALSE(tuner.settled());
    EXPECT_EQ(SettleOn(tuner, 100, cost), 1);
    busy = false;
    EXPECT_EQ(SettleOn(tuner, 99, cost), 8);  // a taon less: measured again at once
    EXPECT_EQ(tuner.NextCount(2), 1);
    EXPECT_TRUE(tuner.settled());  // two taons have one pair: nothing to share
}

TEST(WorkerCountTest, AnEnginesOwnChoiceKeepsTheBitsAndTheProcessors) {
    Scene chosen = testing::RandomScene({.seed = 31, .count = 60, .equalGroups = false});
    Scene one = chosen;
    StepEngine byChoice;
    StepEngine single(1);
    StepEngine forced(3);
    EXPECT_EQ(forced.threads(), 3);
    Scene third = chosen;
    for (int n = 0; n < 40; ++n) {
        byChoice.AdvanceStep(chosen, 1);
        single.AdvanceStep(one, 1);
        forced.AdvanceStep(third, 1);
        ASSERT_LE(byChoice.threads(), UsableProcessors());
        ASSERT_EQ(forced.threads(), 3);
        ASSERT_TRUE(testing::SameTaonState(chosen, one)) << "step " << n + 1;
        ASSERT_TRUE(testing::SameTaonState(third, one)) << "step " << n + 1;
    }
}

}  // namespace
}  // namespace kelvarin
