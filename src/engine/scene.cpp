#include "engine/simulation_state.h"

namespace kelvarin {

namespace {

template <typename State, typename Pointer>
std::array<Pointer, ScalarParameterCount> ScalarParametersOf(State& s) {
    return {&s.DT, &s.A1, &s.B1, &s.C1, &s.D1, &s.F1, &s.G1, &s.A2, &s.B2, &s.C2,
            &s.D2, &s.F2, &s.G2, &s.A3, &s.B3, &s.C3, &s.D3, &s.F3, &s.G3};
}

}  // namespace

std::array<Extended*, ScalarParameterCount> ScalarParameters(SimulationState& state) {
    return ScalarParametersOf<SimulationState, Extended*>(state);
}

std::array<const Extended*, ScalarParameterCount> ScalarParameters(const SimulationState& state) {
    return ScalarParametersOf<const SimulationState, const Extended*>(state);
}

int GroupOf(const SimulationState& state, int j) {
    if (j <= state.TaonCount - 50) {
        return 1;
    }
    if (j <= state.TaonCount - 20) {
        return 2;
    }
    return 3;
}

GroupParameters ParametersOfGroup(const SimulationState& s, int g) {
    switch (g) {
        case 1:
            return {s.A1, s.B1, s.C1, s.D1, s.F1, s.G1};
        case 2:
            return {s.A2, s.B2, s.C2, s.D2, s.F2, s.G2};
        default:
            return {s.A3, s.B3, s.C3, s.D3, s.F3, s.G3};
    }
}

}  // namespace kelvarin
