// What the step engine shares and when it leaves the shared evaluation for the written order:
// two groups share a pair's terms only when all six of their parameters are the same, and a flag
// left over from before the step never sends a step down the written order.

#include "engine/step_engine.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <random>

#include "engine/errors.h"
#include "engine/time_step.h"
#include "oracle/literal_law.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using testing::SameTaonState;

// Group 2 differs from group 1 in parameter `which` (0 to 5: A, B, C, D, F, G) alone.
GroupParameters DifferingIn(GroupParameters p, int which, Extended factor) {
    Extended* const fields[] = {&p.A, &p.B, &p.C, &p.D, &p.F, &p.G};
    *fields[which] = *fields[which] * factor;
    return p;
}

TEST(StepEngineTest, GroupsThatDifferInOneParameterShareNoTerms) {
    std::mt19937_64 random(36);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto draw = [&] { return unit(random); };
    const char* const names[] = {"A", "B", "C", "D", "F", "G"};
    for (int which = 0; which < 6; ++which) {
        for (int set = 0; set < 3; ++set) {
            const GroupParameters p = testing::DrawnParameters(draw);
            const GroupParameters q = DifferingIn(p, which, 1.25L);
            EXPECT_FALSE(SameParameters(p, q)) << names[which];
            EXPECT_TRUE(SameParameters(p, DifferingIn(p, which, 1.0L))) << names[which];
            Scene s = testing::RandomScene({.seed = 40u + static_cast<unsigned>(which * 3 + set),
                                            .count = 24,
                                            .drawnParameters = true});
            testing::SetGroup(s, 1, p);
            testing::SetGroup(s, 2, q);
            testing::SetGroup(s, 3, p);
            for (int threads : {1, 2}) {
                StepEngine engine(threads);
                Scene stepped = s;
                Scene literal = s;
                for (int n = 0; n < 2; ++n) {
                    engine.AdvanceStep(stepped, 1);
                    oracle::LiteralAdvanceStep(literal, 1);
                    ASSERT_TRUE(SameTaonState(stepped, literal))
                        << "groups differing in " << names[which] << " alone, set " << set << ", "
                        << threads << " threads, step " << n + 1;
                }
            }
        }
    }
}

TEST(StepEngineTest, AFlagLeftBeforeTheStepDoesNotSendItToTheWrittenOrder) {
    const Scene start = testing::RandomScene({.seed = 7, .count = 30, .equalGroups = false});
    for (int threads : {1, 3}) {
        for (int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW, FE_UNDERFLOW}) {
            StepEngine engine(threads);
            Scene stepped = start;
            Scene literal = start;
            for (int n = 0; n < 3; ++n) {
                std::feraiseexcept(flag);  // the caller's own arithmetic left it
                engine.AdvanceStep(stepped, 1);
                oracle::LiteralAdvanceStep(literal, 1);
            }
            EXPECT_TRUE(SameTaonState(stepped, literal));
            EXPECT_EQ(engine.writtenOrderSteps(), 0) << threads << " threads, flag " << flag;
            std::feclearexcept(FE_ALL_EXCEPT);
        }
    }
}

TEST(StepEngineTest, AStepWhoseSharedFormRaisesTakesTheWrittenOrder) {
    // Two taons in one place: r = 0, and both the shared form and the written order divide by
    // zero; the engine counts the step it gave to the written order, which reports the error.
    Scene s;
    testing::SetAllGroups(s, testing::ExampleParameters());
    s.DT = 0.01L;
    testing::PlaceTaon(s, 1, 0.5L, 0, 0);
    testing::PlaceTaon(s, 2, 0.5L, 0, 0);
    testing::PlaceTaon(s, 3, 1.5L, 0, 0);
    StepEngine engine(1);
    EXPECT_THROW(engine.AdvanceStep(s, 1), FloatingPointError);
    EXPECT_EQ(engine.writtenOrderSteps(), 1);
}

}  // namespace
}  // namespace kelvarin
