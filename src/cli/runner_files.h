#pragma once

// The runner's sentences about files, and the scene it reads.

#include <string>

#include "storage/scene_record.h"

namespace kelvarin::cli {

/// "cannot read PATH: MESSAGE"; an empty name shows as ''.
std::string CannotRead(const std::string& path, const std::string& message);
/// "cannot write PATH: MESSAGE"; an empty name shows as ''.
std::string CannotWrite(const std::string& path, const std::string& message);

/// The scene file at `path`. Throws FileError naming it.
storage::SceneRecord ReadScene(const std::string& path);

}  // namespace kelvarin::cli
