#pragma once

// A piece written to a file whole or not at all, so that a reader never meets half of it.

#include <sys/types.h>

#include <cstddef>

namespace kelvarin::storage {

/// Writes the `size` bytes at `data` to `fd`, all of them (a write a signal broke goes on). A
/// write that fails cuts the file back to `end`, where the piece began, when `end` is 0 or more,
/// and throws FileError for the system's error.
void WriteWholeOrCut(int fd, const void* data, std::size_t size, off_t end);

}  // namespace kelvarin::storage
