// The second stage of Exp: e^x to 2^-100 in 128-bit fixed point, rounded where that decides,
// else through the exact path.

#include <cstdint>

#include "xmath/exact_arithmetic.h"

namespace kelvarin::xmath {

using namespace exact;

// e^x = 2^q 2^(j1/64) 2^(j2/4096) e^r with k = 4096 q + 64 j1 + j2 = round(x 4096/ln 2) and
// |r| <= (1/2 + 2^-36) ln 2/4096 < 2^-13.5.
long double SecondStageExp(long double x) {
    const Extended in = ToBits(x);
    const unsigned field = in.sign_exponent & kExponentMask;
    const bool negative = (in.sign_exponent & 0x8000u) != 0;
    if (field == kExponentMask) {
        if (in.significand == kIntegerBit) {
            return negative ? 0.0L : x;  // e^-inf = +0, e^+inf = +inf, exactly
        }
        return NaNOrInvalid(in);
    }
    if (!(in.significand & kIntegerBit)) {
        // Zero and subnormals are within 2^-16381 of 0: e^x rounds to 1. Unnormals are invalid.
        return field == 0 ? 1.0L : DefaultNaN();
    }
    const int e = (field == 0 ? 1 : field) - kBias;  // a pseudo-subnormal has the scale of field 1
    if (e < -66) {
        // |x| < 2^-66: e^x lies within 2^-65.9 of 1, nearer than the neighbours' midpoints
        // 1 - 2^-65 and 1 + 2^-64.
        return 1.0L;
    }
    if (e >= 13) {
        // e^x > 2^16384 (1 - 2^-65) for x > 11357; e^x < 2^-16446 for x < -11400.
        const std::uint64_t limit = (negative ? std::uint64_t{11400} : std::uint64_t{11357}) << 50;
        if (e > 13 || in.significand > limit) {
            return negative ? 0.0L : Overflow();
        }
    }

    exact::second_stage_calls.fetch_add(1, std::memory_order_relaxed);
    std::int64_t k = 0;
    if (e >= -14) {
        const std::uint64_t scaled = in.significand >> (14 - e);  // |x| 2^49, below 2^63
        k = static_cast<std::int64_t>((U128{scaled} * kExpInvStepQ50 + (U128{1} << 98)) >> 99);
    }
    // Signs applied without branches: random signs would defeat the predictor.
    const std::int64_t sign64 = -static_cast<std::int64_t>(negative);
    k = (k ^ sign64) - sign64;
    // x 2^140 and k ln2/4096 2^140 modulo 2^128: their difference r 2^140 is below 2^127.
    const U128 sign128 = -static_cast<U128>(negative);
    const U128 x140 = ((U128{in.significand} << (e + 77)) ^ sign128) - sign128;
    const I128 r140 = static_cast<I128>(x140 - static_cast<U128>(I128{k}) * Get(kLn2Q128));
    const std::int64_t rh = static_cast<std::int64_t>(r140 >> 64);  // r 2^76
    const std::int64_t rl = static_cast<std::int64_t>(static_cast<std::uint64_t>(r140) >> 1);

    // e^r - 1 = r + r^2/2 + r^3 Q(r), Q = 1/6 + r/24 + r^2/120 + r^3/720, remainder below
    // r^7/5040 < 2^-106.8. Only r and r^2/2 need 128 bits; the rest is small enough for 64.
    // r^2/2 in 2^-140 units: R^2/2^141 with R = 2^64 rh + 2 rl (+ the dropped bit).
    const I128 half_square = (Imul(rh, rh) >> 13) + (Imul(rh, rl) >> 75);
    std::int64_t q = Coefficient65(720);
    q = Coefficient65(120) + static_cast<std::int64_t>(Imul(q, rh) >> 76);
    q = Coefficient65(24) + static_cast<std::int64_t>(Imul(q, rh) >> 76);
    q = Coefficient65(6) + static_cast<std::int64_t>(Imul(q, rh) >> 76);    // Q 2^65
    const std::int64_t r2 = static_cast<std::int64_t>(half_square >> 49);   // r^2/2 2^91
    const std::int64_t r3 = static_cast<std::int64_t>(Imul(r2, rh) >> 64);  // r^3/2 2^103
    const I128 p = r140 + half_square + (Imul(r3, q) >> 27);                // (e^r - 1) 2^140
    // Error of p: 2^-114.9 from ln 2 (|k| < 2^26.1 times 2^-141), r^3/2 to 2^-102.2 (r2 and rh
    // truncated, r3 floored) times 2Q < 1/3, Q to 2^-64 times r^3 < 2^-40.5, the remainder:
    // below 2^-103 in all.

    // 2^(j/4096) 2^126 from the two tables, then e^x 2^-q = t (1 + p). |t| < 2, so the error
    // of a is below 2^-102 + 2^-122, 2^24 units of 2^-126, 2^26 after normalising.
    const unsigned j = static_cast<unsigned>(k) & 4095u;
    const U128 t = MulHigh(Get(kExpCoarse[j >> 6]), Get(kExpFine[j & 63]));
    const std::int64_t th = static_cast<std::int64_t>(t >> 64);
    const std::uint64_t tl = static_cast<std::uint64_t>(t);
    const std::int64_t ph = static_cast<std::int64_t>(p >> 64);
    const std::uint64_t pl = static_cast<std::uint64_t>(p);
    const I128 tp = (Imul(th, ph) >> 12) +
                    static_cast<I128>((U128{static_cast<std::uint64_t>(th)} * pl) >> 76) +
                    (Imul(static_cast<std::int64_t>(tl >> 1), ph) >> 75);
    U128 a = static_cast<U128>(static_cast<I128>(t) + tp);  // in [2^125.99, 2^127)
    const int zeros = __builtin_clzll(static_cast<std::uint64_t>(a >> 64));
    a = ShiftLeftBelow64(a, zeros);
    const int binade = static_cast<int>(k >> 12) + 1 - zeros;
    long double result;
    if (RoundFixed(a, binade, false, kErrorUnits, result)) {
        return result;
    }
    return ExactExp(in.significand, e, negative);
}

}  // namespace kelvarin::xmath
