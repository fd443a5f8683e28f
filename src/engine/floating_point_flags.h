#pragma once

// The one place where the engine reads and clears the floating-point status flags. Each call
// sits behind a compiler barrier: every result stored to memory before the call is computed
// before the flags are read or cleared, and nothing computed after it is moved ahead. Values
// kept only in registers are pinned with PinBeforeFlagTest.

#include <cfenv>

namespace kelvarin {

/// The flags that count as errors; underflow and inexact pass.
inline constexpr int FloatingPointErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

/// Clears every floating-point status flag.
inline void ClearFloatingPointFlags() {
    asm volatile("" ::: "memory");
    std::feclearexcept(FE_ALL_EXCEPT);
    asm volatile("" ::: "memory");
}

/// The error flags raised since the last clear.
inline int RaisedFloatingPointErrors() {
    asm volatile("" ::: "memory");
    const int raised = std::fetestexcept(FloatingPointErrorFlags);
    asm volatile("" ::: "memory");
    return raised;
}

/// Forces the computation of a value to finish before the next flag test.
template <typename T>
inline void PinBeforeFlagTest(T& value) {
    asm volatile("" : "+m"(value) : : "memory");
}

/// Throws FloatingPointError if the x87 unit does not compute with a 64-bit significand and
/// rounding to nearest: a library or a compiler option (-mpc32, -mpc64) that changed its
/// control word would change every result of the law.
void RequireExtendedPrecisionControl();

}  // namespace kelvarin
