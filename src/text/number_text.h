#pragma once

#include <string>

#include "engine/extended.h"

namespace kelvarin::text {

/// The general float format: at most 15 significant digits, trailing zeros dropped, the given
/// decimal separator; fixed notation for zero and for magnitudes from 0.0001 to below 10^15,
/// otherwise exponent form such as 1E-5, 1E20 or -2.5E-7. NaN and infinities read NAN, INF, -INF.
std::string FormatGeneral(Extended value, char decimalSeparator = '.');

}  // namespace kelvarin::text
