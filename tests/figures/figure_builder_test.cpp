#include "figures/figure_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/test_support.h"

namespace kelvarin::figures {
namespace {

using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RandomScene;
using kelvarin::testing::SameTaonState;
using kelvarin::testing::SquareParameters;

// One row of the table below: k is the index into the shown arrays, which count from 1.
struct ChainPoint {
    int k;
    double x, y, z;
};

// The chain as it must come out, to six decimals.
constexpr ChainPoint ExpectedChain[] = {
    {1, 0.000000, 0.000000, 0.000000},   {2, 1.000000, 0.000000, 0.000000},
    {3, 0.500000, 0.000000, 0.866025},   {4, 0.500000, 0.707107, 0.288675},
    {5, 0.500000, -0.707107, 0.288675},  {6, 0.500000, -0.471405, -0.673575},
    {7, 0.500000, 0.392837, -0.737725},  {8, 1.333333, -0.052378, -0.940867},
    {9, 1.388889, -0.742026, -0.338570}, {10, 1.981481, -0.058198, -0.179382},
    {11, 1.487654, 0.668308, -0.408263}, {12, 1.646091, 0.459118, 0.549103},
    {13, 1.597394, -0.401028, 0.654744}, {14, 2.483310, -0.000072, 0.682976},
    {15, 2.476528, 0.668260, 0.047054},  {16, 2.981456, -0.052458, -0.182004},
    {17, 2.487637, -0.742079, 0.167339}, {18, 2.483739, -0.568418, -0.812342},
    {19, 2.476814, 0.289363, -0.949825},
};

// Half a unit of the sixth decimal, with room for the table's own rounding of the last digit.
constexpr double SixDecimals = 5.0e-7 + 1e-12;

// Measures between shown points, the arrays that BuildImageFigure fills, not between the taons'
// own positions.
Extended Distance(const Scene& s, int a, int b) {
    const Extended dx = s.ShownX[a] - s.ShownX[b];
    const Extended dy = s.ShownY[a] - s.ShownY[b];
    const Extended dz = s.ShownZ[a] - s.ShownZ[b];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A state with something in every array and parameter, so that any stray write shows.
Scene BusyState() {
    // The fixed seed matters: tests call BusyState again and rely on getting the same scene that
    // the fixture started from.
    Scene s = RandomScene({.seed = 7, .count = 60, .equalGroups = false});
    // The shown points must not be zero beforehand, because the builders clear by writing zero.
    // Point 20, for example, starts at (30, -40, 10), so a slot that was missed stands out.
    for (int i = 1; i <= MaxTaons; ++i) {
        s.ShownX[i] = 10 + i;
        s.ShownY[i] = -20 - i;
        s.ShownZ[i] = 0.5L * i;
    }
    s.DT = 0.0025L;
    return s;
}

// Gives the expected result of clearing without using the code under test. Index 0 is left alone,
// as the slots run from 1 to MaxTaons.
void ClearShown(Scene& s) {
    for (int i = 1; i <= MaxTaons; ++i) {
        s.ShownX[i] = s.ShownY[i] = s.ShownZ[i] = 0;
    }
}

// The expected values are (a + w·b) / (1 + w) in each coordinate. With w = 1, x is (1 + 4) / 2 =
// 2.5. With w = 0.5, x is (1 + 2) / 1.5 = 2 and z is (4 - 2.5) / 1.5 = 1.
TEST(WeightedPointTest, WeightMultipliesTheSecondPoint) {
    const Point3 a{1, -2, 4};
    const Point3 b{4, 7, -5};
    const Point3 middle = WeightedPoint(a, b, 1.0);
    EXPECT_EQ(middle.x, 2.5L);
    EXPECT_EQ(middle.y, 2.5L);
    EXPECT_EQ(middle.z, -0.5L);

    const Point3 third = WeightedPoint(a, b, 0.5);  // one third of the way from a to b
    EXPECT_EQ(third.x, 2);
    EXPECT_EQ(third.y, 1);
    EXPECT_EQ(third.z, 1);

    // Weight 0 drops b and divides by 1, so a must come back exactly.
    const Point3 start = WeightedPoint(a, b, 0.0);
    EXPECT_EQ(start.x, a.x);
    EXPECT_EQ(start.y, a.y);
    EXPECT_EQ(start.z, a.z);
}

// GoogleTest makes a new fixture object for each test, so state is a fresh busy scene with figure
// 1 built over it, and a test may alter it freely.
class TetrahedronChainTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildImageFigure(state, 1); }
    Scene state = BusyState();
};

TEST_F(TetrahedronChainTest, AllPointsMatchTheTable) {
    for (const ChainPoint& p : ExpectedChain) {
        SCOPED_TRACE("point " + std::to_string(p.k));
        EXPECT_NEAR(static_cast<double>(state.ShownX[p.k]), p.x, SixDecimals);
        EXPECT_NEAR(static_cast<double>(state.ShownY[p.k]), p.y, SixDecimals);
        EXPECT_NEAR(static_cast<double>(state.ShownZ[p.k]), p.z, SixDecimals);
    }
}

TEST_F(TetrahedronChainTest, CheckPointsBeyondSixDecimals) {
    // Point 8 lies at x = 4/3 exactly, up to extended rounding.
    EXPECT_NEAR(state.ShownX[8], 4.0L / 3.0L, 1e-17L);
    // Point 14 comes close to the plane y = 0 but does not lie on it.
    EXPECT_NE(state.ShownY[14], 0);
    // The two bounds enclose the values that round to the table's -0.000072, which has just two
    // significant digits.
    EXPECT_LT(state.ShownY[14], -0.0000715L);
    EXPECT_GT(state.ShownY[14], -0.0000725L);
    // The seed triangle is exact where the arithmetic allows it.
    EXPECT_EQ(state.ShownX[1], 0);
    // Plain equality works because 0, 1 and 0.5 are exact in binary and an IEEE square root is
    // correctly rounded, so the root of 0.75 has one possible result.
    EXPECT_EQ(state.ShownX[2], 1);
    EXPECT_EQ(state.ShownX[3], 0.5L);
    EXPECT_EQ(state.ShownZ[3], std::sqrt(0.75L));
}

TEST_F(TetrahedronChainTest, FirstTetrahedraHaveTheLongerLateralEdges) {
    // The apex offset is √0.5, not the regular √(2/3): lateral edges √(5/6), base edges 1.
    const Extended lateral = std::sqrt(5.0L / 6.0L);
    // Points 4 and 5 are the apexes on either side of triangle 1, 2, 3, at y = ±√0.5 above and
    // below its centre. A corner lies √(1/3) from that centre, so a lateral edge is √(1/3 + 1/2) =
    // √(5/6), about 0.913.
    for (int apex : {4, 5}) {
        for (int corner : {1, 2, 3}) {
            EXPECT_NEAR(Distance(state, apex, corner), lateral, 1e-17L);
        }
    }
    EXPECT_NEAR(Distance(state, 1, 3), 1.0L, 1e-17L);
    EXPECT_NEAR(Distance(state, 2, 3), 1.0L, 1e-17L);
}

TEST_F(TetrahedronChainTest, TouchesOnlyTheShownPointsAndClearsTheRest) {
    Scene before = BusyState();

    // The chain ends at point 19, so from 20 on the nonzero values of BusyState must be gone.
    for (int i = 20; i <= MaxTaons; ++i) {
        EXPECT_EQ(state.ShownX[i], 0) << i;
        EXPECT_EQ(state.ShownY[i], 0) << i;
        EXPECT_EQ(state.ShownZ[i], 0) << i;
    }
    // Apart from the shown points, the state is bit for bit what it was.
    Scene expected = before;
    for (int i = 1; i <= MaxTaons; ++i) {
        expected.ShownX[i] = state.ShownX[i];
        expected.ShownY[i] = state.ShownY[i];
        expected.ShownZ[i] = state.ShownZ[i];
    }
    EXPECT_TRUE(SameTaonState(expected, state));
}

// Shifts x and mirrors z, then builds again. A builder that started from the old shown points, or
// skipped some of them, would carry the change into the result.
TEST_F(TetrahedronChainTest, RebuildingRestoresTheStartingOrientation) {
    const Scene first = state;
    for (int i = 1; i <= 19; ++i) {  // as a turned figure would leave them
        state.ShownX[i] += 0.3L;
        state.ShownZ[i] = -state.ShownZ[i];
    }
    BuildImageFigure(state, 1);
    EXPECT_TRUE(SameTaonState(first, state));
}

// Kind 1 is the one that draws a figure in these tests. The others, negative or large ones
// included, must clear the shown points and leave the rest of the scene as it was.
TEST(EmptyFigureTest, OtherKindsOnlyClearTheShownPoints) {
    for (int kind : {0, 2, -1, 19}) {
        SCOPED_TRACE("figure kind " + std::to_string(kind));
        Scene state = BusyState();
        Scene expected = state;
        ClearShown(expected);

        BuildImageFigure(state, kind);

        EXPECT_TRUE(SameTaonState(expected, state));
    }
}

// Keeps the scene from both sides of the build: before is never passed to the builder, state is.
// Slots 1 to 4 are first filled with moving taons, slot 2 at (6, -2, 7) for instance, so that old
// positions and velocities must really be overwritten. The copy into state has to follow that
// loop.
class EasySquareTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 1; i <= 4; ++i) {
            PlaceTaon(before, i, 3 * i, -i, 7, 0.25L, -0.5L, 1);  // moving, elsewhere
        }
        state = before;
        BuildEasySquare(state);
    }
    Scene before = BusyState();
    Scene state;
};

TEST_F(EasySquareTest, FourTaonsAtRestOnTheCorners) {
    const Extended corners[4][3] = {{0.212L, 0.212L, -0.212L},
                                    {0.212L, 0.212L, 0.212L},
                                    {-0.212L, 0.212L, 0.212L},
                                    {-0.212L, 0.212L, -0.212L}};
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("taon " + std::to_string(i));
        const auto& c = corners[i - 1];
        EXPECT_EQ(state.Present[i], 1);
        for (const auto& copy : {&Scene::X, &Scene::NextX, &Scene::ShownX}) {
            EXPECT_TRUE(SameBits((state.*copy)[i], c[0]));
        }
        for (const auto& copy : {&Scene::Y, &Scene::NextY, &Scene::ShownY}) {
            EXPECT_TRUE(SameBits((state.*copy)[i], c[1]));
        }
        for (const auto& copy : {&Scene::Z, &Scene::NextZ, &Scene::ShownZ}) {
            EXPECT_TRUE(SameBits((state.*copy)[i], c[2]));
        }
        for (const auto& velocity :
             {&Scene::V, &Scene::U, &Scene::W, &Scene::NextV, &Scene::NextU, &Scene::NextW}) {
            EXPECT_TRUE(SameBits((state.*velocity)[i], 0));
        }
    }
}

TEST_F(EasySquareTest, OneParameterSetForAllGroups) {
    const GroupParameters square = SquareParameters();
    EXPECT_TRUE(SameBits(square.B, 2.718L));  // the decimal 2.718, not e
    for (int g = 1; g <= 3; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        const GroupParameters p = ParametersOfGroup(state, g);
        EXPECT_TRUE(SameBits(p.A, square.A));
        EXPECT_TRUE(SameBits(p.B, square.B));
        EXPECT_TRUE(SameBits(p.C, square.C));
        EXPECT_TRUE(SameBits(p.D, square.D));
        EXPECT_TRUE(SameBits(p.F, square.F));
        EXPECT_TRUE(SameBits(p.G, square.G));
    }
    // The square brings its own group parameters but must keep the time step, which BusyState set
    // to 0.0025.
    EXPECT_TRUE(SameBits(state.DT, before.DT));
}

TEST_F(EasySquareTest, OtherTaonsKeepTheirValuesButLoseTheirShownPositions) {
    Scene expected = before;
    // Slots 1..4 and the parameters as the square sets them; everything else as it was,
    // except that no shown position survives outside the square.
    for (int i = 1; i <= 4; ++i) {
        // The positions are taken from state itself, so this test says nothing about the corners;
        // FourTaonsAtRestOnTheCorners checks those.
        PlaceTaon(expected, i, state.X[i], state.Y[i], state.Z[i]);
    }
    for (int g = 1; g <= 3; ++g) {
        kelvarin::testing::SetGroup(expected, g, SquareParameters());
    }
    for (int i = 5; i <= MaxTaons; ++i) {
        expected.ShownX[i] = expected.ShownY[i] = expected.ShownZ[i] = 0;
    }
    EXPECT_TRUE(SameTaonState(expected, state));

    int present = 0;
    for (int i = 5; i <= MaxTaons; ++i) {
        present += state.IsPresent(i) ? 1 : 0;
    }
    EXPECT_GT(present, 0);  // the fixture really had taons beyond the square
}

// The second build starts from the square itself instead of a busy scene, and must change nothing.
TEST_F(EasySquareTest, BuildingTwiceGivesTheSameState) {
    const Scene once = state;
    BuildEasySquare(state);
    EXPECT_TRUE(SameTaonState(once, state));
}

}  // namespace
}  // namespace kelvarin::figures
