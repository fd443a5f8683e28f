#pragma once

// The parts of a time step every evaluation shares: one taon's update from its force, the step
// in the written order with checked arithmetic, and storing a completed step.

#include <array>

#include "engine/interaction_law.h"
#include "engine/scene.h"

namespace kelvarin::step {

/// A taon's next-step position and velocity, computed before anything is stored.
using AdvancedTaon = TaonMotion;

using AdvancedTaons = std::array<AdvancedTaon, MaxTaons>;

/// v' = factor × v + force × DT, then position' = position + v' × DT, per component, from the
/// taon's next-step values.
void AdvanceTaon(const Scene& s, int i, const Force& force, Extended coolFactor, AdvancedTaon& out);

/// The literal law's step (law::LiteralStep) with a flag test after every operation. Throws
/// FloatingPointError for the first error met; otherwise fills `out` for every present taon.
/// Stores nothing.
void LiteralStep(const Scene& s, Extended coolFactor, AdvancedTaons& out);

/// Stores a completed step: next-step, current and shown values of every present taon.
void Commit(Scene& s, const AdvancedTaons& advanced);

}  // namespace kelvarin::step
