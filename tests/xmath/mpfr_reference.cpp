/*
 * Supplies expected values for ln and e^x from MPFR, and the bit comparison and flag capture used
 * to hold other implementations against them. Reference narrows MPFR to the 80-bit format, runs
 * one function and restores the exponent range, while MidpointDistanceInUlps works at 256 bits to
 * show how close a result is to a rounding tie.
 */
#include "mpfr_reference.h"

#include <gmp.h>
#include <mpfr.h>

#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelvarin::xmath_test {

std::string Show(long double x) {
    const Bits b = ToBits(x);
    char text[96];
    std::snprintf(text, sizeof text, "0x%04x:0x%016" PRIx64 " (%.21Lg)", b.sign_exponent,
                  b.significand, x);
    return text;
}

bool SameBits(long double a, long double b) {
    // Only 10 bytes carry the number; the rest is padding. Unlike ==, this tells -0 from +0 and
    // matches equal NaNs.
    return std::memcmp(&a, &b, 10) == 0;
}

namespace {

// The extended format in MPFR's terms: 64-bit significands, largest finite (1 - 2^-64) 2^16384,
// smallest subnormal 2^-16445 = 0.1b * 2^-16444.
template <class F>
long double Reference(long double x, F function) {
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
    mpfr_t a, y;
    mpfr_inits2(64, a, y, nullptr);
    mpfr_set_ld(a, x, MPFR_RNDN);
    int ternary = function(y, a, MPFR_RNDN);
    // The ternary value records which way the first rounding went, so mpfr_subnormalize can round
    // again without a double-rounding error.
    ternary = mpfr_check_range(y, ternary, MPFR_RNDN);
    mpfr_subnormalize(y, ternary, MPFR_RNDN);
    const long double result = mpfr_get_ld(y, MPFR_RNDN);
    mpfr_clears(a, y, nullptr);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return result;
}

}  // namespace

long double ReferenceLn(long double x) {
    return Reference(x, mpfr_log);
}
long double ReferenceExp(long double x) {
    return Reference(x, mpfr_exp);
}

double MidpointDistanceInUlps(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), long double x) {
    mpfr_t a, y;
    mpfr_inits2(256, a, y, nullptr);
    mpfr_set_ld(a, x, MPFR_RNDN);
    f(y, a, MPFR_RNDN);
    mpfr_abs(y, y, MPFR_RNDN);
    mpfr_mul_2si(y, y, 64 - mpfr_get_exp(y), MPFR_RNDN);  // the ulp is 1: y in [2^63, 2^64)
    mpfr_frac(y, y, MPFR_RNDN);
    // A fraction of 0.5 is a tie: 0.75 gives 0.25, and an exact 64-bit result gives 0.5, the
    // maximum.
    const double distance = std::fabs(mpfr_get_d(y, MPFR_RNDN) - 0.5);
    mpfr_clears(a, y, nullptr);
    return distance;
}

Outcome Call(long double (*f)(long double), long double x) {
    std::feclearexcept(FE_ALL_EXCEPT);
    // The barriers and the volatile store keep the call between clearing and reading the flags.
    asm volatile("" ::: "memory");
    volatile long double value = f(x);
    asm volatile("" ::: "memory");
    const int flags = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    return {value, flags};
}

}  // namespace kelvarin::xmath_test
