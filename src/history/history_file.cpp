/*
 * Keeps histories on disk in two ways: event by event through an append-only descriptor, or a
 * whole log in one atomic write. Both begin with the bytes Opening builds, so ReadHistoryFile
 * decodes either. File errors leave here as FileErrorIn with the path, and after a failed append
 * the writer refuses further events.
 */
#include "history/history_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "history/history_format.h"
#include "storage/file_io.h"
#include "storage/output_check.h"
#include "storage/whole_write.h"

namespace kelvarin::history {

namespace {

std::vector<unsigned char> Opening(const std::string& build) {
    std::vector<unsigned char> bytes = format::Header();
    const std::vector<unsigned char> writer = format::EncodeWriterFrame(build);
    bytes.insert(bytes.end(), writer.begin(), writer.end());
    return bytes;
}

}  // namespace

HistoryFileWriter::HistoryFileWriter(const std::string& path, const std::string& build)
    : path_(path) {
    try {
        const std::vector<unsigned char> opening = Opening(build);
        storage::WriteFileAtomically(path, opening.data(), opening.size());
        const std::string file = storage::WrittenFile(path);
        // Opened after the atomic write, since a descriptor taken earlier would still point at the
        // file the rename replaced.
        fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd_ < 0) {
            throw storage::FileErrorFor(errno);
        }
    } catch (const FileErrorIn&) {
        throw;
    } catch (const FileError& error) {
        throw FileErrorIn(path, error);
    }
}

HistoryFileWriter::~HistoryFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void HistoryFileWriter::WriteAll(const std::vector<unsigned char>& bytes) {
    if (fd_ < 0 || failed_) {
        throw FileErrorIn(path_, "the history was closed after an error", 0);
    }
    // A frame cut off would read as the end anyway; taking it back keeps the file tidy.
    try {
        storage::WriteWholeOrCut(fd_, bytes.data(), bytes.size(), ::lseek(fd_, 0, SEEK_END));
    } catch (const FileError& error) {
        // An event after a lost one could break the step sequence that Decode checks, so nothing
        // more is accepted.
        failed_ = true;
        throw FileErrorIn(path_, error);
    }
}

void HistoryFileWriter::Append(const Event& event) {
    WriteAll(format::EncodeFrame(event));
}

void HistoryFileWriter::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    // Cleared before anything can fail, so neither a second Close nor the destructor closes the
    // number again, when it may belong to another file.
    fd_ = -1;
    // fsync gives EINVAL for a descriptor that does not support syncing, such as a pipe, so that
    // counts as success.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // Saved because close may overwrite errno; a sync failure is reported ahead of a close
    // failure.
    const int syncError = errno;
    if (::close(fd) != 0 || !synced) {
        throw FileErrorIn(path_, storage::FileErrorFor(synced ? errno : syncError));
    }
}

void WriteHistoryFile(const std::string& path, const EventLog& log) {
    std::vector<unsigned char> bytes = Opening(log.build);
    for (const Event& event : log.events) {
        const std::vector<unsigned char> frame = format::EncodeFrame(event);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    try {
        storage::WriteFileAtomically(path, bytes.data(), bytes.size());
    } catch (const FileError& error) {
        throw FileErrorIn(path, error);
    }
}

EventLog ReadHistoryFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    try {
        bytes = storage::ReadWholeFile(path);
    } catch (const FileError& error) {
        throw FileErrorIn(path, error);
    }
    return format::Decode(bytes, path).log;
}

}  // namespace kelvarin::history
