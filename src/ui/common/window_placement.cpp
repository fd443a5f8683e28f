/*
 * Places a window beside the main one: PlaceBeside and SizeBeside calculate on plain rectangles,
 * and the functions below them read the widgets and apply the results. The calculations are in
 * frame sizes, so the main window's frame is added to a window's own size before them and taken
 * off again before a resize. ShowInFrontBeside ties the steps together, placing a window only
 * while it is hidden.
 */
#include "ui/common/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kelvarin::ui {

namespace {

// Between two frames side by side.
constexpr int Gap = 8;

// The screen's top is applied last, so a frame taller than the screen keeps its top edge in view.
// QRect's bottom() is the last row inside, hence the + 1.
int ClampedTop(int top, int height, const QRect& screen) {
    return std::max(screen.top(), std::min(top, screen.bottom() + 1 - height));
}

}  // namespace

BesidePlaces PlaceBeside(const QRect& main, const QSize& size, const QRect& screen) {
    const int top = ClampedTop(main.top(), size.height(), screen);
    const int screenEnd = screen.right() + 1;
    const int rightX = main.right() + 1 + Gap;
    if (rightX + size.width() <= screenEnd) {
        return {main.topLeft(), {rightX, top}};
    }
    const int leftX = main.left() - Gap - size.width();
    if (leftX >= screen.left()) {
        return {main.topLeft(), {leftX, top}};
    }
    const int together = main.width() + Gap + size.width();
    if (together <= screen.width()) {
        // Keep the main window on the side it is nearer, moved only as far as needed.
        const int roomRight = screenEnd - (main.right() + 1);
        const int roomLeft = main.left() - screen.left();
        if (roomRight >= roomLeft) {
            // On a screen from 0 to 1920, a main frame 1300 wide at 300 and a window 500 wide need
            // 1808, so main moves to 112 and the window goes to 1420, ending at 1920.
            const int mainX = screenEnd - together;
            return {{mainX, main.top()}, {mainX + main.width() + Gap, top}};
        }
        const int mainX = screen.left() + size.width() + Gap;
        return {{mainX, main.top()}, {screen.left(), top}};
    }
    // No room for both: on the wider side, on the screen, covering as little as it can.
    const bool right = screenEnd - (main.right() + 1) >= main.left() - screen.left();
    const int x = right ? std::max(screen.left(), screenEnd - size.width()) : screen.left();
    return {main.topLeft(), {x, top}};
}

QSize SizeBeside(const QRect& main, const QSize& preferred, const QSize& minimum,
                 const QRect& screen) {
    // This can be negative beside a wide main window; the minimum width then takes over, with the
    // screen's width as the last limit.
    const int room = screen.width() - main.width() - Gap;
    const int width =
        std::min({preferred.width(), std::max(room, minimum.width()), screen.width()});
    return {width, std::min(preferred.height(), screen.height())};
}

namespace {

// The frame a window manager puts around a window: not known before the window is shown, the
// main window's is a good guess.
QSize FrameOf(const QWidget& main) {
    return main.frameGeometry().size() - main.geometry().size();
}

void MoveBeside(QWidget& window, QWidget& main, const QRect& screen) {
    const QSize size = window.size() + FrameOf(main);
    const BesidePlaces places = PlaceBeside(main.frameGeometry(), size, screen);
    if (places.main != main.frameGeometry().topLeft()) {
        main.move(places.main);
    }
    window.move(places.beside);
}

}  // namespace

void ShowBeside(QWidget& window, QWidget& main) {
    const QScreen* screen = main.screen();
    if (screen == nullptr) {
        return;
    }
    // Polishing applies the style and its fonts first, so that adjustSize measures with them.
    window.ensurePolished();
    window.adjustSize();
    MoveBeside(window, main, screen->availableGeometry());
}

void ShowBesideSized(QWidget& window, QWidget& main, const QSize& preferred, const QSize& minimum) {
    const QScreen* screen = main.screen();
    if (screen == nullptr) {
        return;
    }
    const QSize frame = FrameOf(main);
    const QRect available = screen->availableGeometry();
    window.resize(SizeBeside(main.frameGeometry(), preferred + frame, minimum + frame, available) -
                  frame);
    MoveBeside(window, main, available);
}

void ShowInFrontBeside(QWidget& window, QWidget* main, const QSize& preferred,
                       const QSize& minimum) {
    if (!window.isVisible() && main != nullptr) {
        // The default QSize is invalid, which selects the window's own size.
        if (preferred.isValid()) {
            ShowBesideSized(window, *main, preferred, minimum);
        } else {
            ShowBeside(window, *main);
        }
    }
    // Showing comes first, as activateWindow works only on a visible window.
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kelvarin::ui
