/*
 * Advances taons by one step in two phases: new motions go into a separate buffer while the scene
 * stays constant, and only Commit writes them back, so a half-finished step leaves the scene as it
 * was.
 */
#include "engine/step_update.h"

#include "engine/checked_extended.h"
#include "engine/literal_law.h"

namespace kelvarin::step {

void AdvanceTaon(const Scene& s, int i, const Force& force, Extended coolFactor,
                 AdvancedTaon& out) {
    out = {s.NextX[i], s.NextY[i], s.NextZ[i], s.NextV[i], s.NextU[i], s.NextW[i]};
    law::AdvanceComponent(force.x, s.DT, coolFactor, out.v, out.x);
    law::AdvanceComponent(force.y, s.DT, coolFactor, out.u, out.y);
    law::AdvanceComponent(force.z, s.DT, coolFactor, out.w, out.z);
}

void LiteralStep(const Scene& s, Extended coolFactor, AdvancedTaons& out) {
    ClearFloatingPointFlags();
    law::LiteralStep<CheckedExtended>(s, coolFactor, out);
}

void Commit(Scene& s, const AdvancedTaons& advanced) {
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        // Taons count from 1 but the array from 0: taon 1 reads advanced[0].
        SetTaon(s, i, advanced[static_cast<std::size_t>(i - 1)]);
    }
}

}  // namespace kelvarin::step
