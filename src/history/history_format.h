#pragma once

// The .kvrh file, byte by byte: a header (the four bytes "KVRH" and the version word, a
// little-endian 32-bit 1), then frames. A frame is
//   length   u32, the bytes of the body
//   body     kind u8, step i64, then the kind's payload
//   checksum u32, zlib's CRC-32 of the length and the body
// All numbers are little-endian; extended values are their ten bytes. The first frame names the
// writer's build, the second is the first base. Frames are only ever appended.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_events.h"

namespace kelvarin::history::format {

inline constexpr unsigned char Magic[4] = {'K', 'V', 'R', 'H'};
inline constexpr std::uint32_t Version = 1;
inline constexpr std::size_t HeaderSize = 8;

/// The kind byte of each frame.
enum class Kind : std::uint8_t {
    Writer = 0,
    Base = 1,
    Keyframe = 2,
    Steps = 3,
    Parameter = 4,
    Taon = 5,
    ZeroVelocities = 6,
};

/// Bytes of a frame around its body: the length before it, the checksum after.
inline constexpr std::size_t FrameOverhead = 8;
/// The kind and the step, at the start of every body.
inline constexpr std::size_t BodyHead = 9;
/// The longest build text a writer frame holds.
inline constexpr std::size_t MostBuildBytes = 255;

/// The body length of a frame of the kind (the writer's is BodyHead plus its text); 0 for a
/// byte that is no kind.
std::size_t BodySize(std::uint8_t kind);

/// The file's first bytes.
std::vector<unsigned char> Header();

/// zlib's CRC-32 of the bytes.
std::uint32_t Checksum(const unsigned char* data, std::size_t size);

/// The whole frame of an event.
std::vector<unsigned char> EncodeFrame(const Event& event);

/// The frame naming the writer's build (cut to MostBuildBytes).
std::vector<unsigned char> EncodeWriterFrame(const std::string& build);

/// What reading a history's bytes found: its events up to the first frame that is not whole,
/// and how many bytes those hold.
struct Decoded {
    EventLog log;
    std::size_t wholeBytes = 0;  // header and whole frames
    bool cut = false;            // bytes after them, a frame cut off
};

/// Reads a history's bytes. A frame cut off at the end (a killed process, a full disk) ends
/// the log quietly; `name` names the file in messages. Throws NotAHistory for bytes that do not
/// start as a history, HistoryError for another version or a damaged frame (its checksum, its
/// kind or length, or an event that cannot be: a slot or parameter out of range, a history not
/// starting with its writer and a base), naming the byte where the frame starts.
Decoded Decode(const std::vector<unsigned char>& bytes, const std::string& name);

}  // namespace kelvarin::history::format
