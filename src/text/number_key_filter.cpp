/*
 * Tests each typed character by itself against a fixed set, which has no plus sign or exponent
 * letter.
 */
#include "text/number_key_filter.h"

namespace kelvarin::text {

char32_t FilterNumberKey(char32_t typed) {
    constexpr char32_t Backspace = 8;
    const bool passes = (typed >= U'0' && typed <= U'9') || typed == Backspace || typed == U',' ||
                        typed == U'-' || typed == U'.';
    return passes ? typed : EscapeKey;
}

}  // namespace kelvarin::text
