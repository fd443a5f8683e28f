#include "engine/scene.h"

namespace kelvarin {

namespace {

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

int GroupOf(int j) {
    if (j <= MaxTaons - 50) {
        return 1;
    }
    if (j <= MaxTaons - 20) {
        return 2;
    }
    return 3;
}

void SetTaon(Scene& s, int i, const TaonMotion& m, ShownPosition shown) {
    CopyBits(m.x, s.X[i]);
    CopyBits(m.x, s.NextX[i]);
    CopyBits(m.y, s.Y[i]);
    CopyBits(m.y, s.NextY[i]);
    CopyBits(m.z, s.Z[i]);
    CopyBits(m.z, s.NextZ[i]);
    CopyBits(m.v, s.V[i]);
    CopyBits(m.v, s.NextV[i]);
    CopyBits(m.u, s.U[i]);
    CopyBits(m.u, s.NextU[i]);
    CopyBits(m.w, s.W[i]);
    CopyBits(m.w, s.NextW[i]);
    if (shown == ShownPosition::Follow) {
        CopyBits(m.x, s.ShownX[i]);
        CopyBits(m.y, s.ShownY[i]);
        CopyBits(m.z, s.ShownZ[i]);
    }
}

TaonMotion TaonAt(const Scene& s, int i) {
    TaonMotion m;
    CopyBits(s.X[i], m.x);
    CopyBits(s.Y[i], m.y);
    CopyBits(s.Z[i], m.z);
    CopyBits(s.V[i], m.v);
    CopyBits(s.U[i], m.u);
    CopyBits(s.W[i], m.w);
    return m;
}

GroupParameters ParametersOfGroup(const Scene& s, int g) {
    switch (g) {
        case 1:
            return {s.A1, s.B1, s.C1, s.D1, s.F1, s.G1};
        case 2:
            return {s.A2, s.B2, s.C2, s.D2, s.F2, s.G2};
        default:
            return {s.A3, s.B3, s.C3, s.D3, s.F3, s.G3};
    }
}

}  // namespace kelvarin
