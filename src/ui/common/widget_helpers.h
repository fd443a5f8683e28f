#pragma once

// Small helpers for windows laid out control by control at fixed places.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

namespace kelvarin::ui {

/// A child control with its program name as objectName, at its place.
template <typename Widget>
Widget* MakeNamed(QWidget* parent, const char* name, QRect geometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

/// A font like `base`, sized in pixels.
inline QFont PixelFont(const QFont& base, int pixelSize, bool bold) {
    QFont font(base);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace kelvarin::ui
