#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::text {

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
/// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

/// The UTF-8 form of Latin-1 bytes.
std::string Latin1ToUtf8(std::string_view bytes);

/// The byte offset at which each character begins. A well-formed UTF-8 sequence is one character;
/// every byte that is not part of one counts as a character of its own.
std::vector<std::size_t> CharacterStarts(std::string_view bytes);

}  // namespace kelvarin::text
