#pragma once

// The interaction law and the time step transcribed literally: every force component computed
// on its own, every Power as Exp(y × Ln(x)) with its own logarithm, the length constants on
// every call. Slow on purpose; the engine must agree with it bit for bit.

#include "engine/simulation_state.h"

namespace kelvarin::oracle {

Extended LiteralForceX(const SimulationState& s, int i);
Extended LiteralForceY(const SimulationState& s, int i);
Extended LiteralForceZ(const SimulationState& s, int i);

/// One step as written: integration pass, then copy pass. Floating-point flags are not tested.
void LiteralAdvanceStep(SimulationState& s, Extended coolFactor);

}  // namespace kelvarin::oracle
