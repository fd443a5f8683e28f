#pragma once

#include <QColor>
#include <QImage>

#include "engine/scene.h"
#include "view/view_state.h"

namespace kelvarin::ui {

/// Colour of a taon group: 1 lime, 2 yellow, 3 red.
QColor GroupColor(int group);

/// Fills the whole view area black.
void ClearView(QImage& image);

/// Projects the present taons with the view angles and draws each as a 2×2 block in its group
/// colour, with its number at (x + 2, y + 2) when asked.
void DrawScene(QImage& image, const Scene& state, view::ViewState& view,
               bool showNumbers);

/// Turns the stored figure points by the spin angles, projects them and draws the edges of the
/// tetrahedron chain: three white edges, the rest red; numbers in lime on the points when asked.
void DrawFigure(QImage& image, Scene& state, int figureKind, view::ViewState& view,
                bool showNumbers);

}  // namespace kelvarin::ui
