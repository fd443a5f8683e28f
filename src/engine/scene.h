#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/extended.h"

namespace kelvarin {

/// Number of taon slots; slots are numbered 1 to MaxTaons.
inline constexpr int MaxTaons = 100;

/// A per-taon array indexed by slot number 1..MaxTaons.
template <typename T>
class SlotArray {
  public:
    T& operator[](int slot) { return values_[static_cast<std::size_t>(slot - 1)]; }
    const T& operator[](int slot) const { return values_[static_cast<std::size_t>(slot - 1)]; }
    void Fill(const T& value) { values_.fill(value); }
    bool operator==(const SlotArray&) const = default;

  private:
    std::array<T, MaxTaons> values_{};
};

/// The six interaction parameters of one group: strength A and the five length parameters.
struct GroupParameters {
    Extended A, B, C, D, F, G;
};

/// The physics of a scene: taon slots, time step and group parameters.
struct SimulationState {
    int TaonCount = MaxTaons;

    /// Presence byte as stored in a scene file: 0 is an empty slot, any other value a taon.
    SlotArray<std::uint8_t> Present;
    SlotArray<Extended> X, Y, Z;
    SlotArray<Extended> V, U, W;
    SlotArray<Extended> NextX, NextY, NextZ;
    SlotArray<Extended> NextV, NextU, NextW;
    SlotArray<Extended> ShownX, ShownY, ShownZ;

    Extended DT = 0;
    Extended A1 = 0, B1 = 0, C1 = 0, D1 = 0, F1 = 0, G1 = 0;
    Extended A2 = 0, B2 = 0, C2 = 0, D2 = 0, F2 = 0, G2 = 0;
    Extended A3 = 0, B3 = 0, C3 = 0, D3 = 0, F3 = 0, G3 = 0;

    bool IsPresent(int slot) const { return Present[slot] != 0; }
};

/// Number of scalar parameters: DT followed by A1..G1, A2..G2, A3..G3.
inline constexpr int ScalarParameterCount = 19;

/// The scalar parameters in their stored order: DT, then A, B, C, D, F, G of groups 1, 2, 3.
std::array<Extended*, ScalarParameterCount> ScalarParameters(SimulationState& state);
std::array<const Extended*, ScalarParameterCount> ScalarParameters(const SimulationState& state);

/// Group (1, 2 or 3) of slot j, computed against TaonCount: the last 20 slots are group 3,
/// the 30 before them group 2, the rest group 1.
int GroupOf(const SimulationState& state, int j);

/// The parameter set of group g (1..3).
GroupParameters ParametersOfGroup(const SimulationState& state, int g);

}  // namespace kelvarin
