#pragma once

// The exact arithmetic the second stages of Ln and Exp share: 128-bit fixed-point products, the
// rounding of a fixed-point result to an extended number that knows when it cannot decide, the
// special values with their flags, and the exact path through MPFR that decides what the
// rounding cannot.

#include <atomic>
#include <cfloat>
#include <cstdint>

#include "xmath/extended_bits.h"
#include "xmath/first_stage.h"
#include "xmath/stages.h"

namespace kelvarin::xmath::exact {

using namespace first_stage;

/// Calls of the second stages, counted for the slow-path census.
inline std::atomic<std::uint64_t> second_stage_calls{0};

// Error bound of e^x and of ln x next to 1, in units of the last bit of a 128-bit significand in
// [2^127, 2^128): 2^28 units = 2^-100 relative, 4 times the bounds worked out at each evaluation,
// so the exact path runs for about one argument in 2^35. The rest of ln x has its own bound.
constexpr std::uint64_t kErrorUnits = std::uint64_t{1} << 28;

constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

using xmath::ToBits;

// The flags come from real x87 operations on volatile operands, so that no constant folding can
// drop them.
inline long double DefaultNaN() {
    volatile long double zero = 0.0L;
    return zero / zero;  // FE_INVALID, the processor's default NaN
}

inline long double MinusInfinityByZero() {
    volatile long double zero = 0.0L;
    return -1.0L / zero;  // FE_DIVBYZERO
}

inline long double Overflow() {
    volatile long double huge = LDBL_MAX;
    return huge * huge;  // FE_OVERFLOW, +inf
}

// NaN in, NaN out: a quiet NaN unchanged, a signalling one quieted with FE_INVALID. Encodings
// with exponent 0x7FFF and no integer bit are not numbers the processor accepts at all.
inline long double NaNOrInvalid(const Extended& e) {
    if (!(e.significand & kIntegerBit)) {
        return DefaultNaN();
    }
    if (!(e.significand & kQuietBit)) {
        volatile long double zero = 0.0L;
        zero = zero / zero;
        return Encode(e.sign_exponent, e.significand | kQuietBit);
    }
    return Encode(e.sign_exponent, e.significand);
}

inline int CountLeadingZeros(U128 a) {
    const std::uint64_t hi = static_cast<std::uint64_t>(a >> 64);
    return hi != 0 ? __builtin_clzll(hi) : 64 + __builtin_clzll(static_cast<std::uint64_t>(a));
}

// floor(a * b / 2^127) for a * b < 2^255.
inline U128 MulU127(U128 a, U128 b) {
    const std::uint64_t ah = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t al = static_cast<std::uint64_t>(a);
    const std::uint64_t bh = static_cast<std::uint64_t>(b >> 64);
    const std::uint64_t bl = static_cast<std::uint64_t>(b);
    const U128 hh = U128{ah} * bh;
    const U128 hl = U128{ah} * bl;
    const U128 lh = U128{al} * bh;
    const U128 ll = U128{al} * bl;
    const U128 mid = static_cast<std::uint64_t>(hl) + U128{static_cast<std::uint64_t>(lh)} +
                     static_cast<std::uint64_t>(ll >> 64);
    const U128 hi = hh + (hl >> 64) + (lh >> 64) + (mid >> 64);
    return (hi << 1) | (static_cast<std::uint64_t>(mid) >> 63);
}

// About a * b / 2^128, at most 3 below: the low halves' product is left out.
inline U128 MulHigh(U128 a, U128 b) {
    const std::uint64_t ah = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t al = static_cast<std::uint64_t>(a);
    const std::uint64_t bh = static_cast<std::uint64_t>(b >> 64);
    const std::uint64_t bl = static_cast<std::uint64_t>(b);
    return U128{ah} * bh + ((U128{ah} * bl) >> 64) + ((U128{al} * bh) >> 64);
}

// a * b / 2^127 truncated toward zero, for |a|, |b| < 2^127.
inline I128 MulQ127(I128 a, I128 b) {
    const bool negative = (a < 0) != (b < 0);
    const U128 ua = a < 0 ? -static_cast<U128>(a) : static_cast<U128>(a);
    const U128 ub = b < 0 ? -static_cast<U128>(b) : static_cast<U128>(b);
    const I128 m = static_cast<I128>(MulU127(ua, ub));
    return negative ? -m : m;
}

// Rounds a * 2^(e - 127), a in [2^127, 2^128) and within error units of the exact magnitude, to the
// nearest extended number, gradual underflow and overflow included. False when a midpoint lies
// within the error, so that the rounding is not known.
[[gnu::always_inline]] inline bool RoundFixed(U128 a, int e, bool negative, std::uint64_t error,
                                              long double& out) {
    const unsigned sign = negative ? 0x8000u : 0u;
    const int biased = e + kBias;
    if (biased >= 1) {
        std::uint64_t significand = static_cast<std::uint64_t>(a >> 64);
        const std::uint64_t rest = static_cast<std::uint64_t>(a);
        const std::uint64_t half = kIntegerBit;
        const std::uint64_t distance = rest >= half ? rest - half : half - rest;
        if (distance <= error) {
            return false;
        }
        int field = biased;
        if (rest > half && ++significand == 0) {
            significand = kIntegerBit;
            ++field;
        }
        if (field >= static_cast<int>(kExponentMask)) {
            out = Overflow();
            return true;
        }
        out = Encode(sign | static_cast<unsigned>(field), significand);
        return true;
    }
    // Below the normal range: 1 - biased more bits go, the result is a multiple of 2^-16445.
    const int shift = 64 + 1 - biased;
    if (shift > 128) {
        // Below half the smallest subnormal (unless the error reaches up to it): zero.
        if (shift == 129 && a >= ~U128{0} - error) {
            return false;
        }
        out = Encode(sign, 0);
        return true;
    }
    const U128 half = U128{1} << (shift - 1);
    const U128 rest = shift == 128 ? a : a & ((U128{1} << shift) - 1);
    std::uint64_t significand = shift == 128 ? 0 : static_cast<std::uint64_t>(a >> shift);
    const U128 distance = rest >= half ? rest - half : half - rest;
    if (distance <= error) {
        return false;
    }
    if (rest > half) {
        ++significand;  // may reach 2^63: the smallest normal number, exponent field 1
    }
    out = Encode(sign | static_cast<unsigned>(significand >> 63), significand);
    return true;
}

/// e^x correctly rounded through MPFR, x = (-1)^negative significand 2^(e - 63).
long double ExactExp(std::uint64_t significand, int e, bool negative);
/// ln x correctly rounded through MPFR, x = significand 2^(e - 63) > 0.
long double ExactLn(std::uint64_t significand, int e);

}  // namespace kelvarin::xmath::exact
