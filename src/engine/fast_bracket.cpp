#include "engine/fast_bracket.h"

#include "engine/interaction_law.h"

namespace kelvarin::law {

GroupConstants MakeGroupConstants(Extended strength, const std::array<Extended, 5>& k,
                                  bool asSource) {
    GroupConstants c;
    c.strength = strength;
    c.k = k;
    c.kB4 = c.k[0] * 4.0L;
    if (asSource) {
        for (std::size_t n = 0; n < 5; ++n) {
            c.tenthK[n] = 0.1L * c.k[n];
            c.reciprocalTenthK[n] = Exp(-1.0L * Ln(c.tenthK[n]));
            c.k200[n] = c.k[n] * 200.0L;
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
    const Extended logFactor = lnS * 19.0L + 1.0L;
    if (lnS > CoreVanishesAboveLnS && lnS < CoreFiniteBelowLnS) {
        // s^19 ≥ e^11.4, so s^19 × Ln s > 50000 and s^(−s^19) is exactly +0; s^19 and s^18 are
        // finite. The product is then a zero whose sign the other factor's sign decides.
        return 0.0L * (logFactor * -9.45L);
    }
    const Extended sPow19 = ExpOrZero(19.0L * lnS);
    const Extended outer = ExpOrZero(-sPow19 * lnS);
    if (outer == 0 && lnS > 0 && 18.0L * lnS < SPow18FiniteBelow) {
        return outer * (logFactor * -9.45L);  // s^18 finite and positive, as above
    }
    const Extended sPow18 = ExpOrZero(18.0L * lnS);
    return outer * (logFactor * (sPow18 * -9.45L));
}

Extended FastHeight(Extended twentyLnX) {
    // x^20 < e^−46 < 2^−66 is less than half a unit in the last place of 2.5, so 2.5 − x^20
    // rounds to 2.5 itself (x^20 itself can only underflow).
    return twentyLnX < HeightIsTwoAndAHalfBelow ? 2.5L : 2.5L - ExpOrZero(twentyLnX);
}

Extended FastQ(Extended lnX, Extended twentyLnX, Extended left, Extended k200) {
    if (twentyLnX < RightTermVanishesBelow) {
        // With h = 2.5, r^−2 = (k / x)^2 and (0.1 k)^−1 = 10 / k, the right term over the left
        // is 8 x^20 Ln x / (Ln x − 1) < 8 e^−50 < 2^−69: less than half a unit in the last place
        // of the left term, which the difference therefore keeps as it is. x^18 and the product
        // can only underflow.
        return left;
    }
    return left - lnX * (ExpOrZero(18.0L * lnX) * k200);
}

Extended FastBracket(Extended r, Extended rPowMinus2, const GroupConstants& c) {
    const Extended core = FastCore(Ln((r / c.kB4) * 4.725L));
    Extended e[5], q[5];
    for (std::size_t n = 0; n < 5; ++n) {
        const Extended lnX = Ln(c.k[n] * r);
        const Extended twentyLnX = 20.0L * lnX;
        const Extended h = FastHeight(twentyLnX);
        const Extended reciprocalTenthKR = ExpOrZero(-1.0L * Ln(c.tenthK[n] * r));
        e[n] = ExpOrZero((reciprocalTenthKR * h) * lnX);
        const Extended left = (1.0L - lnX) * (h * (rPowMinus2 * c.reciprocalTenthK[n]));
        q[n] = FastQ(lnX, twentyLnX, left, c.k200[n]);
    }
    const Extended head = core + e[0] * (-q[0]);
    Extended tail = e[1] * (-q[1]);
    for (std::size_t n = 2; n < 5; ++n) {
        tail = tail - e[n] * q[n];
    }
    return head + tail;
}

}  // namespace kelvarin::law
