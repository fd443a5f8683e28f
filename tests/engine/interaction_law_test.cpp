#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/checked_extended.h"
#include "engine/errors.h"
#include "engine/literal_law.h"
#include "engine/time_step.h"
#include "oracle/literal_law.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using testing::ExampleParameters;
using testing::PlaceTaon;
using testing::SetAllGroups;
using testing::SetGroup;

// The force on taon i by the literal law, all three components.
Force ForceOn(const Scene& s, int i) {
    return {oracle::LiteralForceX(s, i), oracle::LiteralForceY(s, i), oracle::LiteralForceZ(s, i)};
}
Extended ForceX(const Scene& s, int i) {
    return oracle::LiteralForceX(s, i);
}

TEST(GroupOfTest, SlotsFallIntoTheirGroups) {
    const struct {
        int slot, group;
    } cases[] = {{1, 1}, {50, 1}, {51, 2}, {80, 2}, {81, 3}, {100, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(GroupOf(c.slot), c.group) << "slot " << c.slot;
    }
}

TEST(PowerTest, IsExpOfProductWithLogarithm) {
    EXPECT_TRUE(SameBits(law::Power(2.0L, 10.0L), Exp(10.0L * Ln(2.0L))));
    EXPECT_NEAR(static_cast<double>(law::Power(2.0L, 10.0L)), 1024.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(law::Power(4.0L, -1.0L)), 0.25, 1e-15);
}

// Two taons of group 1 with A 1, B 1, C 2, D 3, F 4, G 5: taon 1 at the origin, taon 2 at (d, 0,
// 0).
struct PairCase {
    long double distance;
    double expectedForceX2;
    double tolerance;
};

class ExamplePairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(ExamplePairTest, ForceMatchesWorkedValueAndIsOpposite) {
    Scene s;
    SetAllGroups(s, ExampleParameters());
    PlaceTaon(s, 1, 0, 0, 0);
    PlaceTaon(s, 2, GetParam().distance, 0, 0);

    const Extended fx2 = ForceX(s, 2);
    EXPECT_NEAR(static_cast<double>(fx2), GetParam().expectedForceX2, GetParam().tolerance);
    EXPECT_EQ(oracle::LiteralForceY(s, 2), 0.0L);
    EXPECT_EQ(oracle::LiteralForceZ(s, 2), 0.0L);
    EXPECT_TRUE(SameBits(ForceX(s, 1), -fx2));
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, ExamplePairTest,
                         ::testing::Values(PairCase{1.0L, 57.8134, 5e-4},
                                           PairCase{2.0L, -1.81433, 5e-5},
                                           PairCase{0.5L, -0.00412562, 5e-8}));

TEST(InteractionLawTest, LoneTaonFeelsNoForceAndAbsentSlotsExertNone) {
    Scene s;
    SetAllGroups(s, ExampleParameters());
    PlaceTaon(s, 1, 0.3L, -0.2L, 0.1L);
    // Absent slots with positions that would fail or dominate if they took part.
    for (int j = 2; j <= MaxTaons; ++j) {
        s.X[j] = 0.3L;
        s.Y[j] = -0.2L;
        s.Z[j] = (j % 2 == 0) ? 0.1L : 0.1000001L;
    }
    const Force f = ForceOn(s, 1);
    EXPECT_EQ(f.x, 0.0L);
    EXPECT_EQ(f.y, 0.0L);
    EXPECT_EQ(f.z, 0.0L);
}

TEST(InteractionLawTest, PairTermUsesTheSourceGroupsParameters) {
    const GroupParameters group3 = {1.7L, 1.5L, 2.5L, 3.5L, 4.5L, 5.5L};
    Scene s;
    SetAllGroups(s, ExampleParameters());
    SetGroup(s, 3, group3);
    PlaceTaon(s, 2, 0, 0, 0);
    PlaceTaon(s, 81, 0.8L, 0.3L, -0.2L);

    // The same geometry with both taons in group 1 carrying group 3's parameters.
    Scene reference;
    SetAllGroups(reference, group3);
    PlaceTaon(reference, 2, 0, 0, 0);
    PlaceTaon(reference, 1, 0.8L, 0.3L, -0.2L);
    const Force onTwo = ForceOn(s, 2);
    const Force expected = ForceOn(reference, 2);
    EXPECT_TRUE(SameBits(onTwo.x, expected.x));
    EXPECT_TRUE(SameBits(onTwo.y, expected.y));
    EXPECT_TRUE(SameBits(onTwo.z, expected.z));

    // Group 2's parameters play no part, and the two forces are not equal and opposite.
    SetGroup(s, 2, {9, 9, 9, 9, 9, 9});
    EXPECT_TRUE(SameBits(ForceX(s, 2), onTwo.x));
    EXPECT_NE(ForceX(s, 81), -onTwo.x);
}

TEST(InteractionLawTest, CheckedEvaluationGivesThePlainValuesBitForBit) {
    // The step replays the literal law with a flag test after every operation; where nothing
    // fails, that replay must give the plain evaluation's bits.
    for (bool equalGroups : {true, false}) {
        const Scene s = testing::RandomScene({.seed = 7, .count = 30, .equalGroups = equalGroups});
        ClearFloatingPointFlags();
        for (int i = 1; i <= MaxTaons; ++i) {
            if (!s.IsPresent(i)) {
                continue;
            }
            const Force plain = ForceOn(s, i);
            const Extended checked[3] = {
                law::ForceComponent<CheckedExtended>(s, i, law::Axis::X).value(),
                law::ForceComponent<CheckedExtended>(s, i, law::Axis::Y).value(),
                law::ForceComponent<CheckedExtended>(s, i, law::Axis::Z).value()};
            ASSERT_TRUE(SameBits(checked[0], plain.x)) << "taon " << i;
            ASSERT_TRUE(SameBits(checked[1], plain.y)) << "taon " << i;
            ASSERT_TRUE(SameBits(checked[2], plain.z)) << "taon " << i;
        }
    }
}

}  // namespace
}  // namespace kelvarin
