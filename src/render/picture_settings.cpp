/*
 * Rejects picture sizes and view angles that cannot be drawn, with a KelvarinError that quotes the
 * values received.
 */
#include "render/picture_settings.h"

#include <cmath>
#include <string>

#include "engine/errors.h"
#include "text/number_text.h"

namespace kelvarin::render {

void CheckSize(long long width, long long height) {
    // Both limits are included: 16384 passes and 16385 throws.
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) {
        throw KelvarinError("the picture's width and height must be from 1 to " +
                            std::to_string(MaxSide) + " pixels (got " + std::to_string(width) +
                            "x" + std::to_string(height) + ")");
    }
}

void CheckViewAngles(const ViewAngles& angles) {
    if (!std::isfinite(angles.turn) || !std::isfinite(angles.tilt)) {
        throw KelvarinError("the view's turn and tilt must be finite numbers (got " +
                            text::FormatGeneral(angles.turn) + " and " +
                            text::FormatGeneral(angles.tilt) + ")");
    }
    // The two tests cover different cases: infinity is greater than 0 but not finite, while 0 and
    // negative numbers are finite but give no usable scale.
    if (!std::isfinite(angles.zoom) || !(angles.zoom > 0)) {
        throw KelvarinError("the view's zoom must be a finite number greater than 0 (got " +
                            text::FormatGeneral(angles.zoom) + ")");
    }
}

}  // namespace kelvarin::render
