/*
 * Checks that the filter hands the keys of a number through unchanged and turns other characters
 * into EscapeKey, first by lists, then by a sweep over all code points, and last by typing whole
 * numbers key by key.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/number_key_filter.h"

namespace kelvarin::text {
namespace {

TEST(FilterNumberKeyTest, DigitsBackspaceCommaMinusAndFullStopPass) {
    // The view stops before the literal's closing null; looping over the array itself would
    // include that 0, which the filter rejects.
    for (const char32_t key : std::u32string_view(U"0123456789\b,-.")) {
        EXPECT_EQ(FilterNumberKey(key), key) << "code " << static_cast<unsigned>(key);
    }
}

TEST(FilterNumberKeyTest, EveryOtherCharacterBecomesEscape) {
    const std::vector<char32_t> rejected = {
        U'a',      U'E', U'e', U' ', U'+', U'/', U':', U'\r', U'\n', U'\t', 0, 127,
        U'\u00A0',  // no-break space
        U'\u0663',  // Arabic-Indic digit three
        U'\u066B',  // Arabic decimal separator
        U'\uFF10',  // fullwidth digit zero
        U'\u2212',  // minus sign
    };
    for (const char32_t key : rejected) {
        EXPECT_EQ(FilterNumberKey(key), EscapeKey) << "code " << static_cast<unsigned>(key);
    }
    int passing = 0;
    for (char32_t key = 0; key <= 0x10FFFF; ++key) {
        passing += FilterNumberKey(key) != EscapeKey ? 1 : 0;
    }
    // Ten digits, backspace, comma, minus and full stop make 14, so a further key let through by
    // mistake shows up even if no list names it.
    EXPECT_EQ(passing, 14);
}

TEST(FilterNumberKeyTest, NumbersWithEitherSeparatorCanBeTypedKeyByKey) {
    // The filter leaves repeated signs and separators to the conversion.
    for (const std::u32string typed : {U"-0,5", U"-0.5", U"1,2,3", U"--1..2"}) {
        std::u32string received;
        for (const char32_t key : typed) {
            received += FilterNumberKey(key);
        }
        EXPECT_EQ(received, typed);
    }
}

}  // namespace
}  // namespace kelvarin::text
