/*
 * Feeds short byte strings to three text functions and compares the results: one judges whether
 * bytes are well-formed UTF-8, one turns Latin-1 into UTF-8, one lists the offset at which each
 * character begins. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace kelvarin::text {
namespace {

TEST(Utf8Test, TellsWellFormedFromMalformedText) {
    // The last entry is U+10FFFF, the highest code point; the malformed list holds the next one
    // up.
    for (const std::string valid : {"", "abc", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E",
                                    "\xEF\xBB\xBFx", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(IsValidUtf8(valid)) << valid;
    }
    const std::vector<std::string> malformed = {
        "\xC3",              // cut short
        "\xE2\x82",          // cut short
        "\x80",              // lone continuation byte
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong '/'
        "\xF0\x80\x80\xAF",  // overlong '/'
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",
        "\xFE",
        "caf\xE9",  // Latin-1
        "a\xC3"
        "b",
    };
    for (const std::string& text : malformed) {
        EXPECT_FALSE(IsValidUtf8(text));
    }
}

TEST(Utf8Test, ConvertsLatin1) {
    EXPECT_EQ(Latin1ToUtf8("plain"), "plain");
    // Split in two because a hex escape takes in every hex digit after it, so the e would join
    // \xDF.
    EXPECT_EQ(Latin1ToUtf8("Gr\xFC\xDF"
                           "e"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(Latin1ToUtf8("\x80\xA0\xFF"), "\xC2\x80\xC2\xA0\xC3\xBF");
    EXPECT_EQ(Latin1ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Utf8Test, CountsSequencesAsOneCharacterAndStrayBytesAsOneEach) {
    EXPECT_EQ(CharacterStarts(""), std::vector<std::size_t>{});
    // Sequences of one, two, three and four bytes begin at 0, 0 + 1 = 1, 1 + 2 = 3 and 3 + 3 = 6.
    EXPECT_EQ(CharacterStarts("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"),
              (std::vector<std::size_t>{0, 1, 3, 6}));
    EXPECT_EQ(CharacterStarts("a\xE9"
                              "b"),
              (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(CharacterStarts("\xE2\x82"
                              "a"),
              (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(CharacterStarts("\xC0\xAF"), (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace kelvarin::text
