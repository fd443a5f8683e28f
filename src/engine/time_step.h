#pragma once

#include "engine/extended.h"
#include "engine/scene.h"

namespace kelvarin {

/// The velocity damping of one step: the extended value nearest 0.99 with cooling on, else 1.
Extended CoolFactor(bool coolOn);

/// Advances every present taon by one time step (semi-implicit Euler: velocity first, then the
/// position with the new velocity), then copies the next-step values into the current and shown
/// arrays. Absent slots keep all their values.
///
/// Throws FloatingPointError with the message of the first error in evaluation order; a failed
/// step leaves the whole state, next-step arrays included, exactly as it was.
void AdvanceStep(Scene& state, Extended coolFactor);

}  // namespace kelvarin
