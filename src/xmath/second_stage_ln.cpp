// The second stage of Ln: ln x to 2^-100 in 128-bit fixed point, rounded where that decides,
// else through the exact path; next to 1 to the relative precision of x - 1.

#include <cstdint>

#include "xmath/exact_arithmetic.h"

namespace kelvarin::xmath {

using namespace exact;

namespace {

// ---- Polynomial coefficients ------------------------------------------------------------------

constexpr I128 kOneQ127Half = I128{1} << 126;
constexpr I128 InverseQ127(std::uint64_t n) {
    return static_cast<I128>(((U128{1} << 127) + n / 2) / n);
}

// ln(1 + z) for x = 1 + z exactly, z = z91/2^91 with 0 < |z| < 2^-14.9, to the relative
// precision of z: ln x = z (1 + w), w = z (-1/2 + z (1/3 + z (-1/4 + z (1/5 + z (-1/6 + z/7))))),
// remainder below |z|^7/8 < 2^-107, each step 2^-127 off.
bool LnNearOne(I128 z91, long double& result) {
    const I128 z = z91 << 36;
    I128 h = InverseQ127(7);
    h = -InverseQ127(6) + MulQ127(z, h);
    h = InverseQ127(5) + MulQ127(z, h);
    h = -InverseQ127(4) + MulQ127(z, h);
    h = InverseQ127(3) + MulQ127(z, h);
    h = -kOneQ127Half + MulQ127(z, h);
    const I128 w = MulQ127(z, h);
    const bool negative = z91 < 0;
    const U128 magnitude = static_cast<U128>(negative ? -z91 : z91);
    const int zeros = CountLeadingZeros(magnitude);
    const U128 zn = (magnitude << zeros) >> 1;  // |z| = zn 2^(-90 - zeros), zn in [2^126, 2^127)
    const U128 zw = MulU127(zn, static_cast<U128>(w < 0 ? -w : w));
    U128 a = w < 0 ? zn - zw : zn + zw;
    const int more = CountLeadingZeros(a);
    a <<= more;
    return RoundFixed(a, 37 - zeros - more, negative, kErrorUnits, result);
}

}  // namespace

long double SecondStageLn(long double x) {
    const Extended in = ToBits(x);
    const unsigned field = in.sign_exponent & kExponentMask;
    const bool negative = (in.sign_exponent & 0x8000u) != 0;
    std::uint64_t m = in.significand;
    int e;
    if (field == kExponentMask) {
        if (m == kIntegerBit) {
            return negative ? DefaultNaN() : x;
        }
        return NaNOrInvalid(in);
    }
    if (field == 0) {
        if (m == 0) {
            return MinusInfinityByZero();
        }
        if (negative) {
            return DefaultNaN();
        }
        const int zeros = __builtin_clzll(m);  // subnormal, or 0 for a pseudo-subnormal
        m <<= zeros;
        e = 1 - kBias - zeros;
    } else {
        if (negative || !(m & kIntegerBit)) {
            return DefaultNaN();  // negative numbers and unnormals
        }
        e = static_cast<int>(field) - kBias;
    }

    exact::second_stage_calls.fetch_add(1, std::memory_order_relaxed);
    // x = 2^e y, y = m/2^63 in [1, 2). Two exact multiplications bring y to 1 + z with
    // |z| < 2^-14.9: ln x = ex ln2 + ln(1/c1) + ln(1/c2) + ln(1 + z), where from y >= sqrt 2 on
    // c1 is near 1/y and ex = e + 1, so that ex = 0 exactly when |ln x| < 0.35. When c1 c2 is 1
    // (or 1/2 with ex = 0), z = x - 1 exactly and the result keeps its relative precision.
    const unsigned i1 = static_cast<unsigned>(m >> 56) & 127u;
    const int ex = e + (i1 >= 53 ? 1 : 0);
    const U128 p1 = U128{m} * kLnCoarseMul[i1];  // y c1 2^73
    const int i2 = static_cast<int>((p1 + (U128{1} << 58)) >> 59) - 16384;
    const U128 p2 = p1 * kLnFineMul[i2 + 128];  // y c1 c2 2^91
    const I128 z91 = static_cast<I128>(p2 - (U128{1} << 91));
    long double result;
    if (ex == 0 && (i1 == 0 || i1 == 127) && i2 == 0) [[unlikely]] {
        if (z91 == 0) {
            return 0.0L;  // x = 1
        }
        return LnNearOne(z91, result) ? result : ExactLn(m, e);
    }

    // ln(1+z) = z - z^2/2 + z^3 H(z), H = 1/3 - z/4 + z^2/5 - z^3/6 + z^4/7, remainder below
    // |z|^8/8 < 2^-122. z^2 takes the 77 bits of z, the rest 64.
    const std::int64_t zh = static_cast<std::int64_t>(z91 >> 14);     // z 2^77
    const std::int64_t zl = static_cast<std::int64_t>(z91 & 0x3FFF);  // the bits below, 2^-91
    const I128 square = Imul(zh, zh) + (Imul(zh, zl) >> 13);          // z^2 2^154, 2 units off
    std::int64_t h = Coefficient64(7);
    h = -Coefficient64(6) + static_cast<std::int64_t>(Imul(h, zh) >> 77);
    h = Coefficient64(5) + static_cast<std::int64_t>(Imul(h, zh) >> 77);
    h = -Coefficient64(4) + static_cast<std::int64_t>(Imul(h, zh) >> 77);
    h = Coefficient64(3) + static_cast<std::int64_t>(Imul(h, zh) >> 77);       // H 2^64, 2^-63 off
    const std::int64_t square_high = static_cast<std::int64_t>(square >> 64);  // z^2 2^90
    const std::int64_t cube = static_cast<std::int64_t>(Imul(square_high, zh) >> 60);  // z^3 2^107
    // z^3 is 2^-104.2 off (z^2 and z truncated, then floored), times H < 1/3; H's error times
    // |z^3| < 2^-44.7 adds 2^-107.7: 2^-105.3 in all, 2^21.7 units of 2^-127.
    const I128 sum = GetSigned(kLnCoarseLog[i1]) + GetSigned(kLnFineLog[i2 + 128]) + (z91 << 36) -
                     (square >> 28) + (Imul(cube, h) >> 44);
    constexpr std::uint64_t kSumErrorUnits = std::uint64_t{1} << 23;

    // The error is absolute: in units of the normalised significand it grows with the shift.
    I128 total;
    std::uint64_t error;
    int scale;  // result = |total| 2^(scale - 127)
    if (ex == 0) {
        total = sum;  // |ln x| in [2^-15.1, 0.35]: the shift is at most 16, error below 2^-89
        error = kSumErrorUnits;
        scale = 0;
    } else {
        // |ln x| >= 0.34 at 2^-113: ln 2 is 2^-114 off per unit of ex.
        total = I128{ex} * GetSigned(kLn2Q113) + (sum >> 14);
        error = (kSumErrorUnits >> 14) + 2 + static_cast<std::uint64_t>(ex < 0 ? -ex : ex);
        scale = 14;
    }
    const bool negative_result = total < 0;
    U128 a = static_cast<U128>(negative_result ? -total : total);
    const int zeros = CountLeadingZeros(a);
    a = ShiftLeftBelow64(a, zeros);
    if (RoundFixed(a, scale - zeros, negative_result, error << zeros, result)) {
        return result;
    }
    return ExactLn(m, e);
}

}  // namespace kelvarin::xmath
