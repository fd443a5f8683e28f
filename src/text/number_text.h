#pragma once

#include <string>

#include "engine/extended.h"

namespace kelvarin::text {

/// The general float format: at most 15 significant digits, trailing zeros dropped, the given
/// decimal separator; fixed notation for zero and for magnitudes from 0.0001 to below 10^15,
/// otherwise exponent form such as 1E-5, 1E20 or -2.5E-7. NaN and infinities read NAN, INF, -INF.
std::string FormatGeneral(Extended value, char decimalSeparator = '.');

/// The general format rounded to `significantDigits` (1 to 15) instead of 15, for figures whose
/// further digits tell nothing, such as a pace or a relative drift: 0.00219283 reads 0.00219 and
/// 2.19283E-6 reads 2.19E-6 with three digits. The choice between fixed and exponent form is the
/// general format's own (fixed from 0.0001 to below 10^15, decided on the rounded value), so a
/// number needing more integer digits than given is rounded in them: 1661 with three reads 1660.
std::string FormatGeneral(Extended value, char decimalSeparator, int significantDigits);

/// The general format with fewer significant digits, for a place too narrow for the whole number:
/// rounded to `significantDigits` (1 to 15), fixed notation from 0.0001 to below
/// 10^significantDigits and exponent notation otherwise, so that the text shows no digit it did
/// not keep and keeps the sign and the exponent: -1.5772673621115E-5 reads -1.5773E-5 with five
/// digits, 123456 reads 1.23E5 with three and 123.456 reads 123. With 15 it is FormatGeneral.
std::string FormatShortened(Extended value, char decimalSeparator, int significantDigits);

/// The shortest text that reads back with ParseFloat as exactly this value: the general format
/// when its 15 digits do, otherwise the same style with the fewest digits from 16 to 21 that do
/// (0.1 typed reads back from 0.1, while the extended value nearest to 1/3 needs 20 digits).
/// -0 reads "-0"; NaN and infinities read NAN, INF and -INF as in the general format, which no
/// text brings back.
std::string FormatExact(Extended value, char decimalSeparator = '.');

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
