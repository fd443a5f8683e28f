#include "engine/fast_bracket.h"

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
            c.tenthK[n] = TenthFactor * c.k[n];
            c.reciprocalTenthK[n] = Exp(Reciprocal * Ln(c.tenthK[n]));
            c.k200[n] = c.k[n] * RightTermFactor;
        }
    }
    return c;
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

// The bracket, and with `WithRPower` r^−2 = Exp(−2 × Ln r) too, its logarithm and exponential
// taken side by side with the terms' own. The five length terms are independent: each step is
// taken for all five side by side, so the processor overlaps their logarithms and exponentials.
// Every term sees the same operations in the same order as alone.
template <bool WithRPower>
Extended Bracket(Extended r, Extended& rPowMinus2, const GroupConstants& c) {
    // All the logarithms in one batch, so that its lanes go side by side: the terms' k r, their
    // 0.1 k r, then r and s (s last, so that it can be left out).
    constexpr int TenthLane = Terms, RLane = 2 * Terms;
    constexpr int Lanes = 2 * Terms + (WithRPower ? 1 : 0) + 1;
    Extended lnIn[Lanes];
    for (int n = 0; n < Terms; ++n) {
        lnIn[n] = c.k[n] * r;
        lnIn[TenthLane + n] = c.tenthK[n] * r;
    }
    if constexpr (WithRPower) {
        lnIn[RLane] = r;
    }
    const Extended s = (r / c.kB4) * CoreScale;
    // Where Ln s certainly lies between the core's cuts, the core term is −0 whatever Ln s is
    // (FastCore), and Ln s is not needed.
    const bool coreVanishes = s >= CoreVanishesFromS && s <= CoreVanishesToS;
    lnIn[Lanes - 1] = s;
    Extended lnOut[Lanes];
    LnBatch(lnIn, lnOut, coreVanishes ? Lanes - 1 : Lanes);
    const Extended* const lnX = lnOut;  // the terms' logarithms come first
    const Extended* const lnTenthKR = lnOut + TenthLane;
    // The core term as FastCore takes it, its powers in the batches below: s^19 and s^18 with the
    // terms' powers, s^(−s^19) with the terms' E.
    const Extended lnS = coreVanishes ? 0.0L : lnOut[Lanes - 1];  // not taken when it vanishes
    const Extended logFactor = lnS * 19.0L + 1.0L;                // exact and unused then
    const bool coreNeedsPowers =
        !coreVanishes && !(lnS > CoreVanishesAboveLnS && lnS < CoreFiniteBelowLnS);

    // x^20, x^18 and the reciprocals in one batch, so that its lanes are full: each exponent is
    // written straight into it where needed, and each power read from where it went. Exp is
    // ExpOrZero to the last bit and flag: below −11400 it gives +0 and raises nothing.
    constexpr int MostPowers = 3 * Terms + 1 + 2;
    Extended exponents[MostPowers], powers[MostPowers];
    int count = 0, at20[Terms], at18[Terms], atReciprocal[Terms];
    bool heightNeeds[Terms], qNeeds[Terms];
    for (int n = 0; n < Terms; ++n) {
        const Extended twentyLnX = HeightPower * lnX[n];
        heightNeeds[n] = HeightNeedsPower(twentyLnX);
        qNeeds[n] = QNeedsPower(twentyLnX);
        at20[n] = count;
        if (heightNeeds[n]) {
            exponents[count++] = twentyLnX;
        }
        at18[n] = count;
        if (qNeeds[n]) {
            exponents[count++] = RightTermPower * lnX[n];
        }
        atReciprocal[n] = count;
        exponents[count++] = Reciprocal * lnTenthKR[n];
    }
    const int atRPower = count;
    if constexpr (WithRPower) {
        // r^−2 as ExpOrZero(−2 × Ln r) gives it
        exponents[count++] = ReciprocalSquare * lnOut[RLane];
    }
    const int atCore = count;
    if (coreNeedsPowers) {
        exponents[count++] = 19.0L * lnS;
        exponents[count++] = 18.0L * lnS;
    }
    ExpBatch(exponents, powers, count);
    if constexpr (WithRPower) {
        rPowMinus2 = powers[atRPower];
    }

    // Q needs no E: each term's H, E's exponent and Q in one pass, so that H stays in a register.
    // A power not needed is not read (its place may hold the next one).
    Extended eExponent[Terms + 1], e[Terms + 1], q[Terms];
    for (int n = 0; n < Terms; ++n) {
        const Extended h = HeightFrom(heightNeeds[n], heightNeeds[n] ? powers[at20[n]] : 0.0L);
        eExponent[n] = (powers[atReciprocal[n]] * h) * lnX[n];
        const Extended left = (1.0L - lnX[n]) * (h * (rPowMinus2 * c.reciprocalTenthK[n]));
        q[n] = QFrom(qNeeds[n], lnX[n], left, qNeeds[n] ? powers[at18[n]] : 0.0L, c.k200[n]);
    }
    if (coreNeedsPowers) {
        eExponent[Terms] = -powers[atCore] * lnS;  // s^(−s^19), Exp as ExpOrZero
    }
    ExpBatch(eExponent, e, coreNeedsPowers ? Terms + 1 : Terms);
    Extended core;
    if (coreVanishes) {
        core = -0.0L;
    } else if (!coreNeedsPowers) {
        core = 0.0L * (logFactor * -9.45L);
    } else {
        const Extended outer = e[Terms];
        if (outer == 0 && lnS > 0 && 18.0L * lnS < SPow18FiniteBelow) {
            core = outer * (logFactor * -9.45L);
        } else {
            core = outer * (logFactor * (powers[atCore + 1] * -9.45L));
        }
    }
    const Extended head = core + e[0] * (-q[0]);
    Extended tail = e[1] * (-q[1]);
    for (std::size_t n = 2; n < 5; ++n) {
        tail = tail - e[n] * q[n];
    }
    return head + tail;
}

}  // namespace

Extended FastBracket(Extended r, Extended rPowMinus2, const GroupConstants& c) {
    return Bracket<false>(r, rPowMinus2, c);
}

Extended FastBracketAndRPower(Extended r, const GroupConstants& c, Extended& rPowMinus2) {
    return Bracket<true>(r, rPowMinus2, c);
}

}  // namespace kelvarin::law
