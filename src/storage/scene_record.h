#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "engine/scene.h"

namespace kelvarin::storage {

/// Size of a scene file: exactly one record.
inline constexpr std::size_t SceneRecordSize = 6296;

/// The scene file's record, byte for byte: DT and the 18 parameters (10 bytes each, from
/// offset 0), 2 reserved bytes at 190, the arrays X, Y, Z, V, U, W of 100 values each from
/// offset 192, 100 presence bytes at 6192 and 4 reserved bytes at 6292. Little-endian x87
/// 80-bit values.
using SceneRecord = std::array<unsigned char, SceneRecordSize>;

namespace offsets {
inline constexpr std::size_t Scalars = 0;
inline constexpr std::size_t ReservedAfterScalars = 190;
inline constexpr std::size_t X = 192;
inline constexpr std::size_t Y = 1192;
inline constexpr std::size_t Z = 2192;
inline constexpr std::size_t V = 3192;
inline constexpr std::size_t U = 4192;
inline constexpr std::size_t W = 5192;
inline constexpr std::size_t Present = 6192;
inline constexpr std::size_t ReservedAtEnd = 6292;
}  // namespace offsets

/// Copies DT, the parameters, the presence bytes and the current positions and velocities into
/// the record as raw bit patterns. The reserved bytes keep what the record holds.
void PackSceneRecord(const Scene& state, SceneRecord& record);

/// Copies the record into the state as raw bit patterns: DT, the parameters, presence, and for
/// every slot the current, next-step and shown positions and velocities. Nothing else changes.
void UnpackSceneRecord(const SceneRecord& record, Scene& state);

/// Reads the first record of a scene file; a longer file's rest is ignored. Throws FileOpenError
/// when the file cannot be opened ("File not found", "File access denied"), FileError when it
/// cannot be read ("Read beyond end of file" for a short file, and the like).
SceneRecord ReadSceneFile(const std::string& name);

/// Whether the file holds a scene: a regular file at least one record long with a zero byte in
/// its first record. A commentary is text, which holds none; a record holds many (the reserved
/// bytes, empty slots, the high bytes of small values). Never waits on a pipe or device.
bool HoldsSceneRecord(const std::string& name);

/// Packs the state into the record and writes it as the whole file, atomically. Throws FileError.
void WriteSceneFile(const std::string& name, const Scene& state, SceneRecord& record);

}  // namespace kelvarin::storage
