#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kelvarin::ui {

/// Where a window goes beside the main window, with the main window's place: the main window
/// moves only when the two fit on the screen side by side, but not with it where it is.
struct BesidePlaces {
    QPoint main;    ///< the main window's frame, top left
    QPoint beside;  ///< the other window's frame, top left
};

/// Places a frame of `size` beside `main` on `screen`: at the right if it fits, else at the left,
/// else beside a main window moved just far enough; when the two cannot fit side by side at all,
/// on the side with more room, kept on the screen.
BesidePlaces PlaceBeside(const QRect& main, const QSize& size, const QRect& screen);

/// The size of a frame to stand beside `main` on `screen`: `preferred`, narrowed to the room the
/// screen leaves beside the main window (which PlaceBeside may move to make it) but never below
/// `minimum` wide, and never larger than the screen.
QSize SizeBeside(const QRect& main, const QSize& preferred, const QSize& minimum,
                 const QRect& screen);

/// Moves `window` (not yet shown, or hidden) beside `main`, moving `main` when that makes room.
void ShowBeside(QWidget& window, QWidget& main);

/// Sizes `window` (not yet shown, or hidden) by SizeBeside from its `preferred` and `minimum`
/// sizes, then moves it beside `main` as ShowBeside does.
void ShowBesideSized(QWidget& window, QWidget& main, const QSize& preferred, const QSize& minimum);

/// Shows `window` in front, active. When it was hidden, it goes beside `main` first (when there
/// is one): sized by ShowBesideSized when `preferred` is given, at its own size by ShowBeside
/// otherwise. Where the user left it, it stays.
void ShowInFrontBeside(QWidget& window, QWidget* main, const QSize& preferred = {},
                       const QSize& minimum = {});

}  // namespace kelvarin::ui
