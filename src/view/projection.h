#pragma once

#include <cstdint>

#include "engine/extended.h"
#include "engine/scene.h"
#include "view/view_state.h"

namespace kelvarin::view {

/// Fills view.RotationMatrix with Rx(teta) · Ry(psi) · Rz(phi).
void BuildRotationMatrix(ViewState& view, Extended teta, Extended psi, Extended phi);

/// Rounds a screen coordinate to the nearest integer, ties to even. Values beyond the 32-bit
/// range are clamped to its ends; a NaN gives the lowest value, far outside any view.
std::int32_t ScreenCoordinate(Extended value);

/// Computes ScreenX/ScreenY of every present taon from its shown position with the current
/// rotation matrix. Shown positions and the entries of absent taons stay as they are.
void ProjectScene(const Scene& state, ViewState& view);

/// Turns the stored figure points 1..count in place by the current rotation matrix and computes
/// their screen positions. No presence test; nothing happens for count ≤ 0, and counts beyond
/// the last slot stop at it.
void ProjectFigure(Scene& state, ViewState& view, int count);

/// Centres the view area: CenterX is half the window's outer width, CenterY half the top edge
/// of the bottom panel, each rounded to the nearest integer with ties to even.
void UpdateViewCenter(ViewState& view, int outerWidth, int panelTop);

}  // namespace kelvarin::view
