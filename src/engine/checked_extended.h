#pragma once

// An extended value whose every operation tests the floating-point status flags and throws
// FloatingPointError on the first division by zero, invalid operation or overflow. Used to
// replay a failed evaluation and report the error that the literal order meets first.

#include <cmath>

#include "engine/errors.h"
#include "engine/extended.h"
#include "engine/floating_point_flags.h"
#include "xmath/correctly_rounded.h"

namespace kelvarin {

/// The user's message for a set of raised flags (invalid operation before division by zero
/// before overflow, should one operation raise more than one).
const char* FloatingPointErrorMessage(int raisedFlags);

/// Throws FloatingPointError if any error flag is raised.
void ThrowIfFloatingPointError();

class CheckedExtended {
  public:
    constexpr CheckedExtended() = default;
    // Implicit: constants and plain values enter checked arithmetic unchanged.
    constexpr CheckedExtended(Extended value) : value_(value) {}  // NOLINT

    Extended value() const { return value_; }

    /// Wraps the result of an operation that has just run, after testing the flags.
    static CheckedExtended Verified(Extended result) {
        PinBeforeFlagTest(result);
        ThrowIfFloatingPointError();
        return CheckedExtended(result);
    }

  private:
    Extended value_ = 0;
};

inline CheckedExtended operator+(CheckedExtended a, CheckedExtended b) {
    return CheckedExtended::Verified(a.value() + b.value());
}
inline CheckedExtended operator-(CheckedExtended a, CheckedExtended b) {
    return CheckedExtended::Verified(a.value() - b.value());
}
inline CheckedExtended operator*(CheckedExtended a, CheckedExtended b) {
    return CheckedExtended::Verified(a.value() * b.value());
}
inline CheckedExtended operator/(CheckedExtended a, CheckedExtended b) {
    return CheckedExtended::Verified(a.value() / b.value());
}
inline CheckedExtended operator-(CheckedExtended a) {
    return CheckedExtended::Verified(-a.value());
}
inline CheckedExtended Ln(CheckedExtended a) {
    return CheckedExtended::Verified(Ln(a.value()));
}
inline CheckedExtended Exp(CheckedExtended a) {
    return CheckedExtended::Verified(Exp(a.value()));
}
inline CheckedExtended Sqrt(CheckedExtended a) {
    return CheckedExtended::Verified(sqrtl(a.value()));
}

}  // namespace kelvarin
