#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/errors.h"

namespace kelvarin::storage {

/// The user's message for an operating-system error number ("File not found", "Disk full", ...).
std::string FileErrorMessage(int errorNumber);

/// The error number that stands for all those with the same message: ENOENT for "File not
/// found" (ENOTDIR too), EACCES for "File access denied", ENOSPC for "Disk full", EINVAL for
/// "Invalid filename"; any other number stands for itself ("I/O error N").
int FileErrorKind(int errorNumber);

/// The file error for an operating-system error number: its message and its kind's number.
FileError FileErrorFor(int errorNumber);

/// The same for a file that could not be opened at all.
FileOpenError FileOpenErrorFor(int errorNumber);

/// Reads the whole file. Throws FileOpenError if it cannot be opened (a folder, pipe or device
/// counts as one that cannot, so reading never waits), FileError if it cannot be read, each with
/// the user's message.
std::vector<unsigned char> ReadWholeFile(const std::string& path);

/// Reads at most `limit` bytes from the start of the file. Throws FileOpenError or FileError.
std::vector<unsigned char> ReadFilePrefix(const std::string& path, std::size_t limit);

/// Writes the bytes to a new file in the target's folder, then renames it over the target, so a
/// failed write leaves an existing file as it was. A symbolic link is followed: the file it names
/// is replaced and the link stays. Throws FileError; a folder, pipe or device, or a file the user
/// may not write to, is refused with "File access denied" and left alone.
void WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

}  // namespace kelvarin::storage
