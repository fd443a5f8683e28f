#include "engine/step_update.h"

#include <cfenv>

#include "engine/checked_extended.h"
#include "engine/law_evaluation.h"

namespace kelvarin::step {

namespace {

// v' = factor × v + force × DT, then position' = position + v' × DT, in that order.
template <typename Num>
void AdvanceComponent(const Num& force, const Num& dt, const Num& factor, Num& velocity,
                      Num& position) {
    const Num impulse = force * dt;
    const Num damped = factor * velocity;
    velocity = damped + impulse;
    const Num shift = velocity * dt;
    position = position + shift;
}

}  // namespace

void AdvanceTaon(const Scene& s, int i, const Force& force, Extended coolFactor,
                 AdvancedTaon& out) {
    out = {s.NextX[i], s.NextY[i], s.NextZ[i], s.NextV[i], s.NextU[i], s.NextW[i]};
    AdvanceComponent(force.x, s.DT, coolFactor, out.v, out.x);
    AdvanceComponent(force.y, s.DT, coolFactor, out.u, out.y);
    AdvanceComponent(force.z, s.DT, coolFactor, out.w, out.z);
}

void LiteralStep(const Scene& s, Extended coolFactor, AdvancedTaons& out) {
    ClearFloatingPointFlags();
    const CheckedExtended dt = s.DT;
    const CheckedExtended factor = coolFactor;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        const struct {
            law::Axis axis;
            Extended velocity, position;
        } components[] = {{law::Axis::X, s.NextV[i], s.NextX[i]},
                          {law::Axis::Y, s.NextU[i], s.NextY[i]},
                          {law::Axis::Z, s.NextW[i], s.NextZ[i]}};
        Extended results[3][2];
        for (int c = 0; c < 3; ++c) {
            const CheckedExtended force = law::CheckedForceComponent(s, i, components[c].axis);
            CheckedExtended velocity = components[c].velocity;
            CheckedExtended position = components[c].position;
            AdvanceComponent(force, dt, factor, velocity, position);
            results[c][0] = velocity.value();
            results[c][1] = position.value();
        }
        out[static_cast<std::size_t>(i - 1)] = {results[0][1], results[1][1], results[2][1],
                                                results[0][0], results[1][0], results[2][0]};
    }
}

void Commit(Scene& s, const AdvancedTaons& advanced) {
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        SetTaon(s, i, advanced[static_cast<std::size_t>(i - 1)]);
    }
}

}  // namespace kelvarin::step
