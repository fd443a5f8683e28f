#pragma once

// The literal law: the interaction law and the time step as written, once, for any number type
// that offers + - * /, unary minus, Ln, Exp and Sqrt. It is the reference the step's fast
// bracket and the tests are held against. The engine evaluates it with CheckedExtended, to find
// the first floating-point error in the written order and to step the scenes the fast form
// leaves to it; the tests evaluate it on plain extended values.
//
// Every operation follows the written formula's order and parenthesisation. Where the formula
// takes the same logarithm twice (Power(x, y) is Exp(y × Ln(x)), so every power of x starts
// with Ln(x)), the logarithm is taken once: it is the same value and raises the same flag the
// first time it is met, so neither results nor the first error change.

#include <array>
#include <cstddef>

#include "engine/interaction_law.h"
#include "engine/law_constants.h"
#include "engine/scene.h"

namespace kelvarin::law {

enum class Axis { X, Y, Z };

/// The plain value of a number of the law.
inline Extended ValueOf(Extended value) {
    return value;
}
template <typename Num>
Extended ValueOf(const Num& value) {
    return value.value();
}

/// The five length constants kB, kC, kD, kF, kG of one group: k = 1.029 / P.
template <typename Num>
using LengthConstants = std::array<Num, 5>;

template <typename Num>
LengthConstants<Num> LengthConstantsOf(const GroupParameters& p) {
    const Num numerator = LengthNumerator;
    // A braced list is evaluated in order, so the first failing division is B's, then C's...
    return {numerator / Num(p.B), numerator / Num(p.C), numerator / Num(p.D), numerator / Num(p.F),
            numerator / Num(p.G)};
}

/// Length constants of the three groups, index 0 for group 1. All fifteen are computed,
/// groups without a present taon included, so a zero length parameter always fails.
template <typename Num>
std::array<LengthConstants<Num>, 3> ComputeLengthConstants(const Scene& s) {
    return {LengthConstantsOf<Num>(ParametersOfGroup(s, 1)),
            LengthConstantsOf<Num>(ParametersOfGroup(s, 2)),
            LengthConstantsOf<Num>(ParametersOfGroup(s, 3))};
}

/// Exp(y × lnX), the power of x whose logarithm is lnX.
template <typename Num>
Num PowerOfLn(const Num& lnX, const Num& y) {
    return Exp(y * lnX);
}

/// x to the power y, always as Exp(y × Ln(x)), even for whole y. Defined for x > 0.
template <typename Num>
Num Power(const Num& x, const Num& y) {
    return PowerOfLn(Ln(x), y);
}

/// The core term's s = (r / (kB × 4)) × 4.725.
template <typename Num>
Num CoreScaleOf(const Num& r, const Num& kB) {
    return (r / (kB * Num(CoreDivisor))) * Num(CoreScale);
}

/// The core term from the logarithm of s: s^(−s^19) × ((Ln s × 19 + 1) × (s^18 × −9.45)).
template <typename Num>
Num CoreTerm(const Num& lnS) {
    const Num sPow19 = PowerOfLn(lnS, Num(CorePower));
    const Num outer = PowerOfLn(lnS, -sPow19);
    const Num logFactor = lnS * Num(CorePower) + Num(1.0L);
    const Num sPow18 = PowerOfLn(lnS, Num(CoreInnerPower));
    return outer * (logFactor * (sPow18 * Num(CoreFactor)));
}

/// H = 2.5 − x^20 of a length term, from Ln x.
template <typename Num>
Num Height(const Num& lnX) {
    return Num(HeightBase) - PowerOfLn(lnX, Num(HeightPower));
}

/// The right-hand term of Q, Ln x × (x^18 × (k × 200)), from Ln x.
template <typename Num>
Num RightTerm(const Num& lnX, const Num& k) {
    return lnX * (PowerOfLn(lnX, Num(RightTermPower)) * (k * Num(RightTermFactor)));
}

/// The bracket of one pair at distance r with the source group's length constants k:
/// the core term plus the five length terms. The pair's force component c is
/// ((−dc / r) × A) × bracket.
template <typename Num>
Num PairBracket(const Num& r, const LengthConstants<Num>& k) {
    const Num s = CoreScaleOf(r, k[0]);
    const Num core = CoreTerm(Ln(s));

    // Length terms, in the order kB, kC, kD, kF, kG. r^−2 is the same value for all five.
    std::array<Num, 5> e;
    std::array<Num, 5> q;
    Num rPowMinus2 = 0.0L;
    for (std::size_t n = 0; n < 5; ++n) {
        const Num x = k[n] * r;
        const Num lnX = Ln(x);
        const Num h = Height(lnX);
        const Num reciprocalTenthKR = Power((Num(TenthFactor) * k[n]) * r, Num(Reciprocal));
        e[n] = PowerOfLn(lnX, reciprocalTenthKR * h);
        const Num oneMinusLnX = Num(1.0L) - lnX;
        if (n == 0) {
            rPowMinus2 = Power(r, Num(ReciprocalSquare));
        }
        const Num reciprocalTenthK = Power(Num(TenthFactor) * k[n], Num(Reciprocal));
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

/// Component `axis` of the force on present taon i, as written: the fifteen length constants,
/// then every other present taon in ascending slot order, term + sum.
template <typename Num>
Num ForceComponent(const Scene& s, int i, Axis axis) {
    const auto constants = ComputeLengthConstants<Num>(s);
    Num sum = 0.0L;
    for (int j = 1; j <= MaxTaons; ++j) {
        if (j == i || !s.IsPresent(j)) {
            continue;
        }
        const Num dx = Num(s.X[i]) - Num(s.X[j]);
        const Num dy = Num(s.Y[i]) - Num(s.Y[j]);
        const Num dz = Num(s.Z[i]) - Num(s.Z[j]);
        const Num r = Distance(dx, dy, dz);
        const int g = GroupOf(j);
        const Num bracket = PairBracket(r, constants[static_cast<std::size_t>(g - 1)]);
        const Num dc = axis == Axis::X ? dx : axis == Axis::Y ? dy : dz;
        const Num term = PairTerm(dc, r, Num(ParametersOfGroup(s, g).A), bracket);
        sum = term + sum;
    }
    return sum;
}

/// One component of a taon's update: v' = factor × v + force × DT, then
/// position' = position + v' × DT, in that order.
template <typename Num>
void AdvanceComponent(const Num& force, const Num& dt, const Num& factor, Num& velocity,
                      Num& position) {
    const Num impulse = force * dt;
    const Num damped = factor * velocity;
    velocity = damped + impulse;
    const Num shift = velocity * dt;
    position = position + shift;
}

/// The integration pass of a step as written, taon by taon and component by component (x, y,
/// z), each force computed on its own from the current positions and each update from the
/// next-step values. Fills `out` for every present taon; stores nothing.
template <typename Num>
void LiteralStep(const Scene& s, Extended coolFactor, std::array<TaonMotion, MaxTaons>& out) {
    const Num dt = s.DT;
    const Num factor = coolFactor;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        const struct {
            Axis axis;
            Extended velocity, position;
        } components[] = {{Axis::X, s.NextV[i], s.NextX[i]},
                          {Axis::Y, s.NextU[i], s.NextY[i]},
                          {Axis::Z, s.NextW[i], s.NextZ[i]}};
        Extended results[3][2];
        for (int c = 0; c < 3; ++c) {
            const Num force = ForceComponent<Num>(s, i, components[c].axis);
            Num velocity = components[c].velocity;
            Num position = components[c].position;
            AdvanceComponent(force, dt, factor, velocity, position);
            results[c][0] = ValueOf(velocity);
            results[c][1] = ValueOf(position);
        }
        out[static_cast<std::size_t>(i - 1)] = {results[0][1], results[1][1], results[2][1],
                                                results[0][0], results[1][0], results[2][0]};
    }
}

}  // namespace kelvarin::law
