#pragma once

#include <cmath>

#include "engine/extended.h"
#include "engine/simulation_state.h"

namespace kelvarin {

/// Natural logarithm and exponential in extended precision.
inline Extended Ln(Extended x) {
    return logl(x);
}
inline Extended Exp(Extended x) {
    return expl(x);
}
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
Extended ForceX(const SimulationState& state, int i);
Extended ForceY(const SimulationState& state, int i);
Extended ForceZ(const SimulationState& state, int i);

/// All three components at once, sharing r and the bracket of each pair; the same values as
/// ForceX, ForceY and ForceZ. Throws FloatingPointError.
Force ForceOn(const SimulationState& state, int i);

}  // namespace kelvarin
