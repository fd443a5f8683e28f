#pragma once

#include <limits>

namespace kelvarin {

/// The 80-bit x87 extended-precision float every position, velocity and parameter is held in.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 && sizeof(Extended) >= 10,
              "Kelvarin needs long double to be the x87 80-bit extended format (x86-64)");

}  // namespace kelvarin
