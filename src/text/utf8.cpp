/*
 * Checks, converts and splits byte strings as UTF-8. Checking and splitting both walk the text
 * with SequenceLength, whose 0 marks a byte that starts no well-formed sequence: IsValidUtf8 stops
 * there, while CharacterStarts counts that byte as one character and goes on. Latin1ToUtf8 encodes
 * each byte by itself.
 */
#include "text/utf8.h"

namespace kelvarin::text {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

/// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when there is none.
std::size_t SequenceLength(std::string_view bytes, std::size_t at) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the range tests without
    // the cast.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const std::size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // The allowed range of the second byte excludes overlong forms, surrogates and values
    // above U+10FFFF; every later byte is a plain continuation byte.
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        // Stray continuation bytes, 0xC0 and 0xC1 (overlong forms only) and 0xF5 upward start no
        // sequence.
        return 0;
    }
    // The length test comes first, so neither byte(1) nor the loop below reads past the end.
    if (left < length || !InRange(byte(1), secondLow, secondHigh)) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (!InRange(byte(k), 0x80, 0xBF)) {
            return 0;
        }
    }
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = SequenceLength(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
        } else {
            // Two bytes hold the top two and the low six bits: 0xE9 becomes 0xC3 0xA9.
            result += static_cast<char>(0xC0 | (byte >> 6));
            result += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return result;
}

std::vector<std::size_t> CharacterStarts(std::string_view bytes) {
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    while (at < bytes.size()) {
        starts.push_back(at);
        const std::size_t length = SequenceLength(bytes, at);
        // Moving at least one byte keeps the loop going forward: 41 FF C3 A9 gives the starts 0, 1
        // and 2.
        at += length == 0 ? 1 : length;
    }
    return starts;
}

}  // namespace kelvarin::text
