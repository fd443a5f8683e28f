#pragma once

// The yardstick the step's speed goals were set against: the law exactly as its formula is
// written, every force component on its own and every Power as Exp(y × Ln(x)) with its own
// logarithm, the length constants on every call, with the C library's logl and expl. The literal
// law of the tests (engine/literal_law.h) takes each logarithm once where the formula takes the
// same one again, which gives the same bits at about two thirds of the cost; the benchmark times
// both and checks at its start that this one gives their bits too.

#include <cmath>

#include "engine/scene.h"
#include "engine/step_update.h"

namespace kelvarin::bench {

template <typename Math>
Extended WrittenPower(Extended x, Extended y) {
    return Math::Exp(y * Math::Ln(x));
}

enum class WrittenComponent { X, Y, Z };

template <typename Math>
Extended WrittenForce(const Scene& s, int i, WrittenComponent c) {
    Extended kB[4], kC[4], kD[4], kF[4], kG[4], strength[4];
    for (int g = 1; g <= 3; ++g) {
        const GroupParameters p = ParametersOfGroup(s, g);
        kB[g] = 1.029L / p.B;
        kC[g] = 1.029L / p.C;
        kD[g] = 1.029L / p.D;
        kF[g] = 1.029L / p.F;
        kG[g] = 1.029L / p.G;
        strength[g] = p.A;
    }
    Extended sum = 0;
    for (int j = 1; j <= MaxTaons; ++j) {
        if (j == i || !s.IsPresent(j)) {
            continue;
        }
        const Extended dx = s.X[i] - s.X[j];
        const Extended dy = s.Y[i] - s.Y[j];
        const Extended dz = s.Z[i] - s.Z[j];
        const Extended r = sqrtl((dx * dx + dy * dy) + dz * dz);
        const int g = GroupOf(j);
        const Extended sc = (r / (kB[g] * 4)) * 4.725L;
        const Extended T0 = WrittenPower<Math>(sc, -WrittenPower<Math>(sc, 19)) *
                            ((Math::Ln(sc) * 19 + 1) * (WrittenPower<Math>(sc, 18) * (-9.45L)));
        const Extended ks[5] = {kB[g], kC[g], kD[g], kF[g], kG[g]};
        Extended E[5], Q[5];
        for (int n = 0; n < 5; ++n) {
            const Extended k = ks[n];
            const Extended x = k * r;
            const Extended H = 2.5L - WrittenPower<Math>(x, 20);
            E[n] = WrittenPower<Math>(x, WrittenPower<Math>((0.1L * k) * r, -1) * H);
            Q[n] = (1 - Math::Ln(x)) *
                       (H * (WrittenPower<Math>(r, -2) * WrittenPower<Math>(0.1L * k, -1))) -
                   Math::Ln(x) * (WrittenPower<Math>(x, 18) * (k * 200));
        }
        const Extended bracket = (T0 + E[0] * (-Q[0])) +
                                 ((((E[1] * (-Q[1])) - E[2] * Q[2]) - E[3] * Q[3]) - E[4] * Q[4]);
        const Extended dc = c == WrittenComponent::X ? dx : (c == WrittenComponent::Y ? dy : dz);
        sum = (((dc * (-1)) / r) * strength[g]) * bracket + sum;
    }
    return sum;
}

/// One step as written: v' = factor × v + force × DT, then x' = x + v' × DT, taon by taon and
/// component by component; then the new values are taken over.
template <typename Math>
void WrittenAdvanceStep(Scene& s, Extended coolFactor) {
    step::AdvancedTaons advanced;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        TaonMotion& m = advanced[static_cast<std::size_t>(i - 1)];
        m.v = coolFactor * s.NextV[i] + WrittenForce<Math>(s, i, WrittenComponent::X) * s.DT;
        m.x = s.NextX[i] + m.v * s.DT;
        m.u = coolFactor * s.NextU[i] + WrittenForce<Math>(s, i, WrittenComponent::Y) * s.DT;
        m.y = s.NextY[i] + m.u * s.DT;
        m.w = coolFactor * s.NextW[i] + WrittenForce<Math>(s, i, WrittenComponent::Z) * s.DT;
        m.z = s.NextZ[i] + m.w * s.DT;
    }
    step::Commit(s, advanced);
}

}  // namespace kelvarin::bench
