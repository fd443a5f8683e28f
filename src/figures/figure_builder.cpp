#include "figures/figure_builder.h"

#include <cmath>
#include <numbers>

namespace kelvarin::figures {

namespace {

constexpr Extended PiOver3 = std::numbers::pi_v<Extended> / 3;

// One growth step of the chain: the new point k closes a tetrahedron on the face (a, b, c),
// opposite the point o of the tetrahedron built before it on that face.
struct GrowthStep {
    int k, a, b, c, o;
};

constexpr GrowthStep ChainSteps[] = {
    {6, 1, 2, 5, 3},      {7, 1, 2, 6, 5},      {8, 2, 6, 7, 1},      {9, 2, 6, 8, 7},
    {10, 2, 8, 9, 6},     {11, 2, 8, 10, 9},    {12, 2, 10, 11, 8},   {13, 2, 10, 12, 11},
    {14, 10, 12, 13, 2},  {15, 10, 12, 14, 13}, {16, 10, 14, 15, 12}, {17, 10, 14, 16, 15},
    {18, 10, 16, 17, 14}, {19, 10, 16, 18, 17},
};

Point3 ShownPoint(const Scene& s, int k) {
    return {s.ShownX[k], s.ShownY[k], s.ShownZ[k]};
}

void SetShownPoint(Scene& s, int k, const Point3& p) {
    s.ShownX[k] = p.x;
    s.ShownY[k] = p.y;
    s.ShownZ[k] = p.z;
}

// Figure 1: two tetrahedra on a unit triangle, then fourteen more, each the reflection of the
// previous one's far corner through the centroid of their shared face.
void BuildTetrahedronChain(Scene& s) {
    const Extended r = 0.5L / std::sin(PiOver3);    // circumradius of the unit triangle
    const Extended h = std::sqrt(1 - 0.5L * 0.5L);  // height of the unit triangle
    // Apex offset √0.5, not a regular tetrahedron's √(2/3): the first two tetrahedra have
    // lateral edges √(5/6), and the whole chain inherits that shape.
    const Extended q = std::sqrt(h * h - 0.5L * 0.5L);

    SetShownPoint(s, 1, {0, 0, 0});
    SetShownPoint(s, 2, {1, 0, 0});
    SetShownPoint(s, 3, {0.5L, 0, h});
    SetShownPoint(s, 4, {0.5L, q, h - r});
    SetShownPoint(s, 5, {0.5L, -q, h - r});

    for (const GrowthStep& step : ChainSteps) {
        const Point3 middle = WeightedPoint(ShownPoint(s, step.a), ShownPoint(s, step.b), 1.0);
        // (h - r) / r is one half; handed over as a double it becomes exactly 0.5.
        const Extended lambda = (h - r) / r;
        const Point3 centroid =
            WeightedPoint(middle, ShownPoint(s, step.c), static_cast<double>(lambda));
        const Point3 opposite = ShownPoint(s, step.o);
        SetShownPoint(s, step.k,
                      {2 * centroid.x - opposite.x, 2 * centroid.y - opposite.y,
                       2 * centroid.z - opposite.z});
    }
}

}  // namespace

Point3 WeightedPoint(const Point3& a, const Point3& b, double weight) {
    const Extended w = weight;
    return {(w * b.x + a.x) / (w + 1), (w * b.y + a.y) / (w + 1), (w * b.z + a.z) / (w + 1)};
}

namespace {

// A figure never leaves stale points behind.
void ClearShownPositions(Scene& state) {
    for (int i = 1; i <= MaxTaons; ++i) {
        state.ShownX[i] = state.ShownY[i] = state.ShownZ[i] = 0;
    }
}

}  // namespace

void BuildImageFigure(Scene& state, int figureKind) {
    ClearShownPositions(state);
    if (figureKind == 1) {
        BuildTetrahedronChain(state);
    }
}

// The easy square: four taons at rest around a square of side 0.424 in the plane y = 0.212.
void BuildEasySquare(Scene& s) {
    ClearShownPositions(s);
    constexpr Extended Corners[4][3] = {{0.212L, 0.212L, -0.212L},
                                        {0.212L, 0.212L, 0.212L},
                                        {-0.212L, 0.212L, 0.212L},
                                        {-0.212L, 0.212L, -0.212L}};
    for (int i = 1; i <= 4; ++i) {
        const auto& corner = Corners[i - 1];
        SetShownPoint(s, i, {corner[0], corner[1], corner[2]});
    }

    s.A1 = s.A2 = s.A3 = 1;
    s.B1 = s.B2 = s.B3 = 2.718L;
    s.C1 = s.C2 = s.C3 = 5;
    s.D1 = s.D2 = s.D3 = 10;
    s.F1 = s.F2 = s.F3 = 20;
    s.G1 = s.G2 = s.G3 = 30;

    for (int i = 1; i <= 4; ++i) {
        s.Present[i] = 1;
        SetTaon(s, i, {.x = s.ShownX[i], .y = s.ShownY[i], .z = s.ShownZ[i]});
    }
}

}  // namespace kelvarin::figures
