/*
 * Checks the energies, momentum and centre of a scene along several independent routes. Scenes are
 * built by hand or drawn from a seed, passed to ComputeDiagnostics, and the result is held against
 * worked numbers, a plain formula, a literal evaluation, or the forces and steps of the law
 * itself. The Plain functions are compared within a tolerance, so their arithmetic may be arranged
 * freely; the Literal ones must agree in every bit, so their order of operations is part of the
 * test. The last tests deal with the floating-point flags, which outlive a call, and therefore
 * clear them before and after.
 */
#include "engine/diagnostics.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/law_constants.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "oracle/literal_law.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using testing::ExampleParameters;
using testing::PlaceTaon;
using testing::SetAllGroups;
using testing::SetGroup;
using testing::SquareParameters;

// Raises x to y through the logarithm, so x must be above zero.
long double PowerOf(long double x, long double y) {
    return Exp(y * Ln(x));
}

// The pair potential written out in the textbook's form, apart from the code under test.
// `scale` receives the size of its largest parts, the yardstick for rounding.
long double PlainPairPotential(long double r, const GroupParameters& p, long double* scale) {
    // With B = 2.5, kB is 0.4116 and s is about 2.87 r. The core below stays near 8 kB while s is
    // under 1 and collapses beyond it: s = 2 gives 2 to the power -524288, which is zero in a long
    // double.
    const long double kB = 1.029L / p.B;
    const long double s = 4.725L * r / (4.0L * kB);
    const long double core = 8.0L * kB * PowerOf(s, -PowerOf(s, 19.0L));
    long double lengthSum = 0;
    *scale = std::fabs(core);
    for (const long double length : {p.B, p.C, p.D, p.F, p.G}) {
        const long double x = 1.029L / length * r;
        // The term is 1 at x = 1 and fades on both sides. At x = 0.5 the exponent is about 50 and
        // the term about 9e-16; at x = 2 the exponent is -5242867.5 and nothing is left.
        const long double u = PowerOf(x, 10.0L / x * (2.5L - PowerOf(x, 20.0L)));
        lengthSum += u;
        *scale += std::fabs(u);
    }
    *scale *= std::fabs(p.A);
    // The core and the sum can nearly cancel, leaving a small result with the rounding error of
    // its large parts. That is why scale adds up absolute values, and takes A without its sign,
    // since A may be negative.
    return p.A * (core - lengthSum);
}

long double PlainPairPotential(long double r, const GroupParameters& p) {
    long double scale = 0;
    return PlainPairPotential(r, p, &scale);
}

// Every pair of a scene at its distance, with each pair's mean of the two groups' potentials.
long double PlainPotentialEnergy(const Scene& s) {
    long double sum = 0;
    for (int i = 1; i <= MaxTaons; ++i) {
        // Starting at i + 1 counts a pair once and keeps a taon from being paired with itself.
        for (int j = i + 1; j <= MaxTaons; ++j) {
            if (!s.IsPresent(i) || !s.IsPresent(j)) {
                continue;
            }
            const long double r = std::sqrt((s.X[i] - s.X[j]) * (s.X[i] - s.X[j]) +
                                            (s.Y[i] - s.Y[j]) * (s.Y[i] - s.Y[j]) +
                                            (s.Z[i] - s.Z[j]) * (s.Z[i] - s.Z[j]));
            // The mean is taken within a group too, where it changes nothing: (φ + φ) / 2 is φ.
            sum += (PlainPairPotential(r, ParametersOfGroup(s, GroupOf(i))) +
                    PlainPairPotential(r, ParametersOfGroup(s, GroupOf(j)))) /
                   2;
        }
    }
    return sum;
}

// Four taons of group 1 with the worked example's parameters, close enough to push and pull
// each other hard, all of them moving.
Scene MovingCluster() {
    Scene s;
    s.DT = 0.001L;
    SetAllGroups(s, ExampleParameters());
    // The velocities add up to a total momentum of 0.4 along x and zero along y and z, so the
    // cluster as a whole drifts.
    PlaceTaon(s, 1, 0, 0, 0, 0.3L, -0.2L, 0.1L);
    PlaceTaon(s, 2, 1.6L, 0.1L, 0, -0.1L, 0.4L, 0);
    PlaceTaon(s, 3, 0.8L, 1.5L, -0.2L, 0, -0.3L, 0.5L);
    PlaceTaon(s, 4, 0.7L, 0.4L, 1.4L, 0.2L, 0.1L, -0.6L);
    return s;
}

TEST(DiagnosticsTest, KineticEnergyMomentumAndCentreOfTwoMovingTaons) {
    Scene s;
    SetAllGroups(s, ExampleParameters());
    PlaceTaon(s, 3, 0, 0, 0, 1, 2, 2);
    PlaceTaon(s, 70, 2, 4, -6, 0.5L, 0, -1.5L);
    // An absent slot with values of its own counts for nothing.
    PlaceTaon(s, 90, 100, 100, 100, 7, 7, 7);
    // Clears just the flag and leaves the position and velocity in place, so a sum that forgot to
    // check presence would show it.
    s.Present[90] = 0;

    const Diagnostics d = ComputeDiagnostics(s);
    EXPECT_EQ(d.presentCount, 2);
    EXPECT_EQ(d.kinetic, 5.75L);  // ½ (1 + 4 + 4) + ½ (0.25 + 0 + 2.25)
    EXPECT_EQ(d.momentumX, 1.5L);
    EXPECT_EQ(d.momentumY, 2.0L);
    EXPECT_EQ(d.momentumZ, 0.5L);
    EXPECT_EQ(d.centerX, 1.0L);
    EXPECT_EQ(d.centerY, 2.0L);
    EXPECT_EQ(d.centerZ, -3.0L);
    // The squared distance is 4 + 16 + 36 = 56. The other inputs are short binary fractions, so
    // their sums are exact and need no tolerance.
    EXPECT_EQ(d.potential, PairPotential(std::sqrt(56.0L), ExampleParameters()));
    EXPECT_EQ(d.total, d.kinetic + d.potential);
}

TEST(DiagnosticsTest, NoPresentTaonGivesZerosEvenWithZeroParameters) {
    // The parameters stay at zero, so evaluating a pair would divide by a zero length, and
    // dividing the centre by a count of zero would fail as well. Slot 1 has values but is not
    // marked present.
    Scene s;
    s.X[1] = 5;
    s.V[1] = 3;
    const Diagnostics d = ComputeDiagnostics(s);
    EXPECT_EQ(d.presentCount, 0);
    for (const Extended value : {d.kinetic, d.potential, d.total, d.momentumX, d.momentumY,
                                 d.momentumZ, d.centerX, d.centerY, d.centerZ}) {
        EXPECT_EQ(value, 0.0L);
    }
}

TEST(PairPotentialTest, MatchesWorkedValuesAndThePlainFormula) {
    // Worked out to 25 digits in exact decimal arithmetic; minus their derivatives are the law's
    // worked forces 57.8134, −1.81433 and −0.00412562 at 1, 2 and 0.5.
    const struct {
        GroupParameters parameters;
        Extended r, potential;
    } worked[] = {
        {ExampleParameters(), 0.5L, 8.232119938990160134908820L},
        {ExampleParameters(), 1.0L, 0.008583952011735634659545335L},
        {ExampleParameters(), 2.0L, -1.224373564232487198937183L},
        {SquareParameters(), 0.75L, -7.219164026091458674818419e-49L},
        {SquareParameters(), 3.0L, -0.00001016854289076221965983927L},
    };
    for (const auto& c : worked) {
        // Dividing by the expected value makes the tolerance relative. An absolute one of 1e-15
        // would accept anything tiny in place of -7.2e-49.
        EXPECT_NEAR(PairPotential(c.r, c.parameters) / c.potential, 1.0L, 1e-15L) << c.r;
    }

    // A negative A turns the potential upside down, and the lengths are unlike those of the other
    // two sets.
    const GroupParameters other = {-0.7L, 2.5L, 4.5L, 9, 18, 27};
    for (const GroupParameters& p : {ExampleParameters(), SquareParameters(), other}) {
        for (const Extended r : {0.05L, 0.3L, 0.8L, 1.0L, 1.3L, 2.2L, 4.0L, 9.0L, 40.0L}) {
            long double scale = 0;
            const long double plain = PlainPairPotential(r, p, &scale);
            // Power's rounding grows with the size of its exponent, thousands at r = 40.
            EXPECT_LE(std::fabs(PairPotential(r, p) - plain), 1e-14L * scale)
                << "r " << static_cast<double>(r) << ", B " << static_cast<double>(p.B);
        }
    }
}

// Slots 1 and 2 share group 1, so a pair within one group is summed along with pairs across
// groups.
TEST(DiagnosticsTest, PairsOfDifferentGroupsTakeTheMeanOfBothPotentials) {
    Scene s;
    SetGroup(s, 1, ExampleParameters());
    SetGroup(s, 2, {0.5L, 1.2L, 2.5L, 3, 4.5L, 6});
    SetGroup(s, 3, {2, 0.9L, 1.8L, 2.7L, 3.6L, 4.5L});
    PlaceTaon(s, 1, 0, 0, 0);
    PlaceTaon(s, 2, 0.3L, 1.1L, 0);
    PlaceTaon(s, 60, 1.3L, 0.2L, -0.4L);
    PlaceTaon(s, 90, -0.6L, 0.9L, 1.2L);
    const long double expected = PlainPotentialEnergy(s);
    EXPECT_NEAR(ComputeDiagnostics(s).potential / expected, 1.0L, 1e-15L);

    // Groups with equal parameters give the pair's own potential, not a rounded mean.
    Scene equal;
    SetAllGroups(equal, SquareParameters());
    PlaceTaon(equal, 10, 0, 0, 0);
    PlaceTaon(equal, 95, 0.2L, 0.1L, 0.15L);
    // The squares are added in the order x, y, z, as equality below is exact and another order
    // could round differently.
    const Extended r = std::sqrt(0.2L * 0.2L + 0.1L * 0.1L + 0.15L * 0.15L);
    EXPECT_EQ(ComputeDiagnostics(equal).potential, PairPotential(r, SquareParameters()));
}

struct GradientCase {
    const char* name;
    Scene scene;
};

// Both taons lie on the x axis, so the force has no y or z part. The distance d is the one thing
// that varies: 0.5 to 2 for the gradient, 1 as the base of the error cases and 60 for a pair too
// far apart to matter.
Scene ExamplePair(Extended d) {
    Scene s;
    SetAllGroups(s, ExampleParameters());
    PlaceTaon(s, 1, 0, 0, 0);
    PlaceTaon(s, 2, d, 0, 0);
    return s;
}

Scene RandomExampleScene(unsigned seed, bool firstSlots) {
    Scene s =
        testing::RandomScene({.seed = seed, .count = 6, .firstSlots = firstSlots, .spread = 2.5L});
    // Must follow RandomScene, since it replaces the parameters that came with the scene. Taons in
    // different groups then still share one potential.
    SetAllGroups(s, ExampleParameters());
    return s;
}

TEST(DiagnosticsTest, ForceIsMinusTheGradientOfThePotentialEnergy) {
    const GradientCase cases[] = {
        {"worked pair at 0.5", ExamplePair(0.5L)},
        {"worked pair at 1", ExamplePair(1)},
        {"worked pair at 2", ExamplePair(2)},
        {"cluster", MovingCluster()},
        {"one group", RandomExampleScene(31, true)},
        // Slots spread over the three groups, all with the same parameters.
        {"equal groups", RandomExampleScene(32, false)},
    };
    // The central difference has an error that shrinks with h squared, about 1e-12, while rounding
    // in the two energies is magnified by 1 / h. A much smaller h would let the rounding win.
    constexpr Extended h = 1e-6L;
    for (const GradientCase& c : cases) {
        Scene s = c.scene;
        for (int i = 1; i <= MaxTaons; ++i) {
            if (!s.IsPresent(i)) {
                continue;
            }
            // Taken before a coordinate is moved, as the force belongs to the scene at rest in its
            // original place.
            const Extended force[3] = {oracle::LiteralForceX(s, i), oracle::LiteralForceY(s, i),
                                       oracle::LiteralForceZ(s, i)};
            const Extended size =
                std::sqrt(force[0] * force[0] + force[1] * force[1] + force[2] * force[2]);
            SlotArray<Extended>* coordinates[3] = {&s.X, &s.Y, &s.Z};
            for (int axis = 0; axis < 3; ++axis) {
                Extended& coordinate = (*coordinates[axis])[i];
                const Extended original = coordinate;
                coordinate = original + h;
                const Extended above = ComputeDiagnostics(s).potential;
                coordinate = original - h;
                const Extended below = ComputeDiagnostics(s).potential;
                // Puts back the saved value instead of adding h again, which could round to a
                // neighbour and disturb the axes still to come.
                coordinate = original;
                const Extended slope = (above - below) / (2 * h);
                // The tolerance follows the size of the whole force, because a single component
                // can be zero. At distance 1 the force is 57.8134, which allows about 5.8e-5; the
                // 1e-12 covers a force that is itself near zero.
                EXPECT_NEAR(-slope, force[axis], 1e-6L * size + 1e-12L)
                    << c.name << ", taon " << i << ", axis " << axis;
            }
        }
    }
}

TEST(DiagnosticsTest, MomentumIsConservedInARunWithoutCooling) {
    StepEngine engine(1);
    Scene s = MovingCluster();
    const Scene start = s;
    const Diagnostics before = ComputeDiagnostics(s);
    for (int n = 0; n < 200; ++n) {
        engine.AdvanceStep(s, CoolFactor(false));
    }
    const Diagnostics after = ComputeDiagnostics(s);

    // How much the taons' own momenta changed: the conservation must hold against this.
    Extended exchanged = 0;
    for (int i = 1; i <= 4; ++i) {
        exchanged += std::fabs(s.V[i] - start.V[i]) + std::fabs(s.U[i] - start.U[i]) +
                     std::fabs(s.W[i] - start.W[i]);
    }
    // Without this the test would mean little: taons that hardly act on each other conserve
    // momentum trivially.
    ASSERT_GT(exchanged, 0.1L);
    EXPECT_LE(std::fabs(after.momentumX - before.momentumX), 1e-15L * exchanged);
    EXPECT_LE(std::fabs(after.momentumY - before.momentumY), 1e-15L * exchanged);
    EXPECT_LE(std::fabs(after.momentumZ - before.momentumZ), 1e-15L * exchanged);
    // The centre of mass drifts with the total momentum.
    const Extended time = 200 * s.DT;
    // Four unit masses make the centre's velocity a quarter of the momentum. Along x that is 0.4 /
    // 4 = 0.1, and over 200 × 0.001 = 0.2 of time the centre moves 0.02.
    EXPECT_NEAR(after.centerX, before.centerX + before.momentumX / 4 * time, 1e-12L);
    EXPECT_NEAR(after.centerY, before.centerY + before.momentumY / 4 * time, 1e-12L);
    EXPECT_NEAR(after.centerZ, before.centerZ + before.momentumZ / 4 * time, 1e-12L);
}

TEST(DiagnosticsTest, CoolingDrainsTheEnergyThatARunWithoutItKeeps) {
    StepEngine engine(1);
    Scene cooled = MovingCluster();
    Scene free = cooled;
    const Extended start = ComputeDiagnostics(cooled).total;
    for (int n = 0; n < 200; ++n) {
        engine.AdvanceStep(cooled, CoolFactor(true));
        engine.AdvanceStep(free, CoolFactor(false));
    }
    const Extended lost = start - ComputeDiagnostics(cooled).total;
    EXPECT_GT(lost, 0.0L);
    // Finite steps do not keep the energy exactly, so the uncooled run is allowed to wander by a
    // twentieth of what cooling removed. The check above has to hold first, or this bound would
    // not be positive.
    EXPECT_LT(std::fabs(ComputeDiagnostics(free).total - start), 0.05L * lost);
}

struct ErrorCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything; each changes
    // the scene it is handed.
    void (*spoil)(Scene&);
    const char* message;
};

// The diagnostics written out literally, in the documented order and apart from the code under
// test: ½ Σ ((V² + U²) + W²), Σ V, Σ X / n by ascending slot, and over the pairs in ascending
// order, each pair's A × (8 kB W − ((((U_B + U_C) + U_D) + U_F) + U_G)), or the mean
// ½ Φ_i + ½ Φ_j when the two groups' parameters differ in any bit.
Extended LiteralPower(Extended x, Extended y) {
    return Exp(y * Ln(x));
}

Extended LiteralPairPotential(Extended r, const GroupParameters& p) {
    const Extended lengths[5] = {p.B, p.C, p.D, p.F, p.G};
    Extended k[5];
    for (int n = 0; n < 5; ++n) {
        k[n] = law::LengthNumerator / lengths[n];
    }
    // Equal on paper to s in PlainPairPotential, but dividing first and scaling afterwards rounds
    // in its own way. Regrouping this would break the comparison of bits.
    const Extended s = (r / (k[0] * law::CoreDivisor)) * law::CoreScale;
    const Extended core =
        (law::PotentialCoreFactor * k[0]) * LiteralPower(s, -LiteralPower(s, law::CorePower));
    // Starting from zero is harmless, as 0 + U_B is exactly U_B; the rest are then added from left
    // to right.
    Extended sum = 0;
    for (int n = 0; n < 5; ++n) {
        const Extended x = k[n] * r;
        const Extended exponent =
            (law::PotentialTenfold / x) * (law::HeightBase - LiteralPower(x, law::HeightPower));
        sum = sum + LiteralPower(x, exponent);
    }
    return p.A * (core - sum);
}

Diagnostics LiteralDiagnostics(const Scene& s) {
    Diagnostics d;
    // Squares are summed whole and halved once at the end, not taon by taon.
    Extended twiceKinetic = 0;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        twiceKinetic = twiceKinetic + ((s.V[i] * s.V[i] + s.U[i] * s.U[i]) + s.W[i] * s.W[i]);
        d.momentumX = d.momentumX + s.V[i];
        d.momentumY = d.momentumY + s.U[i];
        d.momentumZ = d.momentumZ + s.W[i];
        d.centerX = d.centerX + s.X[i];
        d.centerY = d.centerY + s.Y[i];
        d.centerZ = d.centerZ + s.Z[i];
        ++d.presentCount;
    }
    // An empty scene keeps its centre at zero instead of dividing 0 by 0.
    if (d.presentCount > 0) {
        const Extended n = d.presentCount;
        d.centerX = d.centerX / n;
        d.centerY = d.centerY / n;
        d.centerZ = d.centerZ / n;
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        for (int j = i + 1; j <= MaxTaons; ++j) {
            if (!s.IsPresent(i) || !s.IsPresent(j)) {
                continue;
            }
            const Extended dx = s.X[i] - s.X[j], dy = s.Y[i] - s.Y[j], dz = s.Z[i] - s.Z[j];
            const Extended r = std::sqrt((dx * dx + dy * dy) + dz * dz);
            const GroupParameters pi = ParametersOfGroup(s, GroupOf(i));
            const GroupParameters pj = ParametersOfGroup(s, GroupOf(j));
            const Extended phi = LiteralPairPotential(r, pi);
            // Equal parameters use the one potential as it is. Otherwise each is halved before
            // adding, not added and then halved, which is the documented order.
            const Extended pair =
                SameParameters(pi, pj) ? phi : 0.5L * phi + 0.5L * LiteralPairPotential(r, pj);
            d.potential = d.potential + pair;
        }
    }
    d.kinetic = 0.5L * twiceKinetic;
    d.total = d.kinetic + d.potential;
    return d;
}

TEST(DiagnosticsTest, EqualTheLiteralEvaluationBitForBit) {
    // Drawn parameters and positions and velocities that are no short binary fractions, so
    // every sum's order shows in its last bits; one group and three.
    for (unsigned seed = 40; seed < 52; ++seed) {
        // Even seeds put the taons in the first slots with equal groups; odd seeds spread them
        // over groups that differ, which brings in the mean of two potentials.
        const bool oneGroup = seed % 2 == 0;
        const Scene s = testing::RandomScene({.seed = seed,
                                              .count = 14,
                                              .firstSlots = oneGroup,
                                              .equalGroups = oneGroup,
                                              .drawnParameters = true});
        const Diagnostics d = ComputeDiagnostics(s);
        const Diagnostics literal = LiteralDiagnostics(s);
        const struct {
            const char* name;
            Extended Diagnostics::*field;
        } fields[] = {
            {"kinetic", &Diagnostics::kinetic},      {"potential", &Diagnostics::potential},
            {"total", &Diagnostics::total},          {"momentum x", &Diagnostics::momentumX},
            {"momentum y", &Diagnostics::momentumY}, {"momentum z", &Diagnostics::momentumZ},
            {"centre x", &Diagnostics::centerX},     {"centre y", &Diagnostics::centerY},
            {"centre z", &Diagnostics::centerZ}};
        for (const auto& f : fields) {
            // Comparing bits is stricter than ==, which would let +0 and -0 pass as equal.
            EXPECT_TRUE(SameBits(d.*f.field, literal.*f.field))
                << f.name << ", seed " << seed << ": " << d.*f.field << " against "
                << literal.*f.field;
        }
        EXPECT_EQ(d.presentCount, literal.presentCount);
    }
}

TEST(DiagnosticsTest, FloatingPointErrorsThrowAndLeaveNoFlags) {
    // The third taon lands on the one in slot 1, giving a distance of zero. A zero length is
    // divided by, and a negative one leads to the logarithm of a negative number. The speed 1e3000
    // fits a long double, but its square, 1e6000, does not.
    const ErrorCase cases[] = {
        {"two taons at one position", [](Scene& s) { PlaceTaon(s, 3, 0, 0, 0); },
         "Floating point division by zero"},
        {"zero length parameter", [](Scene& s) { s.D1 = 0; }, "Floating point division by zero"},
        {"negative length parameter", [](Scene& s) { s.G1 = -5; },
         "Invalid floating point operation"},
        {"overflow", [](Scene& s) { s.V[2] = 1e3000L; }, "Floating point overflow"},
    };
    for (const ErrorCase& c : cases) {
        Scene s = ExamplePair(1);
        c.spoil(s);
        // Flags stay set until cleared, so without this the check after the catch could see those
        // of an earlier case.
        std::feclearexcept(FE_ALL_EXCEPT);
        try {
            ComputeDiagnostics(s);
            // Reached when nothing was thrown; the case then fails under its name and the loop
            // goes on.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FloatingPointError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << c.name;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    // The pair function is called directly here, so it has to report and clean up by itself, not
    // just through ComputeDiagnostics.
    EXPECT_THROW(PairPotential(0, ExampleParameters()), FloatingPointError);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(DiagnosticsTest, FlagsRaisedBeforeAreNeitherBlamedNorLost) {
    // A far pair underflows to nothing, which is no error.
    Scene s = ExamplePair(60);
    std::feclearexcept(FE_ALL_EXCEPT);
    // Stands for an error left by earlier work of the caller. The call must not throw because of
    // it.
    std::feraiseexcept(FE_DIVBYZERO);
    const Diagnostics d = ComputeDiagnostics(s);
    EXPECT_EQ(d.potential, 0.0L);
    // The old flag must still be set and no other may have joined it, so the underflow and
    // rounding inside the call have to be hidden from the caller.
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_DIVBYZERO);
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace kelvarin
