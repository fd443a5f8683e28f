/*
 * Locates, reads and replaces the small per-user file whose first line names a scene. Reading
 * through Read may create the file, while ReadFirstLine leaves the disk alone. A failed creation
 * is rethrown as its own type, so callers can tell it from a failed read.
 */
#include "storage/start_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/errors.h"
#include "storage/file_io.h"

namespace kelvarin::storage {

namespace {

std::string FirstLine(const std::vector<unsigned char>& bytes) {
    std::string line;
    for (const unsigned char byte : bytes) {
        if (byte == '\n') {
            break;
        }
        line += static_cast<char>(byte);
    }
    // Without a line feed the loop takes every byte and the sizes match. A CR is dropped only
    // before a line feed: "a\r\n" gives "a", but "a\r" at the end of the file keeps its CR.
    const bool endsWithLineFeed = line.size() < bytes.size();
    if (endsWithLineFeed && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void CreateFolderOf(const std::string& path) {
    // A bare file name has an empty parent path, and there is no folder to create.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw FileErrorFor(error.value());
    }
}

[[noreturn]] void ThrowNotCreated(const FileError& error) {
    throw StartFileNotCreated(error.what(), error.errorNumber());
}

/// Creates the start file empty. One that exists but did not open (no access, a folder) is left
/// alone and the failure to open it reported, so a start file is never emptied by reading it.
void CreateEmpty(const std::string& path, const FileOpenError& openError) {
    try {
        CreateFolderOf(path);
    } catch (const FileError& error) {
        ThrowNotCreated(error);
    }
    // O_EXCL makes the existence check and the creation one step, so a file that appears after the
    // failed open is not emptied; EEXIST then reports that first failure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            throw openError;
        }
        ThrowNotCreated(FileErrorFor(errno));
    }
    if (::close(fd) != 0) {
        ThrowNotCreated(FileErrorFor(errno));
    }
}

}  // namespace

std::string DefaultStartFilePath() {
    std::filesystem::path configFolder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as if it were unset.
    if (configHome != nullptr && configHome[0] == '/') {
        configFolder = configHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            // Used when HOME is unset or empty. The result lies in getpwuid's static storage, so
            // it is copied into configFolder before anything else can overwrite it.
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] == '\0') {
            throw FileErrorFor(ENOENT);
        }
        configFolder = std::filesystem::path(home) / ".config";
    }
    return (configFolder / "kelvarin" / "Start.-kvn-").string();
}

StartFileReading StartFile::Read() const {
    std::vector<unsigned char> bytes;
    try {
        // Only a failed open leads to creation; an error while reading an opened file passes to
        // the caller.
        bytes = ReadWholeFile(path_);
    } catch (const FileOpenError& openError) {
        CreateEmpty(path_, openError);
        return {StartFileOutcome::Missing, {}};
    }
    std::string name = FirstLine(bytes);
    // Decided before the name is moved out. Text after an empty first line does not count: "\nabc"
    // is Empty.
    const StartFileOutcome outcome =
        name.empty() ? StartFileOutcome::Empty : StartFileOutcome::Named;
    return {outcome, std::move(name)};
}

std::optional<std::string> StartFile::ReadFirstLine() const {
    try {
        // An empty file gives an empty string, not nullopt.
        return FirstLine(ReadWholeFile(path_));
    } catch (const FileOpenError&) {
        return std::nullopt;
    }
}

void StartFile::Write(const std::string& name) const {
    // The folder comes first, since no file can be created inside a missing one.
    CreateFolderOf(path_);
    WriteFileAtomically(path_, name.data(), name.size());
}

}  // namespace kelvarin::storage
