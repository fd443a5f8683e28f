/*
 * Repeats write until every byte is taken, or undoes the partial piece on an error.
 */
#include "storage/whole_write.h"

#include <unistd.h>

#include <cerrno>

#include "storage/file_io.h"

namespace kelvarin::storage {

void WriteWholeOrCut(int fd, const void* data, std::size_t size, off_t end) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t result = ::write(fd, bytes + written, size - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved because ftruncate and lseek may change errno.
            const int error = errno;
            // ftruncate does not move the file offset, so without the lseek a later write could
            // leave a gap.
            if (end >= 0 && ::ftruncate(fd, end) == 0) {
                ::lseek(fd, end, SEEK_SET);
            }
            throw FileErrorFor(error);
        }
        written += static_cast<std::size_t>(result);
    }
}

}  // namespace kelvarin::storage
