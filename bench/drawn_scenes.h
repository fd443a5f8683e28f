#pragma once

// Scenes drawn like users' own: taons on a jittered grid of a given spacing, with parameters
// drawn as the tests draw them (testing::DrawnParameters), one set for all groups or a set for
// each group. Unlike the benchmark's lattice, their distances and parameters vary as real
// scenes' do, so their steps take the bracket's every shortcut and every slow path in
// proportion.

#include <random>

#include "bench_scenes.h"
#include "engine/scene.h"
#include "support/test_support.h"

namespace kelvarin::bench {

/// `count` taons on a grid of `spacing` (five by five by as many layers as needed), each moved
/// by up to a fifth of the spacing, over the three groups as BenchScene spreads them; `sets`
/// parameter sets (1: all groups alike, 3: each group its own) drawn from `seed`.
inline Scene DrawnCloud(int count, double spacing, int sets, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto draw = [&] { return unit(random); };
    Scene s;
    s.DT = 0.001L;
    const GroupParameters first = testing::DrawnParameters(draw);
    SetGroup(s, 1, first);
    SetGroup(s, 2, sets == 1 ? first : testing::DrawnParameters(draw));
    SetGroup(s, 3, sets == 1 ? first : testing::DrawnParameters(draw));
    const int perGroup[3] = {count / 2, count * 3 / 10, count - count / 2 - count * 3 / 10};
    const int firstSlot[3] = {1, 51, 81};
    int placed = 0;
    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < perGroup[g]; ++k) {
            const int n = placed++;
            const auto at = [&](int cell) {
                return static_cast<Extended>(spacing * (cell + 0.4 * (draw() - 0.5)));
            };
            s.Present[firstSlot[g] + k] = 1;
            SetTaon(s, firstSlot[g] + k, {.x = at(n % 5), .y = at((n / 5) % 5), .z = at(n / 25)});
        }
    }
    return s;
}

}  // namespace kelvarin::bench
