#pragma once

// Scenes the benchmarks step: taons on a jittered lattice, spread over the three groups.

#include <random>

#include "engine/scene.h"

namespace kelvarin::bench {

inline void SetGroup(Scene& s, int g, const GroupParameters& p) {
    auto scalars = ScalarParameters(s);
    const Extended values[6] = {p.A, p.B, p.C, p.D, p.F, p.G};
    for (int n = 0; n < 6; ++n) {
        *scalars[static_cast<std::size_t>(1 + 6 * (g - 1) + n)] = values[n];
    }
}

/// `count` taons on a jittered lattice of spacing 0.35, spread over the groups in proportion to
/// their sizes (50 : 30 : 20); the groups share the easy square's parameters or, with
/// `distinctGroups`, have parameters of their own.
inline Scene BenchScene(int count, bool distinctGroups) {
    Scene s;
    s.DT = 0.001L;
    const GroupParameters square = {1, 2.718L, 5, 10, 20, 30};
    SetGroup(s, 1, square);
    SetGroup(s, 2, distinctGroups ? GroupParameters{0.7L, 2.5L, 4.5L, 9, 18, 27} : square);
    SetGroup(s, 3, distinctGroups ? GroupParameters{1.3L, 3, 6, 11, 22, 33} : square);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    const int perGroup[3] = {count / 2, count * 3 / 10, count - count / 2 - count * 3 / 10};
    const int firstSlot[3] = {1, 51, 81};
    int placed = 0;
    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < perGroup[g]; ++k) {
            const int slot = firstSlot[g] + k;
            const int n = placed++;
            const Extended x = 0.35L * (n % 5) + jitter(random);
            const Extended y = 0.35L * ((n / 5) % 5) + jitter(random);
            const Extended z = 0.35L * (n / 25) + jitter(random);
            s.Present[slot] = 1;
            SetTaon(s, slot, {.x = x, .y = y, .z = z});
        }
    }
    return s;
}

}  // namespace kelvarin::bench
