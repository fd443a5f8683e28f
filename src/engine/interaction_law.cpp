/*
 * Sums the pair terms of the other present taons on one taon in two ways: a fast pass that shares
 * distance and bracket between the components, and a checked pass over one component that throws
 * at its first error. The public force functions clear the flags, run the fast pass, pin its
 * result and test the flags, in that order. Only a raised flag leads to the checked pass, which
 * settles the message.
 */
#include "engine/interaction_law.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "engine/checked_extended.h"
#include "engine/law_evaluation.h"
#include "engine/law_terms.h"

namespace kelvarin {

// The product y × Ln x is rounded before Exp takes it, so Power(x, −1) may differ from 1 / x in
// its last bits.
Extended Power(Extended x, Extended y) {
    return Exp(y * Ln(x));
}

const char* FloatingPointErrorMessage(int raisedFlags) {
    if (raisedFlags & FE_INVALID) {
        return "Invalid floating point operation";
    }
    if (raisedFlags & FE_DIVBYZERO) {
        return "Floating point division by zero";
    }
    return "Floating point overflow";
}

void RequireExtendedPrecisionControl() {
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    // Bits 8–9: precision control (3 = 64-bit significand); bits 10–11: rounding (0 = nearest).
    if (((control >> 8) & 3) != 3 || ((control >> 10) & 3) != 0) {
        throw FloatingPointError(
            "The processor's extended arithmetic is not set to 64-bit precision and rounding to "
            "nearest; results would differ from every other machine's");
    }
}

void ThrowIfFloatingPointError() {
    const int raised = RaisedFloatingPointErrors();
    if (raised != 0) {
        throw FloatingPointError(FloatingPointErrorMessage(raised));
    }
}

namespace law {

Force SharedForceOn(const Scene& s, int i,
                    const std::array<LengthConstants<Extended>, 3>& constants) {
    Force sum;
    // Extended addition is not associative: visiting the taons in another order could change the
    // last bits of the sum.
    for (int j = 1; j <= MaxTaons; ++j) {
        if (j == i || !s.IsPresent(j)) {
            continue;
        }
        const Extended dx = s.X[i] - s.X[j];
        const Extended dy = s.Y[i] - s.Y[j];
        const Extended dz = s.Z[i] - s.Z[j];
        const Extended r = Distance(dx, dy, dz);
        // Strength and length constants come from the source j, not from i, so two taons of
        // different groups need not feel opposite forces. Groups count from 1 and the array from
        // 0: group 3 reads constants[2].
        const int g = GroupOf(j);
        const Extended a = ParametersOfGroup(s, g).A;
        const Extended bracket = PairBracket(r, constants[static_cast<std::size_t>(g - 1)]);
        sum.x = AddPairTerm(dx, r, a, bracket, sum.x);
        sum.y = AddPairTerm(dy, r, a, bracket, sum.y);
        sum.z = AddPairTerm(dz, r, a, bracket, sum.z);
    }
    return sum;
}

CheckedExtended CheckedForceComponent(const Scene& s, int i, Axis axis) {
    // Computed anew with checked arithmetic, so that an error in the constants is met before that
    // of any pair.
    const auto constants = ComputeLengthConstants<CheckedExtended>(s);
    CheckedExtended sum = 0.0L;
    for (int j = 1; j <= MaxTaons; ++j) {
        if (j == i || !s.IsPresent(j)) {
            continue;
        }
        const CheckedExtended dx = CheckedExtended(s.X[i]) - CheckedExtended(s.X[j]);
        const CheckedExtended dy = CheckedExtended(s.Y[i]) - CheckedExtended(s.Y[j]);
        const CheckedExtended dz = CheckedExtended(s.Z[i]) - CheckedExtended(s.Z[j]);
        const CheckedExtended r = Distance(dx, dy, dz);
        const int g = GroupOf(j);
        const CheckedExtended bracket = PairBracket(r, constants[static_cast<std::size_t>(g - 1)]);
        // The distance needs all three differences; the axis only selects which one scales the
        // term.
        const CheckedExtended dc = axis == Axis::X ? dx : axis == Axis::Y ? dy : dz;
        sum = AddPairTerm(dc, r, CheckedExtended(ParametersOfGroup(s, g).A), bracket, sum);
    }
    return sum;
}

}  // namespace law

namespace {

// Evaluates the shared form; on a raised error flag, replays the component on its own with
// checked arithmetic so the message is that of the first error in evaluation order.
Extended ForceComponent(const Scene& s, int i, law::Axis axis) {
    ClearFloatingPointFlags();
    Force f = law::SharedForceOn(s, i, law::ComputeLengthConstants<Extended>(s));
    // Without the pin, the sum could still be unfinished when the flags are read, and its error
    // would be missed.
    PinBeforeFlagTest(f);
    if (RaisedFloatingPointErrors() == 0) {
        return axis == law::Axis::X ? f.x : axis == law::Axis::Y ? f.y : f.z;
    }
    // Flags left by the fast pass must not be standing when the replay begins.
    ClearFloatingPointFlags();
    // The replay may succeed: if only the z sum overflowed, ForceX still returns its x component.
    return law::CheckedForceComponent(s, i, axis).value();
}

}  // namespace

Extended ForceX(const Scene& s, int i) {
    return ForceComponent(s, i, law::Axis::X);
}
Extended ForceY(const Scene& s, int i) {
    return ForceComponent(s, i, law::Axis::Y);
}
Extended ForceZ(const Scene& s, int i) {
    return ForceComponent(s, i, law::Axis::Z);
}

// Stricter than the single-component functions: an error in any component, or in what they share,
// throws.
Force ForceOn(const Scene& s, int i) {
    ClearFloatingPointFlags();
    Force f = law::SharedForceOn(s, i, law::ComputeLengthConstants<Extended>(s));
    PinBeforeFlagTest(f);
    if (const int raised = RaisedFloatingPointErrors(); raised != 0) {
        for (law::Axis axis : {law::Axis::X, law::Axis::Y, law::Axis::Z}) {
            ClearFloatingPointFlags();
            // Called only for its exception; the order X, Y, Z decides which error is reported.
            law::CheckedForceComponent(s, i, axis);
        }
        // Reached when no replay throws; the fast pass's flags then supply the message.
        throw FloatingPointError(FloatingPointErrorMessage(raised));
    }
    return f;
}

}  // namespace kelvarin
