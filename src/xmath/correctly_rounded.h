#pragma once

// Natural logarithm and exponential of x87 extended numbers, correctly rounded to nearest-even.
// Three stages, each with a proven error bound, each returning only when the result cannot lie on
// the other side of a rounding midpoint within that bound: 64-bit steps to about 2^-78, then
// 128-bit fixed point to 2^-100, then MPFR exactly.

#include <cstdint>

#if defined(__FAST_MATH__)
#error "kelvarin_xmath needs IEEE semantics: do not build it with -ffast-math"
#endif

namespace kelvarin {

/// Natural logarithm, correctly rounded to nearest-even in extended precision.
long double Ln(long double x);

/// e to the power x, correctly rounded to nearest-even in extended precision.
long double Exp(long double x);

/// Number of Ln and Exp calls, in all threads since the start, that needed the exact slow path.
std::uint64_t SlowPathCalls();

}  // namespace kelvarin
