#pragma once

// Small helpers for windows laid out control by control at fixed places.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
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

/// One of the program's faces at a pixel height. Where the face itself is not installed, a face of
/// the same widths stands in, so captions take the room they were laid out for: Liberation Serif
/// for "Times New Roman" and "MS Serif", Liberation Sans for "Arial" and for the 11-pixel
/// "MS Sans Serif".
inline QFont ProgramFont(const QString& face, int pixelSize, bool bold = false) {
    static const struct {
        const char* face;
        const char* standIn;
    } standIns[] = {{"MS Sans Serif", "Liberation Sans"},
                    {"Arial", "Liberation Sans"},
                    {"Times New Roman", "Liberation Serif"},
                    {"MS Serif", "Liberation Serif"},
                    {"Comic Sans MS", "DejaVu Sans"}};
    QStringList families{face};
    for (const auto& standIn : standIns) {
        if (face == QLatin1String(standIn.face)) {
            families << QString::fromLatin1(standIn.standIn);
        }
    }
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

/// A font like `base`, sized in pixels.
inline QFont PixelFont(const QFont& base, int pixelSize, bool bold) {
    QFont font(base);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace kelvarin::ui
