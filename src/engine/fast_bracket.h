#pragma once

// The bracket of one pair as the step engine evaluates it: the same operations in the same order
// as law::PairBracket, with the constants of the source group computed once per step, and
// without the operations whose outcome is certain beforehand.

#include <array>
#include <cmath>

#include "engine/extended.h"
#include "engine/law_constants.h"

namespace kelvarin::law {

/// A length term's E = x^((10 / x)(2.5 − x^20)) is +0 from x = 1.55 on: its exponent is below
/// −18000 there (near x = 1.5168 it passes −11399.5, where the exponential first rounds to +0),
/// so the term adds a zero whatever Q is. Q is then negative: its right term
/// Ln x × (x^18 × (k × 200)) is positive, and its left term is not above zero up to x = e and
/// less than a twentieth of the right one beyond. So a term of E = +0 and a stand-in Q of −1 add
/// the same signed zero, and the bracket skips the term's two logarithms and four exponentials.
/// Up to x = 1e6 none of the skipped operations can overflow or be invalid: x^20 ≤ 1e120, and
/// where r^−2, which the bracket takes anyway, is finite, k = x / r < 1e2473 and Q's products
/// stay below 1e2600.
inline constexpr Extended TermVanishesFromX = 1.55L;
inline constexpr Extended TermVanishesToX = 1e6L;
inline constexpr Extended VanishedQ = -1.0L;

/// The distances over which a length term of constant k vanishes, r from about 1.55 / k to
/// 1e6 / k, as doubles: a bracket tells its far terms by comparing r as a double, which costs
/// less than an extended product and two extended comparisons for each term. The double and its
/// rounding move each end by less than 1e−15 of itself, far less than the room either cut has
/// (E rounds to +0 from x = 1.5168). A k outside 1e−300 to 1e300, whose ends a double cannot
/// hold to that precision, has none: its term never vanishes.
struct VanishingDistances {
    double from = HUGE_VAL, to = -HUGE_VAL;
};
VanishingDistances VanishingDistancesOf(Extended k);

/// Whether the length term at distance r (as a double) certainly adds a zero.
inline bool TermVanishes(const VanishingDistances& where, double r) {
    return r >= where.from && r <= where.to;
}

/// Everything about a source group that the pair terms need and that depends on its parameters
/// alone, computed once per step with the same operations as the written law: k = 1.029 / P,
/// kB × 4, 0.1 × k, (0.1 × k)^−1 and k × 200.
struct GroupConstants {
    Extended strength = 0;
    Extended kB4 = 0;
    std::array<Extended, 5> k{}, tenthK{}, reciprocalTenthK{}, k200{};
    std::array<VanishingDistances, 5> vanishing{};
    double nearestVanishing = HUGE_VAL;  // the least of the vanishing distances' `from`
};

/// The constants of a source group of strength A with length constants k. Without
/// `asSource`, only k and kB × 4 are computed.
GroupConstants MakeGroupConstants(Extended strength, const std::array<Extended, 5>& k,
                                  bool asSource = true);

/// Below this argument the exponential is less than a hundredth of the smallest denormal, so its
/// correctly rounded value is exactly +0; the test is cheaper than the call.
inline constexpr Extended ZeroExpBelow = -11500.0L;

/// The thresholds of the bracket's shortcuts; each place that uses one says why the shortcut is
/// exact on its side. The tests walk across each of them.
inline constexpr Extended CoreVanishesAboveLnS = 0.6L;   // s^(−s^19) is +0
inline constexpr Extended CoreFiniteBelowLnS = 590.0L;   // s^19 and s^18 are finite
inline constexpr Extended SPow18FiniteBelow = 11000.0L;  // 18 Ln s: s^18 is finite
// The same cuts for s itself, a little inside them: e^0.6 = 1.82211880039050897…, so from
// 1.8221188003906 on ln s exceeds 0.6 by 5e−14, far more than Ln's and 0.6L's roundings; ln 1e256
// = 589.5. Between them FastCore gives −0 whatever Ln s is.
inline constexpr Extended CoreVanishesFromS = 1.8221188003906L;
inline constexpr Extended CoreVanishesToS = 1e256L;
inline constexpr Extended HeightIsTwoAndAHalfBelow = -46.0L;  // 20 Ln x: 2.5 − x^20 is 2.5
inline constexpr Extended RightTermVanishesBelow = -50.0L;    // 20 Ln x: Q is its left term

/// Exp(y), or +0 without the call when y < ZeroExpBelow.
Extended ExpOrZero(Extended y);

/// The core term from Ln s (law::CoreTerm), with its shortcuts.
Extended FastCore(Extended lnS);

/// The same pieces split where their power is taken, so the bracket can take the powers of its
/// five length terms side by side: whether H needs x^20 and Q needs x^18, and the pieces from
/// those powers (ignored where not needed).
inline bool HeightNeedsPower(Extended twentyLnX) {
    return !(twentyLnX < HeightIsTwoAndAHalfBelow);
}
inline bool QNeedsPower(Extended twentyLnX) {
    return !(twentyLnX < RightTermVanishesBelow);
}
// Inline: called out of line, each call would pass its extended arguments through memory. The
// first argument is HeightNeedsPower(20 × Ln x), and QNeedsPower(20 × Ln x) below.
inline Extended HeightFrom(bool heightNeedsPower, Extended xPow20) {
    // x^20 < e^−46 < 2^−66 is less than half a unit in the last place of 2.5, so 2.5 − x^20
    // rounds to 2.5 itself (x^20 itself can only underflow).
    return heightNeedsPower ? HeightBase - xPow20 : HeightBase;
}
inline Extended QFrom(bool qNeedsPower, Extended lnX, Extended left, Extended xPow18,
                      Extended k200) {
    if (!qNeedsPower) {
        // With h = 2.5, r^−2 = (k / x)^2 and (0.1 k)^−1 = 10 / k, the right term over the left
        // is 8 x^20 Ln x / (Ln x − 1) < 8 e^−50 < 2^−69: less than half a unit in the last place
        // of the left term, which the difference therefore keeps as it is. x^18 and the product
        // can only underflow.
        return left;
    }
    return left - lnX * (xPow18 * k200);
}

/// The most pairs PairBrackets takes at once.
inline constexpr int MaxBracketPairs = 16;

/// The brackets of n pairs, n from 1 to MaxBracketPairs, at distances r[p]: toLower[p] with the
/// constants *lowerSource[p] of the source of the pair's lower taon and, where
/// higherSource[p] is not null, toHigher[p] with those of the other; rPowMinus2[p] is set to
/// ExpOrZero(−2 × Ln r[p]). Each bracket is bit for bit law::PairBracket's value, and the call
/// raises an error flag whenever one of them does. The pairs' logarithms, then their powers, then
/// their terms' E go through one batch each, so that the batches fill whole vectors.
void PairBrackets(int n, const Extended* r, const GroupConstants* const* lowerSource,
                  const GroupConstants* const* higherSource, Extended* toLower, Extended* toHigher,
                  Extended* rPowMinus2);

}  // namespace kelvarin::law
