#pragma once

// MPFR as the reference for the extended logarithm and exponential, and the bit-level helpers
// the tests compare with.

#include <mpfr.h>

#include <cstdint>
#include <string>

#include "xmath/extended_bits.h"

namespace kelvarin::xmath_test {

using Bits = xmath::ExtendedBits;
using xmath::FromBits;
using xmath::ToBits;

/// "0xSEEE:0xSSSSSSSSSSSSSSSS (value)" for failure messages.
std::string Show(long double x);
/// True when both are the same 80-bit pattern.
bool SameBits(long double a, long double b);

/// ln x by MPFR at 64 bits, round to nearest, in the extended exponent range (finite x > 0).
long double ReferenceLn(long double x);
/// e^x by MPFR at 64 bits, round to nearest, subnormals and overflow as in the extended format.
long double ReferenceExp(long double x);

/// How far the exact f(x) lies from the nearest rounding midpoint, in units in the last place.
double MidpointDistanceInUlps(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), long double x);

/// A result and the flags FE_DIVBYZERO, FE_INVALID and FE_OVERFLOW it raised.
struct Outcome {
    long double value;
    int flags;
};

/// Calls f(x) with all flags clear and reads the flags right after.
Outcome Call(long double (*f)(long double), long double x);

}  // namespace kelvarin::xmath_test
