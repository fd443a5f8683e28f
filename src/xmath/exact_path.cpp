#include <gmp.h>
#include <mpfr.h>

#include <atomic>
#include <cfenv>
#include <cstdint>

#include "xmath/correctly_rounded.h"
#include "xmath/exact_arithmetic.h"

namespace kelvarin {

namespace {

std::atomic<std::uint64_t> slow_path_calls{0};

}  // namespace

std::uint64_t SlowPathCalls() {
    return slow_path_calls.load(std::memory_order_relaxed);
}

namespace xmath {

std::uint64_t SecondStageCalls() {
    return exact::second_stage_calls.load(std::memory_order_relaxed);
}

namespace exact {

namespace {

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

}  // namespace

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

}  // namespace exact
}  // namespace xmath
}  // namespace kelvarin
