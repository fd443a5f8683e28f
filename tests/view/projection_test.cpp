/*
 * Pins down how scene points become window pixels: the rotation matrix, the window centre, scale
 * and pan, and the final rounding to 32-bit integers. Most tests start from StartView, replace its
 * matrix with BuildRotationMatrix where a turn is wanted, then project and read ScreenX and
 * ScreenY. ProjectScene handles present taons and leaves the scene unchanged, while ProjectFigure
 * takes the first slots by count and writes the turned points back. Slots, matrix rows and matrix
 * columns are counted from 1.
 */
#include "view/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "support/test_support.h"
#include "view/view_state.h"

namespace kelvarin::view {
namespace {

using kelvarin::testing::PlaceTaon;
using kelvarin::testing::SameTaonState;

constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();
// StartView fills the screen arrays with this value, so a slot that still holds it was not
// projected.
constexpr std::int32_t Untouched = -777;
constexpr Extended Pi = std::numbers::pi_v<Extended>;

// The product of two matrices, written the long way as a reference for the built matrix.
Matrix3 Product(const Matrix3& a, const Matrix3& b) {
    Matrix3 p;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            // Row r of `a` times column c of `b`; applied to a column vector, the product turns by
            // `b` first and then by `a`.
            p(r, c) = a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
        }
    }
    return p;
}

Matrix3 FromRows(const Extended (&rows)[3][3]) {
    Matrix3 m;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            // The matrix counts from 1 and the array from 0: m(2, 3) takes rows[1][2].
            m(r, c) = rows[r - 1][c - 1];
        }
    }
    return m;
}

// A view as start-up leaves it in the 604-pixel window whose bottom panel starts at 195.
ViewState StartView() {
    ViewState view;
    // Gives the centre (302, 98) on which the expected positions below rest; 195 / 2 = 97.5 is a
    // tie and goes to the even 98.
    UpdateViewCenter(view, 604, 195);
    // The spin angles of a new view are zero, so this is the identity until a test builds another
    // matrix.
    BuildRotationMatrix(view, view.SpinTeta, view.SpinPsi, view.SpinPhi);
    view.ScreenX.Fill(Untouched);
    view.ScreenY.Fill(Untouched);
    return view;
}

// Projects one present taon at (x, y, z) and returns its screen position.
std::pair<std::int32_t, std::int32_t> ProjectOne(ViewState& view, Extended x, Extended y,
                                                 Extended z) {
    Scene state;
    PlaceTaon(state, 1, x, y, z);
    // Reads the view's current matrix, scale, pan and centre, so the caller sets these beforehand.
    ProjectScene(state, view);
    return {view.ScreenX[1], view.ScreenY[1]};
}

TEST(ViewStateTest, StartValues) {
    const ViewState view;
    EXPECT_EQ(view.ViewScale, 120);
    // Compared bit by bit: 0.01 rounded to double and then widened would not pass.
    EXPECT_TRUE(SameBits(view.AngleStep, 0.01L));
    EXPECT_EQ(view.ZoomStep, 3);
    EXPECT_EQ(view.ShiftStep, 5);
    EXPECT_EQ(view.RotationMatrix, FromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    for (Extended angle : {view.ViewTeta, view.ViewPsi, view.ViewPhi, view.SpinTeta, view.SpinPsi,
                           view.SpinPhi, view.ShiftX, view.ShiftY}) {
        EXPECT_EQ(angle, 0);
    }
}

TEST(RotationMatrixTest, ZeroAnglesGiveTheIdentity) {
    ViewState view;
    view.RotationMatrix(2, 3) = 5;  // whatever was there before is replaced
    BuildRotationMatrix(view, 0, 0, 0);
    EXPECT_EQ(view.RotationMatrix, FromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
}

// Compares the built matrix with an independent reference, rx × ry × rz: a point turns about z by
// phi first, then about y by psi, then about x by teta. The cases include single quarter turns,
// where a wrong sign or order is easy to spot, and angles of more than a full turn.
TEST(RotationMatrixTest, IsTheOrthonormalProductOfTheThreeAxisTurns) {
    const struct {
        Extended teta, psi, phi;
    } cases[] = {{0.3L, -0.2L, 1.1L}, {Pi / 2, 0, 0},        {0, Pi / 2, 0}, {0, 0, Pi / 2},
                 {-2.5L, 0.7L, 3.0L}, {0.01L, 0.01L, 0.01L}, {10, -20, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE("angles " + std::to_string(static_cast<double>(c.teta)) + ", " +
                     std::to_string(static_cast<double>(c.psi)) + ", " +
                     std::to_string(static_cast<double>(c.phi)));
        ViewState view;
        BuildRotationMatrix(view, c.teta, c.psi, c.phi);
        const Matrix3& m = view.RotationMatrix;

        const Extended sa = std::sin(c.teta), ca = std::cos(c.teta);
        const Extended sb = std::sin(c.psi), cb = std::cos(c.psi);
        const Extended sc = std::sin(c.phi), cc = std::cos(c.phi);
        const Matrix3 rx = FromRows({{1, 0, 0}, {0, ca, -sa}, {0, sa, ca}});
        const Matrix3 ry = FromRows({{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}});
        const Matrix3 rz = FromRows({{cc, -sc, 0}, {sc, cc, 0}, {0, 0, 1}});
        const Matrix3 expected = Product(Product(rx, ry), rz);

        Matrix3 transposed;
        for (int r = 1; r <= 3; ++r) {
            for (int col = 1; col <= 3; ++col) {
                transposed(r, col) = m(col, r);
            }
        }
        // A matrix times its transpose is the identity exactly when its rows have length 1 and are
        // perpendicular to each other.
        const Matrix3 gram = Product(m, transposed);
        for (int r = 1; r <= 3; ++r) {
            for (int col = 1; col <= 3; ++col) {
                // The tolerance is finer than double precision near 1, about 2e-16, so a
                // calculation that drops to double on the way fails.
                EXPECT_NEAR(m(r, col), expected(r, col), 1e-18L) << r << col;
                EXPECT_NEAR(gram(r, col), r == col ? 1 : 0, 1e-18L) << r << col;
            }
        }
        // A mirroring matrix would pass the check above with determinant -1; only +1 proves a pure
        // turn.
        const Extended determinant = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
                                     m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                                     m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
        EXPECT_NEAR(determinant, 1, 1e-18L);
    }
}

// Each expected position is centre + pan + turned coordinate × scale / 2, rounded with ties to
// even. In "mixed point", x = -0.5 gives 302 - 30 = 272 and z = 0.25 gives 98 + 15 = 113. In "tie
// rounds up to even", x = 3 at scale 1 gives 303.5, hence 304. The turned y is the depth and does
// not enter.
TEST(ProjectionTest, KnownPoints) {
    const struct {
        const char* name;
        Extended teta, psi, phi, scale, shiftX, shiftY;
        Extended x, y, z;
        std::int32_t screenX, screenY;
    } cases[] = {
        {"origin lands on the centre", 0, 0, 0, 120, 0, 0, 0, 0, 0, 302, 98},
        {"unit x is 60 pixels right", 0, 0, 0, 120, 0, 0, 1, 0, 0, 362, 98},
        {"larger z is lower", 0, 0, 0, 120, 0, 0, 0, 0, 1, 302, 158},
        {"depth y has no effect", 0, 0, 0, 120, 0, 0, 0, 7, 0, 302, 98},
        {"mixed point", 0, 0, 0, 120, 0, 0, -0.5L, 3, 0.25L, 272, 113},
        {"pan", 0, 0, 0, 120, -5, 5, 1, 0, 1, 357, 163},
        {"tie rounds down to even", 0, 0, 0, 1, 0, 0, 1, 0, 1, 302, 98},
        {"tie rounds up to even", 0, 0, 0, 1, 0, 0, 3, 0, 3, 304, 100},
        {"negative tie", 0, 0, 0, 1, 0, 0, -1, 0, -3, 302, 96},
        {"tie made by the pan", 0, 0, 0, 120, 0.5L, -0.5L, 0, 0, 0, 302, 98},
        {"zero scale collapses to the panned centre", 0, 0, 0, 0, 2.25L, -3, 5, 6, -7, 304, 95},
        {"negative scale mirrors", 0, 0, 0, -120, 0, 0, 1, 0, 1, 242, 38},
        {"teta a quarter turn shows depth downwards", Pi / 2, 0, 0, 120, 0, 0, 0, 1, 0, 302, 158},
        {"phi a quarter turn: y to the left", 0, 0, Pi / 2, 120, 0, 0, 0, 1, 0, 242, 98},
        {"psi a quarter turn: x upwards", 0, Pi / 2, 0, 120, 0, 0, 1, 0, 0, 302, 38},
        {"psi a quarter turn: z to the right", 0, Pi / 2, 0, 120, 0, 0, 0, 0, 1, 362, 98},
        {"general turn", 0.3L, -0.2L, 1.1L, 120, 2.5L, -1.25L, 0.4L, -0.7L, 1.3L, 336, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no scale, pan or matrix carries over to the next.
        ViewState view = StartView();
        view.ViewScale = c.scale;
        view.ShiftX = c.shiftX;
        view.ShiftY = c.shiftY;
        BuildRotationMatrix(view, c.teta, c.psi, c.phi);
        const auto [x, y] = ProjectOne(view, c.x, c.y, c.z);
        EXPECT_EQ(x, c.screenX);
        EXPECT_EQ(y, c.screenY);
    }
}

TEST(ProjectSceneTest, ProjectsPresentTaonsOnlyAndKeepsTheirPositions) {
    Scene state;
    PlaceTaon(state, 1, 1, 0, 0);
    PlaceTaon(state, 50, 0, 0, 1);
    PlaceTaon(state, 100, -1, 0, -1);
    state.ShownX[7] = 1;  // an absent slot with a stale shown position
    // Slot 50 keeps its position and loses only its presence flag, so skipping it must depend on
    // the flag and not on the coordinates.
    state.Present[50] = 0;
    const Scene before = state;

    ViewState view = StartView();
    BuildRotationMatrix(view, 0.4L, 0.1L, -0.3L);
    ProjectScene(state, view);

    // The turn must go to the screen arrays only; storing it in the scene would turn the taons
    // further with each redraw.
    EXPECT_TRUE(SameTaonState(before, state));
    // Slots 1 and 100 are the first and the last, so a loop that starts late or stops early shows
    // up here.
    EXPECT_NE(view.ScreenX[1], Untouched);
    EXPECT_NE(view.ScreenX[100], Untouched);
    for (int i = 2; i <= 99; ++i) {
        EXPECT_EQ(view.ScreenX[i], Untouched) << i;
        EXPECT_EQ(view.ScreenY[i], Untouched) << i;
    }
}

TEST(ProjectFigureTest, IdentityKeepsThePointsAndProjectsWithoutPresence) {
    Scene state;  // nothing present: the figure does not ask
    const Extended points[3][3] = {{0.1L, 0.2L, 0.3L}, {-1, 2, -0.5L}, {0.5L, 0.7L, 1}};
    for (int i = 1; i <= 3; ++i) {
        state.ShownX[i] = points[i - 1][0];
        state.ShownY[i] = points[i - 1][1];
        state.ShownZ[i] = points[i - 1][2];
    }
    state.ShownX[4] = 9;
    const Scene before = state;

    ViewState view = StartView();
    // With the identity and scale 120 a unit is 60 pixels: point 1 lands at 302 + 6 = 308 and 98 +
    // 18 = 116.
    ProjectFigure(state, view, 3);

    EXPECT_TRUE(SameTaonState(before, state));
    EXPECT_EQ(view.ScreenX[1], 308);
    EXPECT_EQ(view.ScreenY[1], 116);
    EXPECT_EQ(view.ScreenX[2], 242);
    EXPECT_EQ(view.ScreenY[2], 68);
    EXPECT_EQ(view.ScreenX[3], 332);
    EXPECT_EQ(view.ScreenY[3], 158);
    EXPECT_EQ(view.ScreenX[4], Untouched);  // beyond the count
}

TEST(ProjectFigureTest, StoresTheTurnedPointsAndProjectsThem) {
    Scene state;
    state.ShownX[1] = 1;
    ViewState view = StartView();
    BuildRotationMatrix(view, 0, 0, Pi / 2);  // x turns into y, the depth

    ProjectFigure(state, view, 1);

    // The cosine of the rounded Pi / 2 is tiny but not zero, so x and y need a tolerance; z takes
    // no part in a turn about its axis and stays exactly 0.
    EXPECT_NEAR(state.ShownX[1], 0, 1e-18L);
    EXPECT_NEAR(state.ShownY[1], 1, 1e-18L);
    EXPECT_EQ(state.ShownZ[1], 0);
    // The point now lies along the depth axis, so it appears at the centre.
    EXPECT_EQ(view.ScreenX[1], 302);
    EXPECT_EQ(view.ScreenY[1], 98);
}

// Two redraws with a psi step of 0.01 must equal one with 0.02. That holds because ProjectFigure
// stores its result and the next call starts from it, so the matrix carries only the turn of one
// redraw.
TEST(ProjectFigureTest, SuccessiveRedrawsComposeTheirTurns) {
    Scene twice;
    for (int i = 1; i <= 19; ++i) {
        twice.ShownX[i] = 0.1L * i;
        twice.ShownY[i] = 1 - 0.05L * i;
        twice.ShownZ[i] = 0.3L - 0.02L * i * i;
    }
    Scene once = twice;

    ViewState view = StartView();
    view.SpinPsi = 0.01L;
    for (int redraw = 0; redraw < 2; ++redraw) {
        BuildRotationMatrix(view, view.SpinTeta, view.SpinPsi, view.SpinPhi);
        ProjectFigure(twice, view, 19);
    }
    ViewState reference = StartView();
    BuildRotationMatrix(reference, 0, 0.02L, 0);
    ProjectFigure(once, reference, 19);

    for (int i = 1; i <= 19; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        // Two successive turns round more often than one, so the tolerance is ten times wider than
        // for a single turn.
        EXPECT_NEAR(twice.ShownX[i], once.ShownX[i], 1e-17L);
        EXPECT_NEAR(twice.ShownZ[i], once.ShownZ[i], 1e-17L);
        // A turn about y stays in the screen plane: the depth is kept exactly.
        EXPECT_TRUE(SameBits(twice.ShownY[i], once.ShownY[i]));
    }
    // Without this, a projection that never turned anything would pass the comparisons above.
    EXPECT_NE(twice.ShownX[19], 0.1L * 19);  // it did turn
}

TEST(ProjectFigureTest, CountsOutsideTheSlotsAreSafe) {
    for (int count : {0, -5}) {
        Scene state;
        state.ShownX[1] = 1;
        const Scene before = state;
        ViewState view = StartView();
        BuildRotationMatrix(view, 0.5L, 0.5L, 0.5L);
        // The matrix is a real turn, so processing even one slot would change the scene or the
        // screen arrays.
        ProjectFigure(state, view, count);
        EXPECT_TRUE(SameTaonState(before, state)) << count;
        EXPECT_EQ(view.ScreenX[1], Untouched) << count;
    }

    Scene state;
    state.ShownZ[100] = 1;
    ViewState view = StartView();
    // Slot 100 is still projected: z = 1 gives 98 + 60 = 158.
    ProjectFigure(state, view, 1000);  // stops at the last slot
    EXPECT_EQ(view.ScreenX[100], 302);
    EXPECT_EQ(view.ScreenY[100], 158);
}

// Halves alternate in direction: 193 gives 96.5 and goes down to 96, 195 gives 97.5 and goes up to
// 98. Negative sizes follow the same rule, so -3 gives -1.5 and then -2.
TEST(UpdateViewCenterTest, HalvesRoundingTiesToEven) {
    const struct {
        int size;
        std::int32_t half;
    } cases[] = {{604, 302}, {195, 98}, {193, 96}, {197, 98}, {199, 100}, {605, 302},
                 {607, 304}, {0, 0},    {1, 0},    {3, 2},    {-1, 0},    {-3, -2}};
    for (const auto& c : cases) {
        ViewState view;
        UpdateViewCenter(view, c.size, c.size);
        EXPECT_EQ(view.CenterX, c.half) << c.size;
        EXPECT_EQ(view.CenterY, c.half) << c.size;
    }
    ViewState view;
    // The loop passes equal sizes, which would hide swapped axes; two different sizes reveal them.
    UpdateViewCenter(view, 604, 195);
    EXPECT_EQ(view.CenterX, 302);
    EXPECT_EQ(view.CenterY, 98);
}

// Covers both sides of each boundary. 2147483646.5 is a tie that goes down to an even number still
// in range, while 2147483647.5 would round to 2147483648 and is held at the highest value. NaN has
// no order to clamp by, and its fixed result is the lowest value.
TEST(ScreenCoordinateTest, RoundsTiesToEvenAndClampsToTheIntegerRange) {
    const Extended infinity = std::numeric_limits<Extended>::infinity();
    const struct {
        Extended value;
        std::int32_t screen;
    } cases[] = {
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {2.5000001L, 3},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.4999999L, -2},
        {2147483646.5L, 2147483646},
        {2147483647.0L, Highest},
        {2147483647.4L, Highest},
        {2147483647.5L, Highest},
        {1e30L, Highest},
        {infinity, Highest},
        {-2147483647.5L, Lowest},
        {-2147483648.0L, Lowest},
        {-2147483648.5L, Lowest},
        {-1e4000L, Lowest},
        {-infinity, Lowest},
        {std::numeric_limits<Extended>::quiet_NaN(), Lowest},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenCoordinate(c.value), c.screen) << static_cast<double>(c.value);
    }
}

TEST(ProjectSceneTest, HugeCoordinatesAreClamped) {
    Scene state;
    PlaceTaon(state, 1, 1e30L, 0, -1e30L);
    PlaceTaon(state, 2, 1, 0, 1);
    PlaceTaon(state, 3, std::numeric_limits<Extended>::infinity(), 0, 0);
    ViewState view = StartView();
    // The first taon leaves the range in both directions at once: x is 1e30 × 60 and goes to the
    // highest value, z is negative and goes to the lowest.
    ProjectScene(state, view);
    EXPECT_EQ(view.ScreenX[1], Highest);
    EXPECT_EQ(view.ScreenY[1], Lowest);
    EXPECT_EQ(view.ScreenX[2], 362);  // its neighbours are not disturbed
    EXPECT_EQ(view.ScreenY[2], 158);
    EXPECT_EQ(view.ScreenX[3], Highest);
    // Screen y meets 0 × infinity: no position at all, sent far outside the view.
    EXPECT_EQ(view.ScreenY[3], Lowest);

    // The scale is finite in Extended but beyond the range of double, so the clamp must happen
    // before any narrowing.
    view.ViewScale = 1e4000L;  // a zoom far beyond any window
    ProjectScene(state, view);
    EXPECT_EQ(view.ScreenX[2], Highest);
    EXPECT_EQ(view.ScreenY[2], Highest);
    // A negative scale mirrors both axes, so the same point leaves at the opposite end of the
    // range.
    view.ViewScale = -1e4000L;
    ProjectScene(state, view);
    EXPECT_EQ(view.ScreenX[2], Lowest);
    EXPECT_EQ(view.ScreenY[2], Lowest);
}

}  // namespace
}  // namespace kelvarin::view
