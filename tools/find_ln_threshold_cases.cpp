// Writes arguments x whose ln x lies from a quarter to half of the vector ln stage's threshold
// away from a rounding midpoint, for tests/xmath/ln_threshold_cases.txt, measured as the test
// measures them. The threshold is 2^-87 2^(63-E) + 2^-32 units in the last place for a result in
// [2^E, 2^(E+1)), widest for the smallest results the stage takes: it leaves x in
// [1 - 2^-9, 1 + 2^-8) to the scalar stage, so E is -9 just below that and (but for a sliver)
// -8 just above it. The arguments are drawn next to it, on either side in turn.
//
//   kelvarin-find-ln-threshold-cases [--seed S] [--count N] > tests/xmath/ln_threshold_cases.txt

#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "mpfr_reference.h"
#include "xmath/extended_bits.h"

int main(int argc, char** argv) {
    std::uint64_t seed = 36;
    int count = 24;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--count") == 0) {
            count = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: %s [--seed S] [--count N]\n", argv[0]);
            return 2;
        }
    }
    std::printf("# Arguments whose ln lies from a quarter to half of the vector ln stage's\n");
    std::printf("# threshold from a rounding midpoint, by\n");
    std::printf("# kelvarin-find-ln-threshold-cases --seed %" PRIu64 " --count %d\n", seed, count);
    std::printf("# argument as 16-bit sign/exponent and 64-bit significand (hex)\n");
    std::mt19937_64 random(seed);
    for (int found = 0; found < count;) {
        // 1 - 2^-9 (1 + r) and 1 + 2^-8 (1 + r), r in [0, 1): |ln x| from 2^-9 to about 2^-7.
        const long double r = static_cast<long double>(random() >> 11) * 0x1p-53L;
        const long double x =
            found % 2 == 0 ? 1.0L - std::ldexp(1.0L + r, -9) : 1.0L + std::ldexp(1.0L + r, -8);
        if (x >= 1.0L - 0x1p-9L && x < 1.0L + 0x1p-8L) {
            continue;  // not for the vector stage
        }
        const int e = std::ilogb(kelvarin::xmath_test::ReferenceLn(x));
        const double distance = kelvarin::xmath_test::MidpointDistanceInUlps(mpfr_log, x);
        const double threshold = std::ldexp(1.0, -24 - e) + 0x1p-32;
        // Inside the band by a margin, so that no rounding of the figures moves a case out.
        if (distance < threshold / 4 * 1.05 || distance >= threshold / 2 * 0.95) {
            continue;
        }
        const kelvarin::xmath::ExtendedBits bits = kelvarin::xmath::ToBits(x);
        std::printf("ln %04x %016" PRIx64 "\n", bits.sign_exponent, bits.significand);
        ++found;
    }
    return 0;
}
