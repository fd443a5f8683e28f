/*
 * Draws a scene or its figure into an RGB32 image and turns images into PNG or plain RGB bytes.
 * RenderInto checks the size, makes sure Qt can draw text, provides the pixels and then calls
 * DrawScene or DrawFigure. Both build a rotation matrix in the ViewState, project into its ScreenX
 * and ScreenY, and draw from those, so the caller's view is changed by every picture. Called
 * directly, the two drawing functions need an image that already has 32-bit pixels.
 */
#include "render/render.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/errors.h"
#include "text/number_text.h"
#include "view/projection.h"

namespace kelvarin::render {

namespace {

// Points are numbered from 1, so loops over them run from 1 to this value inclusive.
constexpr int FigurePointCount = 19;

// The chain's edges: each point joined to earlier points, white where marked.
struct Edge {
    int from, to;
    bool white;
};

// From point 4 on, each point has three edges to earlier points that are already joined to one
// another, which closes a tetrahedron: 6 joins 1, 2 and 5. Lines are drawn in this order, so a
// later one covers an earlier one where they cross.
constexpr Edge FigureEdges[] = {
    {2, 1, true},    {3, 2, false},   {3, 1, false},   {4, 1, false},   {4, 2, false},
    {4, 3, false},   {5, 1, false},   {5, 2, false},   {5, 3, false},   {6, 1, false},
    {6, 2, false},   {6, 5, false},   {7, 1, false},   {7, 2, false},   {7, 6, false},
    {8, 2, false},   {8, 6, false},   {8, 7, false},   {9, 2, false},   {9, 6, false},
    {9, 8, false},   {10, 2, true},   {10, 8, false},  {10, 9, false},  {11, 2, false},
    {11, 8, false},  {11, 10, false}, {12, 2, false},  {12, 10, false}, {12, 11, false},
    {13, 2, false},  {13, 10, false}, {13, 12, false}, {14, 10, false}, {14, 12, false},
    {14, 13, false}, {15, 10, false}, {15, 12, false}, {15, 14, false}, {16, 10, true},
    {16, 14, false}, {16, 15, false}, {17, 10, false}, {17, 14, false}, {17, 16, false},
    {18, 10, false}, {18, 16, false}, {18, 17, false}, {19, 10, false}, {19, 16, false},
    {19, 18, false},
};

// Screen coordinates can be far outside the image (clamped to the 32-bit range); they are
// brought into a range where Qt's integer geometry cannot overflow, keeping what is visible.
int Tame(std::int32_t coordinate) {
    // The limit is about 61 times MaxSide, and adding the small text offset to it stays far from
    // the end of int.
    return std::clamp<std::int32_t>(coordinate, -1000000, 1000000);
}

// Writes a whole QRgb into the row, so the image must have 32-bit pixels. The bounds are tested
// first, because an address outside the rows would be written unchecked.
void SetPixelClipped(QImage& image, std::int64_t x, std::int64_t y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
        reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)))[x] = colour;
    }
}

// Text with its top-left corner at the point, drawn opaquely on black.
void DrawNumber(QPainter& painter, int x, int y, int number, const QColor& colour) {
    painter.setPen(colour);
    const QString text = QString::number(number);
    const QRect box = painter.fontMetrics().boundingRect(text);
    painter.drawText(QRect(x, y, box.width() + 1, painter.fontMetrics().height()),
                     Qt::AlignLeft | Qt::AlignTop, text);
}

// Opaque mode fills the background behind the text, so a number stays readable over the blocks or
// lines beneath it.
void PrepareTextPainter(QPainter& painter) {
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::black);
}

}  // namespace

// Every group other than 1 and 2 gets red, not just group 3.
QColor GroupColor(int group) {
    switch (group) {
        case 1:
            return QColor(0, 255, 0);
        case 2:
            return QColor(255, 255, 0);
        default:
            return QColor(255, 0, 0);
    }
}

void ClearView(QImage& image) {
    image.fill(Qt::black);
}

void DrawScene(QImage& image, const Scene& state, view::ViewState& view, bool showNumbers) {
    // The order matters: the projection needs the matrix for the current angles, and the loops
    // below read the screen coordinates it leaves in the view.
    view::BuildRotationMatrix(view, view.ViewTeta, view.ViewPsi, view.ViewPhi);
    view::ProjectScene(state, view);
    ClearView(image);
    const int count = std::min(MaxTaons, MaxTaons);
    for (int i = 1; i <= count; ++i) {
        if (!state.IsPresent(i)) {
            continue;
        }
        const QRgb colour = GroupColor(GroupOf(i)).rgb();
        // Widened to 64 bits so that x + 1 cannot overflow when a coordinate sits at the end of
        // the 32-bit range.
        const std::int64_t x = view.ScreenX[i];
        const std::int64_t y = view.ScreenY[i];
        // A taon at (10, 20) fills columns 10 and 11 of rows 20 and 21. Each pixel is clipped
        // alone, so a block at x = -1 still shows its right column.
        SetPixelClipped(image, x, y, colour);
        SetPixelClipped(image, x + 1, y, colour);
        SetPixelClipped(image, x, y + 1, colour);
        SetPixelClipped(image, x + 1, y + 1, colour);
    }
    if (!showNumbers) {
        return;
    }
    QPainter painter(&image);
    PrepareTextPainter(painter);
    // A second pass puts the numbers over all blocks, so no later taon's block can overwrite an
    // earlier number.
    for (int i = 1; i <= count; ++i) {
        if (state.IsPresent(i)) {
            DrawNumber(painter, Tame(view.ScreenX[i]) + 2, Tame(view.ScreenY[i]) + 2, i,
                       GroupColor(GroupOf(i)));
        }
    }
}

void DrawFigure(QImage& image, Scene& state, int figureKind, view::ViewState& view,
                bool showNumbers) {
    // The figure is turned by the spin angles; the scene uses the view angles instead.
    view::BuildRotationMatrix(view, view.SpinTeta, view.SpinPsi, view.SpinPhi);
    ClearView(image);
    // The image is already cleared here, so any other kind gives a black picture.
    if (figureKind != 1) {
        return;
    }
    view::ProjectFigure(state, view, FigurePointCount);

    QPainter painter(&image);
    auto point = [&](int k) { return QPoint(Tame(view.ScreenX[k]), Tame(view.ScreenY[k])); };
    for (const Edge& edge : FigureEdges) {
        // A pen of width 0 is cosmetic in Qt: one pixel wide whatever the transformation.
        painter.setPen(QPen(edge.white ? Qt::white : QColor(255, 0, 0), 0));
        painter.drawLine(point(edge.from), point(edge.to));
    }
    if (showNumbers) {
        PrepareTextPainter(painter);
        for (int k = 1; k <= FigurePointCount; ++k) {
            DrawNumber(painter, point(k).x(), point(k).y(), k, QColor(0, 255, 0));
        }
    }
}

view::ViewState StartView(QSize size, const ViewAngles& angles) {
    CheckViewAngles(angles);
    view::ViewState view;
    // The window centres on half its width and half the height above its bottom panel, which
    // are the view area's own width and height.
    view::UpdateViewCenter(view, size.width(), size.height());
    // Turn goes to ViewPhi and tilt to ViewTeta; the third angle, ViewPsi, is not set from the
    // arguments.
    view.ViewPhi = angles.turn;
    view.ViewTeta = angles.tilt;
    view.ViewScale = angles.zoom;
    return view;
}

QImage Render(const Scene& state, view::ViewState& view, const RenderOptions& options) {
    // A null image never matches a valid size, so RenderInto allocates a new one.
    QImage image;
    RenderInto(image, state, view, options);
    return image;
}

void RenderInto(QImage& image, const Scene& state, view::ViewState& view,
                const RenderOptions& options) {
    // Must come before the allocation, so that a bad size is reported as such and not as a lack of
    // memory.
    CheckSize(options.size.width(), options.size.height());
    EnsureGuiApplication();
    // Kept pixels may hold the previous frame and new ones are uninitialised; both are fine
    // because each drawing path clears the image first.
    if (image.size() != options.size || image.format() != QImage::Format_RGB32) {
        image = QImage(options.size, QImage::Format_RGB32);
    }
    if (image.isNull()) {
        throw KelvarinError("there is not enough memory for a picture of " +
                            std::to_string(options.size.width()) + "x" +
                            std::to_string(options.size.height()) + " pixels");
    }
    if (options.subject == Subject::Figure) {
        // DrawFigure takes a scene it may change, so it gets a copy and the caller's stays as it
        // was.
        Scene turned = state;
        DrawFigure(image, turned, options.figureKind, view, options.showNumbers);
    } else {
        DrawScene(image, state, view, options.showNumbers);
    }
}

QByteArray EncodePng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        throw KelvarinError("The view could not be turned into a PNG image.");
    }
    return png;
}

QByteArray RgbBytes(const QImage& image) {
    QByteArray bytes;
    CopyRgbBytes(image, bytes);
    return bytes;
}

void CopyRgbBytes(const QImage& image, QByteArray& bytes) {
    // Qt's own conversion allocates a picture and, for large ones, spreads the work over its
    // thread pool, beside the engine's threads; the pixels are simply copied byte by byte here.
    const QImage rgb32 =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
    const qsizetype width = rgb32.width();
    // Three bytes a pixel with no gaps between rows: 604 by 231 gives 418572 bytes.
    bytes.resize(width * 3 * rgb32.height());
    // Taken after the resize, which may move the storage.
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (int y = 0; y < rgb32.height(); ++y) {
        // Each row is looked up afresh, so any padding at the end of a source row is skipped. The
        // alpha of an ARGB32 image is dropped.
        const auto* row = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (qsizetype x = 0; x < width; ++x) {
            *out++ = static_cast<std::uint8_t>(qRed(row[x]));
            *out++ = static_cast<std::uint8_t>(qGreen(row[x]));
            *out++ = static_cast<std::uint8_t>(qBlue(row[x]));
        }
    }
}

}  // namespace kelvarin::render
