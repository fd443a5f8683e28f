#pragma once

// The fields of an x87 extended number, for the library, its tests and its tools alike.

#include <cstdint>
#include <cstring>

namespace kelvarin::xmath {

/// An extended number by its fields: sign and biased exponent, and the 64-bit significand.
struct ExtendedBits {
    unsigned sign_exponent;  // sign in bit 15, biased exponent in bits 0-14
    std::uint64_t significand;
};

/// The fields of x.
inline ExtendedBits ToBits(long double x) {
    ExtendedBits b;
    std::uint16_t se;
    std::memcpy(&b.significand, &x, 8);
    std::memcpy(&se, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    b.sign_exponent = se;
    return b;
}

/// The extended number with these fields.
inline long double FromBits(ExtendedBits b) {
    long double x = 0.0L;
    const std::uint16_t se = static_cast<std::uint16_t>(b.sign_exponent);
    std::memcpy(&x, &b.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &se, 2);
    return x;
}

}  // namespace kelvarin::xmath
