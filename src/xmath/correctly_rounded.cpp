#include "xmath/correctly_rounded.h"

#include "xmath/extended_bits.h"
#include "xmath/first_stage.h"
#include "xmath/paths.h"
#include "xmath/stages.h"

#include <gmp.h>
#include <mpfr.h>

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvarin {
namespace {

using namespace xmath::first_stage;

std::atomic<std::uint64_t> slow_path_calls{0};
std::atomic<std::uint64_t> second_stage_calls{0};

// Error bound of e^x and of ln x next to 1, in units of the last bit of a 128-bit significand in
// [2^127, 2^128): 2^28 units = 2^-100 relative, 4 times the bounds worked out at each evaluation,
// so the exact path runs for about one argument in 2^35. The rest of ln x has its own bound.
constexpr std::uint64_t kErrorUnits = std::uint64_t{1} << 28;

constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

using xmath::ToBits;

// The flags come from real x87 operations on volatile operands, so that no constant folding can
// drop them.
long double DefaultNaN() {
    volatile long double zero = 0.0L;
    return zero / zero;  // FE_INVALID, the processor's default NaN
}

long double MinusInfinityByZero() {
    volatile long double zero = 0.0L;
    return -1.0L / zero;  // FE_DIVBYZERO
}

long double Overflow() {
    volatile long double huge = LDBL_MAX;
    return huge * huge;  // FE_OVERFLOW, +inf
}

// NaN in, NaN out: a quiet NaN unchanged, a signalling one quieted with FE_INVALID. Encodings
// with exponent 0x7FFF and no integer bit are not numbers the processor accepts at all.
long double NaNOrInvalid(const Extended& e) {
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

// ---- Exact path -------------------------------------------------------------------------------

// MPFR keeps its exponent range, flags and constant caches per thread; the range is widened for
// the call and put back, and the caches go so that no thread leaves memory behind.
class MpfrScope {
  public:
    MpfrScope() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        std::fegetexceptflag(&flags_, FE_ALL_EXCEPT);
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
        mpfr_init2(x_, 64);
        mpfr_init2(y_, 64);
        slow_path_calls.fetch_add(1, std::memory_order_relaxed);
    }
    ~MpfrScope() {
        mpfr_clear(x_);
        mpfr_clear(y_);
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
        std::fesetexceptflag(&flags_, FE_ALL_EXCEPT);  // MPFR's own arithmetic raises nothing
    }
    MpfrScope(const MpfrScope&) = delete;
    MpfrScope& operator=(const MpfrScope&) = delete;

    // x = (-1)^negative * significand * 2^(e - 63), exactly.
    void SetArgument(std::uint64_t significand, int e, bool negative) {
        mpfr_set_ui_2exp(x_, significand, e - 63, MPFR_RNDN);
        if (negative) {
            mpfr_neg(x_, x_, MPFR_RNDN);
        }
    }
    mpfr_ptr x() { return x_; }
    mpfr_ptr y() { return y_; }

  private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
    std::fexcept_t flags_;
    mpfr_t x_;
    mpfr_t y_;
};

// y (nonzero, exactly representable) as an extended number; e is its binary exponent.
long double FromMpfr(mpfr_ptr y) {
    const bool negative = mpfr_sgn(y) < 0;
    const int e = static_cast<int>(mpfr_get_exp(y)) - 1;  // y = 1.xxx * 2^e
    if (e >= -16382) {
        mpfr_mul_2si(y, y, 63 - e, MPFR_RNDN);
        mpfr_abs(y, y, MPFR_RNDN);
        return Encode((negative ? 0x8000u : 0u) | static_cast<unsigned>(e + kBias),
                      mpfr_get_ui(y, MPFR_RNDN));
    }
    mpfr_mul_2si(y, y, 16445, MPFR_RNDN);
    mpfr_abs(y, y, MPFR_RNDN);
    return Encode(negative ? 0x8000u : 0u, mpfr_get_ui(y, MPFR_RNDN));
}

long double ExactExp(std::uint64_t significand, int e, bool negative) {
    bool overflow = false;
    long double result;
    {
        MpfrScope mpfr;
        mpfr.SetArgument(significand, e, negative);
        // Rounded toward zero the result keeps the binade of the exact value, which tells how
        // many significand bits the extended format has there.
        mpfr_exp(mpfr.y(), mpfr.x(), MPFR_RNDZ);
        const int binade = static_cast<int>(mpfr_get_exp(mpfr.y())) - 1;
        const int bits = binade >= -16382 ? 64 : 64 - (-16382 - binade);
        if (binade >= 16384) {
            overflow = true;
        } else if (bits <= 0) {
            // In [2^-16446, 2^-16445) the nearest of 0 and 2^-16445 is the latter; below, zero.
            result = Encode(0, bits == 0 ? 1 : 0);
        } else {
            mpfr_set_prec(mpfr.y(), bits);
            mpfr_exp(mpfr.y(), mpfr.x(), MPFR_RNDN);
            if (mpfr_get_exp(mpfr.y()) - 1 >= 16384) {
                overflow = true;
            } else {
                result = FromMpfr(mpfr.y());
            }
        }
    }
    return overflow ? Overflow() : result;
}

long double ExactLn(std::uint64_t significand, int e) {
    MpfrScope mpfr;
    mpfr.SetArgument(significand, e, false);
    mpfr_log(mpfr.y(), mpfr.x(), MPFR_RNDN);
    return FromMpfr(mpfr.y());
}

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

// ---- Batches ----------------------------------------------------------------------------------
// The first stage is one long chain of dependent steps, each waiting on a multiplication. For
// several independent arguments each step below is a loop over the lanes, unrolled, so that the
// lanes' chains sit side by side and the processor overlaps them. The arithmetic of every lane is
// that of ExpFirstStage and LnFirstStage step for step, so their error bounds hold unchanged. A
// lane outside the first stage's range computes a harmless stand-in and is thrown away; every
// lane the first stage leaves open is finished alone, exactly as Ln and Exp finish it, so that
// results and flags are those of the single calls. The fast lanes raise no flag: their results are
// stored as bits, without any floating-point operation.

constexpr int kMaxLanes = 8;

// One 16-byte store of the number and its padding.
[[gnu::always_inline]] inline void Store(long double* out, const Fields& f) {
    const __m128i bits = _mm_set_epi64x(static_cast<long long>(f.sign_field & 0xFFFFu),
                                        static_cast<long long>(f.significand));
    static_assert(sizeof *out == sizeof bits);
    std::memcpy(out, &bits, sizeof bits);
}

// Stores the lanes the first stage decided and finishes every other lane alone, in lane order.
template <int N>
[[gnu::always_inline]] inline void FinishLanes(const bool (&decided)[N], const Fields (&out)[N],
                                               const long double* x, long double* result,
                                               long double (*secondStage)(long double)) {
#pragma GCC unroll 8
    for (int l = 0; l < N; ++l) {
        if (decided[l]) [[likely]] {
            Store(result + l, out[l]);
        } else {
            result[l] = secondStage(x[l]);
        }
    }
}

template <int N>
[[gnu::noinline]] void ExpLanes(const long double* x, long double* result) {
    Fields out[N]{};  // set only where decided; zeroed so no compiler sees a read of nothing
    bool decided[N];
#pragma GCC unroll 8
    for (int l = 0; l < N; ++l) {
        const Extended in = ToBits(x[l]);
        const int e = static_cast<int>(in.sign_exponent & kExponentMask) - kBias;
        decided[l] =
            InExpFirstStageRange(in, e) &&
            ExpFirstStageFields(in.significand, e, (in.sign_exponent & 0x8000u) != 0, out[l]);
    }
    FinishLanes<N>(decided, out, x, result, xmath::SecondStageExp);
}

// Lanes next to 1 (ex = 0) take LnBesideOne after the others, so that its call does not break
// the others' overlap; each lane's result is the one LnFirstStageFields gives.
template <int N>
[[gnu::noinline]] void LnLanes(const long double* x, long double* result) {
    Fields out[N]{};  // set only where decided; zeroed so no compiler sees a read of nothing
    bool decided[N], besideOne[N];
#pragma GCC unroll 8
    for (int l = 0; l < N; ++l) {
        const Extended in = ToBits(x[l]);
        const bool inRange = InLnFirstStageRange(in);
        const int ex = LnExponent(in.significand, static_cast<int>(in.sign_exponent) - kBias);
        besideOne[l] = inRange && ex == 0;
        decided[l] = inRange && ex != 0 && LnAwayFromOneFields(in.significand, ex, out[l]);
    }
#pragma GCC unroll 8
    for (int l = 0; l < N; ++l) {
        if (besideOne[l]) {
            decided[l] = LnBesideOne(ToBits(x[l]).significand, out[l]);
        }
    }
    FinishLanes<N>(decided, out, x, result, xmath::SecondStageLn);
}

using LanesFunction = void (*)(const long double*, long double*);

// The lane functions for 1 to kMaxLanes arguments, by count less one.
constexpr std::array<LanesFunction, kMaxLanes> kExpLanes{ExpLanes<1>, ExpLanes<2>, ExpLanes<3>,
                                                         ExpLanes<4>, ExpLanes<5>, ExpLanes<6>,
                                                         ExpLanes<7>, ExpLanes<8>};
constexpr std::array<LanesFunction, kMaxLanes> kLnLanes{
    LnLanes<1>, LnLanes<2>, LnLanes<3>, LnLanes<4>, LnLanes<5>, LnLanes<6>, LnLanes<7>, LnLanes<8>};

// Runs the lanes on each group of at most kMaxLanes arguments.
void Batch(const std::array<LanesFunction, kMaxLanes>& lanes, const long double* x,
           long double* result, int n) {
    for (; n > 0; x += kMaxLanes, result += kMaxLanes, n -= kMaxLanes) {
        lanes[static_cast<std::size_t>(std::min(n, kMaxLanes) - 1)](x, result);
    }
}

// ---- Paths ------------------------------------------------------------------------------------

using xmath::Path;

struct PathKernels {
    Path path;
    int width;  // 0: the baseline's overlapped scalar lanes
    xmath::paths::Lanes exp;
    xmath::paths::Lanes ln;
    bool uses_csr;  // its operations round as MXCSR says and raise flags there
    int fewest;     // smaller batches take the baseline's lanes, which are faster for them
};

constexpr PathKernels kPaths[] = {
    {Path::Baseline, 0, nullptr, nullptr, false, 0},
    {Path::Avx2, xmath::paths::kAvx2Width, xmath::paths::ExpLanesAvx2, xmath::paths::LnLanesAvx2,
     true, 2 * xmath::paths::kAvx2Width},
    {Path::Avx512, xmath::paths::kAvx512Width, xmath::paths::ExpLanesAvx512,
     xmath::paths::LnLanesAvx512, false, 1},
};

const PathKernels& KernelsOf(Path path) {
    return kPaths[static_cast<int>(path)];
}

bool Supported(Path path) {
    __builtin_cpu_init();  // may run before the constructors that would set it up
    switch (path) {
        case Path::Baseline:
            return true;
        case Path::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case Path::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl");
    }
    return false;
}

// The fastest path the processor has, or the one KELVARIN_XMATH_PATH names.
const PathKernels* ChoosePath() {
    const char* forced = std::getenv("KELVARIN_XMATH_PATH");
    if (forced == nullptr || *forced == '\0') {
        for (const Path path : {Path::Avx512, Path::Avx2}) {
            if (Supported(path)) {
                return &KernelsOf(path);
            }
        }
        return &KernelsOf(Path::Baseline);
    }
    for (const PathKernels& k : kPaths) {
        if (std::strcmp(forced, xmath::PathName(k.path)) != 0) {
            continue;
        }
        if (!Supported(k.path)) {
            std::fprintf(stderr,
                         "KELVARIN_XMATH_PATH=%s: this processor lacks the instructions of that "
                         "path; it has:",
                         forced);
            for (const PathKernels& other : kPaths) {
                if (Supported(other.path)) {
                    std::fprintf(stderr, " %s", xmath::PathName(other.path));
                }
            }
            std::fprintf(stderr, "\n");
            std::exit(xmath::kPathMissingStatus);
        }
        return &k;
    }
    std::fprintf(stderr,
                 "KELVARIN_XMATH_PATH=%s: no such path; the paths are baseline, avx2 and avx512\n",
                 forced);
    std::exit(2);
}

std::atomic<const PathKernels*> active_path{nullptr};

const PathKernels& Active() {
    const PathKernels* kernels = active_path.load(std::memory_order_acquire);
    if (kernels == nullptr) [[unlikely]] {
        kernels = ChoosePath();
        active_path.store(kernels, std::memory_order_release);
    }
    return *kernels;
}

// The choice is made as the program starts, so that a forced path the processor lacks is
// reported before anything runs.
[[maybe_unused]] const PathKernels& initial_path = Active();

// MXCSR with every exception masked, rounding to nearest, no flushing to zero: what the vector
// stages' exact sums and products assume. Its flags are bits 0 to 5.
constexpr unsigned kNearestCsr = 0x1F80;
constexpr unsigned kCsrFlags = 0x3F;

// Runs a vector stage where its rounding holds and its flags are none of the caller's. A path
// whose operations carry their own rounding and raise nothing runs as it is. Otherwise, with the
// caller's MXCSR the usual one (the stage's flags aside) it runs as it is and the flags are put
// back afterwards if it raised any new one, a single write in the common case; with any other
// MXCSR it is set for the call and put back.
class CsrGuard {
  public:
    explicit CsrGuard(const PathKernels& kernels)
        : active_(kernels.uses_csr),
          csr_(active_ ? _mm_getcsr() : 0),
          usual_((csr_ & ~kCsrFlags) == kNearestCsr) {}
    ~CsrGuard() {
        if (active_ && usual_ && _mm_getcsr() != csr_) {
            _mm_setcsr(csr_);
        }
    }
    CsrGuard(const CsrGuard&) = delete;
    CsrGuard& operator=(const CsrGuard&) = delete;

    unsigned Run(xmath::paths::Lanes lanes, const long double* x, long double* result, int n) {
        if (!active_ || usual_) {
            return lanes(x, result, n);
        }
        _mm_setcsr(kNearestCsr);
        const unsigned decided = lanes(x, result, n);
        _mm_setcsr(csr_);
        return decided;
    }

  private:
    bool active_;
    unsigned csr_;
    bool usual_;
};

// The active path's first stage on at most kMaxVectors times its width of lanes, the caller's
// rounding mode and status flags kept.
unsigned VectorLanes(const PathKernels& kernels, xmath::paths::Lanes lanes, const long double* x,
                     long double* result, int n) {
    CsrGuard guard(kernels);
    return guard.Run(lanes, x, result, n);
}

// A batch on a vector path: each group of up to kMaxVectors vectors through its first stage, the
// lanes it leaves open then through the baseline's lanes, which give exactly the scalar calls'
// results and flags (starting again with the scalar first stage). The open lanes run only once
// MXCSR is the caller's again: the exact path saves and restores the flags of both units as one
// set, which would carry the vector stage's into the x87's. MXCSR is read and written once for
// up to kGroups groups: each access waits for every vector operation before it.
void VectorBatch(const PathKernels& kernels, xmath::paths::Lanes lanes,
                 const std::array<LanesFunction, kMaxLanes>& scalar_lanes, const long double* x,
                 long double* result, int n) {
    constexpr int kGroups = 16;
    const int most = kernels.width * xmath::paths::kMaxVectors;
    for (int start = 0; start < n; start += kGroups * most) {
        unsigned open[kGroups];
        int groups = 0;
        bool any_open = false;
        {
            CsrGuard guard(kernels);
            for (int at = start; groups < kGroups && at < n; at += most, ++groups) {
                const int count = std::min(n - at, most);
                open[groups] = ~guard.Run(lanes, x + at, result + at, count) &
                               static_cast<unsigned>((std::uint64_t{1} << count) - 1);
                any_open |= open[groups] != 0;
            }
        }
        if (!any_open) [[likely]] {
            continue;
        }
        // The open lanes, kMaxLanes at a time, in lane order.
        long double open_x[kMaxLanes], open_result[kMaxLanes];
        int open_at[kMaxLanes];
        int open_count = 0;
        const auto finish = [&] {
            Batch(scalar_lanes, open_x, open_result, open_count);
            for (int i = 0; i < open_count; ++i) {
                std::memcpy(&result[open_at[i]], &open_result[i], sizeof(long double));
            }
            open_count = 0;
        };
        for (int g = 0; g < groups; ++g) {
            for (unsigned bits = open[g]; bits != 0; bits &= bits - 1) {
                const int at = start + g * most + __builtin_ctz(bits);
                std::memcpy(&open_x[open_count], &x[at], sizeof(long double));
                open_at[open_count++] = at;
                if (open_count == kMaxLanes) {
                    finish();
                }
            }
        }
        if (open_count > 0) {
            finish();
        }
    }
}

}  // namespace

std::uint64_t SlowPathCalls() {
    return slow_path_calls.load(std::memory_order_relaxed);
}

namespace xmath {

std::uint64_t SecondStageCalls() {
    return second_stage_calls.load(std::memory_order_relaxed);
}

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

    second_stage_calls.fetch_add(1, std::memory_order_relaxed);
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

    second_stage_calls.fetch_add(1, std::memory_order_relaxed);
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

const char* PathName(Path path) {
    switch (path) {
        case Path::Baseline:
            return "baseline";
        case Path::Avx2:
            return "avx2";
        case Path::Avx512:
            return "avx512";
    }
    return "?";
}

bool PathSupported(Path path) {
    return Supported(path);
}

Path ActivePath() {
    return Active().path;
}

bool SetPath(Path path) {
    if (!Supported(path)) {
        return false;
    }
    active_path.store(&KernelsOf(path), std::memory_order_release);
    return true;
}

int VectorWidth() {
    return Active().width * xmath::paths::kMaxVectors;
}

unsigned VectorFirstStageExp(const long double* x, long double* result, int n) {
    const PathKernels& k = Active();
    return k.width == 0 ? 0u : VectorLanes(k, k.exp, x, result, std::min(n, VectorWidth()));
}

unsigned VectorFirstStageLn(const long double* x, long double* result, int n) {
    const PathKernels& k = Active();
    return k.width == 0 ? 0u : VectorLanes(k, k.ln, x, result, std::min(n, VectorWidth()));
}

bool FirstStageExp(long double x, long double& result) {
    return TryExp(x, result);
}

bool FirstStageLn(long double x, long double& result) {
    return TryLn(x, result);
}

}  // namespace xmath

void ExpBatch(const long double* x, long double* result, int n) {
    const PathKernels& k = Active();
    if (n < k.fewest || k.width == 0) {
        Batch(kExpLanes, x, result, n);
    } else {
        VectorBatch(k, k.exp, kExpLanes, x, result, n);
    }
}

void LnBatch(const long double* x, long double* result, int n) {
    const PathKernels& k = Active();
    if (n < k.fewest || k.width == 0) {
        Batch(kLnLanes, x, result, n);
    } else {
        VectorBatch(k, k.ln, kLnLanes, x, result, n);
    }
}

}  // namespace kelvarin
