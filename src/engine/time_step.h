#pragma once

#include "engine/extended.h"
#include "engine/scene.h"

namespace kelvarin {

/// The velocity damping of one step: the extended value nearest 0.99 with cooling on, else 1.
Extended CoolFactor(bool coolOn);

}  // namespace kelvarin
