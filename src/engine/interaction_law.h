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

/// x to the power y, always as Exp(y × Ln(x)), even for whole y. Defined for x > 0.
Extended Power(Extended x, Extended y);

/// The three components of the total force on one taon.
struct Force {
    Extended x = 0, y = 0, z = 0;
};

/// Components of the total force that all other present taons exert on present taon i.
/// Each pair term uses the parameters of the source's group. Throws FloatingPointError.
Extended ForceX(const Scene& state, int i);
Extended ForceY(const Scene& state, int i);
Extended ForceZ(const Scene& state, int i);

/// All three components at once, sharing r and the bracket of each pair; the same values as
/// ForceX, ForceY and ForceZ. Throws FloatingPointError.
Force ForceOn(const Scene& state, int i);

}  // namespace kelvarin
