#pragma once

#include <cmath>

#include "engine/extended.h"
#include "engine/scene.h"
#include "xmath/correctly_rounded.h"

namespace kelvarin {

// Ln and Exp are the program's own, correctly rounded (xmath/correctly_rounded.h), so every
// machine computes the same bits; the square root is an IEEE basic operation and exact already.
inline Extended Sqrt(Extended x) {
    return sqrtl(x);
}

/// The three components of the total force on one taon.
struct Force {
    Extended x = 0, y = 0, z = 0;
};

}  // namespace kelvarin
