#include "engine/time_step.h"

#include "engine/step_engine.h"

namespace kelvarin {

Extended CoolFactor(bool coolOn) {
    return coolOn ? 0.99L : 1.0L;
}

void AdvanceStep(Scene& state, Extended coolFactor) {
    // Callers that step now and then share one single-threaded engine per thread, so a step
    // allocates nothing; the window and the runner keep engines of their own.
    thread_local StepEngine engine(1);
    engine.AdvanceStep(state, coolFactor);
}

}  // namespace kelvarin
