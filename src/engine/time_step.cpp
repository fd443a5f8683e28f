#include "engine/time_step.h"

#include <array>
#include <cfenv>

#include "engine/checked_extended.h"
#include "engine/law_evaluation.h"

namespace kelvarin {

Extended CoolFactor(bool coolOn) {
    return coolOn ? 0.99L : 1.0L;
}

namespace {

struct AdvancedTaon {
    Extended x, y, z, v, u, w;
};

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

// Replays the failed step taon by taon and component by component as the law is written,
// on copies, so the first floating-point error is the one reported. Nothing is stored.
[[noreturn]] void ThrowFirstStepError(const SimulationState& s, Extended coolFactor,
                                      int raisedFlags) {
    const CheckedExtended dt = s.DT;
    const CheckedExtended factor = coolFactor;
    for (int i = 1; i <= s.TaonCount; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        std::feclearexcept(FE_ALL_EXCEPT);
        const struct {
            law::Axis axis;
            Extended velocity, position;
        } components[] = {{law::Axis::X, s.NextV[i], s.NextX[i]},
                          {law::Axis::Y, s.NextU[i], s.NextY[i]},
                          {law::Axis::Z, s.NextW[i], s.NextZ[i]}};
        for (const auto& c : components) {
            const CheckedExtended force = law::CheckedForceComponent(s, i, c.axis);
            CheckedExtended velocity = c.velocity;
            CheckedExtended position = c.position;
            AdvanceComponent(force, dt, factor, velocity, position);
        }
    }
    throw FloatingPointError(FloatingPointErrorMessage(raisedFlags));
}

}  // namespace

void AdvanceStep(SimulationState& s, Extended coolFactor) {
    bool anyPresent = false;
    for (int i = 1; i <= s.TaonCount; ++i) {
        anyPresent = anyPresent || s.IsPresent(i);
    }
    if (!anyPresent) {
        return;
    }

    std::array<AdvancedTaon, MaxTaons> advanced;
    std::feclearexcept(FE_ALL_EXCEPT);
    const auto constants = law::ComputeLengthConstants<Extended>(s);
    for (int i = 1; i <= s.TaonCount; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        const Force f = law::SharedForceOn(s, i, constants);
        AdvancedTaon& a = advanced[static_cast<std::size_t>(i - 1)];
        a = {s.NextX[i], s.NextY[i], s.NextZ[i], s.NextV[i], s.NextU[i], s.NextW[i]};
        AdvanceComponent(f.x, s.DT, coolFactor, a.v, a.x);
        AdvanceComponent(f.y, s.DT, coolFactor, a.u, a.y);
        AdvanceComponent(f.z, s.DT, coolFactor, a.w, a.z);
    }
    if (const int raised = std::fetestexcept(FloatingPointErrorFlags); raised != 0) {
        ThrowFirstStepError(s, coolFactor, raised);
    }

    // Only a step that completed changes the state.
    for (int i = 1; i <= s.TaonCount; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        const AdvancedTaon& a = advanced[static_cast<std::size_t>(i - 1)];
        s.NextX[i] = a.x;
        s.NextY[i] = a.y;
        s.NextZ[i] = a.z;
        s.NextV[i] = a.v;
        s.NextU[i] = a.u;
        s.NextW[i] = a.w;
        s.X[i] = a.x;
        s.V[i] = a.v;
        s.Y[i] = a.y;
        s.U[i] = a.u;
        s.Z[i] = a.z;
        s.W[i] = a.w;
        s.ShownX[i] = a.x;
        s.ShownY[i] = a.y;
        s.ShownZ[i] = a.z;
    }
}

}  // namespace kelvarin
