#pragma once

#include "engine/extended.h"
#include "engine/scene.h"

namespace kelvarin::figures {

/// A point in space, as the builder handles the figure's corners.
struct Point3 {
    Extended x, y, z;
};

/// The point (weight × b + a) / (weight + 1), coordinate by coordinate: weight 1 gives the
/// midpoint of a and b, weight 1/2 the point one third of the way from a to b.
Point3 WeightedPoint(const Point3& a, const Point3& b, double weight);

/// Writes the built-in figure of the given kind (1 is the tetrahedron chain, any other kind is
/// empty) into ShownX/Y/Z from scratch and touches nothing else.
void BuildImageFigure(Scene& state, int figureKind);

/// Builds the easy square: four taons at rest in slots 1 to 4, one parameter set for all groups;
/// taons 5 to 100 keep their values but lose their shown positions.
void BuildEasySquare(Scene& state);

}  // namespace kelvarin::figures
