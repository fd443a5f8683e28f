#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/extended.h"
#include "engine/scene.h"

namespace kelvarin::view {

/// A 3×3 matrix with rows and columns numbered 1 to 3; the identity unless filled otherwise.
class Matrix3 {
  public:
    Extended& operator()(int row, int column) { return entries_[Index(row, column)]; }
    Extended operator()(int row, int column) const { return entries_[Index(row, column)]; }
    bool operator==(const Matrix3&) const = default;

  private:
    static std::size_t Index(int row, int column) {
        return static_cast<std::size_t>(3 * (row - 1) + (column - 1));
    }

    std::array<Extended, 9> entries_{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

/// Everything that decides where a point lands in the view area: orientation, pending turn,
/// zoom, pan, centre, the step sizes of the view controls and the last projected positions.
/// A fresh object holds the start-up values; only the centre depends on the window.
struct ViewState {
    /// Absolute orientation of the scene view: turns about x, y and z, in radians.
    Extended ViewTeta = 0, ViewPsi = 0, ViewPhi = 0;
    /// Pending turn: applied to the figure at each figure redraw, or added once to the view angles.
    Extended SpinTeta = 0, SpinPsi = 0, SpinPhi = 0;
    /// The matrix last built by BuildRotationMatrix.
    Matrix3 RotationMatrix;
    /// Zoom: a length of 1 becomes ViewScale / 2 pixels.
    Extended ViewScale = 120;
    /// Pan of the picture, in pixels.
    Extended ShiftX = 0, ShiftY = 0;
    /// Screen position of the origin before the pan.
    std::int32_t CenterX = 0, CenterY = 0;
    /// Last computed screen position of each taon or figure point, slots 1 to 100.
    SlotArray<std::int32_t> ScreenX, ScreenY;
    /// Turn per click of a turn button and per pixel of mouse drag, in radians.
    Extended AngleStep = 0.01L;
    /// Zoom step of the zoom buttons and per pixel of a right-button vertical drag.
    Extended ZoomStep = 3;
    /// Pan per shortcut command, in pixels.
    Extended ShiftStep = 5;
};

}  // namespace kelvarin::view
