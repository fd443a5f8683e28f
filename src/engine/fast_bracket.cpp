#include "engine/fast_bracket.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/interaction_law.h"
#include "engine/law_constants.h"

namespace kelvarin::law {

GroupConstants MakeGroupConstants(Extended strength, const std::array<Extended, 5>& k,
                                  bool asSource) {
    GroupConstants c;
    c.strength = strength;
    c.k = k;
    c.kB4 = c.k[0] * CoreDivisor;
    if (asSource) {
        for (std::size_t n = 0; n < 5; ++n) {
            c.vanishing[n] = VanishingDistancesOf(c.k[n]);
            c.nearestVanishing = std::min(c.nearestVanishing, c.vanishing[n].from);
            c.tenthK[n] = TenthFactor * c.k[n];
            c.reciprocalTenthK[n] = Exp(Reciprocal * Ln(c.tenthK[n]));
            c.k200[n] = c.k[n] * RightTermFactor;
        }
    }
    return c;
}

VanishingDistances VanishingDistancesOf(Extended k) {
    if (!(k >= 1e-300L && k <= 1e300L)) {
        return {};
    }
    return {static_cast<double>(TermVanishesFromX / k), static_cast<double>(TermVanishesToX / k)};
}

Extended ExpOrZero(Extended y) {
    return y < ZeroExpBelow ? 0.0L : Exp(y);
}

// Where an operation is skipped, the comment says why the value is exact and why the skipped
// operations raise no error.
Extended FastCore(Extended lnS) {
    const Extended logFactor = lnS * CorePower + 1.0L;
    if (lnS > CoreVanishesAboveLnS && lnS < CoreFiniteBelowLnS) {
        // s^19 ≥ e^11.4, so s^19 × Ln s > 50000 and s^(−s^19) is exactly +0; s^19 and s^18 are
        // finite. The product is then a zero whose sign the other factor's sign decides.
        return 0.0L * (logFactor * CoreFactor);
    }
    // s^19 and s^18 side by side (Exp is ExpOrZero to the bit); the written law takes s^18 in
    // every case, so it raises no flag here that the written law does not.
    const Extended exponents[2] = {CorePower * lnS, CoreInnerPower * lnS};
    Extended powers[2];
    ExpBatch(exponents, powers, 2);
    const Extended sPow19 = powers[0];
    const Extended outer = ExpOrZero(-sPow19 * lnS);
    if (outer == 0 && lnS > 0 && CoreInnerPower * lnS < SPow18FiniteBelow) {
        return outer * (logFactor * CoreFactor);  // s^18 finite and positive, as above
    }
    const Extended sPow18 = powers[1];
    return outer * (logFactor * (sPow18 * CoreFactor));
}

namespace {

constexpr int Terms = 5;
constexpr int MaxBrackets = 2 * MaxBracketPairs;

// The batches' exponents −1 × Ln y and −2 × Ln r are exact: where x is a normal number (or zero)
// whose double stays below the largest binade, the product is x with its sign flipped and, for
// −2, its exponent one up, and raises nothing. Written by its bits, it costs no x87 store (the
// slowest of the bracket's operations); other x (NaN, infinities, denormals, the largest binade,
// encodings that are no number) take the multiplication.
template <int Doublings>
[[gnu::always_inline]] inline void StoreMinusPowerOfTwo(const Extended& x, Extended* to) {
    static_assert(Doublings == 0 || Doublings == 1);
    constexpr Extended factor = Doublings == 0 ? Reciprocal : ReciprocalSquare;
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    const unsigned exponent = signExponent & 0x7FFFu;
    const bool zero = exponent == 0 && significand == 0;
    const bool normal = exponent != 0 && exponent < 0x7FFFu - Doublings && (significand >> 63) != 0;
    if (!zero && !normal) [[unlikely]] {
        *to = factor * x;
        return;
    }
    signExponent = static_cast<std::uint16_t>((signExponent ^ 0x8000u) + (normal ? Doublings : 0));
    std::memcpy(to, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(to) + 8, &signExponent, 2);
}

// One bracket between its batches: where its numbers went in them and what it decided. Only
// its live terms, those that do not vanish (TermVanishes), have places in the batches.
struct BracketState {
    const GroupConstants* c;
    int pair;
    bool toHigher;
    bool allLive;  // nearer than any term vanishes: Ln k r at lnAt + t, Ln 0.1 k r 5 lanes on
    bool coreVanishes, coreNeedsPowers;
    Extended lnS, logFactor;
    int lnAt;                    // the first of its lanes of logarithms
    int live[Terms], liveCount;  // the live terms, ascending, where some vanish
    int atLn[Terms], atLnS;      // Ln k r there, Ln 0.1 k r next to it
    bool heightNeeds[Terms], qNeeds[Terms];
    int at20[Terms], at18[Terms], atReciprocal[Terms], atCore;
    int atE, atOuter;  // the live terms' E side by side from atE
    Extended q[Terms];
};

// A bracket's live terms as the passes go through them. Most brackets of a compact scene have no
// term that vanishes, and most of a spread one some: the first kind takes its five terms at
// places known from where its lanes start, as if nothing could vanish, and only the second
// looks each term up.
template <bool AllLive>
struct LiveTerms {
    static int Count(const BracketState& s) { return AllLive ? Terms : s.liveCount; }
    static int Term(const BracketState& s, int live) { return AllLive ? live : s.live[live]; }
    static int LnAt(const BracketState& s, int t) { return AllLive ? s.lnAt + t : s.atLn[t]; }
    static int TenthAt(const BracketState& s, int t) {
        return AllLive ? s.lnAt + Terms + t : s.atLn[t] + 1;
    }
};

// The product a vanished term adds, E × (−Q) for the first two terms and E × Q for the others,
// with E = +0 and Q's stand-in.
constexpr Extended VanishedProduct(int term) {
    return term < 2 ? 0.0L * -VanishedQ : 0.0L * VanishedQ;
}

// Writes the exponents of a bracket's x^20, x^18 and reciprocals from `lanes` on; returns the
// lanes after them.
template <bool AllLive>
int WritePowerExponents(BracketState& state, const Extended* lnOut, Extended* exponents,
                        int lanes) {
    using View = LiveTerms<AllLive>;
    for (int live = 0; live < View::Count(state); ++live) {
        const int t = View::Term(state, live);
        const Extended lnX = lnOut[View::LnAt(state, t)];
        const Extended twentyLnX = HeightPower * lnX;
        state.heightNeeds[t] = HeightNeedsPower(twentyLnX);
        state.qNeeds[t] = QNeedsPower(twentyLnX);
        // Only the powers needed are written: an extended store costs more than the branch.
        state.at20[t] = lanes;
        if (state.heightNeeds[t]) {
            exponents[lanes++] = twentyLnX;
        }
        state.at18[t] = lanes;
        if (state.qNeeds[t]) {
            exponents[lanes++] = RightTermPower * lnX;
        }
        state.atReciprocal[t] = lanes;
        StoreMinusPowerOfTwo<0>(lnOut[View::TenthAt(state, t)], &exponents[lanes++]);
    }
    return lanes;
}

// Each live term's H, E's exponent (written from `lanes` on) and Q, in one pass so that H stays
// in a register; returns the lanes after them. A power not needed is not read (its place may
// hold the next one).
template <bool AllLive>
int WriteEExponents(BracketState& state, const Extended* lnOut, const Extended* powers,
                    Extended* eExponents, int lanes) {
    using View = LiveTerms<AllLive>;
    const GroupConstants& c = *state.c;
    const Extended rPower = powers[state.pair];
    for (int live = 0; live < View::Count(state); ++live) {
        const int t = View::Term(state, live);
        const Extended lnX = lnOut[View::LnAt(state, t)];
        const bool heightNeeds = state.heightNeeds[t];
        const bool qNeeds = state.qNeeds[t];
        const Extended h = HeightFrom(heightNeeds, heightNeeds ? powers[state.at20[t]] : 0.0L);
        eExponents[lanes++] = (powers[state.atReciprocal[t]] * h) * lnX;
        const Extended left = (1.0L - lnX) * (h * (rPower * c.reciprocalTenthK[t]));
        state.q[t] = QFrom(qNeeds, lnX, left, qNeeds ? powers[state.at18[t]] : 0.0L, c.k200[t]);
    }
    return lanes;
}

// The bracket from its core term and its terms' E (from atE on) and Q:
// (core + E_B × (−Q_B)) + ((((E_C × (−Q_C)) − E_D × Q_D) − E_F × Q_F) − E_G × Q_G).
template <bool AllLive>
Extended SumOfTerms(const BracketState& state, const Extended* e, Extended core) {
    const Extended* const terms = e + state.atE;
    if constexpr (AllLive) {
        const Extended head = core + terms[0] * (-state.q[0]);
        Extended tail = terms[1] * (-state.q[1]);
        for (int t = 2; t < Terms; ++t) {
            tail = tail - terms[t] * state.q[t];
        }
        return head + tail;
    } else {
        Extended products[Terms] = {VanishedProduct(0), VanishedProduct(1), VanishedProduct(2),
                                    VanishedProduct(3), VanishedProduct(4)};
        for (int live = 0; live < state.liveCount; ++live) {
            const int t = state.live[live];
            products[t] = t < 2 ? terms[live] * (-state.q[t]) : terms[live] * state.q[t];
        }
        const Extended head = core + products[0];
        Extended tail = products[1];
        for (int t = 2; t < Terms; ++t) {
            tail = tail - products[t];
        }
        return head + tail;
    }
}

}  // namespace

// Every bracket sees the same operations in the same order as alone; only its logarithms and
// exponentials go side by side with the other brackets' (and each lane of a batch is the single
// call's value), so the processor overlaps the independent chains and the vector paths get full
// vectors. Where a bracket's far terms and its Ln s go into the logarithms' batch, their places
// are written whether or not they are needed and the count moves on only where they are: which
// of them are needed varies from pair to pair, and a branch the processor cannot foresee costs
// more than the store.
void PairBrackets(int n, const Extended* r, const GroupConstants* const* lowerSource,
                  const GroupConstants* const* higherSource, Extended* toLower, Extended* toHigher,
                  Extended* rPowMinus2) {
    BracketState brackets[MaxBrackets];
    int count = 0;
    for (int p = 0; p < n; ++p) {
        for (const bool higher : {false, true}) {
            const GroupConstants* const source = higher ? higherSource[p] : lowerSource[p];
            if (source != nullptr) {
                BracketState& state = brackets[count++];
                state.c = source;
                state.pair = p;
                state.toHigher = higher;
            }
        }
    }

    // All the logarithms in one batch: each pair's r (for r^−2), then each bracket's k r and
    // 0.1 k r where its term does not vanish, and s where it is needed. A bracket starting at
    // lane l writes lanes l to l + 2 Terms at most (a vanished term's two and an unneeded s are
    // overwritten by what follows) and moves on by at most 2 Terms + 1: the last lane written is
    // below n + count (2 Terms + 1). The batch reads and writes only the lanes counted.
    constexpr int MostLogarithms = MaxBracketPairs + MaxBrackets * (2 * Terms + 1);
    Extended lnIn[MostLogarithms], lnOut[MostLogarithms];
    int lanes = 0;
    for (int p = 0; p < n; ++p) {
        lnIn[lanes++] = r[p];
    }
    for (int b = 0; b < count; ++b) {
        BracketState& state = brackets[b];
        const GroupConstants& c = *state.c;
        const Extended distance = r[state.pair];
        const double roughDistance = static_cast<double>(distance);
        state.lnAt = lanes;
        // Nearer than the nearest distance at which a term vanishes, as the pairs of a compact
        // scene are, no term needs looking at.
        state.allLive = !(roughDistance >= c.nearestVanishing);
        if (state.allLive) {
            for (int t = 0; t < Terms; ++t) {
                lnIn[lanes + t] = c.k[t] * distance;
                lnIn[lanes + Terms + t] = c.tenthK[t] * distance;
            }
            lanes += 2 * Terms;
        } else {
            int liveCount = 0;  // a local: stores to `live` could change a member
            for (int t = 0; t < Terms; ++t) {
                const bool vanishes = TermVanishes(c.vanishing[t], roughDistance);
                state.live[liveCount] = t;
                liveCount += vanishes ? 0 : 1;
                state.atLn[t] = lanes;
                lnIn[lanes] = c.k[t] * distance;
                lnIn[lanes + 1] = c.tenthK[t] * distance;
                lanes += vanishes ? 0 : 2;
            }
            state.liveCount = liveCount;
        }
        const Extended s = (distance / c.kB4) * CoreScale;
        // Where Ln s certainly lies between the core's cuts, the core term is −0 whatever Ln s
        // is (FastCore), and Ln s is not needed.
        state.coreVanishes = s >= CoreVanishesFromS && s <= CoreVanishesToS;
        state.atLnS = lanes;
        lnIn[lanes] = s;
        lanes += state.coreVanishes ? 0 : 1;
    }
    // The batch reads the `lanes` arguments written above, not the whole array, which the
    // compiler cannot see. Clang has no such warning and refuses to hear of it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    LnBatch(lnIn, lnOut, lanes);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    // x^20, x^18, the reciprocals, r^−2 and the core term's s^19 and s^18 in one batch: each
    // exponent is written straight into it where needed, and each power read from where it went.
    // Exp is ExpOrZero to the last bit and flag: below −11400 it gives +0 and raises nothing.
    // Each exponent takes the next lane: one a pair, three a live term and two the core's.
    constexpr int MostPowers = MaxBracketPairs + MaxBrackets * (3 * Terms + 2);
    Extended exponents[MostPowers], powers[MostPowers];
    lanes = 0;
    for (int p = 0; p < n; ++p) {
        StoreMinusPowerOfTwo<1>(lnOut[p], &exponents[lanes++]);
    }
    for (int b = 0; b < count; ++b) {
        BracketState& state = brackets[b];
        state.lnS = state.coreVanishes ? 0.0L : lnOut[state.atLnS];  // not taken when it vanishes
        state.logFactor = state.lnS * CorePower + 1.0L;              // exact and unused then
        state.coreNeedsPowers = !state.coreVanishes && !(state.lnS > CoreVanishesAboveLnS &&
                                                         state.lnS < CoreFiniteBelowLnS);
        lanes = state.allLive ? WritePowerExponents<true>(state, lnOut, exponents, lanes)
                              : WritePowerExponents<false>(state, lnOut, exponents, lanes);
        state.atCore = lanes;
        if (state.coreNeedsPowers) {
            exponents[lanes++] = CorePower * state.lnS;
            exponents[lanes++] = CoreInnerPower * state.lnS;
        }
    }
    ExpBatch(exponents, powers, lanes);
    if (rPowMinus2 != nullptr) {
        for (int p = 0; p < n; ++p) {
            rPowMinus2[p] = powers[p];
        }
    }

    // Q needs no E: each term's E's exponent and Q, then s^(−s^19)'s exponent, in one batch.
    constexpr int MostEs = MaxBrackets * (Terms + 1);
    Extended eExponents[MostEs], e[MostEs];
    lanes = 0;
    for (int b = 0; b < count; ++b) {
        BracketState& state = brackets[b];
        state.atE = lanes;
        lanes = state.allLive ? WriteEExponents<true>(state, lnOut, powers, eExponents, lanes)
                              : WriteEExponents<false>(state, lnOut, powers, eExponents, lanes);
        state.atOuter = lanes;
        if (state.coreNeedsPowers) {
            eExponents[lanes++] = -powers[state.atCore] * state.lnS;  // s^(−s^19), as ExpOrZero
        }
    }
    ExpBatch(eExponents, e, lanes);

    for (int b = 0; b < count; ++b) {
        const BracketState& state = brackets[b];
        Extended core;
        if (state.coreVanishes) {
            core = -0.0L;
        } else if (!state.coreNeedsPowers) {
            core = 0.0L * (state.logFactor * CoreFactor);
        } else {
            const Extended outer = e[state.atOuter];
            if (outer == 0 && state.lnS > 0 && CoreInnerPower * state.lnS < SPow18FiniteBelow) {
                core = outer * (state.logFactor * CoreFactor);
            } else {
                core = outer * (state.logFactor * (powers[state.atCore + 1] * CoreFactor));
            }
        }
        (state.toHigher ? toHigher : toLower)[state.pair] =
            state.allLive ? SumOfTerms<true>(state, e, core) : SumOfTerms<false>(state, e, core);
    }
}

}  // namespace kelvarin::law
