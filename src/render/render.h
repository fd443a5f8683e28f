#pragma once

// The view's picture: the scene's taons or the figure's lines as the window shows them, drawn
// into a QImage with the core's projection. Needs Qt's image and text drawing only, so the
// runner and the Python module draw the same pixels as the window without one.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include "engine/extended.h"
#include "engine/scene.h"
#include "render/picture_settings.h"
#include "view/view_state.h"

namespace kelvarin::render {

/// What the picture shows: the scene's taons, or the built-in figure's lines.
enum class Subject { Scene, Figure };

struct RenderOptions {
    QSize size{DefaultWidth, DefaultHeight};
    /// Each point's number beside it.
    bool showNumbers = false;
    Subject subject = Subject::Scene;
    /// The figure in figure mode: 1 is the tetrahedron chain, others are empty.
    int figureKind = 1;
};

/// Colour of a taon group: 1 lime, 2 yellow, 3 red.
QColor GroupColor(int group);

/// Fills the whole view area black.
void ClearView(QImage& image);

/// Projects the present taons with the view angles and draws each as a 2×2 block in its group
/// colour, with its number at (x + 2, y + 2) when asked.
void DrawScene(QImage& image, const Scene& state, view::ViewState& view, bool showNumbers);

/// Turns the stored figure points by the spin angles, projects them and draws the edges of the
/// tetrahedron chain: three white edges, the rest red; numbers in lime on the points when asked.
void DrawFigure(QImage& image, Scene& state, int figureKind, view::ViewState& view,
                bool showNumbers);

/// The window's start-up view for a view area of this size, turned, tilted and zoomed as given:
/// the origin at the middle of the area, no pan.
view::ViewState StartView(QSize size, const ViewAngles& angles = {});

/// A new picture of options.size (RGB32) of the scene, or of its figure points, in the view.
/// The scene is left as it is: a figure turns in a copy. Starts the offscreen Qt the text needs
/// when the program has none (see EnsureGuiApplication). Throws KelvarinError for a size
/// outside 1 to MaxSide.
QImage Render(const Scene& state, view::ViewState& view, const RenderOptions& options);

/// Render into `image`, which is made anew only when its size or format is not the one asked
/// for: a recording draws every frame into the same pixels instead of fresh memory each time.
void RenderInto(QImage& image, const Scene& state, view::ViewState& view,
                const RenderOptions& options);

/// The picture as a PNG file's bytes. Throws KelvarinError when it cannot be encoded.
QByteArray EncodePng(const QImage& image);

/// The picture's pixels as rows of red, green and blue bytes, top row first, no padding.
QByteArray RgbBytes(const QImage& image);

/// RgbBytes into `bytes`, keeping its storage when it is large enough.
void CopyRgbBytes(const QImage& image, QByteArray& bytes);

/// Text needs fonts, and fonts need a QGuiApplication: makes one on the first call when the
/// program has none, on the offscreen platform unless QT_QPA_PLATFORM already names one; later
/// calls do nothing. Throws KelvarinError when a QCoreApplication without fonts is running.
void EnsureGuiApplication();

}  // namespace kelvarin::render
