#include "engine/interaction_law.h"

#include <cfenv>
#include <cmath>

#include "engine/checked_extended.h"
#include "engine/law_evaluation.h"
#include "engine/law_terms.h"

namespace kelvarin {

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

void ThrowIfFloatingPointError() {
    const int raised = std::fetestexcept(FloatingPointErrorFlags);
    if (raised != 0) {
        throw FloatingPointError(FloatingPointErrorMessage(raised));
    }
}

namespace law {

Force SharedForceOn(const SimulationState& s, int i,
                    const std::array<LengthConstants<Extended>, 3>& constants) {
    Force sum;
    for (int j = 1; j <= s.TaonCount; ++j) {
        if (j == i || !s.IsPresent(j)) {
            continue;
        }
        const Extended dx = s.X[i] - s.X[j];
        const Extended dy = s.Y[i] - s.Y[j];
        const Extended dz = s.Z[i] - s.Z[j];
        const Extended r = Distance(dx, dy, dz);
        const int g = GroupOf(s, j);
        const Extended a = ParametersOfGroup(s, g).A;
        const Extended bracket = PairBracket(r, constants[static_cast<std::size_t>(g - 1)]);
        sum.x = AddPairTerm(dx, r, a, bracket, sum.x);
        sum.y = AddPairTerm(dy, r, a, bracket, sum.y);
        sum.z = AddPairTerm(dz, r, a, bracket, sum.z);
    }
    return sum;
}

CheckedExtended CheckedForceComponent(const SimulationState& s, int i, Axis axis) {
    const auto constants = ComputeLengthConstants<CheckedExtended>(s);
    CheckedExtended sum = 0.0L;
    for (int j = 1; j <= s.TaonCount; ++j) {
        if (j == i || !s.IsPresent(j)) {
            continue;
        }
        const CheckedExtended dx = CheckedExtended(s.X[i]) - CheckedExtended(s.X[j]);
        const CheckedExtended dy = CheckedExtended(s.Y[i]) - CheckedExtended(s.Y[j]);
        const CheckedExtended dz = CheckedExtended(s.Z[i]) - CheckedExtended(s.Z[j]);
        const CheckedExtended r = Distance(dx, dy, dz);
        const int g = GroupOf(s, j);
        const CheckedExtended bracket = PairBracket(r, constants[static_cast<std::size_t>(g - 1)]);
        const CheckedExtended dc = axis == Axis::X ? dx : axis == Axis::Y ? dy : dz;
        sum = AddPairTerm(dc, r, CheckedExtended(ParametersOfGroup(s, g).A), bracket, sum);
    }
    return sum;
}

}  // namespace law

namespace {

// Evaluates the shared form; on a raised error flag, replays the component on its own with
// checked arithmetic so the message is that of the first error in evaluation order.
Extended ForceComponent(const SimulationState& s, int i, law::Axis axis) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const Force f = law::SharedForceOn(s, i, law::ComputeLengthConstants<Extended>(s));
    if (std::fetestexcept(FloatingPointErrorFlags) == 0) {
        return axis == law::Axis::X ? f.x : axis == law::Axis::Y ? f.y : f.z;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    return law::CheckedForceComponent(s, i, axis).value();
}

}  // namespace

Extended ForceX(const SimulationState& s, int i) {
    return ForceComponent(s, i, law::Axis::X);
}
Extended ForceY(const SimulationState& s, int i) {
    return ForceComponent(s, i, law::Axis::Y);
}
Extended ForceZ(const SimulationState& s, int i) {
    return ForceComponent(s, i, law::Axis::Z);
}

Force ForceOn(const SimulationState& s, int i) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const Force f = law::SharedForceOn(s, i, law::ComputeLengthConstants<Extended>(s));
    if (const int raised = std::fetestexcept(FloatingPointErrorFlags); raised != 0) {
        for (law::Axis axis : {law::Axis::X, law::Axis::Y, law::Axis::Z}) {
            std::feclearexcept(FE_ALL_EXCEPT);
            law::CheckedForceComponent(s, i, axis);
        }
        throw FloatingPointError(FloatingPointErrorMessage(raised));
    }
    return f;
}

}  // namespace kelvarin
