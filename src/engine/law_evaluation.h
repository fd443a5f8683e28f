#pragma once

// The two evaluations of the law that the engine uses: the fast one, sharing r and the bracket
// between the three components, and the checked literal one, which replays a single component
// to find the first floating-point error.

#include <array>

#include "engine/checked_extended.h"
#include "engine/interaction_law.h"
#include "engine/law_terms.h"

namespace kelvarin {

namespace law {

enum class Axis { X, Y, Z };

/// Sum of the pair terms on taon i, all three components at once. Raises flags, never throws.
Force SharedForceOn(const Scene& s, int i,
                    const std::array<LengthConstants<Extended>, 3>& constants);

/// One component exactly as the law is written, length constants included; throws on the
/// first floating-point error.
CheckedExtended CheckedForceComponent(const Scene& s, int i, Axis axis);

}  // namespace law
}  // namespace kelvarin
