/*
 * Gives access to a scene's motion and parameters by slot, by group or as one flat list. A single
 * table ties each motion component to its arrays, and setting, reading and zeroing taons all loop
 * over it. Callers pass slots from 1 to MaxTaons.
 */
#include "engine/scene.h"

namespace kelvarin {

namespace {

// Both public overloads take this one list, so their orders cannot differ. The pointers lead into
// s and last only as long as it does.
template <typename State, typename Pointer>
std::array<Pointer, ScalarParameterCount> ScalarParametersOf(State& s) {
    return {&s.DT, &s.A1, &s.B1, &s.C1, &s.D1, &s.F1, &s.G1, &s.A2, &s.B2, &s.C2,
            &s.D2, &s.F2, &s.G2, &s.A3, &s.B3, &s.C3, &s.D3, &s.F3, &s.G3};
}

}  // namespace

std::array<Extended*, ScalarParameterCount> ScalarParameters(Scene& state) {
    return ScalarParametersOf<Scene, Extended*>(state);
}

std::array<const Extended*, ScalarParameterCount> ScalarParameters(const Scene& state) {
    return ScalarParametersOf<const Scene, const Extended*>(state);
}

// The bounds count back from MaxTaons: with 100 slots, group 1 ends at 50 and group 2 at 80.
// Raising MaxTaons would enlarge group 1 alone.
int GroupOf(int j) {
    if (j <= MaxTaons - 50) {
        return 1;
    }
    if (j <= MaxTaons - 20) {
        return 2;
    }
    return 3;
}

namespace {

// Each component of a taon's motion with the arrays that hold it.
struct Component {
    Extended TaonMotion::*value;
    SlotArray<Extended> Scene::*current;
    SlotArray<Extended> Scene::*next;
    SlotArray<Extended> Scene::*shown;  // null for the velocities
};
constexpr Component Components[] = {
    {&TaonMotion::x, &Scene::X, &Scene::NextX, &Scene::ShownX},
    {&TaonMotion::y, &Scene::Y, &Scene::NextY, &Scene::ShownY},
    {&TaonMotion::z, &Scene::Z, &Scene::NextZ, &Scene::ShownZ},
    {&TaonMotion::v, &Scene::V, &Scene::NextV, nullptr},
    {&TaonMotion::u, &Scene::U, &Scene::NextU, nullptr},
    {&TaonMotion::w, &Scene::W, &Scene::NextW, nullptr},
};

}  // namespace

void SetTaon(Scene& s, int i, const TaonMotion& m, ShownPosition shown) {
    for (const Component& c : Components) {
        CopyBits(m.*c.value, (s.*c.current)[i]);
        CopyBits(m.*c.value, (s.*c.next)[i]);
        if (c.shown != nullptr && shown == ShownPosition::Follow) {
            CopyBits(m.*c.value, (s.*c.shown)[i]);
        }
    }
}

void ZeroVelocities(Scene& s) {
    // Velocities alone: the positions, next-step ones included, stay as they are.
    for (const Component& c : Components) {
        // A null shown array is what marks a velocity here, so a position row without one would be
        // zeroed too.
        if (c.shown != nullptr) {
            continue;
        }
        (s.*c.current).Fill(0.0L);
        (s.*c.next).Fill(0.0L);
    }
}

TaonMotion TaonAt(const Scene& s, int i) {
    TaonMotion m;
    for (const Component& c : Components) {
        CopyBits((s.*c.current)[i], m.*c.value);
    }
    return m;
}

// The step shares one bracket between groups that pass this, so == would be too loose: B of +0 and
// −0 compare equal, yet 1.029 / B gives opposite infinities.
bool SameParameters(const GroupParameters& a, const GroupParameters& b) {
    return SameBits(a.A, b.A) && SameBits(a.B, b.B) && SameBits(a.C, b.C) && SameBits(a.D, b.D) &&
           SameBits(a.F, b.F) && SameBits(a.G, b.G);
}

GroupParameters ParametersOfGroup(const Scene& s, int g) {
    switch (g) {
        case 1:
            return {s.A1, s.B1, s.C1, s.D1, s.F1, s.G1};
        case 2:
            return {s.A2, s.B2, s.C2, s.D2, s.F2, s.G2};
        // Any g other than 1 or 2 lands here, not just 3.
        default:
            return {s.A3, s.B3, s.C3, s.D3, s.F3, s.G3};
    }
}

}  // namespace kelvarin
