/*
 * Turns raised floating-point status flags into a FloatingPointError with a single message, and
 * checks the x87 control word on which every extended result depends.
 */
#include "engine/floating_point_flags.h"

#include <cfenv>
#include <cstdint>

#include "engine/checked_extended.h"

namespace kelvarin {

// Several flags may be set at once: invalid outranks division by zero, and overflow is what
// remains, so call it only with a nonzero error mask.
const char* FloatingPointErrorMessage(int raisedFlags) {
    if (raisedFlags & FE_INVALID) {
        return "Invalid floating point operation";
    }
    if (raisedFlags & FE_DIVBYZERO) {
        return "Floating point division by zero";
    }
    return "Floating point overflow";
}

void RequireExtendedPrecisionControl() {
    std::uint16_t control = 0;
    // The usual x87 control word 0x037F gives 3 and 0 here and passes.
    asm volatile("fnstcw %0" : "=m"(control));
    // Bits 8–9: precision control (3 = 64-bit significand); bits 10–11: rounding (0 = nearest).
    if (((control >> 8) & 3) != 3 || ((control >> 10) & 3) != 0) {
        throw FloatingPointError(
            "The processor's extended arithmetic is not set to 64-bit precision and rounding to "
            "nearest; results would differ from every other machine's");
    }
}

void ThrowIfFloatingPointError() {
    // Testing does not clear the flags, so they are still raised after the throw.
    const int raised = RaisedFloatingPointErrors();
    if (raised != 0) {
        throw FloatingPointError(FloatingPointErrorMessage(raised));
    }
}

}  // namespace kelvarin
