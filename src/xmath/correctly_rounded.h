#pragma once

// Natural logarithm and exponential of x87 extended numbers, correctly rounded to nearest-even.
// Three stages, each with a proven error bound, each returning only when the result cannot lie on
// the other side of a rounding midpoint within that bound: 64-bit steps to about 2^-78, then
// 128-bit fixed point to 2^-100, then MPFR exactly.

#include <cstdint>

#include "xmath/first_stage.h"

#if defined(__FAST_MATH__)
#error "kelvarin_xmath needs IEEE semantics: do not build it with -ffast-math"
#endif

namespace kelvarin {

/// Natural logarithm, correctly rounded to nearest-even in extended precision. The first stage is
/// inline; the rare arguments it leaves open take the call.
[[gnu::always_inline]] inline long double Ln(long double x) {
    long double result;
    if (xmath::first_stage::TryLn(x, result)) [[likely]] {
        return result;
    }
    return xmath::SecondStageLn(x);
}

/// e to the power x, correctly rounded to nearest-even in extended precision; as Ln.
[[gnu::always_inline]] inline long double Exp(long double x) {
    long double result;
    if (xmath::first_stage::TryExp(x, result)) [[likely]] {
        return result;
    }
    return xmath::SecondStageExp(x);
}

/// Ln of each of the n arguments, exactly as n calls of Ln would give them, flags included, but
/// with the independent evaluations overlapped: several times the throughput for n up to 8 (more
/// are taken 8 at a time). result may be x itself; the arrays may not overlap otherwise.
void LnBatch(const long double* x, long double* result, int n);

/// e to the power of each of the n arguments, exactly as n calls of Exp would give them, flags
/// included; as LnBatch.
void ExpBatch(const long double* x, long double* result, int n);

/// Number of Ln and Exp calls, in all threads since the start, that needed the exact slow path.
std::uint64_t SlowPathCalls();

}  // namespace kelvarin
