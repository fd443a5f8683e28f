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

/// Whether two groups' parameters have the same bits, all six of them (SameBits: +0 is not −0,
/// and a NaN is the same as itself).
bool SameParameters(const GroupParameters& a, const GroupParameters& b);

/// The physics of a scene: taon slots, time step and group parameters.
///
/// Each slot has its current position and velocity (X … W), the next-step copies the step
/// advances (NextX … NextW) and the position the view shows (ShownX … ShownZ). SetTaon sets all of
/// them at once, so they cannot drift apart.
struct Scene {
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

/// A taon's position (x, y, z) and velocity (v, u, w).
struct TaonMotion {
    Extended x = 0, y = 0, z = 0, v = 0, u = 0, w = 0;
};

/// Whether SetTaon moves the shown position with the taon. Keep serves while the built-in
/// figure occupies the shown positions.
enum class ShownPosition { Follow, Keep };

/// Sets slot i's current and next-step position and velocity and, unless told to keep it, its
/// shown position. Copies the bit patterns exactly, signalling NaNs included.
void SetTaon(Scene& scene, int slot, const TaonMotion& motion,
             ShownPosition shown = ShownPosition::Follow);

/// Sets the current and next-step velocities of every slot, present or not, to +0; positions
/// stay.
void ZeroVelocities(Scene& scene);

/// Slot i's current position and velocity, bit for bit.
TaonMotion TaonAt(const Scene& scene, int slot);

/// Number of scalar parameters: DT followed by A1..G1, A2..G2, A3..G3.
inline constexpr int ScalarParameterCount = 19;

/// The names of the scalar parameters, in the order of ScalarParameters.
inline constexpr std::array<const char*, ScalarParameterCount> ScalarParameterNames = {
    "DT", "A1", "B1", "C1", "D1", "F1", "G1", "A2", "B2", "C2",
    "D2", "F2", "G2", "A3", "B3", "C3", "D3", "F3", "G3"};

/// The scalar parameters in their stored order: DT, then A, B, C, D, F, G of groups 1, 2, 3.
std::array<Extended*, ScalarParameterCount> ScalarParameters(Scene& state);
std::array<const Extended*, ScalarParameterCount> ScalarParameters(const Scene& state);

/// Group (1, 2 or 3) of slot j: slots 1 to 50 are group 1, 51 to 80 group 2, 81 to 100 group 3.
int GroupOf(int j);

/// The parameter set of group g (1..3).
GroupParameters ParametersOfGroup(const Scene& state, int g);

}  // namespace kelvarin
