#pragma once

// What each fuzz target does with one input, shared by the libFuzzer programs and by the
// regression test that replays every stored input. An input that breaks a property throws
// PropertyViolation; the readers' own errors (FileError, ConversionError) are expected.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace kelvarin::fuzz {

class PropertyViolation : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

/// The bytes as a scene file: read, unpacked, packed again; what was read must come back.
void SceneRecordInput(const std::uint8_t* data, std::size_t size);

/// The bytes as typed text: every conversion under both separators; a number read must be shown
/// and read back.
void NumberTextInput(const std::uint8_t* data, std::size_t size);

/// The bytes as a start file: the name read is a first line of the file.
void StartFileInput(const std::uint8_t* data, std::size_t size);

/// The bytes as a comment file: the text loaded is valid UTF-8 and splits into lines.
void CommentFileInput(const std::uint8_t* data, std::size_t size);

/// The bytes as a history file: what is read lies within the bytes, and written again it gives
/// back the bytes it was read from.
void HistoryFileInput(const std::uint8_t* data, std::size_t size);

}  // namespace kelvarin::fuzz
