/*
 * Runs StepEngine::AdvanceStep beside the literal law in the oracle and demands the same bits, for
 * several thread counts and many kinds of scene. Most tests follow one pattern: build a scene,
 * copy it, advance one copy with the engine and the other with the oracle or not at all, then
 * compare with SameTaonState. The failure tests use the untouched copy to show that a step which
 * throws leaves the taons as they were. The last tests cover the x87 control word the step depends
 * on and engine reuse between scenes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/errors.h"
#include "engine/interaction_law.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "oracle/literal_law.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using testing::PlaceTaon;
using testing::RandomScene;
using testing::SameTaonState;
using testing::SetGroup;
using testing::SquareParameters;

TEST(CoolFactorTest, IsNearestExtendedToPointNineNineOrExactlyOne) {
    // Exact equality matters: 0.99 rounded to double is a different number from 0.99L and would
    // not pass.
    EXPECT_EQ(CoolFactor(true), 0.99L);
    EXPECT_EQ(CoolFactor(false), 1.0L);
}

TEST(AdvanceStepTest, LoneTaonMovesInAStraightLineOrSlowsWithCooling) {
    StepEngine engine(1);
    Scene s;
    s.DT = 0.01L;
    testing::SetAllGroups(s, SquareParameters());
    PlaceTaon(s, 1, 1, 2, 3, 0.5L, -0.25L, 2);
    Scene cooled = s;

    // The expected values are built step by step, because 50 rounded additions need not give the
    // same bits as one multiplication by 50.
    Extended x = 1, v = 0.5L, cooledV = 0.5L;
    for (int n = 0; n < 50; ++n) {
        engine.AdvanceStep(s, CoolFactor(false));
        engine.AdvanceStep(cooled, CoolFactor(true));
        x = x + v * s.DT;
        // A lone taon has zero force, so the velocity is just multiplied by 0.99 in each step,
        // from 0.5 down to about 0.3025 after 50.
        cooledV = 0.99L * cooledV + 0.0L * s.DT;
    }
    EXPECT_EQ(s.X[1], x);
    EXPECT_EQ(s.V[1], 0.5L);
    EXPECT_EQ(s.ShownX[1], s.X[1]);
    EXPECT_EQ(cooled.V[1], cooledV);
    // Checks the loop above against the closed form, within a tolerance since the two round
    // differently.
    EXPECT_NEAR(static_cast<double>(cooled.V[1]), 0.5 * std::pow(0.99, 50), 1e-15);
}

TEST(AdvanceStepTest, AbsentSlotsKeepEveryValue) {
    StepEngine engine(1);
    Scene s = RandomScene({.seed = 3, .count = 10});
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            // The copies get different values, so that copying one onto another shows: an absent
            // slot 20 would hold X 20, NextX -20 and ShownZ 40.
            s.X[i] = i;
            s.NextX[i] = -i;  // deliberately out of line: the step must not touch it
            s.ShownZ[i] = 2 * i;
        }
    }
    const Scene before = s;
    engine.AdvanceStep(s, CoolFactor(false));
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            EXPECT_EQ(s.X[i], before.X[i]);
            EXPECT_EQ(s.NextX[i], before.NextX[i]);
            EXPECT_EQ(s.ShownZ[i], before.ShownZ[i]);
            EXPECT_EQ(s.V[i], before.V[i]);
        }
    }
}

TEST(AdvanceStepTest, EmptySceneChangesNothingEvenWithZeroParameters) {
    StepEngine engine(1);
    Scene s;  // every parameter 0: the law would divide by zero
    // Slot 5 gets a position but is not marked present, so the scene still counts as empty.
    s.X[5] = 1;
    const Scene before = s;
    engine.AdvanceStep(s, CoolFactor(true));
    EXPECT_TRUE(SameTaonState(s, before));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct OracleCase {
    const char* name;
    testing::RandomSceneOptions scene;
    bool cool;
    int steps;
};

class OracleAgreementTest : public ::testing::TestWithParam<OracleCase> {};

TEST_P(OracleAgreementTest, StepsEqualTheLiteralLawBitForBit) {
    // The same result is required for each thread count, so it must not depend on how the work is
    // divided.
    for (int threads : {1, 2, 3}) {
        StepEngine engine(threads);
        Scene stepped = RandomScene(GetParam().scene);
        Scene literal = stepped;
        for (int n = 0; n < GetParam().steps; ++n) {
            engine.AdvanceStep(stepped, CoolFactor(GetParam().cool));
            oracle::LiteralAdvanceStep(literal, CoolFactor(GetParam().cool));
            // Stops at the first step that differs; later steps would start from unequal states
            // and say nothing more.
            ASSERT_TRUE(SameTaonState(stepped, literal))
                << threads << " threads, after step " << n + 1;
        }
    }
}

// Option fields left out keep their defaults. The work grows with the pairs: 25 taons make 300,
// the 100 of FullScene make 4950, and that case takes one step.
INSTANTIATE_TEST_SUITE_P(
    RandomScenes, OracleAgreementTest,
    ::testing::Values(
        OracleCase{"OneGroup", {.seed = 11, .count = 25, .firstSlots = true}, false, 3},
        OracleCase{"AllGroupsEqual", {.seed = 12, .count = 25}, false, 3},
        OracleCase{"AllGroupsDifferent", {.seed = 13, .count = 25, .equalGroups = false}, false, 3},
        OracleCase{"Cooling", {.seed = 14, .count = 15, .equalGroups = false}, true, 3},
        OracleCase{"FullScene", {.seed = 15, .count = 100, .equalGroups = false}, true, 1},
        OracleCase{"CloseTaons", {.seed = 16, .count = 12, .spread = 0.4L}, false, 4},
        // Far apart, most exponentials underflow to zero.
        OracleCase{
            "FarApart", {.seed = 17, .count = 12, .equalGroups = false, .spread = 60}, false, 2},
        // Drawn parameters, under which each term of the bracket decides the last bits of some
        // pairs: the order in which the terms are added shows.
        OracleCase{"DrawnOneGroup",
                   {.seed = 18, .count = 25, .firstSlots = true, .drawnParameters = true},
                   false,
                   3},
        OracleCase{"DrawnEqualGroups", {.seed = 19, .count = 25, .drawnParameters = true}, true, 3},
        OracleCase{"DrawnThreeGroups",
                   {.seed = 20, .count = 30, .equalGroups = false, .drawnParameters = true},
                   false,
                   3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OracleAgreementTest, ManyDrawnScenesStepAsTheLiteralLaw) {
    // One step of many small scenes, each with parameters drawn anew, one group and three.
    StepEngine engine(2);
    // 60 seeds in two forms give 120 scenes, all stepped by the same engine, so anything carried
    // over from one scene to the next would show too.
    for (unsigned seed = 100; seed < 160; ++seed) {
        for (const bool equalGroups : {true, false}) {
            Scene stepped = RandomScene({.seed = seed,
                                         .count = 8,
                                         .firstSlots = equalGroups,
                                         .equalGroups = equalGroups,
                                         .drawnParameters = true});
            Scene literal = stepped;
            engine.AdvanceStep(stepped, CoolFactor(false));
            oracle::LiteralAdvanceStep(literal, CoolFactor(false));
            ASSERT_TRUE(SameTaonState(stepped, literal))
                << "seed " << seed << (equalGroups ? ", one group" : ", three groups");
        }
    }
}

// A scene of two groups in which something fails; slot 1 and 2 run fine.
Scene SceneThatFailsAfterAdvancing(void (*spoil)(Scene&)) {
    Scene s;
    s.DT = 0.001L;
    for (int g = 1; g <= 3; ++g) {
        SetGroup(s, g, SquareParameters());
    }
    PlaceTaon(s, 1, 0, 0, 0, 0.1L, 0, 0);
    PlaceTaon(s, 2, 0.4L, 0, 0, 0, 0.2L, 0);
    // Runs last, so that it can overwrite the parameters set above and add taons to the two
    // already placed.
    spoil(s);
    return s;
}

// spoil is a plain function pointer, so the lambdas given for it cannot capture anything. The
// message is compared character by character.
struct ErrorCase {
    const char* name;
    void (*spoil)(Scene&);
    const char* message;
};

class StepErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StepErrorTest, FailsWithItsMessageAndLeavesTheStateAsItWas) {
    for (int threads : {1, 2}) {
        StepEngine engine(threads);
        Scene s = SceneThatFailsAfterAdvancing(GetParam().spoil);
        const Scene before = s;
        try {
            engine.AdvanceStep(s, CoolFactor(false));
            // Reached only when no exception came. The failure is recorded and the loop goes on,
            // so the other checks still run.
            ADD_FAILURE() << "the step should fail with " << threads << " threads";
        } catch (const FloatingPointError& error) {
            EXPECT_STREQ(error.what(), GetParam().message) << threads << " threads";
        }
        EXPECT_TRUE(SameTaonState(s, before));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StepErrorTest,
    ::testing::Values(
        ErrorCase{"TwoTaonsAtOnePosition",
                  [](Scene& s) {
                      // Slots 60 and 61 are at distance 0, where r^-2 has no finite value.
                      PlaceTaon(s, 60, 1, 1, 1);
                      PlaceTaon(s, 61, 1, 1, 1);
                  },
                  "Floating point division by zero"},
        ErrorCase{"ZeroLengthParameterOfAnEmptyGroup", [](Scene& s) { s.F3 = 0; },
                  "Floating point division by zero"},
        ErrorCase{"NegativeLengthParameter",
                  [](Scene& s) {
                      // Slot 55 belongs to group 2, which makes the negative C2 count: a group's
                      // negative length does no harm while the group has no taons.
                      s.C2 = -5;
                      PlaceTaon(s, 55, 0, 0.5L, 0);
                  },
                  "Invalid floating point operation"},
        ErrorCase{"Overflow",
                  [](Scene& s) {
                      // Both values are finite, but a product containing them, about 1e8000, is
                      // beyond the largest extended value, near 1.19e4932.
                      s.A1 = 1e4000L;
                      s.DT = 1e4000L;
                  },
                  "Floating point overflow"},
        // The first error in evaluation order counts, not the most severe one: taon 1 meets
        // taon 3 at its own position before it meets the negative parameter of group 3.
        ErrorCase{"FirstErrorInOrderWins",
                  [](Scene& s) {
                      PlaceTaon(s, 3, 0, 0, 0);
                      s.G3 = -1;
                      // Slot 90 belongs to group 3, so the negative G3 comes into play and the
                      // scene holds two different errors.
                      PlaceTaon(s, 90, 0.7L, 0.1L, 0);
                  },
                  "Floating point division by zero"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdvanceStepTest, AStepAfterAFailedOneAdvancesEveryTaonOnce) {
    StepEngine engine(1);
    Scene s = SceneThatFailsAfterAdvancing([](Scene& st) {
        PlaceTaon(st, 60, 1, 1, 1);
        PlaceTaon(st, 61, 1, 1, 1);
    });
    EXPECT_THROW(engine.AdvanceStep(s, CoolFactor(false)), FloatingPointError);

    // The user removes the clash; the next step must equal a first step from the start.
    s.Present[61] = 0;
    // Taon 61 still has the position of taon 60, but an absent slot takes no part. The copy is
    // taken after the failed step, so this compares what the engine itself may have kept from it;
    // that the scene is unchanged is checked in StepErrorTest.
    Scene literal = s;
    engine.AdvanceStep(s, CoolFactor(false));
    oracle::LiteralAdvanceStep(literal, CoolFactor(false));
    EXPECT_TRUE(SameTaonState(s, literal));
}

TEST(AdvanceStepTest, ScenesWithNaNOrAGroupThatWouldFailAloneStillStepExactly) {
    // A NaN read from a file, and a negative length parameter in a group without taons: the
    // written order meets no error in either, and the step must give its results exactly.
    Scene withNaN = RandomScene({.seed = 31, .count = 6, .firstSlots = true});
    // This is a quiet NaN, which passes through arithmetic without raising the invalid flag. It
    // goes into the current, next and shown copy alike, as SetTaon would leave them.
    withNaN.X[3] = withNaN.NextX[3] = withNaN.ShownX[3] =
        testing::FromBytes(0xC000000000000123ULL, 0xFFFF);
    Scene unusedGroup = RandomScene({.seed = 32, .count = 6, .firstSlots = true});
    // A zero length in an empty group, as in the F3 case above, fails the step; a negative one
    // there must not.
    unusedGroup.D3 = -4;
    for (Scene* scene : {&withNaN, &unusedGroup}) {
        Scene literal = *scene;
        StepEngine engine(2);
        engine.AdvanceStep(*scene, CoolFactor(false));
        oracle::LiteralAdvanceStep(literal, CoolFactor(false));
        EXPECT_TRUE(SameTaonState(*scene, literal));
    }
}

TEST(AdvanceStepTest, ExponentialsFarBelowTheDenormalsAreExactlyZero) {
    // The engine skips these exponentials, relying on their value being +0.
    for (Extended y : {-11500.0L, -11500.5L, -12000.0L, -1e6L, -1e4000L}) {
        // The smallest denormal is about e^-11398.8 and results below half of it round to zero, so
        // even -11500 is well past the edge. Comparing bits also rules out -0.
        const Extended value = Exp(y);
        EXPECT_TRUE(SameBits(value, 0.0L)) << static_cast<double>(y);
    }
}

// Sets the x87 control word for the life of the object, then restores it.
class X87ControlWord {
  public:
    explicit X87ControlWord(std::uint16_t word) {
        // The old word must be saved before the new one is loaded, or the destructor would put
        // back the changed word.
        asm volatile("fnstcw %0" : "=m"(saved_));
        asm volatile("fldcw %0" : : "m"(word));
    }
    ~X87ControlWord() { asm volatile("fldcw %0" : : "m"(saved_)); }
    // A copy would restore the saved word a second time, at the end of its own life.
    X87ControlWord(const X87ControlWord&) = delete;
    X87ControlWord& operator=(const X87ControlWord&) = delete;

  private:
    // fnstcw stores exactly 16 bits, so the type must keep this width.
    std::uint16_t saved_ = 0;
};

TEST(AdvanceStepTest, RefusesAProcessorNotSetToExtendedPrecisionAndNearestRounding) {
    const Scene scene = RandomScene({.seed = 5, .count = 4});
    // 0x037F is the default: all exceptions masked, 64-bit precision, round to nearest.
    for (const std::uint16_t word : {std::uint16_t{0x027F}, std::uint16_t{0x007F},
                                     std::uint16_t{0x0F7F}, std::uint16_t{0x077F}}) {
        // 0x027F selects 53-bit and 0x007F 24-bit precision; 0x0F7F keeps 64 bits but rounds
        // toward zero, and 0x077F rounds down.
        Scene s = scene;
        {
            // The inner block ends the change before the comparison below and before the next word
            // is tried.
            const X87ControlWord changed(word);
            EXPECT_THROW(StepEngine(1).AdvanceStep(s, CoolFactor(false)), FloatingPointError)
                << std::hex << word;
        }
        EXPECT_TRUE(SameTaonState(s, scene));
    }
    Scene s = scene;
    // Set explicitly, so the check does not depend on the word the thread happens to have.
    const X87ControlWord standard(0x037F);
    EXPECT_NO_THROW(StepEngine(1).AdvanceStep(s, CoolFactor(false)));
}

TEST(AdvanceStepTest, StepKeepsNoStateOfItsOwn) {
    StepEngine engine(1);
    Scene straight = RandomScene({.seed = 21, .count = 8});
    Scene interrupted = straight;
    engine.AdvanceStep(straight, CoolFactor(false));
    engine.AdvanceStep(straight, CoolFactor(false));

    engine.AdvanceStep(interrupted, CoolFactor(false));
    // Differs from the first scene in its seed, number of taons and cooling, so forces or
    // positions kept from it would alter the next step of the interrupted scene.
    Scene other = RandomScene({.seed = 22, .count = 30});
    engine.AdvanceStep(other, CoolFactor(true));  // unrelated work between the two steps
    engine.AdvanceStep(interrupted, CoolFactor(false));
    EXPECT_TRUE(SameTaonState(straight, interrupted));
}

}  // namespace
}  // namespace kelvarin
