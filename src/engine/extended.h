#pragma once

#include <cstring>
#include <limits>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_TRAPPING_MATH__)
#error "Kelvarin's arithmetic must follow IEEE rules: build without -ffast-math and its kin"
#endif

namespace kelvarin {

/// The 80-bit x87 extended-precision float every position, velocity and parameter is held in.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 && sizeof(Extended) >= 10,
              "Kelvarin needs long double to be the x87 80-bit extended format (x86-64)");

/// Copies an extended value's bits exactly. Plain assignment may pass through the x87 registers,
/// which quiet a signalling NaN.
inline void CopyBits(const Extended& from, Extended& to) {
    std::memcpy(&to, &from, sizeof(Extended));
}

/// Whether two values have the same 80 bits (the padding is not compared): tells +0 from -0 and
/// a NaN from itself, unlike ==.
inline bool SameBits(const Extended& a, const Extended& b) {
    return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace kelvarin
