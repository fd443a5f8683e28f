// The step's bracket skips operations whose outcome is certain beyond some thresholds. A
// threshold moved too far changes a term that others outweigh by hundreds of orders of
// magnitude, which no whole-scene test can see; so each piece with a shortcut is compared with
// the same piece of the law as written, at the neighbours of each of its thresholds.

#include "engine/fast_bracket.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/floating_point_flags.h"
#include "engine/literal_law.h"
#include "engine/step_engine.h"
#include "engine/step_update.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

// Evaluates a piece with the flags cleared; returns the value and the error flags it raised.
struct Evaluated {
    Extended value;
    int raised;
};
Evaluated Evaluate(const std::function<Extended()>& piece) {
    ClearFloatingPointFlags();
    Extended value = piece();
    PinBeforeFlagTest(value);
    return {value, RaisedFloatingPointErrors()};
}

// Without an error flag the values agree to the bit; where the written order raises one, the
// fast piece raises one too, so the step replays the written order.
void ExpectTheWrittenPiece(const Evaluated& fast, const Evaluated& written, const char* name,
                           Extended at) {
    if (written.raised != 0) {
        EXPECT_NE(fast.raised, 0) << name << " at " << at;
    } else {
        EXPECT_EQ(fast.raised, 0) << name << " at " << at;
        EXPECT_TRUE(SameBits(fast.value, written.value))
            << name << " at " << at << ": " << fast.value << " against " << written.value;
    }
}

// The 2 × 64 neighbours of a value, and the value.
std::vector<Extended> Neighbours(Extended value) {
    std::vector<Extended> values;
    Extended v = value;
    for (int n = 0; n < 64; ++n) {
        v = std::nextafter(v, -HUGE_VALL);
    }
    for (int n = 0; n <= 128; ++n, v = std::nextafter(v, HUGE_VALL)) {
        values.push_back(v);
    }
    return values;
}

// The logarithm of s at which s^(−s^19) first rounds to +0: s^19 × Ln s = 16446 Ln 2 (half the
// smallest denormal), solved by Newton's method.
Extended LnSWhereTheCoreVanishes() {
    const Extended target = 16446.0L * Ln(2.0L);
    Extended t = 0.5L;
    for (int n = 0; n < 60; ++n) {
        const Extended f = Exp(19.0L * t) * t;
        t -= (f - target) / (Exp(19.0L * t) * (19.0L * t + 1.0L));
    }
    return t;
}

// The step's bracket of one pair at distance r with the source group's constants, and r^−2.
Extended FastBracketAndRPower(Extended r, const law::GroupConstants& c, Extended& rPowMinus2) {
    const law::GroupConstants* const source = &c;
    const law::GroupConstants* const none = nullptr;
    Extended bracket;
    law::PairBrackets(1, &r, &source, &none, &bracket, nullptr, &rPowMinus2);
    return bracket;
}

TEST(FastBracketTest, CoreTermEqualsTheWrittenOneAtEveryThreshold) {
    const struct {
        const char* name;
        Extended lnS;
    } thresholds[] = {
        {"s^(-s^19) is +0", law::CoreVanishesAboveLnS},
        {"s^19 and s^18 are finite", law::CoreFiniteBelowLnS},
        {"s^18 is finite", law::SPow18FiniteBelow / 18.0L},
        {"s^(-s^19) rounds to +0", LnSWhereTheCoreVanishes()},
        {"s^19 overflows", 11356.5L / 19.0L},
    };
    for (const auto& t : thresholds) {
        for (const Extended lnS : Neighbours(t.lnS)) {
            ExpectTheWrittenPiece(Evaluate([&] { return law::FastCore(lnS); }),
                                  Evaluate([&] { return law::CoreTerm<Extended>(lnS); }), t.name,
                                  lnS);
        }
    }
}

// H and Q as the bracket takes them: the power only where its shortcut does not decide.
Extended HeightAsTheBracketTakesIt(Extended twentyLnX) {
    const bool needsPower = law::HeightNeedsPower(twentyLnX);
    return law::HeightFrom(needsPower, needsPower ? law::ExpOrZero(twentyLnX) : 0.0L);
}

Extended QAsTheBracketTakesIt(Extended lnX, Extended twentyLnX, Extended left, Extended k200) {
    const bool needsPower = law::QNeedsPower(twentyLnX);
    return law::QFrom(needsPower, lnX, left,
                      needsPower ? law::ExpOrZero(law::RightTermPower * lnX) : 0.0L, k200);
}

TEST(FastBracketTest, HeightEqualsTheWrittenOneAroundItsThreshold) {
    for (const Extended lnX : Neighbours(law::HeightIsTwoAndAHalfBelow / 20.0L)) {
        ExpectTheWrittenPiece(Evaluate([&] { return HeightAsTheBracketTakesIt(20.0L * lnX); }),
                              Evaluate([&] { return law::Height<Extended>(lnX); }), "2.5 - x^20",
                              lnX);
    }
}

TEST(FastBracketTest, QEqualsTheWrittenOneAroundItsThreshold) {
    // Every length constant of a few groups; the left term from the distance where x = k r has
    // the walked logarithm, as the step computes it.
    for (const GroupParameters& p : {testing::ExampleParameters(), testing::SquareParameters(),
                                     GroupParameters{2, 0.3L, 7, 0.5L, 40, 3}}) {
        Scene s;
        testing::SetAllGroups(s, p);
        const law::GroupConstants c =
            law::MakeGroupConstants(p.A, law::ComputeLengthConstants<Extended>(s)[0]);
        for (std::size_t n = 0; n < 5; ++n) {
            for (const Extended lnX : Neighbours(law::RightTermVanishesBelow / 20.0L)) {
                const Extended r = Exp(lnX) / c.k[n];
                const Extended h = law::Height<Extended>(lnX);
                const Extended left =
                    (1.0L - lnX) * (h * (law::ExpOrZero(-2.0L * Ln(r)) * c.reciprocalTenthK[n]));
                ExpectTheWrittenPiece(
                    Evaluate(
                        [&] { return QAsTheBracketTakesIt(lnX, 20.0L * lnX, left, c.k200[n]); }),
                    Evaluate([&] { return left - law::RightTerm<Extended>(lnX, c.k[n]); }), "Q",
                    lnX);
            }
        }
    }
}

TEST(FastBracketTest, BracketEqualsTheWrittenOneWhereItSkipsLnS) {
    // r walked across the distances where s = (r / (kB × 4)) × 4.725 crosses the cuts from which
    // the bracket leaves out Ln s, with and without r^−2 taken along.
    for (const GroupParameters& p : {testing::ExampleParameters(), testing::SquareParameters()}) {
        Scene scene;
        testing::SetAllGroups(scene, p);
        const law::LengthConstants<Extended> k = law::ComputeLengthConstants<Extended>(scene)[0];
        const law::GroupConstants c = law::MakeGroupConstants(p.A, k);
        for (const Extended sCut : {law::CoreVanishesFromS, law::CoreVanishesToS}) {
            for (const Extended r : Neighbours(sCut / 4.725L * c.kB4)) {
                const Evaluated written =
                    Evaluate([&] { return law::PairBracket<Extended>(r, k); });
                const Extended rPowMinus2 = law::ExpOrZero(-2.0L * Ln(r));
                Extended taken = 0;
                ExpectTheWrittenPiece(Evaluate([&] { return FastBracketAndRPower(r, c, taken); }),
                                      written, "bracket and r^-2", r);
                EXPECT_TRUE(SameBits(taken, rPowMinus2)) << "r^-2 at " << r;
            }
        }
    }
}

TEST(FastBracketTest, BracketEqualsTheWrittenOneOverDrawnParameters) {
    // Parameters drawn where each term decides the last bits of some distances' brackets, and
    // distances from 0.05 to 5: the order in which the terms are added shows.
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto draw = [&] { return unit(random); };
    for (int set = 0; set < 40; ++set) {
        const GroupParameters p = testing::DrawnParameters(draw);
        Scene scene;
        testing::SetAllGroups(scene, p);
        const law::LengthConstants<Extended> k = law::ComputeLengthConstants<Extended>(scene)[0];
        const law::GroupConstants c = law::MakeGroupConstants(p.A, k);
        for (int n = 0; n < 1500; ++n) {
            const Extended r = 0.05L * Exp(Ln(100.0L) * static_cast<Extended>(draw()));
            const Evaluated written = Evaluate([&] { return law::PairBracket<Extended>(r, k); });
            Extended rPowMinus2 = 0;
            const Evaluated fast = Evaluate([&] { return FastBracketAndRPower(r, c, rPowMinus2); });
            ExpectTheWrittenPiece(fast, written, "bracket", r);
            if (fast.raised != 0 || !SameBits(fast.value, written.value)) {
                FAIL() << "parameter set " << set << ": B " << p.B << ", C " << p.C << ", D " << p.D
                       << ", F " << p.F << ", G " << p.G;
            }
        }
    }
}

TEST(FastBracketTest, PairsTakenTogetherEqualTheWrittenBracketsEachWay) {
    // Every count of pairs, each pair with its own distance and sources and some with a second
    // source: a value read from another pair's or bracket's place in the shared batches shows.
    // Distances from 0.05 to 50 cross the shortcuts of the core term and of H and Q.
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto draw = [&] { return unit(random); };
    struct Source {
        law::LengthConstants<Extended> k;
        law::GroupConstants c;
    };
    std::vector<Source> sources;
    for (int n = 0; n < 6; ++n) {
        const GroupParameters p = testing::DrawnParameters(draw);
        Scene scene;
        testing::SetAllGroups(scene, p);
        const auto k = law::ComputeLengthConstants<Extended>(scene)[0];
        sources.push_back({k, law::MakeGroupConstants(p.A, k)});
    }
    const auto pick = [&] { return &sources[static_cast<std::size_t>(draw() * 6) % 6]; };
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + round % law::MaxBracketPairs;
        Extended r[law::MaxBracketPairs], toLower[law::MaxBracketPairs],
            toHigher[law::MaxBracketPairs], rPowMinus2[law::MaxBracketPairs];
        const Source* lower[law::MaxBracketPairs];
        const Source* higher[law::MaxBracketPairs];
        const law::GroupConstants* lowerSource[law::MaxBracketPairs];
        const law::GroupConstants* higherSource[law::MaxBracketPairs];
        for (int p = 0; p < n; ++p) {
            r[p] = 0.05L * Exp(Ln(1000.0L) * static_cast<Extended>(draw()));
            lower[p] = pick();
            higher[p] = draw() < 0.5 ? pick() : nullptr;
            lowerSource[p] = &lower[p]->c;
            higherSource[p] = higher[p] != nullptr ? &higher[p]->c : nullptr;
            toHigher[p] = -1.0L;  // a bracket not asked for is not written
        }
        ClearFloatingPointFlags();
        law::PairBrackets(n, r, lowerSource, higherSource, toLower, toHigher, rPowMinus2);
        PinBeforeFlagTest(toLower[0]);
        const int raised = RaisedFloatingPointErrors();
        bool writtenRaised = false;
        const auto expectWritten = [&](int p, const Source& source, Extended got, const char* way) {
            const Evaluated written =
                Evaluate([&] { return law::PairBracket<Extended>(r[p], source.k); });
            writtenRaised |= written.raised != 0;
            if (written.raised == 0) {
                EXPECT_TRUE(SameBits(got, written.value))
                    << way << ", pair " << p << " of " << n << " at " << r[p];
            }
        };
        for (int p = 0; p < n; ++p) {
            expectWritten(p, *lower[p], toLower[p], "to the lower");
            if (higher[p] != nullptr) {
                expectWritten(p, *higher[p], toHigher[p], "to the higher");
            } else {
                EXPECT_EQ(toHigher[p], -1.0L) << "pair " << p;
            }
            EXPECT_TRUE(SameBits(rPowMinus2[p], law::ExpOrZero(-2.0L * Ln(r[p]))))
                << "r^-2 of pair " << p << " of " << n;
        }
        EXPECT_EQ(raised != 0, writtenRaised) << "round " << round;
    }
}

// The constants of a group of parameters p as a source, with its length constants.
struct GroupSource {
    law::LengthConstants<Extended> k;
    law::GroupConstants c;
};
GroupSource SourceOf(const GroupParameters& p) {
    Scene scene;
    testing::SetAllGroups(scene, p);
    const law::LengthConstants<Extended> k = law::ComputeLengthConstants<Extended>(scene)[0];
    return {k, law::MakeGroupConstants(p.A, k)};
}

TEST(FastBracketTest, TheMostPairsWithEveryOperationFillTheBatchesAndEqualTheWrittenOnes) {
    // The most pairs, each with both brackets, at distances where no term vanishes, every term
    // needs x^20 and x^18 and the core needs Ln s and its powers: every lane of the three batches
    // is taken, and none past them (which the address sanitizer build sees).
    const GroupSource source = SourceOf({1, 1, 1, 1, 1, 1});
    constexpr int n = law::MaxBracketPairs;
    Extended r[n], toLower[n], toHigher[n], rPowMinus2[n];
    const law::GroupConstants* sources[n];
    for (int p = 0; p < n; ++p) {
        r[p] = 0.2L + 1.1L * p / (n - 1);
        sources[p] = &source.c;
        ASSERT_LT(static_cast<double>(r[p]), source.c.nearestVanishing) << r[p];
        for (int t = 0; t < 5; ++t) {
            const Extended twentyLnX =
                law::HeightPower * Ln(source.c.k[static_cast<std::size_t>(t)] * r[p]);
            ASSERT_TRUE(law::HeightNeedsPower(twentyLnX) && law::QNeedsPower(twentyLnX)) << r[p];
        }
        const Extended s = (r[p] / source.c.kB4) * law::CoreScale;
        ASSERT_TRUE(s < law::CoreVanishesFromS && !(Ln(s) > law::CoreVanishesAboveLnS)) << r[p];
    }
    law::PairBrackets(n, r, sources, sources, toLower, toHigher, rPowMinus2);
    for (int p = 0; p < n; ++p) {
        const Evaluated written =
            Evaluate([&] { return law::PairBracket<Extended>(r[p], source.k); });
        ASSERT_EQ(written.raised, 0) << r[p];
        EXPECT_TRUE(SameBits(toLower[p], written.value)) << "pair " << p << " at " << r[p];
        EXPECT_TRUE(SameBits(toHigher[p], written.value)) << "pair " << p << " at " << r[p];
        EXPECT_TRUE(SameBits(rPowMinus2[p], law::ExpOrZero(-2.0L * Ln(r[p])))) << "pair " << p;
    }
}

// The first of the neighbours of 1 / factor at which factor × r rounds to exactly 1; 0 where none
// does.
Extended WhereTheProductIsOne(Extended factor) {
    for (const Extended r : Neighbours(1.0L / factor)) {
        if (factor * r == 1.0L) {
            return r;
        }
    }
    return 0;
}

TEST(FastBracketTest, BracketEqualsTheWrittenOneWhereALogarithmIsZero) {
    // Where r = 1, k r = 1 or 0.1 k r = 1, a logarithm is exactly +0 and the exponent −2 Ln r or
    // −1 Ln (0.1 k r) written by its bits must be the written product's −0: value and flags.
    std::mt19937_64 random(61);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto draw = [&] { return unit(random); };
    std::vector<GroupParameters> sets = {testing::ExampleParameters(), testing::SquareParameters()};
    for (int n = 0; n < 4; ++n) {
        sets.push_back(testing::DrawnParameters(draw));
    }
    int tenthOnes = 0;
    for (const GroupParameters& p : sets) {
        const GroupSource source = SourceOf(p);
        std::vector<std::pair<std::string, Extended>> distances = {{"r = 1", 1.0L}};
        for (std::size_t t = 0; t < 5; ++t) {
            // Not every k has a distance at which the product rounds to 1 exactly.
            if (const Extended r = WhereTheProductIsOne(source.c.tenthK[t]); r != 0) {
                distances.push_back({"0.1 k r = 1, term " + std::to_string(t), r});
                ++tenthOnes;
            }
            if (const Extended r = WhereTheProductIsOne(source.c.k[t]); r != 0) {
                distances.push_back({"k r = 1, term " + std::to_string(t), r});
            }
        }
        for (const auto& [name, r] : distances) {
            Extended taken = 0;
            const Evaluated fast =
                Evaluate([&] { return FastBracketAndRPower(r, source.c, taken); });
            const Evaluated written =
                Evaluate([&] { return law::PairBracket<Extended>(r, source.k); });
            EXPECT_EQ(fast.raised, written.raised) << name << " at " << r;
            EXPECT_TRUE(SameBits(fast.value, written.value))
                << name << " at " << r << ": " << fast.value << " against " << written.value;
            const Evaluated rPower = Evaluate([&] { return law::Power(r, law::ReciprocalSquare); });
            EXPECT_TRUE(SameBits(taken, rPower.value)) << "r^-2, " << name;
        }
    }
    EXPECT_GE(tenthOnes, 10);
}

TEST(FastBracketTest, TheCoreOverflowsAsWrittenWhereS19Overflows) {
    // B = 1e200 puts s = (r / (kB × 4)) × 4.725 beyond 1e256 at distances whose length terms
    // are all finite: from s^19 > 2^16384 (Ln s > 597.7) on, the written law overflows, and the
    // bracket must too rather than take the core term for vanished.
    GroupParameters p = testing::ExampleParameters();
    p.B = 1e200L;
    const GroupSource source = SourceOf(p);
    int overflowing = 0;
    for (const Extended r : {1e55L, 1e57L, 1e59L, 1e60L, 1e61L, 1e63L, 1e66L}) {
        const Extended lnS = Ln((r / source.c.kB4) * law::CoreScale);
        const Evaluated written = Evaluate([&] { return law::PairBracket<Extended>(r, source.k); });
        const bool overflows = 19.0L * lnS > 11356.6L;
        EXPECT_EQ((written.raised & FE_OVERFLOW) != 0, overflows) << "r " << r << ", Ln s " << lnS;
        overflowing += overflows ? 1 : 0;
        Extended taken = 0;
        ExpectTheWrittenPiece(Evaluate([&] { return FastBracketAndRPower(r, source.c, taken); }),
                              written, "bracket", r);
    }
    EXPECT_GE(overflowing, 4);
    // And a whole step over such a pair reports the written law's error.
    Scene s;
    testing::SetAllGroups(s, p);
    s.DT = 0.01L;
    testing::PlaceTaon(s, 1, 0, 0, 0);
    testing::PlaceTaon(s, 2, 1e60L, 0, 0);
    Scene literal = s;
    std::string writtenError, engineError;
    try {
        step::AdvancedTaons advanced;
        step::LiteralStep(literal, 1, advanced);
    } catch (const FloatingPointError& error) {
        writtenError = error.what();
    }
    try {
        StepEngine(1).AdvanceStep(s, 1);
    } catch (const FloatingPointError& error) {
        engineError = error.what();
    }
    EXPECT_FALSE(writtenError.empty());
    EXPECT_EQ(engineError, writtenError);
}

// The x at which a length term's E = x^((10 / x)(2.5 − x^20)) first rounds to +0: its exponent
// reaches −16446 Ln 2 (half the smallest denormal), found by halving.
Extended XWhereATermVanishes() {
    const Extended target = -16446.0L * Ln(2.0L);
    Extended low = 1.4L, high = 1.6L;
    for (int n = 0; n < 70; ++n) {
        const Extended x = (low + high) / 2;
        const Extended exponent = (10.0L / x) * (2.5L - Exp(20.0L * Ln(x))) * Ln(x);
        (exponent > target ? low : high) = x;
    }
    return low;
}

TEST(FastBracketTest, AFarTermIsTheWrittenZeroAroundItsCuts) {
    // Five equal length parameters put all five terms at the same x, and at their distances the
    // core term is −0: the bracket is the sum of the five terms alone, so a term taken for zero
    // where its E is still a tiny number (below 1e−4700 near the cut, and nothing else to hide
    // it) shows in the bracket's bits. The walk crosses where E first rounds to +0, the cut from
    // which the bracket leaves the term out, the cut up to which it does, and x where x^20
    // overflows. Lengths of 1e−200 and 1e−400 make k so large that the core term stays finite
    // at these tiny distances; beyond 1e300, a double cannot hold where k's term vanishes.
    const Extended whereEVanishes = XWhereATermVanishes();
    ASSERT_GT(whereEVanishes, 1.5L);
    ASSERT_LT(whereEVanishes, law::TermVanishesFromX);
    int tinyTerms = 0, vanishedTerms = 0, overflows = 0;
    for (const Extended length : {2.0L, 1e-200L, 1e-400L}) {
        const GroupSource source = SourceOf({1.5L, length, length, length, length, length});
        std::vector<Extended> xs;
        for (const Extended cut : {whereEVanishes, law::TermVanishesFromX, law::TermVanishesToX}) {
            const std::vector<Extended> near = Neighbours(cut);
            xs.insert(xs.end(), near.begin(), near.end());
        }
        for (int n = 0; n <= 40; ++n) {
            xs.push_back(1.45L + 0.005L * n);  // 1.45 to 1.65
        }
        for (const Extended x : {3.0L, 1e3L, 1e100L, 1e250L, 1e300L}) {
            xs.push_back(x);
        }
        for (const Extended x : xs) {
            const Extended r = x / source.c.k[0];
            Extended taken = 0;
            const Evaluated written =
                Evaluate([&] { return law::PairBracket<Extended>(r, source.k); });
            ExpectTheWrittenPiece(
                Evaluate([&] { return FastBracketAndRPower(r, source.c, taken); }), written,
                "bracket of far terms", x);
            tinyTerms += written.raised == 0 && written.value != 0 ? 1 : 0;
            vanishedTerms += written.raised == 0 && written.value == 0 ? 1 : 0;
            overflows += (written.raised & FE_OVERFLOW) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(tinyTerms, 3 * 60);
    EXPECT_GT(vanishedTerms, 3 * 200);
    EXPECT_GE(overflows, 3 * 2);
}

TEST(FastBracketTest, ExpOrZeroIsTheExponentialAroundItsCut) {
    for (const Extended y : Neighbours(law::ZeroExpBelow)) {
        ExpectTheWrittenPiece(Evaluate([&] { return law::ExpOrZero(y); }),
                              Evaluate([&] { return Exp(y); }), "Exp", y);
    }
    // The cut lies below the last argument whose exponential is not zero.
    EXPECT_GT(Exp(-11399.0L), 0.0L);
    EXPECT_EQ(Exp(-11400.0L), 0.0L);
}

}  // namespace
}  // namespace kelvarin
