#pragma once

#include <cstring>
#include <type_traits>

#include "engine/extended.h"
#include "engine/scene.h"

namespace kelvarin::ui {

static_assert(std::is_trivially_copyable_v<Scene>);

/// Copies a whole scene byte for byte: a signalling NaN stays signalling, which an assignment
/// through the x87 registers would not promise.
inline void CopySceneBits(const Scene& from, Scene& to) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(Scene));
}

/// Whether two scenes hold the same taons, bit for bit: the presence and every position and
/// velocity array, the next-step and shown ones too (the padding of the extended values is not
/// compared).
inline bool SameTaonBits(const Scene& a, const Scene& b) {
    const auto same = [](const SlotArray<Extended>& x, const SlotArray<Extended>& y) {
        for (int i = 1; i <= MaxTaons; ++i) {
            if (!SameBits(x[i], y[i])) {
                return false;
            }
        }
        return true;
    };
    if (!(a.Present == b.Present)) {
        return false;
    }
    const SlotArray<Extended> Scene::*arrays[] = {
        &Scene::X,     &Scene::Y,     &Scene::Z,      &Scene::V,      &Scene::U,
        &Scene::W,     &Scene::NextX, &Scene::NextY,  &Scene::NextZ,  &Scene::NextV,
        &Scene::NextU, &Scene::NextW, &Scene::ShownX, &Scene::ShownY, &Scene::ShownZ};
    for (const auto array : arrays) {
        if (!same(a.*array, b.*array)) {
            return false;
        }
    }
    return true;
}

/// Whether two scenes hold the same bits in every array and parameter (the padding of the
/// extended values is not compared).
inline bool SameSceneBits(const Scene& a, const Scene& b) {
    if (!SameTaonBits(a, b)) {
        return false;
    }
    const auto pa = ScalarParameters(a);
    const auto pb = ScalarParameters(b);
    for (std::size_t n = 0; n < pa.size(); ++n) {
        if (!SameBits(*pa[n], *pb[n])) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvarin::ui
