#pragma once

#include <QString>

#include "engine/extended.h"
#include "text/number_text.h"

namespace kelvarin::ui {

/// A figure of the diagnostics in the general format, to fifteen digits unless told fewer.
inline QString DiagnosticsNumber(Extended value, char separator, int digits = 15) {
    return QString::fromStdString(text::FormatGeneral(value, separator, digits));
}

}  // namespace kelvarin::ui
