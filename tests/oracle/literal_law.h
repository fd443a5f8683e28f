#pragma once

// The interaction law and the time step transcribed literally: every force component computed
// on its own, every Power as Exp(y × Ln(x)) with its own logarithm, the length constants on
// every call. Slow on purpose; the engine must agree with it bit for bit.
//
// Written for any source of Ln and Exp: the tests use the program's own correctly rounded
// ones; the benchmarks also time it with the C library's, as the speed the engine started from.

#include <cmath>

#include "engine/scene.h"
#include "xmath/correctly_rounded.h"

namespace kelvarin::oracle {

/// The program's own logarithm and exponential, those the engine uses.
struct CorrectlyRoundedMath {
    static Extended Ln(Extended x) { return kelvarin::Ln(x); }
    static Extended Exp(Extended x) { return kelvarin::Exp(x); }
};

enum class Component { X, Y, Z };

/// x to the power y, as Exp(y × Ln(x)) with its own logarithm.
template <typename Math>
Extended Power(Extended x, Extended y) {
    return Math::Exp(y * Math::Ln(x));
}

template <typename Math>
Extended LiteralForce(const Scene& s, int i, Component c) {
    Extended kB[4], kC[4], kD[4], kF[4], kG[4];
    kB[1] = 1.029L / s.B1;
    kC[1] = 1.029L / s.C1;
    kD[1] = 1.029L / s.D1;
    kF[1] = 1.029L / s.F1;
    kG[1] = 1.029L / s.G1;
    kB[2] = 1.029L / s.B2;
    kC[2] = 1.029L / s.C2;
    kD[2] = 1.029L / s.D2;
    kF[2] = 1.029L / s.F2;
    kG[2] = 1.029L / s.G2;
    kB[3] = 1.029L / s.B3;
    kC[3] = 1.029L / s.C3;
    kD[3] = 1.029L / s.D3;
    kF[3] = 1.029L / s.F3;
    kG[3] = 1.029L / s.G3;
    const Extended strength[4] = {0, s.A1, s.A2, s.A3};

    Extended sum = 0;
    for (int j = 1; j <= MaxTaons; ++j) {
        if (j == i || s.Present[j] == 0) {
            continue;
        }
        const Extended dx = s.X[i] - s.X[j];
        const Extended dy = s.Y[i] - s.Y[j];
        const Extended dz = s.Z[i] - s.Z[j];
        const Extended r = sqrtl((dx * dx + dy * dy) + dz * dz);
        const int g = j <= MaxTaons - 50 ? 1 : (j <= MaxTaons - 20 ? 2 : 3);
        const Extended A = strength[g];

        const Extended sc = (r / (kB[g] * 4)) * 4.725L;
        const Extended T0 = Power<Math>(sc, -Power<Math>(sc, 19)) *
                            ((Math::Ln(sc) * 19 + 1) * (Power<Math>(sc, 18) * (-9.45L)));

        const Extended ks[5] = {kB[g], kC[g], kD[g], kF[g], kG[g]};
        Extended E[5], Q[5];
        for (int n = 0; n < 5; ++n) {
            const Extended k = ks[n];
            const Extended x = k * r;
            const Extended H = 2.5L - Power<Math>(x, 20);
            E[n] = Power<Math>(x, Power<Math>((0.1L * k) * r, -1) * H);
            Q[n] = (1 - Math::Ln(x)) * (H * (Power<Math>(r, -2) * Power<Math>(0.1L * k, -1))) -
                   Math::Ln(x) * (Power<Math>(x, 18) * (k * 200));
        }
        const Extended bracket = (T0 + E[0] * (-Q[0])) +
                                 ((((E[1] * (-Q[1])) - E[2] * Q[2]) - E[3] * Q[3]) - E[4] * Q[4]);
        const Extended dc = c == Component::X ? dx : (c == Component::Y ? dy : dz);
        sum = (((dc * (-1)) / r) * A) * bracket + sum;
    }
    return sum;
}

/// One step as written: integration pass, then copy pass. Floating-point flags are not tested.
template <typename Math>
void LiteralAdvanceStep(Scene& s, Extended coolFactor) {
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.Present[i] == 0) {
            continue;
        }
        s.NextV[i] = coolFactor * s.NextV[i] + LiteralForce<Math>(s, i, Component::X) * s.DT;
        s.NextX[i] = s.NextX[i] + s.NextV[i] * s.DT;
        s.NextU[i] = coolFactor * s.NextU[i] + LiteralForce<Math>(s, i, Component::Y) * s.DT;
        s.NextY[i] = s.NextY[i] + s.NextU[i] * s.DT;
        s.NextW[i] = coolFactor * s.NextW[i] + LiteralForce<Math>(s, i, Component::Z) * s.DT;
        s.NextZ[i] = s.NextZ[i] + s.NextW[i] * s.DT;
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.Present[i] == 0) {
            continue;
        }
        s.X[i] = s.NextX[i];
        s.V[i] = s.NextV[i];
        s.Y[i] = s.NextY[i];
        s.U[i] = s.NextU[i];
        s.Z[i] = s.NextZ[i];
        s.W[i] = s.NextW[i];
        s.ShownX[i] = s.NextX[i];
        s.ShownY[i] = s.NextY[i];
        s.ShownZ[i] = s.NextZ[i];
    }
}

inline Extended LiteralForceX(const Scene& s, int i) {
    return LiteralForce<CorrectlyRoundedMath>(s, i, Component::X);
}
inline Extended LiteralForceY(const Scene& s, int i) {
    return LiteralForce<CorrectlyRoundedMath>(s, i, Component::Y);
}
inline Extended LiteralForceZ(const Scene& s, int i) {
    return LiteralForce<CorrectlyRoundedMath>(s, i, Component::Z);
}
inline void LiteralAdvanceStep(Scene& s, Extended coolFactor) {
    LiteralAdvanceStep<CorrectlyRoundedMath>(s, coolFactor);
}

}  // namespace kelvarin::oracle
