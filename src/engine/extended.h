#pragma once

#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_TRAPPING_MATH__)
#error "Kelvarin's arithmetic must follow IEEE rules: build without -ffast-math and its kin"
#endif

namespace kelvarin {

/// The 80-bit x87 extended-precision float every position, velocity and parameter is held in.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 && sizeof(Extended) >= 10,
              "Kelvarin needs long double to be the x87 80-bit extended format (x86-64)");

/// The bytes that hold an extended value, as files and numpy store it: 8 of significand, then 2
/// of sign and exponent. The rest of its storage is padding.
inline constexpr std::size_t ExtendedBytes = 10;

/// Writes the ten bytes of a value.
inline void StoreExtendedBytes(const Extended& value, void* to) {
    std::memcpy(to, &value, ExtendedBytes);
}

/// Reads a value from its ten bytes; the padding after them becomes zero. Only bytes are copied:
/// plain assignment may pass through the x87 registers, which quiet a signalling NaN.
inline void LoadExtendedBytes(const void* from, Extended& value) {
    unsigned char bytes[ExtendedBytes];
    std::memcpy(bytes, from, ExtendedBytes);  // `from` may be `value` itself
    std::memset(static_cast<void*>(&value), 0, sizeof value);
    std::memcpy(static_cast<void*>(&value), bytes, ExtendedBytes);
}

/// Copies an extended value's bits exactly, the padding cleared.
inline void CopyBits(const Extended& from, Extended& to) {
    LoadExtendedBytes(&from, to);
}

/// Whether two values have the same 80 bits (the padding is not compared): tells +0 from -0 and
/// a NaN from itself, unlike ==.
inline bool SameBits(const Extended& a, const Extended& b) {
    return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

}  // namespace kelvarin
