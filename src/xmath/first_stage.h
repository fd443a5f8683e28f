#pragma once

// The first stage of Ln and Exp, inline so that the common case costs no call: 64-bit integer
// steps with a written error bound, returning only when the bound cannot straddle a rounding
// midpoint. correctly_rounded.cpp holds the stages after it and the batches.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "xmath/extended_bits.h"

namespace kelvarin::xmath {

long double SecondStageLn(long double x);
long double SecondStageExp(long double x);

namespace first_stage {

using U128 = unsigned __int128;
using I128 = __int128;

struct Word128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

#include "xmath/xmath_tables.inc"

constexpr U128 Get(const Word128& w) {
    return (U128{w.hi} << 64) | w.lo;
}
constexpr I128 GetSigned(const Word128& w) {
    return static_cast<I128>(Get(w));
}

constexpr unsigned kExponentMask = 0x7FFF;
constexpr int kBias = 16383;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

using Extended = ExtendedBits;

// One 16-byte store that the 10-byte load can forward from; two narrower stores would stall it.
inline long double Encode(unsigned sign_exponent, std::uint64_t significand) {
    // sign_exponent has no bits above its 16: the bytes above them are padding.
    const __m128i bits =
        _mm_set_epi64x(static_cast<long long>(sign_exponent), static_cast<long long>(significand));
    long double x;
    static_assert(sizeof x == sizeof bits);
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline I128 Imul(std::int64_t a, std::int64_t b) {
    return I128{a} * b;
}

constexpr std::int64_t Coefficient65(std::int64_t n) {
    return static_cast<std::int64_t>(((U128{1} << 65) + static_cast<U128>(n / 2)) /
                                     static_cast<U128>(n));
}
constexpr std::int64_t Coefficient64(std::int64_t n) {
    return static_cast<std::int64_t>(((U128{1} << 64) + static_cast<U128>(n / 2)) /
                                     static_cast<U128>(n));
}

// ---- First stage ------------------------------------------------------------------------------
// About 2^-78 instead of 2^-103, with single 64-bit multiplications, bigger tables and one
// reduction step for ln x away from 1, so that each step waits on fewer before it: it decides the
// rounding of all but about one result in 2^13 (e^x) to 2^16 (ln x) and hands the rest to the
// 128-bit stage below.

// v as an arbitrary 64-bit number: taken from the top of a 128-bit value, it would otherwise be
// multiplied as a 128-bit one, with three multiplications instead of one.
[[gnu::always_inline]] inline std::int64_t Opaque(std::int64_t v) {
    asm("" : "+r"(v));
    return v;
}

// a * b / 2^shift rounded down, for a product that fits 64 bits after the shift.
[[gnu::always_inline]] inline std::int64_t MulShift(std::int64_t a, std::int64_t b, int shift) {
    return static_cast<std::int64_t>(Imul(a, b) >> shift);
}

// k c for a 128-bit constant c = high 2^64 + low and |k high| < 2^63: the low half taken as a
// signed number (and high one more when it is negative), so that both products are single
// signed multiplications, exactly.
[[gnu::always_inline]] inline I128 MulSmall(std::int64_t k, const Word128& c) {
    const std::int64_t low = static_cast<std::int64_t>(c.lo);
    const std::int64_t high = static_cast<std::int64_t>(c.hi) + (low < 0 ? 1 : 0);
    return (I128{k * high} << 64) + Imul(k, low);
}

// a << shift for shift < 64, with single-register shifts: the double-register shift by a variable
// count is several times slower, and the generic 128-bit shift adds a test for 64 and more.
[[gnu::always_inline]] inline U128 ShiftLeftBelow64(U128 a, int shift) {
    const std::uint64_t hi = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t lo = static_cast<std::uint64_t>(a);
    return (U128{(hi << shift) | ((lo >> 1) >> (63 - shift))} << 64) | (lo << shift);
}

// high:low += b_high:b_low and -=, as two instructions: written with __int128 from 64-bit halves,
// the compiler assembles the halves in memory.
[[gnu::always_inline]] inline void Add128(std::uint64_t& high, std::uint64_t& low,
                                          std::uint64_t b_high, std::uint64_t b_low) {
    asm("addq %[b_low], %[low]\n\tadcq %[b_high], %[high]"
        : [low] "+&r"(low), [high] "+r"(high)
        : [b_low] "rme"(b_low), [b_high] "rme"(b_high)
        : "cc");
}
[[gnu::always_inline]] inline void Sub128(std::uint64_t& high, std::uint64_t& low,
                                          std::uint64_t b_high, std::uint64_t b_low) {
    asm("subq %[b_low], %[low]\n\tsbbq %[b_high], %[high]"
        : [low] "+&r"(low), [high] "+r"(high)
        : [b_low] "rm"(b_low), [b_high] "rm"(b_high)
        : "cc");
}

[[gnu::always_inline]] inline void Double128(std::uint64_t& high, std::uint64_t& low) {
    asm("addq %[low], %[low]\n\tadcq %[high], %[high]"
        : [low] "+r"(low), [high] "+r"(high)
        :
        : "cc");
}

// An extended number by its two fields, kept in integer registers until it is stored.
struct Fields {
    unsigned sign_field;
    std::uint64_t significand;
};

// Rounds a 2^(binade - 127), a in [2^127, 2^128) and within error units of the exact magnitude, to
// the nearest extended number of exponent field `field` in [1, 0x7FFD] (or the next one up when
// the rounding carries). False when a midpoint lies within the error.
[[gnu::always_inline]] inline bool RoundNormalFields(std::uint64_t high, std::uint64_t low,
                                                     unsigned sign_field, std::uint64_t error,
                                                     Fields& out) {
    std::uint64_t significand = high;
    // The dropped bits less the midpoint, as a signed number: one comparison tests both sides.
    if (low + (kIntegerBit + error) <= 2 * error) {
        return false;
    }
    significand += low >> 63;  // never a tie: its distance is 0
    if (significand == 0) [[unlikely]] {
        significand = kIntegerBit;
        ++sign_field;
    }
    out = {sign_field, significand};
    return true;
}

// 2^-48 <= |x| < 2^13, a normal number: e^x lies in [2^-11819, 2^11819], well inside the normal
// range. Nearer 0 or further out the second stage takes over.
[[gnu::always_inline]] inline bool InExpFirstStageRange(const Extended& in, int e) {
    return static_cast<unsigned>(e + 48) <= 60u && (in.significand & kIntegerBit) != 0;
}

// Error of the first stage's e^x in units of 2^-127 of the normalised significand (derived below).
constexpr std::uint64_t kExpFirstErrorUnits = std::uint64_t{1} << 51;

// T_j and D_j 2^112 side by side, so that one cache line and one address serve both. D_j's high
// half carries 2^48 besides its sign: shifted into 1 + p below it is the 1, and it leaves R alone.
struct ExpStep {
    std::uint64_t t;
    std::uint64_t d_low;
    std::uint64_t d_high;
};
inline constexpr auto kExpSteps = [] {
    struct Steps {
        ExpStep step[256];
    } steps{};
    for (int j = 0; j < 256; ++j) {
        const std::int64_t d = kExp256Log[j];
        steps.step[j] = {kExp256Mul[j], static_cast<std::uint64_t>(d),
                         (d < 0 ? ~std::uint64_t{0} : 0) + (std::uint64_t{1} << 48)};
    }
    return steps;
}();

// round(2^scale / n).
constexpr std::int64_t Reciprocal(std::int64_t n, int scale) {
    return static_cast<std::int64_t>(((U128{1} << scale) + static_cast<U128>(n / 2)) /
                                     static_cast<U128>(n));
}

// e^x = 2^q 2^(j/256) e^r, k = 256 q + j = round(x 256/ln 2), |r| <= (1/2 + 2^-36.6) ln 2/256,
// and 2^(j/256) = T_j e^D_j with T_j of 64 bits and |D_j| < 2^-64. False when the rounding is
// open. The 128-bit sums are written as 64-bit halves with
// their carries: as __int128 the compiler keeps some of them in memory.
[[gnu::always_inline]] inline bool ExpFirstStageFields(std::uint64_t m, int e, bool negative,
                                                       Fields& out) {
    // x 2^112 = m 2^(e + 49), the shift 1 to 61 written out so that it needs no test for 64, and
    // for x < 0 complemented by all ones s: -|x| 2^112 - 1, 2^-112 off.
    const int shift = e + 49;
    const std::uint64_t s = std::uint64_t{0} - static_cast<std::uint64_t>(negative);
    const std::uint64_t x_high = (m >> (64 - shift)) ^ s;  // floor(x 2^48), or 1 below
    const std::uint64_t x_low = (m << shift) ^ s;
    // k from x 2^48 less at most 2 (below 2^61 in magnitude) times 256/ln 2 2^54, of which the
    // low half is left out: x 256/ln 2 2^38 less at most 2^-37.47 (x's two units) + 2^-41 (the
    // multiplier) + 2^-38 (the product's floor) units of k, below 2^-36.6. Where k rounds only
    // moves r within that, not r's exactness.
    const std::int64_t x48 = Opaque(static_cast<std::int64_t>(x_high));
    const std::int64_t k_scaled = static_cast<std::int64_t>(Imul(x48, kExpInv256Q54) >> 64);
    const std::int64_t k = (k_scaled + (std::int64_t{1} << 37)) >> 38;  // |k| < 2^21.53
    const unsigned j = static_cast<unsigned>(k) & 255u;
    // r + D_j at 2^112: ln 2/256 2^112 (below 2^103.5) 2^-113 off per unit of |k|, 2^-90.5 in
    // all, D_j's table value 2^-113 off and x 2^-112. The table load waits only on k, as the
    // product. The high half carries 2^48 more (see ExpStep).
    // k times the constant as in MulSmall, its low half taken as a signed number.
    const std::int64_t c_low = static_cast<std::int64_t>(kLn2Over256Q112.lo);
    const std::int64_t c_high = static_cast<std::int64_t>(kLn2Over256Q112.hi) + (c_low < 0 ? 1 : 0);
    const U128 kc_product = static_cast<U128>(Imul(k, c_low));
    const std::uint64_t kc_low = static_cast<std::uint64_t>(kc_product);
    const std::uint64_t kc_high =
        static_cast<std::uint64_t>(kc_product >> 64) + static_cast<std::uint64_t>(k * c_high);
    const ExpStep& step = kExpSteps.step[j];
    std::uint64_t r_high = x_high, r_low = x_low;
    Sub128(r_high, r_low, kc_high, kc_low);
    Add128(r_high, r_low, step.d_high, step.d_low);

    // e^(r + D_j) - 1 = r + r^2/2 + r^3 Q(r) for r now r + D_j, Q = 1/6 + r/24 + r^2/120 +
    // r^3/720, |r| < 2^-9.528 + 2^-64 < 2^-9.52, in 64-bit steps from R = r 2^72 floored
    // (2^-72 off) but for the exact linear term, the two others summed at 2^81:
    //  - r^2/2 2^81 as the high half of R^2: (r + R) (r - R)/2 below |r| 2^-72 = 2^-81.52 off,
    //    and the floor 2^-81;
    //  - r^3 2^88 from R (3 r^2 2^-72), r^2 2^80 (floored, times |r|) and its own floor, 2^-87
    //    off, times Q < 0.168;
    //  - Q at 2^57, its second half at 2^41, each product's scale chosen so that it needs no
    //    shift: coefficients 2^-58, 2^-50 |r| and (2^-42 + 2^-34 |r|) r^2 off, the floors 2^-57,
    //    2^-41 r^2 and 2^-57, below 2^-55.4 in all, times |r^3| < 2^-28.56; the product's floor
    //    2^-81;
    //  - the terms left out, r^7/7! (1 + r) < 2^-78.94.
    // With r's 2^-90.5 and the floor at 2^-127, below 2^-78.19.
    const std::int64_t big_r = static_cast<std::int64_t>((r_low >> 40) | (r_high << 24));
    const std::int64_t r2 = Opaque(static_cast<std::int64_t>(Imul(big_r, big_r) >> 64));  // 2^80
    const std::int64_t q_low = Reciprocal(6, 57) + MulShift(Reciprocal(24, 49), big_r, 64);
    const std::int64_t q_high = Reciprocal(120, 41) + MulShift(Reciprocal(720, 33), big_r, 64);
    const std::int64_t q = Opaque(q_low + MulShift(Opaque(q_high), r2, 64));  // Q 2^57
    const std::int64_t r3 = Opaque(MulShift(r2, big_r, 64));                  // r^3 2^88
    const std::int64_t rest = r2 + MulShift(r3, q, 64);  // (r^2/2 + r^3 Q) 2^81
    // 1 + p at 2^127: r shifted up, its 2^48 now the 1, and the rest added; p's sign cannot
    // carry out of the high half.
    std::uint64_t one_plus_p_high = (r_high << 15) | (r_low >> 49), p_low = r_low << 15;
    Add128(one_plus_p_high, p_low, static_cast<std::uint64_t>(rest >> 18),
           static_cast<std::uint64_t>(rest) << 46);

    // T_j (1 + p) 2^126, at most 1 below, in [2^125.99, 2^127): T_j < 2, so the error is below
    // 2 2^-78.19 2^126 + 1 < 2^48.82 units, 2^50.82 after normalising. Below 2^126 only for j = 0
    // and p < 0: a shift of one bit but there, and no variable shift.
    const std::uint64_t t = step.t;
    const U128 upper = U128{t} * one_plus_p_high;
    std::uint64_t a_high = static_cast<std::uint64_t>(upper >> 64);
    std::uint64_t a_low = static_cast<std::uint64_t>(upper);
    Add128(a_high, a_low, 0, static_cast<std::uint64_t>((U128{t} * p_low) >> 64));
    int field = static_cast<int>(k >> 8) + kBias;  // in [4564, 28202]: no test for the range
    if (a_high < (std::uint64_t{1} << 62)) [[unlikely]] {
        Double128(a_high, a_low);
        --field;
    }
    Double128(a_high, a_low);
    return RoundNormalFields(a_high, a_low, static_cast<unsigned>(field), kExpFirstErrorUnits, out);
}

[[gnu::always_inline]] inline bool ExpFirstStage(std::uint64_t m, int e, bool negative,
                                                 long double& out) {
    Fields f;
    if (!ExpFirstStageFields(m, e, negative, f)) {
        return false;
    }
    out = Encode(f.sign_field, f.significand);
    return true;
}

// Error of the first stage's ln x for 0.7 < x < 1.42 in units of 2^-127 (derived below).
constexpr std::uint64_t kLnBesideOneErrorUnits = std::uint64_t{1} << 35;

// ln x = ln(1/c1) + ln(1/c2) + ln(1 + z) for 0.7 < x < 1.42 (ex = 0 below) with the second stage's
// two exact reduction steps, which leave |ln x| >= 2^-15.1 without losing relative precision. Not
// for x next to 1, where c1 c2 = 1: the second stage keeps ln x's relative precision there.
[[gnu::noinline]] inline bool LnBesideOne(std::uint64_t m, Fields& out) {
    const unsigned i1 = static_cast<unsigned>(m >> 56) & 127u;
    const U128 p1 = U128{m} * kLnCoarseMul[i1];  // y c1 2^73
    const int i2 = static_cast<int>((p1 + (U128{1} << 58)) >> 59) - 16384;
    if ((i1 == 0 || i1 == 127) && i2 == 0) {
        return false;
    }
    const U128 p2 = p1 * kLnFineMul[i2 + 128];  // y c1 c2 2^91
    const I128 z91 = static_cast<I128>(p2 - (U128{1} << 91));

    // ln(1 + z) = z - z^2/2 + z^3 H(z), H = 1/3 - z/4 + z^2/5 - z^3/6, |z| < 2^-14.9, z exact but
    // in 64-bit steps from Z = z 2^77 rounded (2^-78 off):
    //  - z^2/2 from Z^2: |z| 2^-78 = 2^-92.9 off;
    //  - z^3 2^103 from Z, z^2 2^90 (floored) and its own floor, 2^-102.6 off, times H < 0.334;
    //  - H: coefficients 2^-65 and floors 2^-64 off, 2^-62.5 in all, times |z^3| < 2^-44.7;
    //  - the terms left out, |z|^7/7 (1 + 2|z|) < 2^-107.
    // With the tables' 2^-128 and the floors at 2^-127: below 2^-92.8, 2^34.2 units of 2^-127,
    // which the normalising shift of at most 16 multiplies.
    const std::int64_t big_z = Opaque(static_cast<std::int64_t>((z91 + (1 << 13)) >> 14));
    const I128 square = Imul(big_z, big_z);                                   // z^2 2^154
    const std::int64_t z2 = Opaque(static_cast<std::int64_t>(square >> 64));  // z^2 2^90
    const std::int64_t low = Coefficient64(3) - (big_z >> 15);
    const std::int64_t high = Coefficient64(5) - MulShift(Coefficient64(6), big_z, 77);
    const std::int64_t h = Opaque(low + MulShift(Opaque(high), z2, 90));  // H 2^64
    const std::int64_t z3 = Opaque(MulShift(z2, big_z, 64));              // z^3 2^103
    const I128 sum = GetSigned(kLnCoarseLog[i1]) + GetSigned(kLnFineLog[i2 + 128]) + (z91 << 36) -
                     (square >> 28) + (Imul(z3, h) >> 40);
    const bool negative = sum < 0;
    U128 a = static_cast<U128>(negative ? -sum : sum);
    const int zeros = __builtin_clzll(static_cast<std::uint64_t>(a >> 64));  // |sum| >= 2^111.9
    a = ShiftLeftBelow64(a, zeros);
    return RoundNormalFields(static_cast<std::uint64_t>(a >> 64), static_cast<std::uint64_t>(a),
                             (negative ? 0x8000u : 0u) | static_cast<unsigned>(kBias - zeros),
                             kLnBesideOneErrorUnits << zeros, out);
}

// Positive normal numbers; the second stage takes the rest.
[[gnu::always_inline]] inline bool InLnFirstStageRange(const Extended& in) {
    return in.sign_exponent - 1u < kExponentMask - 1u && (in.significand & kIntegerBit) != 0;
}

// The first stage's reduction step for ln x by y's top 8 bits: the multiplier C/2^16 taken to
// 2^34 more, so that the product is (1 + z) 2^113, and -ln(C/2^16) 2^113 (less ln 2 from index
// 106 on) less 2^41, side by side in one entry.
struct LnStep {
    std::uint64_t multiplier;
    std::uint64_t log_high;
    std::uint64_t log_low;
};
inline constexpr auto kLnSteps = [] {
    struct Steps {
        LnStep step[256];
    } steps{};
    for (int i = 0; i < 256; ++i) {
        const U128 log = Get(kLn256Log[i]) - (U128{1} << 41);
        steps.step[i] = {std::uint64_t{kLn256Mul[i]} << 34, static_cast<std::uint64_t>(log >> 64),
                         static_cast<std::uint64_t>(log)};
    }
    return steps;
}();

// Error of the first stage's ln x away from 1 in units of 2^-113 (derived below).
constexpr std::uint64_t kLnFirstErrorUnits = std::uint64_t{1} << 33;

// ln x = ex ln 2 + ln(1/c) + ln(1 + z) with one exact reduction step: x = 2^e y, y = m/2^63, c
// from y's top 8 bits, ex = e + 1 from y >= sqrt 2 on, so that |ln x| >= 0.3466 when ex != 0;
// LnBesideOne takes ex = 0.
// The exponent ex of the reduction for x = 2^e m/2^63: 0 for 0.7 < x < 1.42.
[[gnu::always_inline]] inline int LnExponent(std::uint64_t m, int e) {
    return e + ((static_cast<unsigned>(m >> 55) & 255u) >= 106 ? 1 : 0);
}

// LnFirstStageFields for ex != 0.
[[gnu::always_inline]] inline bool LnAwayFromOneFields(std::uint64_t m, int ex, Fields& out) {
    const unsigned i = static_cast<unsigned>(m >> 55) & 255u;
    const LnStep& step = kLnSteps.step[i];
    // (1 + z) 2^113, exact, and z 2^113 + 2^41 from it, so that Z below is z 2^71 rounded.
    const U128 product = U128{m} * step.multiplier;
    std::uint64_t z_high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t z_low = static_cast<std::uint64_t>(product);
    Add128(z_high, z_low, std::uint64_t{0} - (std::uint64_t{1} << 49), std::uint64_t{1} << 41);

    // ln(1 + z) = z - z^2/2 + z^3 H(z), H = 1/3 - z/4 + z^2/5 - z^3/6 + z^4/7 - z^5/8,
    // |z| < 2^-9 + 2^-16 < 2^-8.99, z exact but in 64-bit steps from Z = z 2^71 rounded, 2^-72
    // off:
    //  - z^2/2 from Z^2: |z| 2^-72 = 2^-81 off;
    //  - z^3 2^85 from Z, z^2 2^78 (floored) and its own floor, 2^-84.6 off, times H < 0.336;
    //  - H: 2^-62.1 off (below), times |z^3| < 2^-26.97;
    //  - the terms left out, |z|^9/9 (1 + 2|z|) < 2^-84.1.
    // With the table's 2^-114, ln 2 2^-114 off per unit of |ex| < 2^14.01 and the floors at 2^-113:
    // below 2^-80.8, 2^32.2 units of 2^-113.
    const std::int64_t big_z = Opaque(static_cast<std::int64_t>((z_low >> 42) | (z_high << 22)));
    const I128 square = Imul(big_z, big_z);                                   // z^2 2^142
    const std::int64_t z2 = Opaque(static_cast<std::int64_t>(square >> 64));  // z^2 2^78
    const std::int64_t z4 = Opaque(MulShift(z2, z2, 64));                     // z^4 2^92
    // H's three parts at 2^64, 2^50 and 2^36, so that no product needs a shift: the coefficients
    // 2^-65, 2^-51, 2^-44 |z| and 2^-37 off, the floors 2^-64, 2^-50 and 2^-36, times 1, z^2 and
    // z^4; the products' floors 2^-64 each: 2^-62.1 in all.
    const std::int64_t low = Coefficient64(3) - (big_z >> 9);
    const std::int64_t middle = Reciprocal(5, 50) - MulShift(Reciprocal(6, 43), big_z, 64);
    const std::int64_t high = Reciprocal(7, 36) - (big_z >> 38);
    const std::int64_t h =
        Opaque(low + MulShift(Opaque(middle), z2, 64) + MulShift(Opaque(high), z4, 64));  // H 2^64
    const std::int64_t z3 = Opaque(MulShift(z2, big_z, 64));  // z^3 2^85

    // ex ln 2 + ln(1/c) + z - z^2/2 + z^3 H at 2^113, ln 2 2^113 below 2^112.5; the table entry
    // less the 2^41 that z carries. Its sign is ex's: |ln x| >= 0.3466 when ex != 0.
    const U128 ln2_part = static_cast<U128>(MulSmall(ex, kLn2Q113));
    std::uint64_t t_high = static_cast<std::uint64_t>(ln2_part >> 64);
    std::uint64_t t_low = static_cast<std::uint64_t>(ln2_part);
    Add128(t_high, t_low, step.log_high, step.log_low);
    Add128(t_high, t_low, z_high, z_low);
    const U128 square_part = static_cast<U128>(square >> 30);
    Sub128(t_high, t_low, static_cast<std::uint64_t>(square_part >> 64),
           static_cast<std::uint64_t>(square_part));
    const U128 cube_part = static_cast<U128>(Imul(z3, h) >> 36);
    Add128(t_high, t_low, static_cast<std::uint64_t>(cube_part >> 64),
           static_cast<std::uint64_t>(cube_part));

    const std::uint64_t s = static_cast<std::uint64_t>(static_cast<std::int64_t>(ex) >> 31);
    t_high ^= s;
    t_low ^= s;
    Sub128(t_high, t_low, s, s);                // |total|
    const int zeros = __builtin_clzll(t_high);  // |total| >= 2^111.4
    const std::uint64_t a_high = (t_high << zeros) | ((t_low >> 1) >> (63 - zeros));
    const std::uint64_t a_low = t_low << zeros;
    return RoundNormalFields(
        a_high, a_low,
        (static_cast<unsigned>(s) & 0x8000u) | static_cast<unsigned>(14 - zeros + kBias),
        kLnFirstErrorUnits << zeros, out);
}

[[gnu::always_inline]] inline bool LnFirstStageFields(std::uint64_t m, int e, Fields& out) {
    const int ex = LnExponent(m, e);
    if (ex == 0) [[unlikely]] {
        return LnBesideOne(m, out);
    }
    return LnAwayFromOneFields(m, ex, out);
}

[[gnu::always_inline]] inline bool LnFirstStage(std::uint64_t m, int e, long double& out) {
    Fields f;
    if (!LnFirstStageFields(m, e, f)) {
        return false;
    }
    out = Encode(f.sign_field, f.significand);
    return true;
}

// The whole first stage of e^x: true with the correctly rounded result, false when x is outside
// its range or the rounding is open.
[[gnu::always_inline]] inline bool TryExp(long double x, long double& result) {
    const Extended in = ToBits(x);
    const int e = static_cast<int>(in.sign_exponent & kExponentMask) - kBias;
    return InExpFirstStageRange(in, e) &&
           ExpFirstStage(in.significand, e, (in.sign_exponent & 0x8000u) != 0, result);
}

// The whole first stage of ln x, as TryExp.
[[gnu::always_inline]] inline bool TryLn(long double x, long double& result) {
    const Extended in = ToBits(x);
    return InLnFirstStageRange(in) &&
           LnFirstStage(in.significand, static_cast<int>(in.sign_exponent) - kBias, result);
}

}  // namespace first_stage
}  // namespace kelvarin::xmath
