#pragma once

#include <string>
#include <utility>

#include "engine/errors.h"

namespace kelvarin::ui {

/// "Cannot write /path/scene.kvrn: Disk full": a failed write, naming the file, the system's
/// message kept as its end and its error number kept for callers that tell kinds apart.
inline FileErrorIn CannotWrite(const std::string& path, const FileError& cause) {
    return FileErrorIn(path, "Cannot write " + path + ": " + cause.what(), cause.errorNumber());
}

/// "Cannot read /path/scene.kvrn: Read beyond end of file": the same for a failed read.
inline FileErrorIn CannotRead(const std::string& path, const FileError& cause) {
    return FileErrorIn(path, "Cannot read " + path + ": " + cause.what(), cause.errorNumber());
}

/// Runs `write`, which writes `path`, and names the file in its failure.
template <typename Write>
decltype(auto) Writing(const std::string& path, Write&& write) {
    try {
        return std::forward<Write>(write)();
    } catch (const FileError& error) {
        throw CannotWrite(path, error);
    }
}

/// Runs `read`, which reads `path`, and names the file in its failure.
template <typename Read>
decltype(auto) Reading(const std::string& path, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const FileError& error) {
        throw CannotRead(path, error);
    }
}

}  // namespace kelvarin::ui
