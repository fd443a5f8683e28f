#include "xmath/correctly_rounded.h"

#include "xmath/extended_bits.h"
#include "xmath/first_stage.h"
#include "xmath/paths.h"
#include "xmath/stages.h"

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
using xmath::ToBits;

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

namespace xmath {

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
