#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mpfr_reference.h"
#include "xmath/correctly_rounded.h"
#include "xmath/stages.h"

namespace kelvarin::xmath_test {
namespace {

using Function = long double (*)(long double);

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr int kNone = 0;

// Random arguments per sweep; make verify-math sets a hundred times this.
std::uint64_t Samples() {
    const char* text = std::getenv("KELVARIN_XMATH_SAMPLES");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 600000;
}

long double Make(unsigned sign_exponent, std::uint64_t significand) {
    return FromBits({sign_exponent, significand});
}

// The flags the engine reads: FE_OVERFLOW when a finite argument's exponential overflows,
// nothing else for numbers.
int ExpectedFlags(long double x, long double result) {
    return std::isfinite(x) && std::isinf(result) ? FE_OVERFLOW : kNone;
}

// Compares f with MPFR on each argument; stops at the first few failures.
void ExpectMatches(Function f, Function reference, const std::vector<long double>& arguments) {
    int failures = 0;
    for (const long double x : arguments) {
        const long double expected = reference(x);
        const Outcome got = Call(f, x);
        if (!SameBits(got.value, expected) || got.flags != ExpectedFlags(x, expected)) {
            ADD_FAILURE() << "argument " << Show(x) << "\n  got      " << Show(got.value)
                          << " flags " << got.flags << "\n  expected " << Show(expected)
                          << " flags " << ExpectedFlags(x, expected);
            if (++failures == 10) {
                return;
            }
        }
    }
}

// ---- Special values ---------------------------------------------------------------------------

long double X87Sum(long double x) {
    volatile long double zero = 0.0L;
    return x + zero;
}

const long double kDefaultNaN = Make(0xFFFF, 0xC000000000000000);

TEST(XmathSpecial, UnsupportedEncodingsGiveTheDefaultNaNOnTheX87Too) {
    // The expectations below for unnormals, pseudo-NaNs and pseudo-infinities are what the
    // processor's own arithmetic gives.
    for (const Bits b : {Bits{0x3FFF, 0x4000000000000000}, Bits{0x7FFF, 0x0000000000000000},
                         Bits{0x7FFF, 0x4000000000000001}, Bits{0xC000, 0x1234}}) {
        const Outcome sum = Call(X87Sum, FromBits(b));
        EXPECT_TRUE(SameBits(sum.value, kDefaultNaN)) << Show(sum.value);
        EXPECT_EQ(sum.flags, FE_INVALID);
    }
    EXPECT_TRUE(SameBits(Call(X87Sum, Make(0x7FFF, 0x8000000000000001)).value,
                         Make(0x7FFF, 0xC000000000000001)));
}

struct SpecialCase {
    const char* name;
    Bits argument;
    Bits result;
    int flags;
};

void ExpectSpecial(Function f, const std::vector<SpecialCase>& cases) {
    for (const SpecialCase& c : cases) {
        const Outcome got = Call(f, FromBits(c.argument));
        EXPECT_TRUE(SameBits(got.value, FromBits(c.result)))
            << c.name << ": got " << Show(got.value) << ", expected " << Show(FromBits(c.result));
        EXPECT_EQ(got.flags, c.flags) << c.name;
    }
}

TEST(XmathSpecial, Ln) {
    ExpectSpecial(
        Ln,
        {
            {"+0", {0x0000, 0}, {0xFFFF, kIntegerBit}, FE_DIVBYZERO},
            {"-0", {0x8000, 0}, {0xFFFF, kIntegerBit}, FE_DIVBYZERO},
            {"1", {0x3FFF, kIntegerBit}, {0x0000, 0}, kNone},
            {"+inf", {0x7FFF, kIntegerBit}, {0x7FFF, kIntegerBit}, kNone},
            {"-inf", {0xFFFF, kIntegerBit}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"-1", {0xBFFF, kIntegerBit}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"-subnormal", {0x8000, 1}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"-max", {0xFFFE, ~0ULL}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"quiet NaN", {0x7FFF, 0xC000000000001234}, {0x7FFF, 0xC000000000001234}, kNone},
            {"-quiet NaN", {0xFFFF, 0xE000000000000000}, {0xFFFF, 0xE000000000000000}, kNone},
            {"signalling NaN",
             {0x7FFF, 0x8000000000001234},
             {0x7FFF, 0xC000000000001234},
             FE_INVALID},
            {"-signalling NaN",
             {0xFFFF, 0x8000000000000001},
             {0xFFFF, 0xC000000000000001},
             FE_INVALID},
            {"pseudo-infinity", {0x7FFF, 0}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"pseudo-NaN", {0x7FFF, 0x4000000000000001}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"unnormal", {0x3FFF, 0x4000000000000000}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"unnormal zero", {0x1234, 0}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
        });
}

TEST(XmathSpecial, Exp) {
    ExpectSpecial(
        Exp,
        {
            {"+0", {0x0000, 0}, {0x3FFF, kIntegerBit}, kNone},
            {"-0", {0x8000, 0}, {0x3FFF, kIntegerBit}, kNone},
            {"+inf", {0x7FFF, kIntegerBit}, {0x7FFF, kIntegerBit}, kNone},
            {"-inf", {0xFFFF, kIntegerBit}, {0x0000, 0}, kNone},
            {"max", {0x7FFE, ~0ULL}, {0x7FFF, kIntegerBit}, FE_OVERFLOW},
            {"-max", {0xFFFE, ~0ULL}, {0x0000, 0}, kNone},
            {"smallest subnormal", {0x0000, 1}, {0x3FFF, kIntegerBit}, kNone},
            {"-smallest subnormal", {0x8000, 1}, {0x3FFF, kIntegerBit}, kNone},
            {"quiet NaN", {0x7FFF, 0xC000000000001234}, {0x7FFF, 0xC000000000001234}, kNone},
            {"-quiet NaN", {0xFFFF, 0xFFFFFFFFFFFFFFFF}, {0xFFFF, 0xFFFFFFFFFFFFFFFF}, kNone},
            {"signalling NaN",
             {0x7FFF, 0x8000000000001234},
             {0x7FFF, 0xC000000000001234},
             FE_INVALID},
            {"-signalling NaN",
             {0xFFFF, 0xBFFFFFFFFFFFFFFF},
             {0xFFFF, 0xFFFFFFFFFFFFFFFF},
             FE_INVALID},
            {"pseudo-infinity", {0xFFFF, 0}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"pseudo-NaN", {0x7FFF, 0x0000000000000001}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"unnormal", {0x4000, 0x7FFFFFFFFFFFFFFF}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
            {"-unnormal", {0xC00D, 0x4000000000000000}, {0xFFFF, 0xC000000000000000}, FE_INVALID},
        });
}

TEST(XmathSpecial, PseudoSubnormalsAreTheNumbersTheyEncode) {
    // Exponent field 0 with the integer bit set means significand * 2^-16445, as field 1 does.
    for (const std::uint64_t significand : {kIntegerBit, kIntegerBit | 1, ~std::uint64_t{0}}) {
        const long double pseudo = Make(0x0000, significand);
        const long double normal = Make(0x0001, significand);
        const Outcome ln = Call(Ln, pseudo);
        EXPECT_TRUE(SameBits(ln.value, ReferenceLn(normal))) << Show(ln.value);
        EXPECT_EQ(ln.flags, kNone);
        const Outcome exp = Call(Exp, Make(0x8000, significand));
        EXPECT_TRUE(SameBits(exp.value, 1.0L)) << Show(exp.value);
        EXPECT_EQ(exp.flags, kNone);
    }
}

// ---- The reference itself --------------------------------------------------------------------

TEST(XmathReference, MpfrConvertsSubnormalsExactly) {
    for (const std::uint64_t significand : {1ULL, 3ULL, 0x7FFFFFFFFFFFFFFFULL, 0x123456789ULL}) {
        const long double x = Make(0x0000, significand);
        mpfr_t v;
        mpfr_init2(v, 64);
        mpfr_set_ui_2exp(v, significand, -16445, MPFR_RNDN);
        EXPECT_TRUE(SameBits(mpfr_get_ld(v, MPFR_RNDN), x)) << Show(x);
        mpfr_set_ld(v, x, MPFR_RNDN);
        EXPECT_EQ(mpfr_cmp_ui_2exp(v, significand, -16445), 0);
        mpfr_clear(v);
    }
}

TEST(XmathReference, MpfrKeepsItsStatePerThread) {
    // The exact path relies on thread-local exponent ranges and caches.
    EXPECT_TRUE(mpfr_buildopt_tls_p());
}

// ---- Random arguments -------------------------------------------------------------------------

// Random bit patterns: sign and significand uniform, exponent field uniform in [low, high].
std::vector<long double> RandomPatterns(std::uint64_t seed, unsigned low, unsigned high,
                                        bool both_signs, std::uint64_t count) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<unsigned> field(low, high);
    std::vector<long double> out;
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned f = field(random);
        std::uint64_t significand = random();
        significand = f == 0 ? significand >> 1 : significand | kIntegerBit;
        const unsigned sign = both_signs && (random() & 1) ? 0x8000u : 0u;
        out.push_back(Make(sign | f, significand));
    }
    return out;
}

std::vector<long double> Uniform(std::uint64_t seed, long double low, long double high,
                                 std::uint64_t count) {
    std::mt19937_64 random(seed);
    std::vector<long double> out;
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const long double unit = static_cast<long double>(random()) * 0x1p-64L;
        out.push_back(low + (high - low) * unit);
    }
    return out;
}

TEST(XmathRandom, LnOfEveryPositiveFiniteExponent) {
    ExpectMatches(Ln, ReferenceLn, RandomPatterns(1, 0x0000, 0x7FFE, false, Samples()));
}

TEST(XmathRandom, LnNearOne) {
    // Fields 0x3FF0 to 0x3FFF: [2^-15, 2) with x = 1 +- z both ways of the relative branch.
    ExpectMatches(Ln, ReferenceLn, RandomPatterns(2, 0x3FF0, 0x3FFF, false, Samples() / 2));
    ExpectMatches(Ln, ReferenceLn, Uniform(3, 1.0L - 0x1p-14L, 1.0L + 0x1p-14L, Samples() / 2));
}

TEST(XmathRandom, LnOfOrdinaryDistances) {
    ExpectMatches(Ln, ReferenceLn, Uniform(4, 1e-3L, 1e3L, Samples()));
}

TEST(XmathRandom, ExpOfEveryRelevantExponent) {
    // |x| from 2^-70 up to 2^15: below it the result is 1, above it 0 or infinity.
    ExpectMatches(Exp, ReferenceExp, RandomPatterns(5, 0x3FFF - 70, 0x3FFF + 14, true, Samples()));
}

TEST(XmathRandom, ExpOfOrdinaryArguments) {
    ExpectMatches(Exp, ReferenceExp, Uniform(6, -50000.0L, 20.0L, Samples() / 2));
    ExpectMatches(Exp, ReferenceExp, Uniform(7, -60.0L, 5.0L, Samples() / 4));
    ExpectMatches(Exp, ReferenceExp, Uniform(8, -0.5L, 0.5L, Samples() / 4));
}

TEST(XmathRandom, ExpWithSubnormalResults) {
    // e^x from 2^-16446 to 2^-16382.
    ExpectMatches(Exp, ReferenceExp, Uniform(9, -11400.0L, -11355.0L, Samples() / 4));
}

TEST(XmathRandom, TheExactPathIsRare) {
    const std::uint64_t before = SlowPathCalls();
    const std::vector<long double> arguments = Uniform(10, -60.0L, 5.0L, Samples());
    long double sum = 0;
    for (const long double x : arguments) {
        sum += Exp(x) + Ln(x + 61.0L);
    }
    EXPECT_GT(sum, 0.0L);
    // With the fast paths' 2^-100 bound about one call in 2^35 goes exact.
    EXPECT_LE(SlowPathCalls() - before, 2 * Samples() / 1000000);
}

// ---- Thresholds and chosen arguments ----------------------------------------------------------

// The argument nearest to where f crosses y, by MPFR: ln y for Exp.
long double LnOf(long double y) {
    return ReferenceLn(y);
}

// n nextafterl steps each side of x.
std::vector<long double> Around(long double x, int n) {
    std::vector<long double> out{x};
    long double up = x;
    long double down = x;
    for (int i = 0; i < n; ++i) {
        up = std::nextafterl(up, HUGE_VALL);
        down = std::nextafterl(down, -HUGE_VALL);
        out.push_back(up);
        out.push_back(down);
    }
    return out;
}

TEST(XmathThresholds, ExpOverflow) {
    // e^x overflows from (1 - 2^-65) 2^16384 on; ln of the largest finite number is just below.
    const std::vector<long double> xs = Around(LnOf(LDBL_MAX), 3000);
    ExpectMatches(Exp, ReferenceExp, xs);
    int finite = 0;
    for (const long double x : xs) {
        finite += std::isfinite(Exp(x)) ? 1 : 0;
    }
    EXPECT_GT(finite, 0);  // the window holds the threshold itself
    EXPECT_LT(finite, static_cast<int>(xs.size()));
}

TEST(XmathThresholds, ExpUnderflow) {
    // Results significand * 2^exponent where the rounding of subnormals changes.
    struct Boundary {
        const char* name;
        std::uint64_t significand;
        int exponent;
    };
    for (const Boundary b :
         {Boundary{"half the smallest subnormal", 1, -16446},
          Boundary{"smallest subnormal", 1, -16445}, Boundary{"three halves of it", 3, -16446},
          Boundary{"smallest normal", 1, -16382},
          Boundary{"below the smallest normal", ~0ULL, -16446}}) {
        SCOPED_TRACE(b.name);
        mpfr_t v;
        mpfr_init2(v, 64);
        mpfr_set_ui_2exp(v, b.significand, b.exponent, MPFR_RNDN);
        mpfr_log(v, v, MPFR_RNDN);
        const long double x = mpfr_get_ld(v, MPFR_RNDN);
        mpfr_clear(v);
        ExpectMatches(Exp, ReferenceExp, Around(x, 2000));
    }
}

TEST(XmathChosen, Integers) {
    std::vector<long double> ln_args;
    for (int i = 1; i <= 100000; ++i) {
        ln_args.push_back(i);
    }
    ExpectMatches(Ln, ReferenceLn, ln_args);
    std::vector<long double> exp_args;
    for (int i = -11410; i <= 11360; ++i) {
        exp_args.push_back(i);
    }
    ExpectMatches(Exp, ReferenceExp, exp_args);
}

TEST(XmathChosen, PowersOfTwo) {
    std::vector<long double> ln_args;
    for (int e = -16445; e <= 16383; ++e) {
        ln_args.push_back(std::ldexp(1.0L, e));
    }
    ExpectMatches(Ln, ReferenceLn, ln_args);
    std::vector<long double> exp_args;
    for (int e = -80; e <= 15; ++e) {
        exp_args.push_back(std::ldexp(1.0L, e));
        exp_args.push_back(-std::ldexp(1.0L, e));
    }
    ExpectMatches(Exp, ReferenceExp, exp_args);
}

TEST(XmathChosen, NeighboursOfOne) {
    ExpectMatches(Ln, ReferenceLn, Around(1.0L, 200000));
    // Exp near 0: the steps from 2^-66 to 2^-63, where the result leaves 1.
    std::vector<long double> exp_args;
    for (int e = -68; e <= -62; ++e) {
        for (const long double x : Around(std::ldexp(1.0L, e), 200)) {
            exp_args.push_back(x);
            exp_args.push_back(-x);
        }
    }
    ExpectMatches(Exp, ReferenceExp, exp_args);
    EXPECT_TRUE(SameBits(Exp(0x1p-70L), 1.0L));
    EXPECT_TRUE(SameBits(Exp(-0x1p-70L), 1.0L));
    EXPECT_TRUE(SameBits(Exp(-0x3p-65L), 1.0L - 0x1p-64L));  // just above the midpoint
}

// ---- Hard cases -------------------------------------------------------------------------------

struct HardCase {
    std::string function;
    long double argument;
    long double result;
    int hardness;
};

std::vector<HardCase> ReadHardCases() {
    std::ifstream in(KELVARIN_XMATH_HARD_CASES);
    std::vector<HardCase> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        HardCase c;
        unsigned arg_se, res_se;
        std::uint64_t arg_m, res_m;
        fields >> c.function >> std::hex >> arg_se >> arg_m >> res_se >> res_m >> std::dec >>
            c.hardness;
        if (!fields) {
            ADD_FAILURE() << "unreadable line: " << line;
            continue;
        }
        c.argument = Make(arg_se, arg_m);
        c.result = Make(res_se, res_m);
        out.push_back(c);
    }
    return out;
}

TEST(XmathHardCases, StoredArgumentsRoundCorrectly) {
    const std::vector<HardCase> cases = ReadHardCases();
    ASSERT_GE(cases.size(), 100u);
    int ln_cases = 0;
    for (const HardCase& c : cases) {
        ASSERT_TRUE(c.function == "ln" || c.function == "exp") << c.function;
        const bool ln = c.function == "ln";
        ln_cases += ln ? 1 : 0;
        const long double reference = ln ? ReferenceLn(c.argument) : ReferenceExp(c.argument);
        EXPECT_TRUE(SameBits(reference, c.result)) << "stored result of " << Show(c.argument);
        const Outcome got = Call(ln ? Ln : Exp, c.argument);
        EXPECT_TRUE(SameBits(got.value, reference))
            << c.function << " " << Show(c.argument) << " (" << c.hardness << " bits): got "
            << Show(got.value) << ", expected " << Show(reference);
        EXPECT_EQ(got.flags, ExpectedFlags(c.argument, reference));
    }
    EXPECT_GT(ln_cases, 0);
    EXPECT_LT(ln_cases, static_cast<int>(cases.size()));
}

TEST(XmathHardCases, NearMidpointResultsTakeTheExactPath) {
    // e^(-3 2^-65) = 1 - 3 2^-65 + 9 2^-131: a hair above the midpoint 1 - 3 2^-65.
    const std::uint64_t before = SlowPathCalls();
    EXPECT_TRUE(SameBits(Exp(-0x3p-65L), 1.0L - 0x1p-64L));
    EXPECT_EQ(SlowPathCalls() - before, 1u);
}

TEST(XmathThreads, ExactPathsInParallelAgreeWithTheReference) {
    const std::vector<HardCase> cases = ReadHardCases();
    std::vector<long double> expected;
    for (const HardCase& c : cases) {
        expected.push_back(c.result);
    }
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (std::size_t i = 0; i < cases.size(); ++i) {
                    const long double got =
                        cases[i].function == "ln" ? Ln(cases[i].argument) : Exp(cases[i].argument);
                    wrong[t] += SameBits(got, expected[i]) ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
}

// ---- Stages -----------------------------------------------------------------------------------

using StageFunction = bool (*)(long double, long double&);

// Checks every result the stage gives against MPFR; returns how many arguments it decided.
std::uint64_t ExpectStageMatches(StageFunction stage, Function reference,
                                 const std::vector<long double>& arguments) {
    std::uint64_t decided = 0;
    int failures = 0;
    for (const long double x : arguments) {
        long double got;
        if (!stage(x, got)) {
            continue;
        }
        ++decided;
        const long double expected = reference(x);
        if (!SameBits(got, expected) && ++failures <= 10) {
            ADD_FAILURE() << "argument " << Show(x) << "\n  got      " << Show(got)
                          << "\n  expected " << Show(expected);
        }
    }
    return decided;
}

TEST(XmathStages, FirstStageAgreesWithMpfrWhereverItDecides) {
    // The whole range of each function, then the engine's ordinary arguments, where the first
    // stage must decide all but a few in ten thousand.
    const std::uint64_t n = Samples();
    ExpectStageMatches(xmath::FirstStageLn, ReferenceLn,
                       RandomPatterns(11, 0x0000, 0x7FFE, false, n / 2));
    ExpectStageMatches(xmath::FirstStageExp, ReferenceExp,
                       RandomPatterns(12, 0x3FFF - 70, 0x3FFF + 14, true, n / 2));
    struct Ordinary {
        const char* name;
        StageFunction stage;
        Function reference;
        std::vector<long double> arguments;
    };
    const Ordinary ordinary[] = {
        {"ln on [1e-3, 1e3]", xmath::FirstStageLn, ReferenceLn, Uniform(13, 1e-3L, 1e3L, n / 2)},
        {"exp on [-60, 5]", xmath::FirstStageExp, ReferenceExp, Uniform(14, -60.0L, 5.0L, n / 4)},
        {"exp on [-0.5, 0.5]", xmath::FirstStageExp, ReferenceExp, Uniform(15, -0.5L, 0.5L, n / 4)},
    };
    for (const Ordinary& o : ordinary) {
        const std::uint64_t decided = ExpectStageMatches(o.stage, o.reference, o.arguments);
        EXPECT_GE(decided, o.arguments.size() - o.arguments.size() / 1000) << o.name;
    }
}

TEST(XmathStages, SecondStageAloneAgreesWithMpfr) {
    // Ln and Exp reach it rarely now, so it is swept on its own.
    const std::uint64_t n = Samples() / 4;
    ExpectMatches(xmath::SecondStageLn, ReferenceLn, RandomPatterns(16, 0x0000, 0x7FFE, false, n));
    ExpectMatches(xmath::SecondStageLn, ReferenceLn, Uniform(17, 1e-3L, 1e3L, n));
    ExpectMatches(xmath::SecondStageExp, ReferenceExp,
                  RandomPatterns(18, 0x3FFF - 70, 0x3FFF + 14, true, n));
    ExpectMatches(xmath::SecondStageExp, ReferenceExp, Uniform(19, -60.0L, 5.0L, n));
}

TEST(XmathStages, FirstStageRange) {
    // Arguments next to the edges of the first stage's range: inside it decides, outside it leaves
    // x to the second stage.
    struct Edge {
        const char* name;
        StageFunction stage;
        long double x;
        bool decides;
    };
    const Edge edges[] = {
        {"e^(2^-48)", xmath::FirstStageExp, 0x1p-48L, true},
        {"e^(-2^-48)", xmath::FirstStageExp, -0x1p-48L, true},
        {"e^(2^-49)", xmath::FirstStageExp, 0x1p-49L, false},
        {"e^(2^13 less an ulp)", xmath::FirstStageExp, 8192.0L - 0x1p-51L, true},
        {"e^-(2^13 less an ulp)", xmath::FirstStageExp, -8192.0L + 0x1p-51L, true},
        {"e^(2^13)", xmath::FirstStageExp, 8192.0L, false},
        {"e^-(2^13)", xmath::FirstStageExp, -8192.0L, false},
        {"e^11356, top binade", xmath::FirstStageExp, 11356.0L, false},
        {"e^11357, overflow", xmath::FirstStageExp, 11357.0L, false},
        {"e^-11356, subnormal", xmath::FirstStageExp, -11356.0L, false},
        {"e^20000", xmath::FirstStageExp, 20000.0L, false},
        {"e^inf", xmath::FirstStageExp, HUGE_VALL, false},
        {"ln 0.75, exponent 0", xmath::FirstStageLn, 0.75L, true},
        {"ln 1.25", xmath::FirstStageLn, 1.25L, true},
        {"ln(1 + 2^-20), next to 1", xmath::FirstStageLn, 1.0L + 0x1p-20L, false},
        {"ln(1 - 2^-20), next to 1", xmath::FirstStageLn, 1.0L - 0x1p-20L, false},
        {"ln of the largest number", xmath::FirstStageLn, LDBL_MAX, true},
        {"ln of the smallest normal number", xmath::FirstStageLn, LDBL_MIN, true},
        {"ln of a subnormal", xmath::FirstStageLn, LDBL_MIN / 4, false},
        {"ln -2", xmath::FirstStageLn, -2.0L, false},
        {"ln 0", xmath::FirstStageLn, 0.0L, false},
    };
    for (const Edge& edge : edges) {
        long double got = 0;
        EXPECT_EQ(edge.stage(edge.x, got), edge.decides) << edge.name;
        if (edge.decides) {
            const Function reference =
                edge.stage == xmath::FirstStageLn ? ReferenceLn : ReferenceExp;
            EXPECT_TRUE(SameBits(got, reference(edge.x))) << edge.name << ": " << Show(got);
        }
    }
}

TEST(XmathStages, FirstStageHandsOverOnlyResultsNearAMidpoint) {
    // Where the first stage's bound is widest (e^x anywhere, ln x just outside the neighbourhood
    // of 1, and ln x from sqrt 2 on, the smallest results of the one-step reduction) it leaves
    // about one argument in 2^13 to 2^16 to the second stage: those must be results within its
    // bound, 2^-13 ulp, of a midpoint, and Ln and Exp must give them right by the second stage.
    struct Sweep {
        const char* name;
        StageFunction stage;
        Function f;
        Function reference;
        int (*mpfr_f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
        std::vector<long double> arguments;
    };
    const std::uint64_t n = Samples();
    const Sweep sweeps[] = {
        {"exp", xmath::FirstStageExp, Exp, ReferenceExp, mpfr_exp, Uniform(20, -60.0L, 5.0L, n)},
        {"ln above 1", xmath::FirstStageLn, Ln, ReferenceLn, mpfr_log,
         Uniform(21, 1.0L + 0x1p-14L, 1.0L + 0x1p-12L, n / 2)},
        {"ln below 1", xmath::FirstStageLn, Ln, ReferenceLn, mpfr_log,
         Uniform(22, 1.0L - 0x1p-12L, 1.0L - 0x1p-14L, n / 2)},
        {"ln from sqrt 2", xmath::FirstStageLn, Ln, ReferenceLn, mpfr_log,
         Uniform(23, 1.4143L, 2.0L, n)},
    };
    for (const Sweep& sweep : sweeps) {
        std::vector<long double> handed_over;
        for (const long double x : sweep.arguments) {
            long double ignored;
            if (!sweep.stage(x, ignored)) {
                handed_over.push_back(x);
            }
        }
        EXPECT_GT(handed_over.size(), 0u) << sweep.name;
        EXPECT_LT(handed_over.size(), sweep.arguments.size() / 1000) << sweep.name;
        const std::uint64_t before = xmath::SecondStageCalls();
        for (const long double x : handed_over) {
            EXPECT_LT(MidpointDistanceInUlps(sweep.mpfr_f, x), 0x1p-12) << sweep.name << Show(x);
        }
        ExpectMatches(sweep.f, sweep.reference, handed_over);
        EXPECT_EQ(xmath::SecondStageCalls() - before, handed_over.size()) << sweep.name;
    }
}

TEST(XmathStages, HardCasesGetPastTheFirstStage) {
    // A case h bits hard lies within 2^-(h+1) ulp of a midpoint. The first stage's bound is at
    // least 2^-13 ulp for e^x and 2^-31 ulp for ln x, so from 13 and 31 bits on it can never decide
    // one; each such case costs one second-stage evaluation, and from 40 bits on one exact one.
    const std::vector<HardCase> cases = ReadHardCases();
    struct Function {
        const char* name;
        StageFunction first;
        long double (*f)(long double);
        int always_handed_over;
    };
    for (const Function& function : {Function{"exp", xmath::FirstStageExp, Exp, 13},
                                     Function{"ln", xmath::FirstStageLn, Ln, 31}}) {
        int checked = 0;
        for (const HardCase& c : cases) {
            if (c.function != function.name || c.hardness < function.always_handed_over) {
                continue;
            }
            ++checked;
            long double ignored;
            EXPECT_FALSE(function.first(c.argument, ignored)) << c.function << Show(c.argument);
            const std::uint64_t second = xmath::SecondStageCalls();
            const std::uint64_t exact = SlowPathCalls();
            EXPECT_TRUE(SameBits(function.f(c.argument), c.result)) << Show(c.argument);
            EXPECT_EQ(xmath::SecondStageCalls() - second, 1u) << c.function << Show(c.argument);
            if (c.hardness >= 40) {
                EXPECT_EQ(SlowPathCalls() - exact, 1u) << c.function << Show(c.argument);
            }
        }
        EXPECT_GT(checked, 20) << function.name;
    }
}

// ---- Batches ----------------------------------------------------------------------------------

using BatchFunction = void (*)(const long double*, long double*, int);

// Bit patterns that the first stage never takes, in both functions: each raises its own flags.
const std::vector<Bits> kSpecialPatterns = {
    {0x0000, 0},
    {0x8000, 0},
    {0x0000, 1},
    {0x8000, 1},
    {0x0000, 0x7FFFFFFFFFFFFFFF},
    {0x0000, 0x8000000000000001},  // pseudo-subnormal
    {0x0001, kIntegerBit},
    {0x3FFF, kIntegerBit},
    {0xBFFF, kIntegerBit},
    {0x7FFE, ~0ULL},
    {0xFFFE, ~0ULL},
    {0x7FFF, kIntegerBit},
    {0xFFFF, kIntegerBit},
    {0x7FFF, 0xC000000000001234},
    {0xFFFF, 0xE000000000000000},
    {0x7FFF, 0x8000000000001234},  // signalling
    {0xFFFF, 0x8000000000000001},  // signalling
    {0x7FFF, 0},                   // pseudo-infinity
    {0x7FFF, 0x4000000000000001},  // pseudo-NaN
    {0x3FFF, 0x4000000000000000},  // unnormal
    {0x1234, 0},                   // unnormal zero
    {0x3FFF - 70, 0xC000000000000000},
    {0x3FFF + 14, 0xB000000000000000},
    {0xBFFF + 14, 0xB000000000000000},
    {0x400C, 0xB17217F7D1CF79AC},  // e^x about the largest finite number
    {0xC00C, 0xB1C0000000000000},  // e^x subnormal
};

std::vector<long double> SpecialValues() {
    std::vector<long double> out;
    for (const Bits& b : kSpecialPatterns) {
        out.push_back(FromBits(b));
    }
    return out;
}

// Arguments of the first stage's range whose rounding it leaves to the second stage.
std::vector<long double> HandedOver(StageFunction stage, const std::vector<long double>& pool) {
    std::vector<long double> out;
    for (const long double x : pool) {
        long double ignored;
        if (!stage(x, ignored)) {
            out.push_back(x);
        }
    }
    return out;
}

// Results and flags of the n scalar calls and of one batch, on the same n arguments.
// More than the widest path's lanes at once (32), and than the lanes it takes between two looks at
// MXCSR (16 times 32).
constexpr int kMostLanes = 600;

struct BatchOutcome {
    long double values[kMostLanes];
    int flags;
};

BatchOutcome ScalarCalls(Function f, const long double* x, int n) {
    BatchOutcome out{};
    std::feclearexcept(FE_ALL_EXCEPT);
    asm volatile("" ::: "memory");
    for (int i = 0; i < n; ++i) {
        volatile long double value = f(x[i]);
        out.values[i] = value;
    }
    asm volatile("" ::: "memory");
    out.flags = std::fetestexcept(FE_ALL_EXCEPT);
    return out;
}

BatchOutcome BatchCall(BatchFunction batch, const long double* x, int n) {
    BatchOutcome out{};
    std::feclearexcept(FE_ALL_EXCEPT);
    asm volatile("" ::: "memory");
    batch(x, out.values, n);
    asm volatile("" ::: "memory");
    out.flags = std::fetestexcept(FE_ALL_EXCEPT);
    return out;
}

// Splits the arguments into batches of n and compares each with n scalar calls, values bit for
// bit and all five flags; the exact evaluations must be as many as well, and on the baseline
// path the second-stage ones too. A vector path's first stage is more precise than the scalar
// one: it may decide arguments the scalar first stage hands to the second, never more.
void ExpectBatchesMatch(Function f, BatchFunction batch, const std::vector<long double>& arguments,
                        int n) {
    SCOPED_TRACE("lanes " + std::to_string(n));
    int failures = 0;
    std::uint64_t scalar_second = 0;
    std::uint64_t scalar_exact = 0;
    std::uint64_t batch_second = 0;
    std::uint64_t batch_exact = 0;
    for (std::size_t start = 0; start + n <= arguments.size(); start += n) {
        const long double* x = &arguments[start];
        std::uint64_t second = xmath::SecondStageCalls();
        std::uint64_t exact = SlowPathCalls();
        const BatchOutcome expected = ScalarCalls(f, x, n);
        scalar_second += xmath::SecondStageCalls() - second;
        scalar_exact += SlowPathCalls() - exact;
        second = xmath::SecondStageCalls();
        exact = SlowPathCalls();
        const BatchOutcome got = BatchCall(batch, x, n);
        batch_second += xmath::SecondStageCalls() - second;
        batch_exact += SlowPathCalls() - exact;
        bool same = got.flags == expected.flags;
        for (int i = 0; i < n; ++i) {
            same = same && SameBits(got.values[i], expected.values[i]);
        }
        if (!same) {
            std::ostringstream message;
            for (int i = 0; i < n; ++i) {
                message << "\n  " << Show(x[i]) << ": got " << Show(got.values[i]) << ", expected "
                        << Show(expected.values[i]);
            }
            ADD_FAILURE() << "flags got " << got.flags << ", expected " << expected.flags
                          << message.str();
            if (++failures == 10) {
                return;
            }
        }
    }
    if (xmath::ActivePath() == xmath::Path::Baseline) {
        EXPECT_EQ(batch_second, scalar_second);
    } else {
        EXPECT_LE(batch_second, scalar_second);
    }
    EXPECT_EQ(batch_exact, scalar_exact);
}

// Ordinary arguments, special values, hard cases and arguments the first stage hands over, in a
// fixed random order so that every kind meets every other in one batch.
std::vector<long double> Mixed(std::vector<std::vector<long double>> parts, std::uint64_t seed) {
    std::vector<long double> out;
    for (const std::vector<long double>& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    std::mt19937_64 random(seed);
    std::shuffle(out.begin(), out.end(), random);
    return out;
}

std::vector<long double> HardArguments() {
    std::vector<long double> out;
    for (const HardCase& c : ReadHardCases()) {
        out.push_back(c.argument);
    }
    return out;
}

struct BatchSweep {
    const char* name;
    Function f;
    BatchFunction batch;
    StageFunction first;
    std::vector<long double> ordinary;
    std::vector<long double> candidates;  // scanned for arguments the first stage hands over
};

std::vector<BatchSweep> BatchSweeps() {
    const std::uint64_t count = Samples() / 4;
    std::vector<BatchSweep> sweeps;
    sweeps.push_back(
        {"ln", Ln, LnBatch, xmath::FirstStageLn,
         Mixed({RandomPatterns(101, 0x0000, 0x7FFE, true, count / 2),
                Uniform(102, 1e-3L, 1e3L, count / 4), Uniform(103, 0.7L, 1.42L, count / 8),
                Uniform(104, 1.0L - 0x1p-14L, 1.0L + 0x1p-14L, count / 8)},
               105),
         Uniform(106, 0.5L, 4.0L, 2 * Samples())});
    sweeps.push_back(
        {"exp", Exp, ExpBatch, xmath::FirstStageExp,
         Mixed({RandomPatterns(111, 0x3FFF - 70, 0x3FFF + 14, true, count / 2),
                Uniform(112, -60.0L, 5.0L, count / 4), Uniform(113, -11400.0L, 11360.0L, count / 8),
                Uniform(114, -11400.0L, -11355.0L, count / 8)},
               115),
         Uniform(116, -60.0L, 5.0L, Samples())});
    return sweeps;
}

TEST(XmathBatch, EqualsScalarCallsForEveryLaneCount) {
    for (const BatchSweep& sweep : BatchSweeps()) {
        SCOPED_TRACE(sweep.name);
        const std::vector<long double> handed_over = HandedOver(sweep.first, sweep.candidates);
        EXPECT_GE(handed_over.size(), 5u);  // about one ln in 2^17, one e^x in 2^13
        // Each kind a fair share of the batches: the rare ones repeated, all shuffled together.
        std::vector<std::vector<long double>> parts{sweep.ordinary};
        for (int i = 0; i < 8; ++i) {
            parts.push_back(SpecialValues());
            parts.push_back(HardArguments());
            parts.push_back(handed_over);
        }
        const std::vector<long double> arguments = Mixed(parts, 120);
        ASSERT_GE(arguments.size(), Samples() / 4);
        // Every count of one vector's lanes, then several vectors side by side, full or not.
        for (const int n : {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 17, 21, 32, 40, 96, kMostLanes}) {
            ExpectBatchesMatch(sweep.f, sweep.batch, arguments, n);
        }
    }
}

TEST(XmathBatch, EachSpecialValueInEachLane) {
    const std::vector<long double> ordinary = {0.5L,   3.0L,  -2.25L,   1.0625L,
                                               100.0L, -7.5L, 0.03125L, 9.0L};
    struct Case {
        const char* name;
        Function f;
        BatchFunction batch;
    };
    for (const Case& c : {Case{"ln", Ln, LnBatch}, Case{"exp", Exp, ExpBatch}}) {
        SCOPED_TRACE(c.name);
        for (const long double special : SpecialValues()) {
            for (int n = 1; n <= 8; ++n) {
                for (int lane = 0; lane < n; ++lane) {
                    std::vector<long double> x(ordinary.begin(), ordinary.begin() + n);
                    x[lane] = special;
                    ExpectBatchesMatch(c.f, c.batch, x, n);
                }
            }
        }
    }
}

TEST(XmathBatch, InPlaceAndLongerThanEight) {
    // More than eight arguments go eight at a time; the results may overwrite the arguments.
    const std::vector<long double> arguments = Uniform(130, 1e-3L, 1e3L, 21);
    for (const bool ln : {true, false}) {
        std::vector<long double> values = arguments;
        (ln ? LnBatch : ExpBatch)(values.data(), values.data(), static_cast<int>(values.size()));
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            EXPECT_TRUE(SameBits(values[i], (ln ? Ln : Exp)(arguments[i]))) << Show(arguments[i]);
        }
    }
    long double untouched = 5.0L;
    LnBatch(&untouched, &untouched, 0);
    EXPECT_EQ(untouched, 5.0L);
}

// ---- Paths ------------------------------------------------------------------------------------
// The batches' vector first stage of the path this process runs (KELVARIN_XMATH_PATH chooses it;
// the test runner repeats these tests on each path the processor has).

TEST(XmathPaths, NamesAndChoice) {
    EXPECT_STREQ(xmath::PathName(xmath::Path::Baseline), "baseline");
    EXPECT_STREQ(xmath::PathName(xmath::Path::Avx2), "avx2");
    EXPECT_STREQ(xmath::PathName(xmath::Path::Avx512), "avx512");
    EXPECT_TRUE(xmath::PathSupported(xmath::Path::Baseline));
    const xmath::Path active = xmath::ActivePath();
    EXPECT_TRUE(xmath::PathSupported(active));
    const char* forced = std::getenv("KELVARIN_XMATH_PATH");
    if (forced != nullptr && *forced != '\0') {
        EXPECT_STREQ(xmath::PathName(active), forced);
    }
    // Switching to each path the processor has and back; a missing one changes nothing.
    for (const xmath::Path path : {xmath::Path::Baseline, xmath::Path::Avx2, xmath::Path::Avx512}) {
        EXPECT_EQ(xmath::SetPath(path), xmath::PathSupported(path)) << xmath::PathName(path);
        EXPECT_EQ(xmath::ActivePath(), xmath::PathSupported(path) ? path : xmath::Path::Baseline);
        ASSERT_TRUE(xmath::SetPath(active));
        if (!xmath::PathSupported(path)) {
            continue;
        }
        ASSERT_TRUE(xmath::SetPath(path));
        const long double x[3] = {2.0L, -1.5L, 0.25L};
        long double e[3], l[3];
        ExpBatch(x, e, 3);
        LnBatch(x, l, 3);
        ASSERT_TRUE(xmath::SetPath(active));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(SameBits(e[i], ReferenceExp(x[i]))) << xmath::PathName(path);
        }
        EXPECT_TRUE(SameBits(l[0], ReferenceLn(2.0L))) << xmath::PathName(path);
        EXPECT_TRUE(SameBits(l[2], ReferenceLn(0.25L))) << xmath::PathName(path);
    }
}

using VectorStage = unsigned (*)(const long double*, long double*, int);

// Runs the vector stage on the arguments as many at a time as it takes; the results of the lanes
// it decides go into `decided`, the arguments of the others into `open`.
void RunVectorStage(VectorStage stage, const std::vector<long double>& arguments,
                    std::vector<std::pair<long double, long double>>& decided,
                    std::vector<long double>& open) {
    const int width = xmath::VectorWidth();
    std::vector<long double> result(static_cast<std::size_t>(width));
    for (std::size_t start = 0; start < arguments.size();
         start += static_cast<std::size_t>(width)) {
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(width), arguments.size() - start));
        const unsigned lanes = stage(&arguments[start], result.data(), n);
        EXPECT_EQ(std::uint64_t{lanes} >> n, 0u) << "lanes past n";
        for (int l = 0; l < n; ++l) {
            if ((lanes >> l) & 1) {
                decided.emplace_back(arguments[start + l], result[l]);
            } else {
                open.push_back(arguments[start + l]);
            }
        }
    }
}

bool OnVectorPath() {
    return xmath::VectorWidth() > 0;
}

TEST(XmathPaths, VectorFirstStageAgreesWithMpfrWhereverItDecides) {
    if (!OnVectorPath()) {
        GTEST_SKIP() << "the baseline path has no vector first stage";
    }
    const std::uint64_t n = Samples();
    struct Sweep {
        const char* name;
        VectorStage stage;
        Function reference;
        std::vector<long double> arguments;
        std::uint64_t least_decided;  // of the arguments
    };
    const Sweep sweeps[] = {
        // The whole ranges (the vector stage takes |x| in [2^-48, 2^13) and positive normal x but
        // [1 - 2^-9, 1 + 2^-8)), then the engine's ordinary arguments.
        {"ln anywhere", xmath::VectorFirstStageLn, ReferenceLn,
         RandomPatterns(201, 0x0000, 0x7FFF, true, n / 2), 0},
        {"exp anywhere", xmath::VectorFirstStageExp, ReferenceExp,
         RandomPatterns(202, 0x3FFF - 70, 0x3FFF + 14, true, n / 2), 0},
        {"ln on [1e-3, 1e3]", xmath::VectorFirstStageLn, ReferenceLn,
         Uniform(203, 1e-3L, 1e3L, n / 2), n / 2 - n / 2000 - n / 1000},
        {"ln on (0.7, 1.42)", xmath::VectorFirstStageLn, ReferenceLn,
         Uniform(207, 0.7L, 1.42L, n / 4), n / 4 - n / 100},
        {"ln on [1.42, 2^16384)", xmath::VectorFirstStageLn, ReferenceLn,
         RandomPatterns(204, 0x3FFF + 1, 0x7FFE, false, n / 4), n / 4 - n / 4000},
        {"exp on [-60, 5]", xmath::VectorFirstStageExp, ReferenceExp,
         Uniform(205, -60.0L, 5.0L, n / 2), n / 2 - n / 20000},
        {"exp on [-0.5, 0.5]", xmath::VectorFirstStageExp, ReferenceExp,
         Uniform(206, -0.5L, 0.5L, n / 4), n / 4 - n / 40000},
    };
    for (const Sweep& sweep : sweeps) {
        SCOPED_TRACE(sweep.name);
        std::vector<std::pair<long double, long double>> decided;
        std::vector<long double> open;
        RunVectorStage(sweep.stage, sweep.arguments, decided, open);
        int failures = 0;
        for (const auto& [x, got] : decided) {
            const long double expected = sweep.reference(x);
            if (!SameBits(got, expected) && ++failures <= 10) {
                ADD_FAILURE() << "argument " << Show(x) << "\n  got      " << Show(got)
                              << "\n  expected " << Show(expected);
            }
        }
        EXPECT_GE(decided.size(), sweep.least_decided);
    }
}

TEST(XmathPaths, VectorFirstStageHandsOverOnlyResultsNearAMidpoint) {
    // Inside its range the vector stage leaves a lane open only where the rounding midpoint lies
    // within its threshold and error: below 2^-15 ulp for e^x, 2^-20 ulp for |ln x| >= 0.25 and
    // 2^-14 ulp down to |ln x| >= 2^-8; those lanes the scalar stages finish, right, in the
    // batches.
    if (!OnVectorPath()) {
        GTEST_SKIP() << "the baseline path has no vector first stage";
    }
    const std::uint64_t n = Samples();
    struct Sweep {
        const char* name;
        VectorStage stage;
        BatchFunction batch;
        Function reference;
        int (*mpfr_f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
        std::vector<long double> arguments;
        double bound;
    };
    const Sweep sweeps[] = {
        {"exp", xmath::VectorFirstStageExp, ExpBatch, ReferenceExp, mpfr_exp,
         Uniform(210, -60.0L, 5.0L, 2 * n), 0x1p-15},
        {"exp near 0", xmath::VectorFirstStageExp, ExpBatch, ReferenceExp, mpfr_exp,
         Uniform(211, -0.01L, 0.01L, n), 0x1p-15},
        {"ln", xmath::VectorFirstStageLn, LnBatch, ReferenceLn, mpfr_log,
         Uniform(212, 1.5L, 1e3L, 2 * n), 0x1p-20},
        {"ln below 0.7", xmath::VectorFirstStageLn, LnBatch, ReferenceLn, mpfr_log,
         Uniform(213, 1e-3L, 0.69L, n), 0x1p-20},
        {"ln from 0.7 to 1", xmath::VectorFirstStageLn, LnBatch, ReferenceLn, mpfr_log,
         Uniform(214, 0.7L, 0.995L, n), 0x1p-14},
        {"ln from 1 to 1.42", xmath::VectorFirstStageLn, LnBatch, ReferenceLn, mpfr_log,
         Uniform(215, 1.005L, 1.42L, n), 0x1p-14},
    };
    for (const Sweep& sweep : sweeps) {
        SCOPED_TRACE(sweep.name);
        std::vector<std::pair<long double, long double>> decided;
        std::vector<long double> open;
        RunVectorStage(sweep.stage, sweep.arguments, decided, open);
        EXPECT_LT(open.size(), sweep.arguments.size() / 5000);
        for (const long double x : open) {
            EXPECT_LT(MidpointDistanceInUlps(sweep.mpfr_f, x), sweep.bound) << Show(x);
        }
        std::vector<long double> results(open.size());
        sweep.batch(open.data(), results.data(), static_cast<int>(open.size()));
        for (std::size_t i = 0; i < open.size(); ++i) {
            EXPECT_TRUE(SameBits(results[i], sweep.reference(open[i]))) << Show(open[i]);
        }
    }
}

TEST(XmathPaths, HardCasesGetPastTheVectorFirstStage) {
    // A case h bits hard lies within 2^-(h+1) ulp of a midpoint. The vector stage decides only
    // beyond its threshold (2^-17 ulp for e^x, 2^-16 below 1; 2^-87 2^(63-E) + 2^-32 ulp for
    // ln x in [2^E, 2^(E+1))), of which its error takes less than four fifths: it never decides
    // a case much harder than that, and the batch still gives each case right.
    if (!OnVectorPath()) {
        GTEST_SKIP() << "the baseline path has no vector first stage";
    }
    int checked = 0;
    for (const HardCase& c : ReadHardCases()) {
        const bool ln = c.function == "ln";
        // The threshold less the error is above a fifth of the threshold.
        const double threshold =
            ln ? std::ldexp(1.0, -24 - std::ilogb(c.result)) + 0x1p-32 : 0x1p-17;
        if (std::ldexp(1.0, -(c.hardness + 1)) >= threshold / 8) {
            continue;
        }
        ++checked;
        long double result = 0;
        const unsigned lanes =
            (ln ? xmath::VectorFirstStageLn : xmath::VectorFirstStageExp)(&c.argument, &result, 1);
        EXPECT_EQ(lanes, 0u) << c.function << Show(c.argument);
        long double batch = 0;
        (ln ? LnBatch : ExpBatch)(&c.argument, &batch, 1);
        EXPECT_TRUE(SameBits(batch, c.result)) << c.function << Show(c.argument);
    }
    EXPECT_GT(checked, 20);
}

TEST(XmathPaths, ExpCasesNearTheVectorThresholdAreHandedOver) {
    // Cases from a quarter to half of the vector e^x stage's threshold (2^-17 ulp) away from a
    // midpoint lie well inside what its error bound must leave open: a bound made narrower would
    // decide them. The batch still gives each right.
    if (!OnVectorPath()) {
        GTEST_SKIP() << "the baseline path has no vector first stage";
    }
    constexpr double threshold = 0x1p-17;
    int checked = 0;
    for (const HardCase& c : ReadHardCases()) {
        if (c.function != "exp") {
            continue;
        }
        const double distance = MidpointDistanceInUlps(mpfr_exp, c.argument);
        if (distance < threshold / 4 || distance >= threshold / 2) {
            continue;
        }
        ++checked;
        long double result = 0;
        EXPECT_EQ(xmath::VectorFirstStageExp(&c.argument, &result, 1), 0u)
            << Show(c.argument) << ", " << distance << " ulp from a midpoint";
        long double batch = 0;
        ExpBatch(&c.argument, &batch, 1);
        EXPECT_TRUE(SameBits(batch, c.result)) << Show(c.argument);
    }
    EXPECT_GE(checked, 20);
}

TEST(XmathPaths, LnCasesNearTheVectorThresholdAreHandedOver) {
    // The same for ln x just outside [1 - 2^-9, 1 + 2^-8), which the stage leaves to the scalar
    // one: there the threshold (2^-87 2^(63-E) + 2^-32 ulp for a result in [2^E, 2^(E+1))) is
    // widest, E = -9 below and mostly -8 above. Cases from a quarter to half of it away from a
    // midpoint, from ln_threshold_cases.txt (kelvarin-find-ln-threshold-cases).
    if (!OnVectorPath()) {
        GTEST_SKIP() << "the baseline path has no vector first stage";
    }
    std::ifstream in(KELVARIN_XMATH_LN_THRESHOLD_CASES);
    ASSERT_TRUE(in) << KELVARIN_XMATH_LN_THRESHOLD_CASES;
    std::string line;
    int checked = 0;
    int widest = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string function;
        unsigned signExponent = 0;
        std::uint64_t significand = 0;
        ASSERT_TRUE(fields >> function >> std::hex >> signExponent >> significand) << line;
        const long double x = Make(signExponent, significand);
        // Inside, the stage decides nothing whatever its threshold.
        ASSERT_TRUE(x < 1.0L - 0x1p-9L || x >= 1.0L + 0x1p-8L)
            << Show(x) << " is not for the stage";
        const long double reference = ReferenceLn(x);
        const double threshold = std::ldexp(1.0, -24 - std::ilogb(reference)) + 0x1p-32;
        const double distance = MidpointDistanceInUlps(mpfr_log, x);
        ASSERT_GE(distance, threshold / 4) << Show(x);
        ASSERT_LT(distance, threshold / 2) << Show(x);
        ++checked;
        widest += std::ilogb(reference) == -9;
        long double result = 0;
        EXPECT_EQ(xmath::VectorFirstStageLn(&x, &result, 1), 0u)
            << Show(x) << ", " << distance << " ulp from a midpoint";
        long double batch = 0;
        LnBatch(&x, &batch, 1);
        EXPECT_TRUE(SameBits(batch, reference)) << Show(x);
    }
    EXPECT_GE(checked, 20);
    EXPECT_GE(widest, 10);
}

TEST(XmathPaths, PaddingBytesAreNotRead) {
    // The 6 bytes after each number's 10 are padding, whatever an earlier store left there: the
    // same arguments with and without garbage give the same results, on every lane count.
    const std::vector<long double> x = Mixed({Uniform(230, 1e-3L, 1e3L, 40), SpecialValues()}, 231);
    for (const bool ln : {true, false}) {
        std::vector<long double> clean(x.size()), messy = x, got_clean(x.size()),
                                                  got_messy(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            std::memset(&clean[i], 0, sizeof clean[i]);
            std::memcpy(&clean[i], &x[i], 10);
            std::memset(reinterpret_cast<unsigned char*>(&messy[i]) + 10,
                        0xA5 ^ static_cast<int>(i), 6);
        }
        for (const int n : {1, 5, 8, 12, 16, 32}) {
            for (std::size_t start = 0; start + static_cast<std::size_t>(n) <= x.size();
                 start += static_cast<std::size_t>(n)) {
                (ln ? LnBatch : ExpBatch)(&clean[start], &got_clean[start], n);
                (ln ? LnBatch : ExpBatch)(&messy[start], &got_messy[start], n);
                for (std::size_t i = start; i < start + static_cast<std::size_t>(n); ++i) {
                    ASSERT_TRUE(SameBits(got_clean[i], got_messy[i]))
                        << (ln ? "ln " : "exp ") << Show(x[i]) << " lanes " << n;
                }
            }
        }
    }
}

TEST(XmathPaths, VectorBatchKeepsTheCallersFlagsAndRounding) {
    // The vector stage's own inexact operations raise nothing the caller sees, whatever flags
    // were raised before and whatever rounding mode is set; the results stay correctly rounded.
    const std::vector<long double> x = Uniform(220, 1.5L, 60.0L, 24);
    std::vector<long double> want_exp, want_ln;
    for (const long double v : x) {
        want_exp.push_back(ReferenceExp(v));
        want_ln.push_back(ReferenceLn(v));
    }
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const int before : {0, FE_INEXACT, FE_OVERFLOW | FE_UNDERFLOW}) {
            std::vector<long double> e(x.size()), l(x.size());
            ASSERT_EQ(std::fesetround(mode), 0);
            std::feclearexcept(FE_ALL_EXCEPT);
            std::feraiseexcept(before);
            ExpBatch(x.data(), e.data(), static_cast<int>(x.size()));
            LnBatch(x.data(), l.data(), static_cast<int>(x.size()));
            const int after = std::fetestexcept(FE_ALL_EXCEPT);
            const int rounding = std::fegetround();
            std::fesetround(FE_TONEAREST);
            std::feclearexcept(FE_ALL_EXCEPT);
            EXPECT_EQ(after, before) << "mode " << mode;
            EXPECT_EQ(rounding, mode);
            for (std::size_t i = 0; i < x.size(); ++i) {
                EXPECT_TRUE(SameBits(e[i], want_exp[i])) << "mode " << mode << Show(x[i]);
                EXPECT_TRUE(SameBits(l[i], want_ln[i])) << "mode " << mode << Show(x[i]);
            }
        }
    }
}

}  // namespace
}  // namespace kelvarin::xmath_test
