#pragma once

// What a picture is asked for: its size and the view's angles, with their checks. No Qt, so a
// program that only reads the settings (the runner's command line) needs none of the drawing.

#include "engine/extended.h"

namespace kelvarin::render {

/// The size of the window's view area at start-up, for pictures whose size nobody gave.
inline constexpr int DefaultWidth = 604;
inline constexpr int DefaultHeight = 231;
/// The largest width or height of a picture.
inline constexpr int MaxSide = 16384;

/// The view's turn (about the screen's vertical, radians), tilt (about its horizontal, radians)
/// and zoom (a length of 1 becomes zoom / 2 pixels), as the mouse sets them in the window.
struct ViewAngles {
    Extended turn = 0;
    Extended tilt = 0;
    Extended zoom = 120;
};

/// Throws KelvarinError unless both sides are from 1 to MaxSide pixels.
void CheckSize(long long width, long long height);

/// Throws KelvarinError unless the angles are finite and the zoom is a finite number above 0.
void CheckViewAngles(const ViewAngles& angles);

}  // namespace kelvarin::render
