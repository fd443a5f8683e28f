/*
 * Chooses the velocity factor for one step; 1 means no damping.
 */
#include "engine/time_step.h"

namespace kelvarin {

Extended CoolFactor(bool coolOn) {
    return coolOn ? 0.99L : 1.0L;
}

}  // namespace kelvarin
