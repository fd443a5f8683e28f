#pragma once

// The first stages of e^x and ln x for several arguments at once, in double-double arithmetic on
// vectors of W lanes, for the batches. Included only by the files of the paths (avx2_path.cpp,
// avx512_path.cpp), each compiled for its instruction set with -ffp-contract=off: the exact
// sums and products below rely on every operation being rounded once, as written. Everything is
// in an unnamed namespace so that no copy compiled for one path can stand in for another's.
//
// Each lane returns its result only when its error bound, derived beside the code, cannot
// straddle a rounding midpoint; the other lanes go on to the scalar stages. The caller runs these
// with the rounding mode set to nearest and puts the status flags back afterwards.
//
// Notation: fl(a) is a rounded to nearest, TwoSum and TwoProduct give a sum or product exactly as
// a rounded head and its error, u = 2^-53.

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

namespace kelvarin::xmath::vector_stage {
namespace {

struct Word128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

#include "xmath/xmath_tables.inc"

using U128 = unsigned __int128;
using I128 = __int128;

constexpr double Pow2(int n) {
    double p = 1.0;
    for (; n > 0; --n) {
        p *= 2.0;
    }
    for (; n < 0; ++n) {
        p *= 0.5;
    }
    return p;
}

constexpr U128 Get(const Word128& w) {
    return (U128{w.hi} << 64) | w.lo;
}

// ln 2/256 = L1 + L2 + L3 from ln 2 2^128 (2^-129 off): L1 its top 30 bits, so that k L1 is exact
// for |k| < 2^23; L2 the next 53 and L3 the last 45, each exact.
constexpr U128 kLn2Bits = Get(kLn2Q128);  // ln 2/256 2^136
constexpr double kExpL1 =
    static_cast<double>(static_cast<std::uint64_t>(kLn2Bits >> 98)) * Pow2(-38);
constexpr double kExpL2 = static_cast<double>(static_cast<std::uint64_t>(kLn2Bits >> 45) &
                                              ((std::uint64_t{1} << 53) - 1)) *
                          Pow2(-91);
constexpr double kExpL3 =
    static_cast<double>(static_cast<std::uint64_t>(kLn2Bits) & ((std::uint64_t{1} << 45) - 1)) *
    Pow2(-136);
// 256/ln 2, rounded.
constexpr double kExpInvL = static_cast<double>(kExpInv256Q54) * Pow2(-54);

// ln 2 = N1 + N2 + N3 for ex ln 2: N1 its top 38 bits, so that ex N1 is exact for |ex| < 2^15,
// N2 the next 53 bits (ex N2 taken exactly by TwoProduct), N3 the remaining 37, each exact.
constexpr double kLnN1 =
    static_cast<double>(static_cast<std::uint64_t>(kLn2Bits >> 90)) * Pow2(-38);
constexpr double kLnN2 = static_cast<double>(static_cast<std::uint64_t>(kLn2Bits >> 37) &
                                             ((std::uint64_t{1} << 53) - 1)) *
                         Pow2(-91);
constexpr double kLnN3 =
    static_cast<double>(static_cast<std::uint64_t>(kLn2Bits) & ((std::uint64_t{1} << 37) - 1)) *
    Pow2(-128);

// 2^(j/256) = T_j e^D_j (first_stage.h) as a head and tail: the head T_j's top 53 bits, the tail
// fl(T_j's last 11 bits + T_j D_j); |2^(j/256) - head - tail| < 2^-104.9 (the tail's rounding
// 2^-105, D_j's table value 2^-113 and D_j^2/2).
struct ExpEntry {
    double head;
    double tail;
};
alignas(64) constexpr auto kExpTable = [] {
    struct Table {
        ExpEntry entry[256];
    } table{};
    for (int j = 0; j < 256; ++j) {
        const std::uint64_t t = kExp256Mul[j];
        const double head = static_cast<double>(t >> 11) * Pow2(-52);  // exact
        const double d = static_cast<double>(kExp256Log[j]) * Pow2(-112);
        table.entry[j] = {head, static_cast<double>(t & 2047) * Pow2(-63) + head * d};
    }
    return table;
}();

// The reduction step of ln x by y's top 8 fraction bits, as the scalar first stage's: c = C/2^16
// (exact) and -ln c, less ln 2 from index 106 on, as a head and tail from the table's 128 bits at
// 2^113 (2^-114 off): the head rounded, the tail the rest rounded, 2^-107.9 off in all.
struct LnEntry {
    double c;
    double head;
    double tail;
    double unused;
};
alignas(64) constexpr auto kLnTable = [] {
    struct Table {
        LnEntry entry[256];
    } table{};
    for (int i = 0; i < 256; ++i) {
        const I128 log = static_cast<I128>(Get(kLn256Log[i]));
        const double head_scaled = static_cast<double>(log);
        const I128 rest = log - static_cast<I128>(head_scaled);
        table.entry[i] = {static_cast<double>(kLn256Mul[i]) * Pow2(-16), head_scaled * Pow2(-113),
                          static_cast<double>(rest) * Pow2(-113), 0.0};
    }
    return table;
}();

// ---- Vector helpers ---------------------------------------------------------------------------

// K vectors side by side, with the vectors' own operators applied to each: a step of a lane's
// long chain of dependent operations then has K independent instructions, which the processor
// overlaps. (GCC's own wider vectors would do, but it splits their comparisons into scalars.)
template <class T, int K>
struct Multi {
    T part[K];
};

#define KELVARIN_MULTI_BINARY(op)                                                                \
    template <class T, int K>                                                                    \
    [[gnu::always_inline]] inline auto operator op(const Multi<T, K>& a, const Multi<T, K>& b) { \
        Multi<decltype(a.part[0] op b.part[0]), K> r;                                            \
        _Pragma("GCC unroll 8") for (int k = 0; k < K; ++k) {                                    \
            r.part[k] = a.part[k] op b.part[k];                                                  \
        }                                                                                        \
        return r;                                                                                \
    }                                                                                            \
    template <class T, int K, class S>                                                           \
    requires std::is_arithmetic_v<S>                                                             \
    [[gnu::always_inline]] inline auto operator op(const Multi<T, K>& a, S b) {                  \
        Multi<decltype(a.part[0] op b), K> r;                                                    \
        _Pragma("GCC unroll 8") for (int k = 0; k < K; ++k) {                                    \
            r.part[k] = a.part[k] op b;                                                          \
        }                                                                                        \
        return r;                                                                                \
    }                                                                                            \
    template <class T, int K, class S>                                                           \
    requires std::is_arithmetic_v<S>                                                             \
    [[gnu::always_inline]] inline auto operator op(S a, const Multi<T, K>& b) {                  \
        Multi<decltype(a op b.part[0]), K> r;                                                    \
        _Pragma("GCC unroll 8") for (int k = 0; k < K; ++k) {                                    \
            r.part[k] = a op b.part[k];                                                          \
        }                                                                                        \
        return r;                                                                                \
    }
KELVARIN_MULTI_BINARY(+)
KELVARIN_MULTI_BINARY(-)
KELVARIN_MULTI_BINARY(*)
KELVARIN_MULTI_BINARY(&)
KELVARIN_MULTI_BINARY(|)
KELVARIN_MULTI_BINARY(^)
KELVARIN_MULTI_BINARY(<<)
KELVARIN_MULTI_BINARY(>>)
KELVARIN_MULTI_BINARY(<)
KELVARIN_MULTI_BINARY(<=)
KELVARIN_MULTI_BINARY(>)
KELVARIN_MULTI_BINARY(>=)
KELVARIN_MULTI_BINARY(!=)
KELVARIN_MULTI_BINARY(==)
#undef KELVARIN_MULTI_BINARY

template <class T, int K>
[[gnu::always_inline]] inline Multi<T, K> operator~(const Multi<T, K>& a) {
    Multi<T, K> r;
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
        r.part[k] = ~a.part[k];
    }
    return r;
}
template <class T, int K>
[[gnu::always_inline]] inline Multi<T, K>& operator&=(Multi<T, K>& a, const Multi<T, K>& b) {
    return a = a & b;
}

// A vector's bits as another type of the same size, part by part for Multi.
template <class To>
struct AsType {
    template <class From>
    [[gnu::always_inline]] static To Of(From v) {
        return reinterpret_cast<To>(v);
    }
};
template <class T, int K>
struct AsType<Multi<T, K>> {
    template <class From>
    [[gnu::always_inline]] static Multi<T, K> Of(const Multi<From, K>& v) {
        Multi<T, K> r;
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            r.part[k] = reinterpret_cast<T>(v.part[k]);
        }
        return r;
    }
};
template <class To, class From>
[[gnu::always_inline]] inline To As(const From& v) {
    return AsType<To>::Of(v);
}

// Isa gives the lanes' types D (double), I (signed) and U (unsigned 64-bit) and the operations
// that need its instructions: Add, Sub, Mul and Fma each rounded once to nearest, whatever the
// rounding mode where the instruction set allows (then they raise no flag either), Floor, the
// gathers, Load and Store.

// The lanes' doubles, with their arithmetic the Isa's.
template <class Isa>
struct Real {
    typename Isa::D v;

    [[gnu::always_inline]] static Real Of(double a) { return {typename Isa::D{} + a}; }
    [[gnu::always_inline]] friend Real operator+(Real a, Real b) { return {Isa::Add(a.v, b.v)}; }
    [[gnu::always_inline]] friend Real operator-(Real a, Real b) { return {Isa::Sub(a.v, b.v)}; }
    [[gnu::always_inline]] friend Real operator*(Real a, Real b) { return {Isa::Mul(a.v, b.v)}; }
    [[gnu::always_inline]] friend Real operator+(Real a, double b) { return a + Of(b); }
    [[gnu::always_inline]] friend Real operator-(Real a, double b) { return a - Of(b); }
    [[gnu::always_inline]] friend Real operator*(Real a, double b) { return a * Of(b); }
    [[gnu::always_inline]] friend Real operator*(double a, Real b) { return Of(a) * b; }
    // The sign bit flipped, exactly and without an operation that could raise a flag.
    [[gnu::always_inline]] friend Real operator-(Real a) {
        return {As<typename Isa::D>(As<typename Isa::U>(a.v) ^ (std::uint64_t{1} << 63))};
    }
};

template <class Isa>
[[gnu::always_inline]] inline Real<Isa> Fma(Real<Isa> a, Real<Isa> b, Real<Isa> c) {
    return {Isa::Fma(a.v, b.v, c.v)};
}
template <class Isa>
[[gnu::always_inline]] inline Real<Isa> Fma(Real<Isa> a, double b, Real<Isa> c) {
    return Fma(a, Real<Isa>::Of(b), c);
}
template <class Isa>
[[gnu::always_inline]] inline Real<Isa> Fma(Real<Isa> a, Real<Isa> b, double c) {
    return Fma(a, b, Real<Isa>::Of(c));
}

template <class Isa>
struct Ops {
    using R = Real<Isa>;
    using I = typename Isa::I;
    using U = typename Isa::U;

    struct Pair {
        R head;
        R tail;
    };

    [[gnu::always_inline]] static U Bits(R a) { return As<U>(a.v); }
    [[gnu::always_inline]] static R Double(U a) { return {As<typename Isa::D>(a)}; }
    [[gnu::always_inline]] static U Broadcast(std::uint64_t v) { return U{} + v; }
    // m ? a : b for masks of all ones or zeros.
    [[gnu::always_inline]] static U Select(I m, U a, U b) {
        return (a & As<U>(m)) | (b & ~As<U>(m));
    }
    // Where the lanes are below zero (none is a NaN).
    [[gnu::always_inline]] static I Negative(R a) { return As<I>(Bits(a)) < 0; }
    // a > b for numbers that are not NaNs.
    [[gnu::always_inline]] static I Greater(R a, R b) { return As<I>(a.v > b.v); }
    // a + b exactly as head + tail (6 operations, any order of magnitudes).
    [[gnu::always_inline]] static Pair TwoSum(R a, R b) {
        const R s = a + b;
        const R bb = s - a;
        return {s, (a - (s - bb)) + (b - bb)};
    }
    // a b exactly as head + tail.
    [[gnu::always_inline]] static Pair TwoProduct(R a, R b) {
        const R p = a * b;
        return {p, Fma(a, b, -p)};
    }
    [[gnu::always_inline]] static Pair TwoProduct(R a, double b) { return TwoProduct(a, R::Of(b)); }
    // A double of the small integer v (|v| < 2^51), exactly.
    [[gnu::always_inline]] static R FromInteger(I v) {
        return Double(Bits(R::Of(0x1.8p52)) + As<U>(v)) - 0x1.8p52;
    }
    // The integer v of a double holding one, |v| < 2^51.
    [[gnu::always_inline]] static I ToInteger(R v) {
        return As<I>(Bits(v + 0x1.8p52) - Bits(R::Of(0x1.8p52)));
    }
};

constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kDoubleOne = 0x3FF0000000000000;
constexpr std::uint64_t kTwo52 = 0x4330000000000000;

// Rounds a positive head + tail, both exact, to a 64-bit significand at the scale 2^(63 - E) of
// the head's binade E; decided only where the rounding lies more than `error` units of the last
// place from a midpoint and the value keeps the head's binade (otherwise the lane is left open).
// The head is a double: its significand times 2^11 is the integer part's top bits, and the tail
// times 2^(63 - E), below 2^13 in magnitude, is split exactly into floor and fraction.
template <class Isa>
[[gnu::always_inline]] inline void RoundHeadTail(Real<Isa> head, Real<Isa> tail, Real<Isa> scale,
                                                 Real<Isa> error, typename Isa::U& significand,
                                                 typename Isa::I& decided) {
    using O = Ops<Isa>;
    using R = Real<Isa>;
    using U = typename Isa::U;
    const U bits = O::Bits(head);
    const U top = ((bits & kMantissa) | (std::uint64_t{1} << 52)) << 11;
    const R g = tail * scale;
    const R floor{Isa::Floor(g.v)};
    const R fraction = g - floor;  // exact: 0 <= fraction < 1
    const U a = top + As<U>(O::ToInteger(floor));
    const R off = fraction - 0.5;  // exact
    decided = (As<typename Isa::I>(a) < 0) & (O::Greater(off, error) | O::Greater(-off, error));
    significand = a - As<U>(O::Greater(off, R::Of(0.0)));  // + 1 above the midpoint
}

// K vectors of Base as one Isa of K times its lanes.
template <class Base, int K>
struct Wide {
    static constexpr int kWidth = Base::kWidth * K;
    using BD = typename Base::D;
    using BI = typename Base::I;
    using BU = typename Base::U;
    using D = Multi<BD, K>;
    using I = Multi<BI, K>;
    using U = Multi<BU, K>;

    template <class F>
    [[gnu::always_inline]] static D Each(F f) {
        D r;
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            r.part[k] = f(k);
        }
        return r;
    }
    [[gnu::always_inline]] static D Add(D a, D b) {
        return Each([&](int k) { return Base::Add(a.part[k], b.part[k]); });
    }
    [[gnu::always_inline]] static D Sub(D a, D b) {
        return Each([&](int k) { return Base::Sub(a.part[k], b.part[k]); });
    }
    [[gnu::always_inline]] static D Mul(D a, D b) {
        return Each([&](int k) { return Base::Mul(a.part[k], b.part[k]); });
    }
    [[gnu::always_inline]] static D Fma(D a, D b, D c) {
        return Each([&](int k) { return Base::Fma(a.part[k], b.part[k], c.part[k]); });
    }
    [[gnu::always_inline]] static D Floor(D a) {
        return Each([&](int k) { return Base::Floor(a.part[k]); });
    }
    [[gnu::always_inline]] static D GatherPair(const double* base, I index, int offset) {
        return Each([&](int k) { return Base::GatherPair(base, index.part[k], offset); });
    }
    [[gnu::always_inline]] static D GatherQuad(const double* base, I index, int offset) {
        return Each([&](int k) { return Base::GatherQuad(base, index.part[k], offset); });
    }
    [[gnu::always_inline]] static void Load(const long double* x, int n, U& m, U& se) {
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            const int left = n - k * Base::kWidth;
            Base::Load(x + k * Base::kWidth,
                       left < 0 ? 0 : (left > Base::kWidth ? Base::kWidth : left), m.part[k],
                       se.part[k]);
        }
    }
    [[gnu::always_inline]] static unsigned Store(long double* out, int n, U significand, U field,
                                                 I decided) {
        unsigned lanes = 0;
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            lanes |= Base::Store(out + k * Base::kWidth, n, significand.part[k], field.part[k],
                                 decided.part[k])
                     << (k * Base::kWidth);
        }
        return lanes;
    }
};

// The lanes of `Lanes` (ExpLanes or LnLanes) for 1, 2 or 4 vectors of Base at a time, the fewest
// that hold n arguments.
template <class Base, template <class> class Lanes>
unsigned RunWide(const long double* x, long double* result, int n) {
    if (n <= Base::kWidth) {
        return Lanes<Base>::Run(x, result, n);
    }
    if constexpr (!Base::kSideBySide) {
        unsigned decided = 0;
        for (int start = 0; start < n; start += Base::kWidth) {
            const int count = n - start < Base::kWidth ? n - start : Base::kWidth;
            decided |= Lanes<Base>::Run(x + start, result + start, count) << start;
        }
        return decided;
    }
    if (n <= 2 * Base::kWidth) {
        return Lanes<Wide<Base, 2>>::Run(x, result, n);
    }
    return Lanes<Wide<Base, 4>>::Run(x, result, n);
}

// ---- e^x --------------------------------------------------------------------------------------

// Error of y below (absolute, y < 2): see ExpLanes.
constexpr double kExpError = 0x1p-80;

// e^x = 2^q 2^(j/256) e^r, k = 256 q + j = round(x 256/ln 2), for 2^-48 <= |x| < 2^13 as the
// scalar first stage. Returns the lanes decided (bit l for lane l of n), their results stored.
template <class Isa>
[[gnu::always_inline]] inline unsigned ExpLanesOf(const long double* x, long double* result,
                                                  int n) {
    using O = Ops<Isa>;
    using R = Real<Isa>;
    using I = typename Isa::I;
    using U = typename Isa::U;
    U m, se;
    Isa::Load(x, n, m, se);
    const I e = As<I>(se & 0x7FFF) - 16383;
    const I in_range = (As<U>(e + 48) <= std::uint64_t{60}) & (As<I>(m) < 0);
    // Lanes outside the range (and past n) compute e^1 as a harmless stand-in.
    const U ms = O::Select(in_range, m, O::Broadcast(std::uint64_t{1} << 63));
    const U es = O::Select(in_range, As<U>(e), O::Broadcast(std::uint64_t{0}));
    const U sign = (se >> 15) << 63;

    // x = x_hi + x_lo exactly: the top 53 bits of the significand and the last 11.
    const R x_hi = O::Double(sign | ((es + 1023) << 52) | ((ms >> 11) & kMantissa));
    const R low = O::Double((ms & 2047) | kTwo52) - 0x1p52;
    const R x_lo = O::Double(O::Bits(low * O::Double((es + (1023 - 63)) << 52)) | sign);

    // k = x_hi 256/ln 2 rounded to an integer by one FMA that adds 1.5 2^52 + 2^23 (the sum's last
    // place is 1): x_hi and the multiplier are 2^-52 and 2^-53 relative off, so x/L - k
    // (L = ln 2/256) lies within 1/2 + 2^21.53 3u < 1/2 + 2^-29.9, and |r| = |x - k L| < 2^-9.528.
    // The sum's low bits are k + 2^23, which gives j and q + 2^15 without signs.
    constexpr double kShift = 0x1.8p52 + 0x1p23;
    const R shifted = Fma<Isa>(x_hi, R::Of(kExpInvL), R::Of(kShift));
    const U kb = O::Bits(shifted) - O::Bits(R::Of(0x1.8p52));
    const R kd = shifted - kShift;  // exact
    const I j = As<I>(kb & 255);
    const U field = (kb >> 8) - std::uint64_t{32768 - 16383};

    // r = x - k (L1 + L2 + L3), as r_hi + r_lo:
    //  - k L1 is exact (22 bits by 30), and so is x_hi - k L1, which one FMA gives: both are
    //    multiples of x_hi's last place 2^(e-52) (k L1 one of 2^-38, e <= 12), and the
    //    difference, below |r| + |x_lo| + |k| 2^-38 < 2^-9.5, is below 2^(e+1) for e >= -10;
    //    for e < -10, k = 0;
    //  - TwoSum with x_lo, TwoProduct and TwoSum with k L2 are exact; their errors and k L3
    //    (below 2^-69.5, 2^-123 off) are below 2^-61.9 each, and their three sums 2^-115 off;
    //  - L1 + L2 + L3 is ln 2/256 within 2^-137, times |k| < 2^21.53.
    // In all r_hi + r_lo is r within 2^-112.5, |r_lo| <= 2^-63.
    const R ra = Fma<Isa>(-kd, kExpL1, x_hi);
    const typename O::Pair u = O::TwoSum(ra, x_lo);
    const typename O::Pair p2 = O::TwoProduct(kd, kExpL2);
    const typename O::Pair v = O::TwoSum(u.head, -p2.head);
    const R p3 = kd * kExpL3;
    const typename O::Pair r = O::TwoSum(v.head, ((u.tail + v.tail) - p2.tail) - p3);

    // e^r - 1 = r + r^2/2 + r^3 Q(r), Q(r) = 1/6 + r/24 + r^2/120 + r^3/720 + r^4/5040, as
    // p_hi + p_lo:
    //  - r^2/2 = r_hi^2/2 (TwoProduct, exact) + r_hi r_lo (2^-125.5 off) + r_lo^2/2 (< 2^-127);
    //  - r^3 Q from r_hi alone: r_lo moves it by r^2/2 |r_lo| < 2^-83.04;
    //  - Q(r_hi) by Horner: the last step's rounding 2^-56 and 1/6's 2^-55.6 (the earlier steps
    //    2^-67), 2^-52.2 relative as Q > 0.1664; r_hi^3 as fl(fl(r_hi^2) r_hi) and the product
    //    with Q add 3u: 2^-50.75 relative of |r^3 Q| < 2^-28.58 0.1669, 2^-81.9;
    //  - the terms left out, r^8/8! (1 + r) < 2^-91.5;
    //  - the TwoSums are exact and the four sums of the tail (each term below 2^-61.9) 2^-113.
    // In all |p - (e^r - 1)| < 2^-81.36.
    const typename O::Pair square = O::TwoProduct(r.head, r.head);
    R q = Fma<Isa>(R::Of(1.0 / 5040), r.head, R::Of(1.0 / 720));
    q = Fma<Isa>(q, r.head, R::Of(1.0 / 120));
    q = Fma<Isa>(q, r.head, R::Of(1.0 / 24));
    q = Fma<Isa>(q, r.head, R::Of(1.0 / 6));
    const R cubic = (square.head * r.head) * q;
    const typename O::Pair a = O::TwoSum(0.5 * square.head, cubic);
    const typename O::Pair p = O::TwoSum(r.head, a.head);
    const R p_lo = Fma<Isa>(r.head, r.tail, ((p.tail + a.tail) + r.tail) + 0.5 * square.tail);

    // y = 2^(j/256) (1 + p) as y_hi + y_lo, y in [0.9986, 1.9973]: T_hi p_hi by TwoProduct and
    // T_hi + its head by TwoSum, exact; the tail's sum (terms below 2^-51.2) 2^-103.3 off,
    // T_lo p_lo (< 2^-113.9) left out. With T's 2^-104.9 and r's 2^-112.5 (relative, as e^r's)
    // y is within 2 2^-81.35 (1 + 2^-22) + 2^-103.3 < 2^-80.34 of 2^-q e^x, rounded in the
    // binade E of y_hi (-1 only for j = 0 and p < 0) with the last place 2^(E-63).
    const R t_head{Isa::GatherPair(&kExpTable.entry[0].head, j, 0)};
    const R t_tail{Isa::GatherPair(&kExpTable.entry[0].head, j, 1)};
    const typename O::Pair tp = O::TwoProduct(t_head, p.head);
    const typename O::Pair y = O::TwoSum(t_head, tp.head);
    R w = Fma<Isa>(t_tail, p.head, tp.tail);
    w = Fma<Isa>(t_head, p_lo, w);
    w = w + t_tail;
    const R y_lo = y.tail + w;

    const U binade = O::Bits(y.head) >> 52;                     // 1022 or 1023
    const R scale = O::Double((2 * 1023 + 63 - binade) << 52);  // 2^(63 - E)
    U significand;
    I decided;
    RoundHeadTail<Isa>(y.head, y_lo, scale, scale * kExpError, significand, decided);
    decided &= in_range;
    return Isa::Store(result, n, significand, field + binade - 1023, decided);
}

// ---- ln x -------------------------------------------------------------------------------------

// ln x = ex ln 2 + ln(1/c) + ln(1 + z) for positive normal x but next to 1, with the scalar
// first stage's reduction: x = 2^e y, c from y's top 8 fraction bits, ex = e + 1 from
// y >= sqrt 2 on, so that |ln x| >= 0.3466 where ex != 0. With ex = 0 (0.7 < x < 1.42) the
// result keeps its relative precision but next to 1, x in [1 - 2^-9, 1 + 2^-8) (the first and
// last index), where the scalar stage's two-step reduction takes over: elsewhere |ln x| > 2^-9.
// Returns the lanes decided, as ExpLanes.
template <class Isa>
[[gnu::always_inline]] inline unsigned LnLanesOf(const long double* x, long double* result, int n) {
    using O = Ops<Isa>;
    using R = Real<Isa>;
    using I = typename Isa::I;
    using U = typename Isa::U;
    U m, se;
    Isa::Load(x, n, m, se);
    const I index = As<I>((m >> 55) & 255);
    // e + 1 from index 106 on: the comparison is -1 where true.
    const I e = As<I>(se) - 16383;
    const I ex = e - (index >= 106);
    const I next_to_one = ((e == 0) & (index == 0)) | ((e == -1) & (index == 255));
    const I in_range = ((se - 1) < std::uint64_t{0x7FFE}) & (As<I>(m) < 0) & ~next_to_one;
    // Lanes outside (and past n) compute ln 4 as a harmless stand-in.
    const U ms = O::Select(in_range, m, O::Broadcast(std::uint64_t{1} << 63));
    const I i = As<I>(O::Select(in_range, As<U>(index), O::Broadcast(std::uint64_t{0})));
    const R exd =
        O::FromInteger(As<I>(O::Select(in_range, As<U>(ex), O::Broadcast(std::uint64_t{2}))));

    // y = y_hi + y_lo exactly, and z = y c - 1 exactly as z_hi + z_lo but for fl's 2^-104 below:
    // y_hi c by TwoProduct, its head - 1 exact (it lies in [1 - 2^-9, 1 + 2^-9]), y_lo c exact
    // (11 bits by 16) and added to the product's error with one rounding, below 2^-51 in
    // magnitude. |z| < 2^-8.99, |z_lo| <= 2^-62.
    const R y_hi = O::Double(((ms >> 11) & kMantissa) | kDoubleOne);
    const R y_lo = (O::Double((ms & 2047) | kTwo52) - 0x1p52) * 0x1p-63;
    const R c{Isa::GatherQuad(&kLnTable.entry[0].c, i, 0)};
    const R t_head{Isa::GatherQuad(&kLnTable.entry[0].c, i, 1)};
    const R t_tail{Isa::GatherQuad(&kLnTable.entry[0].c, i, 2)};
    const typename O::Pair yc = O::TwoProduct(y_hi, c);
    const typename O::Pair z = O::TwoSum(yc.head - 1.0, Fma<Isa>(y_lo, c, yc.tail));

    // ln(1 + z) = ln(1 + z_hi) + z_lo (1 - z_hi + z_hi^2), the rest below 2^-88.97 (z_lo z_hi^3)
    // + 2^-125, and ln(1 + z_hi) = z_hi - z_hi^2/2 + z_hi^3/3 + z_hi^4 G(z_hi),
    // G = -1/4 + z/5 - z^2/6 + z^3/7 - z^4/8 + z^5/9, the terms left out below 2^-93:
    //  - z_hi^2 by TwoProduct, exact; z_hi^3 = s_hi z_hi (TwoProduct) + s_lo z_hi (< 2^-81,
    //    2^-134 off), times 1/3 = third_hi + third_lo: c_hi third_hi by TwoProduct, the rest
    //    below 2^-82 with roundings of 2^-133;
    //  - z^4 G: fl(s_hi^2) 3u and the product u off, G by Horner 2^-55 off (the last rounding,
    //    |G| > 0.2495) so 2^-53 relative: 2^-50.68 relative of |z^4 G| < 2^-37.96, 2^-88.64.
    // In all 2^-87.7 and the tail sum's roundings below.
    const typename O::Pair s = O::TwoProduct(z.head, z.head);
    const typename O::Pair cube = O::TwoProduct(s.head, z.head);
    constexpr double kThird = 1.0 / 3;
    constexpr double kThirdTail = (1.0 - 3 * static_cast<long double>(kThird)) / 3;
    const typename O::Pair third = O::TwoProduct(cube.head, kThird);
    const R third_rest =
        Fma<Isa>(cube.head, R::Of(kThirdTail), (cube.tail + s.tail * z.head) * kThird);
    R g = Fma<Isa>(R::Of(1.0 / 9), z.head, R::Of(-1.0 / 8));
    g = Fma<Isa>(g, z.head, R::Of(1.0 / 7));
    g = Fma<Isa>(g, z.head, R::Of(-1.0 / 6));
    g = Fma<Isa>(g, z.head, R::Of(1.0 / 5));
    g = Fma<Isa>(g, z.head, R::Of(-0.25));
    const R quartic = (s.head * s.head) * g;
    const R low_term = z.tail * Fma<Isa>(z.head, z.head - 1.0, R::Of(1.0));

    // ex ln 2 = ex N1 (exact) + ex N2 (TwoProduct) + fl(ex N3) (2^-115 off with N's 2^-129 for
    // |ex| < 2^14.01); the table 2^-107.9. The heads go through exact TwoSums. For |ln x| in
    // [2^E, 2^(E+1)), E >= -10, the heads stay below 2^(E+3) (|ex| ln 2 + 0.36 < |ln x| + 0.72
    // for ex != 0, |ln x| + 2|z| for ex = 0), so each of the thirteen tail terms is below
    // 2^(E-50) but z^4 G (below 2^-37.96): the partial sums below 2^(E-46.3), and 2^-37.9 in the
    // two sums after z^4 G, round by 2^(E-95.6) + 2^-89.9 in all.
    const R a1 = exd * kLnN1;
    const typename O::Pair a2 = O::TwoProduct(exd, kLnN2);
    const R a3 = exd * kLnN3;
    const typename O::Pair h1 = O::TwoSum(a1, t_head);
    const typename O::Pair h2 = O::TwoSum(h1.head, z.head);
    const typename O::Pair h3 = O::TwoSum(h2.head, a2.head);
    const typename O::Pair middle = O::TwoSum(-0.5 * s.head, third.head);
    const typename O::Pair h4 = O::TwoSum(h3.head, middle.head);
    R tail = h1.tail + h2.tail;
    tail = tail + h3.tail;
    tail = tail + h4.tail;
    tail = tail + middle.tail;
    tail = tail + a2.tail;
    tail = tail + a3;
    tail = tail + t_tail;
    tail = tail - 0.5 * s.tail;
    tail = tail + third.tail;
    tail = tail + third_rest;
    tail = tail + quartic;
    tail = tail + low_term;
    const typename O::Pair total = O::TwoSum(h4.head, tail);

    // |ln x| within 2^-87.7 + 2^-89.9 + 2^(E-95.6) < 2^-87.4 + 2^(E-95.6) of head + tail: in
    // units of the last place 2^(E-63), below 2^-87 2^(63-E) + 2^-32.
    const I negative = O::Negative(total.head);
    const U sign_bit = O::Broadcast(std::uint64_t{1} << 63);
    const R head = O::Double(O::Bits(total.head) & ~sign_bit);
    const R tail_abs = O::Double(O::Bits(total.tail) ^ (O::Bits(total.head) & sign_bit));
    const U exponent = O::Bits(head) >> 52;                       // E + 1023, E in [-10, 13]
    const R scale = O::Double((2 * 1023 + 63 - exponent) << 52);  // 2^(63 - E)
    const R error = Fma<Isa>(scale, R::Of(0x1p-87), R::Of(0x1p-32));
    U significand;
    I decided;
    RoundHeadTail<Isa>(head, tail_abs, scale, error, significand, decided);
    decided &= in_range;
    const U field = (exponent + std::uint64_t{16383 - 1023}) | (As<U>(negative) & 0x8000);
    return Isa::Store(result, n, significand, field, decided);
}

template <class Isa>
struct ExpLanes {
    [[gnu::noinline]] static unsigned Run(const long double* x, long double* result, int n) {
        return ExpLanesOf<Isa>(x, result, n);
    }
};
template <class Isa>
struct LnLanes {
    [[gnu::noinline]] static unsigned Run(const long double* x, long double* result, int n) {
        return LnLanesOf<Isa>(x, result, n);
    }
};

}  // namespace
}  // namespace kelvarin::xmath::vector_stage
