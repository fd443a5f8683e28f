#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "engine/errors.h"

namespace kelvarin::ui {

/// A file name as a message shows it: a NUL byte, which would end the message there, as "\0",
/// and a name too long to read with its middle left out, so its start and its end stay.
inline std::string FileNameInMessage(const std::string& path) {
    constexpr std::size_t Longest = 1000, Kept = 480;
    std::string name = path;
    if (name.size() > Longest) {
        // Cut at the start of a character, never inside one.
        auto characterStart = [&](std::size_t at) {
            while (at > 0 && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) {
                --at;
            }
            return at;
        };
        const std::size_t headEnd = characterStart(Kept);
        const std::size_t tailStart = characterStart(name.size() - Kept);
        name = name.substr(0, headEnd) + "\u2026" + name.substr(tailStart);
    }
    std::string shown;
    for (const char c : name) {
        if (c == '\0') {
            shown += "\\0";
        } else {
            shown += c;
        }
    }
    return shown;
}

/// "Cannot write /path/scene.kvrn: Disk full": a failed write, naming the file, the system's
/// message kept as its end and its error number kept for callers that tell kinds apart.
inline FileErrorIn CannotWrite(const std::string& path, const FileError& cause) {
    return FileErrorIn(path, "Cannot write " + FileNameInMessage(path) + ": " + cause.what(),
                       cause.errorNumber());
}

/// "Cannot read /path/scene.kvrn: Read beyond end of file": the same for a failed read.
inline FileErrorIn CannotRead(const std::string& path, const FileError& cause) {
    return FileErrorIn(path, "Cannot read " + FileNameInMessage(path) + ": " + cause.what(),
                       cause.errorNumber());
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
