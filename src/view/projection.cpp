#include "view/projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvarin::view {

namespace {

struct Rotated {
    Extended x, y, z;
};

// All three rotated coordinates come from the unchanged input, so the caller may store them
// back over it.
Rotated Rotate(const Matrix3& m, Extended x, Extended y, Extended z) {
    return {m(1, 1) * x + m(1, 2) * y + m(1, 3) * z, m(2, 1) * x + m(2, 2) * y + m(2, 3) * z,
            m(3, 1) * x + m(3, 2) * y + m(3, 3) * z};
}

// The rotated depth y is dropped: the view is orthographic.
void StoreScreenPosition(ViewState& view, int i, const Rotated& p) {
    view.ScreenX[i] = ScreenCoordinate(view.CenterX + p.x * view.ViewScale / 2 + view.ShiftX);
    view.ScreenY[i] = ScreenCoordinate(view.CenterY + p.z * view.ViewScale / 2 + view.ShiftY);
}

// Nearest integer, ties to even, whatever rounding mode is in force. Only for finite values
// within the 32-bit range, where the fraction v - floor(v) is exact.
Extended RoundHalfEven(Extended v) {
    const Extended below = std::floor(v);
    const Extended fraction = v - below;
    if (fraction > 0.5L) {
        return below + 1;
    }
    if (fraction < 0.5L) {
        return below;
    }
    return std::fmod(below, 2.0L) == 0 ? below : below + 1;
}

}  // namespace

void BuildRotationMatrix(ViewState& view, Extended teta, Extended psi, Extended phi) {
    const Extended sa = std::sin(teta), ca = std::cos(teta);
    const Extended sb = std::sin(psi), cb = std::cos(psi);
    const Extended sc = std::sin(phi), cc = std::cos(phi);
    Matrix3& m = view.RotationMatrix;
    m(1, 1) = cb * cc;
    m(1, 2) = -cb * sc;
    m(1, 3) = sb;
    m(2, 1) = sa * sb * cc + ca * sc;
    m(2, 2) = -sa * sb * sc + ca * cc;
    m(2, 3) = -sa * cb;
    m(3, 1) = -ca * sb * cc + sa * sc;
    m(3, 2) = ca * sb * sc + sa * cc;
    m(3, 3) = ca * cb;
}

std::int32_t ScreenCoordinate(Extended value) {
    constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value)) {
        return Lowest;
    }
    // Anything at or beyond an end rounds to that end or past it.
    if (value >= Highest) {
        return Highest;
    }
    if (value <= Lowest) {
        return Lowest;
    }
    return static_cast<std::int32_t>(RoundHalfEven(value));
}

void ProjectScene(const Scene& state, ViewState& view) {
    const int last = std::min(MaxTaons, MaxTaons);
    for (int i = 1; i <= last; ++i) {
        if (!state.IsPresent(i)) {
            continue;
        }
        StoreScreenPosition(
            view, i,
            Rotate(view.RotationMatrix, state.ShownX[i], state.ShownY[i], state.ShownZ[i]));
    }
}

void ProjectFigure(Scene& state, ViewState& view, int count) {
    const int last = std::min(count, MaxTaons);
    for (int i = 1; i <= last; ++i) {
        const Rotated p =
            Rotate(view.RotationMatrix, state.ShownX[i], state.ShownY[i], state.ShownZ[i]);
        // The turn is kept in the stored points, so successive redraws compose their turns.
        state.ShownX[i] = p.x;
        state.ShownY[i] = p.y;
        state.ShownZ[i] = p.z;
        StoreScreenPosition(view, i, {state.ShownX[i], state.ShownY[i], state.ShownZ[i]});
    }
}

void UpdateViewCenter(ViewState& view, int outerWidth, int panelTop) {
    view.CenterX = ScreenCoordinate(static_cast<Extended>(outerWidth) / 2);
    view.CenterY = ScreenCoordinate(static_cast<Extended>(panelTop) / 2);
}

}  // namespace kelvarin::view
