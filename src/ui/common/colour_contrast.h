#pragma once

// WCAG 2's contrast of two colours, for text that must stay readable on its background.

#include <QColor>
#include <algorithm>

#include "xmath/correctly_rounded.h"

namespace kelvarin::ui {

/// The relative luminance of a colour: its sRGB channels made linear, weighted by the eye's
/// sensitivity. The power is taken with the program's own Ln and Exp, as everywhere else.
inline double RelativeLuminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92
                            : static_cast<double>(Exp(2.4L * Ln((c + 0.055L) / 1.055L)));
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

/// From 1:1 (the same luminance) to 21:1 (black on white); text needs at least 4.5:1.
inline double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace kelvarin::ui
