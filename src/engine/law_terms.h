#pragma once

// The interaction law written once for any number type that offers + - * /, unary minus,
// Ln, Exp and Sqrt. The engine evaluates it on plain extended values for speed and on
// CheckedExtended values to find the first floating-point error in evaluation order.
//
// Every operation follows the written formula's order and parenthesisation. Where the formula
// takes the same logarithm twice (Power(x, y) is Exp(y × Ln(x)), so every power of x starts
// with Ln(x)), the logarithm is taken once: it is the same value and raises the same flag the
// first time it is met, so neither results nor the first error change.

#include <array>

#include "engine/interaction_law.h"
#include "engine/scene.h"

namespace kelvarin::law {

/// The five length constants kB, kC, kD, kF, kG of one group: k = 1.029 / P.
template <typename Num>
using LengthConstants = std::array<Num, 5>;

/// Length constants of the three groups, index 0 for group 1. All fifteen are computed,
/// groups without a present taon included, so a zero length parameter always fails.
template <typename Num>
std::array<LengthConstants<Num>, 3> ComputeLengthConstants(const Scene& s) {
    const Num numerator = 1.029L;
    const std::array<GroupParameters, 3> groups = {ParametersOfGroup(s, 1), ParametersOfGroup(s, 2),
                                                   ParametersOfGroup(s, 3)};
    std::array<LengthConstants<Num>, 3> constants;
    for (std::size_t g = 0; g < 3; ++g) {
        const GroupParameters& p = groups[g];
        constants[g] = {numerator / Num(p.B), numerator / Num(p.C), numerator / Num(p.D),
                        numerator / Num(p.F), numerator / Num(p.G)};
    }
    return constants;
}

/// Exp(y × lnX), the power of x whose logarithm is lnX.
template <typename Num>
Num PowerOfLn(const Num& lnX, const Num& y) {
    return Exp(y * lnX);
}

/// The core term from the logarithm of s = (r / (kB × 4)) × 4.725:
/// s^(−s^19) × ((Ln s × 19 + 1) × (s^18 × −9.45)).
template <typename Num>
Num CoreTerm(const Num& lnS) {
    const Num sPow19 = PowerOfLn(lnS, Num(19.0L));
    const Num outer = PowerOfLn(lnS, -sPow19);
    const Num logFactor = lnS * Num(19.0L) + Num(1.0L);
    const Num sPow18 = PowerOfLn(lnS, Num(18.0L));
    return outer * (logFactor * (sPow18 * Num(-9.45L)));
}

/// H = 2.5 − x^20 of a length term, from Ln x.
template <typename Num>
Num Height(const Num& lnX) {
    return Num(2.5L) - PowerOfLn(lnX, Num(20.0L));
}

/// The right-hand term of Q, Ln x × (x^18 × (k × 200)), from Ln x.
template <typename Num>
Num RightTerm(const Num& lnX, const Num& k) {
    return lnX * (PowerOfLn(lnX, Num(18.0L)) * (k * Num(200.0L)));
}

/// The bracket of one pair at distance r with the source group's length constants k:
/// the core term plus the five length terms. The pair's force component c is
/// ((−dc / r) × A) × bracket.
template <typename Num>
Num PairBracket(const Num& r, const LengthConstants<Num>& k) {
    const Num s = (r / (k[0] * Num(4.0L))) * Num(4.725L);
    const Num core = CoreTerm(Ln(s));

    // Length terms, in the order kB, kC, kD, kF, kG. r^−2 is the same value for all five.
    std::array<Num, 5> e;
    std::array<Num, 5> q;
    Num rPowMinus2 = 0.0L;
    for (std::size_t n = 0; n < 5; ++n) {
        const Num x = k[n] * r;
        const Num lnX = Ln(x);
        const Num h = Height(lnX);
        const Num reciprocalTenthKR = PowerOfLn(Ln((Num(0.1L) * k[n]) * r), Num(-1.0L));
        e[n] = PowerOfLn(lnX, reciprocalTenthKR * h);
        const Num oneMinusLnX = Num(1.0L) - lnX;
        if (n == 0) {
            rPowMinus2 = PowerOfLn(Ln(r), Num(-2.0L));
        }
        const Num reciprocalTenthK = PowerOfLn(Ln(Num(0.1L) * k[n]), Num(-1.0L));
        const Num left = oneMinusLnX * (h * (rPowMinus2 * reciprocalTenthK));
        const Num right = RightTerm(lnX, k[n]);
        q[n] = left - right;
    }

    // (T0 + E_B × (−Q_B)) + ((((E_C × (−Q_C)) − E_D × Q_D) − E_F × Q_F) − E_G × Q_G), one
    // operation per statement so that overloaded operators keep the written order too.
    const Num termB = e[0] * (-q[0]);
    const Num head = core + termB;
    Num tail = e[1] * (-q[1]);
    for (std::size_t n = 2; n < 5; ++n) {
        const Num term = e[n] * q[n];
        tail = tail - term;
    }
    return head + tail;
}

/// The distance between taons i and j, from the differences along x, y and z.
template <typename Num>
Num Distance(const Num& dx, const Num& dy, const Num& dz) {
    const Num xx = dx * dx;
    const Num yy = dy * dy;
    const Num xxyy = xx + yy;
    const Num zz = dz * dz;
    return Sqrt(xxyy + zz);
}

/// One pair's term of a force component: ((−dc / r) × A) × bracket.
template <typename Num>
Num PairTerm(const Num& dc, const Num& r, const Num& a, const Num& bracket) {
    return (((dc * Num(-1.0L)) / r) * a) * bracket;
}

/// One pair's term added to a force component's sum: term + sum.
template <typename Num>
Num AddPairTerm(const Num& dc, const Num& r, const Num& a, const Num& bracket, const Num& sum) {
    const Num term = PairTerm(dc, r, a, bracket);
    return term + sum;
}

}  // namespace kelvarin::law
