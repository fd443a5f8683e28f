// Searches for extended arguments whose natural logarithm or exponential lies nearest a rounding
// midpoint, measured with MPFR, and writes them with their correctly rounded results:
//   kelvarin-find-hard-cases [--seed S] [--random N] [--keep K] > tests/xmath/hard_cases.txt
//
// Hardness is the length of the run of equal bits after the 65th significant bit (the first one
// the extended format drops) when that run is the opposite of the 65th bit: the exact result is
// then within 2^-(65 + run) of a midpoint. Two kinds of search:
//  - families with known structure: e^x for x an odd multiple of the half-ulp next to 1 (the
//    midpoints 1 + odd 2^-64 and 1 - odd 2^-65), ln(1 + j 2^-63) and ln(1 - j 2^-64) for small j,
//    where the leading terms of the series are exact midpoints; kept from 40 bits on;
//  - random arguments (seeded, reproducible) in the ranges the engine uses and over the whole
//    format, of which the hardest few of each range are kept.

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "xmath/extended_bits.h"

namespace {

using Extended = kelvarin::xmath::ExtendedBits;

struct Case {
    const char* function;
    Extended argument;
    Extended result;
    int hardness;
};

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// x = (-1)^s significand 2^(e - 16445), e the exponent field with subnormals at field 1.
void SetExtended(mpfr_ptr v, Extended x) {
    const unsigned field = x.sign_exponent & 0x7FFF;
    const long exponent = static_cast<long>(field == 0 ? 1 : field) - 16383 - 63;
    mpfr_set_ui_2exp(v, x.significand, exponent, MPFR_RNDN);
    if (x.sign_exponent & 0x8000) {
        mpfr_neg(v, v, MPFR_RNDN);
    }
}

// The extended number nearest to y (finite, nonzero, within the format's range).
Extended Round(mpfr_srcptr y) {
    mpfr_t r;
    mpfr_init2(r, 64);
    const bool negative = mpfr_sgn(y) < 0;
    long e = mpfr_get_exp(y) - 1;  // y in [2^e, 2^(e+1))
    Extended out{negative ? 0x8000u : 0u, 0};
    if (e >= -16382) {
        mpfr_set(r, y, MPFR_RNDN);
        e = mpfr_get_exp(r) - 1;
        mpfr_abs(r, r, MPFR_RNDN);
        mpfr_mul_2si(r, r, 63 - e, MPFR_RNDN);
        out.sign_exponent |= static_cast<unsigned>(e + 16383);
        out.significand = mpfr_get_ui(r, MPFR_RNDN);
    } else {
        mpfr_set_prec(r, 256);
        mpfr_abs(r, y, MPFR_RNDN);
        mpfr_mul_2si(r, r, 16445, MPFR_RNDN);
        mpfr_rint(r, r, MPFR_RNDN);
        out.significand = mpfr_get_ui(r, MPFR_RNDN);
        if (out.significand >> 63) {
            out.sign_exponent |= 1;  // rounded up to the smallest normal number
        }
    }
    mpfr_clear(r);
    return out;
}

// Bits of closeness to a midpoint of f(x) at the given precision, or -1 when the result is
// outside the finite nonzero range or not near a midpoint at all.
int Hardness(MpfrFunction f, Extended x, mpfr_prec_t precision, Extended* result) {
    mpfr_t a, y, frac;
    mpfr_inits2(precision, a, y, frac, nullptr);
    SetExtended(a, x);
    f(y, a, MPFR_RNDN);
    int run = -1;
    const long e = mpfr_get_exp(y) - 1;
    if (mpfr_regular_p(y) && e < 16384 && e >= -16446) {
        // y / ulp, whose fraction holds the dropped bits.
        mpfr_abs(frac, y, MPFR_RNDN);
        mpfr_mul_2si(frac, frac, e >= -16382 ? 63 - e : 16445, MPFR_RNDN);
        mpfr_frac(frac, frac, MPFR_RNDN);
        mpfr_mul_2ui(frac, frac, 1, MPFR_RNDN);
        const bool rounding_bit = mpfr_cmp_ui(frac, 1) >= 0;
        if (rounding_bit) {
            mpfr_sub_ui(frac, frac, 1, MPFR_RNDN);
        }
        run = 0;
        const int limit = static_cast<int>(precision) - 80;  // bits of the fraction we trust
        while (run < limit) {
            mpfr_mul_2ui(frac, frac, 1, MPFR_RNDN);
            const bool bit = mpfr_cmp_ui(frac, 1) >= 0;
            if (bit) {
                mpfr_sub_ui(frac, frac, 1, MPFR_RNDN);
            }
            if (bit == rounding_bit) {
                break;
            }
            ++run;
        }
        if (run >= limit) {
            run = -1;  // exact or too near to tell at this precision
        } else if (result != nullptr) {
            *result = Round(y);
        }
    }
    mpfr_clears(a, y, frac, nullptr);
    return run;
}

void Print(const Case& c) {
    std::printf("%-3s %04x %016" PRIx64 " %04x %016" PRIx64 " %d\n", c.function,
                c.argument.sign_exponent, c.argument.significand, c.result.sign_exponent,
                c.result.significand, c.hardness);
}

// Keeps the family members at least min_bits hard, at most keep of them, evenly spread.
void Family(const char* name, MpfrFunction f, const std::vector<Extended>& arguments, int min_bits,
            std::size_t keep) {
    std::vector<Case> found;
    for (const Extended x : arguments) {
        Extended result;
        const int bits = Hardness(f, x, 320, &result);
        if (bits >= min_bits) {
            found.push_back({name, x, result, bits});
        }
    }
    const std::size_t step = std::max<std::size_t>(1, found.size() / keep);
    for (std::size_t i = 0; i < found.size(); i += step) {
        Print(found[i]);
    }
    std::fprintf(stderr, "%s family: %zu of %zu at least %d bits hard\n", name, found.size(),
                 arguments.size(), min_bits);
}

// The hardest keep of count random arguments made by next(), first measured at 128 bits and
// confirmed at 320.
template <class Next>
void Random(const char* name, MpfrFunction f, const char* range, std::uint64_t count,
            std::size_t keep, Next next) {
    std::vector<std::pair<int, Extended>> best;
    for (std::uint64_t i = 0; i < count; ++i) {
        const Extended x = next();
        const int bits = Hardness(f, x, 128, nullptr);
        if (bits < 0) {
            continue;
        }
        if (best.size() < keep || bits > best.front().first) {
            best.push_back({bits, x});
            std::push_heap(best.begin(), best.end(),
                           [](const auto& a, const auto& b) { return a.first > b.first; });
            if (best.size() > keep) {
                std::pop_heap(best.begin(), best.end(),
                              [](const auto& a, const auto& b) { return a.first > b.first; });
                best.pop_back();
            }
        }
    }
    int hardest = 0;
    for (const auto& [bits, x] : best) {
        Extended result;
        const int confirmed = Hardness(f, x, 320, &result);
        Print({name, x, result, confirmed});
        hardest = std::max(hardest, confirmed);
    }
    std::fprintf(stderr, "%s on %s: hardest %d bits in %" PRIu64 " arguments\n", name, range,
                 hardest, count);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 20240611;
    std::uint64_t count = 300000;
    std::size_t keep = 25;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--random") == 0) {
            count = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = std::strtoull(argv[i + 1], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--seed S] [--random N] [--keep K]\n", argv[0]);
            return 2;
        }
    }
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());

    std::printf("# Arguments whose ln or e^x lies near a rounding midpoint, by\n");
    std::printf("# kelvarin-find-hard-cases --seed %" PRIu64 " --random %" PRIu64 " --keep %zu\n",
                seed, count, keep);
    std::printf("# function, argument and result as 16-bit sign/exponent and 64-bit significand\n");
    std::printf("# (hex), bits of closeness to the midpoint after the 65th significant bit.\n");

    // e^x next to 1: 1 + j 2^-64 and 1 - j 2^-65, j odd, are midpoints.
    std::vector<Extended> up, down;
    for (std::uint64_t j = 1; j < 4096; j += 2) {
        const int shift = 63 - (63 - __builtin_clzll(j));  // j 2^-64 = (j << shift) 2^(-64-shift)
        up.push_back({static_cast<unsigned>(16383 - 64 + 63 - shift), j << shift});
        down.push_back({0x8000u | static_cast<unsigned>(16383 - 65 + 63 - shift), j << shift});
    }
    Family("exp", mpfr_exp, up, 40, 60);
    Family("exp", mpfr_exp, down, 40, 60);

    // ln(1 + j 2^-63) and ln(1 - j 2^-64).
    std::vector<Extended> above, below;
    for (std::uint64_t j = 1; j < 65536; ++j) {
        above.push_back({16383, (std::uint64_t{1} << 63) + j});
        below.push_back({16382, ~std::uint64_t{0} - j + 1});
    }
    Family("ln", mpfr_log, above, 40, 60);
    Family("ln", mpfr_log, below, 40, 60);

    std::mt19937_64 random(seed);
    const auto uniform = [&](long double low, long double high) {
        return [&random, low, high] {
            const long double unit = static_cast<long double>(random()) * 0x1p-64L;
            return kelvarin::xmath::ToBits(low + (high - low) * unit);
        };
    };
    Random("exp", mpfr_exp, "[-60, 5]", count, keep, uniform(-60.0L, 5.0L));
    Random("exp", mpfr_exp, "[-0.5, 0.5]", count, keep, uniform(-0.5L, 0.5L));
    Random("exp", mpfr_exp, "[-11400, -11355] (subnormal results)", count, keep,
           uniform(-11400.0L, -11355.0L));
    Random("exp", mpfr_exp, "every exponent from 2^-66 to 2^14", count, keep, [&random] {
        const unsigned field = 16383 - 66 + static_cast<unsigned>(random() % 80);
        return Extended{field | ((random() & 1) ? 0x8000u : 0u), random() | (1ULL << 63)};
    });
    Random("ln", mpfr_log, "[1e-3, 1e3]", count, keep, uniform(1e-3L, 1e3L));
    Random("ln", mpfr_log, "every positive exponent", count, keep, [&random] {
        const unsigned field = static_cast<unsigned>(random() % 0x7FFF);
        const std::uint64_t significand = random();
        return Extended{field, field == 0 ? significand >> 1 : significand | (1ULL << 63)};
    });
    mpfr_free_cache();
    return 0;
}
