#pragma once

#include <string>

#include "engine/extended.h"

namespace kelvarin::text {

/// The general float format: at most 15 significant digits, trailing zeros dropped, the given
/// decimal separator; fixed notation for zero and for magnitudes from 0.0001 to below 10^15,
/// otherwise exponent form such as 1E-5, 1E20 or -2.5E-7. NaN and infinities read NAN, INF, -INF.
std::string FormatGeneral(Extended value, char decimalSeparator = '.');

/// Reads a number typed with the given decimal separator, in full extended precision: optional
/// blanks, an optional sign, digits with at most one separator, an optional exponent (E or e,
/// optional sign, digits), optional blanks. Throws ConversionError "'%s' is not a valid floating
/// point value" for anything else, including NAN and INF texts and values too large for Extended;
/// a value too small for Extended reads as 0 or its nearest denormal.
Extended ParseFloat(const std::string& text, char decimalSeparator);

/// Reads a 32-bit integer: optional blanks, an optional sign, decimal digits, optional blanks.
/// Throws ConversionError "'%s' is not a valid integer value" for anything else or out of range.
int ParseInteger(const std::string& text);

}  // namespace kelvarin::text
