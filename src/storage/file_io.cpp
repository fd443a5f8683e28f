#include "storage/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/errors.h"

namespace kelvarin::storage {

int FileErrorKind(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return ENOENT;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return EACCES;
        case ENOSPC:
        case EDQUOT:
            return ENOSPC;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return EINVAL;
        default:
            return errorNumber;
    }
}

std::string FileErrorMessage(int errorNumber) {
    switch (FileErrorKind(errorNumber)) {
        case ENOENT:
            return "File not found";
        case EACCES:
            return "File access denied";
        case ENOSPC:
            return "Disk full";
        case EINVAL:
            return "Invalid filename";
        default:
            return "I/O error " + std::to_string(errorNumber);
    }
}

FileError FileErrorFor(int errorNumber) {
    return FileError(FileErrorMessage(errorNumber), FileErrorKind(errorNumber));
}

FileOpenError FileOpenErrorFor(int errorNumber) {
    return FileOpenError(FileErrorMessage(errorNumber), FileErrorKind(errorNumber));
}

namespace {

[[noreturn]] void ThrowFileError(int errorNumber) {
    throw FileErrorFor(errorNumber);
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    /// Closes now and reports a failed close, which can be the first sign of a failed write.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// The system's calls end a name at its first NUL byte, so such a name would reach another file.
bool HoldsNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

std::vector<unsigned char> ReadUpTo(const std::string& path, std::size_t limit) {
    if (HoldsNul(path)) {
        throw FileOpenErrorFor(EINVAL);
    }
    // Not blocking: opening a pipe with no writer would otherwise wait for ever.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        throw FileOpenErrorFor(errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw FileOpenErrorFor(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw FileOpenErrorFor(EISDIR);
    }
    // A pipe, socket or device is no scene, start or comment file: reading one may wait or
    // never end.
    if (!S_ISREG(info.st_mode)) {
        throw FileOpenErrorFor(EACCES);
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = ::read(file.get(), buffer, wanted);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileError(errno);
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

/// The file a write reaches: a symbolic link is followed to its target, even a missing one, so
/// the link stays and the file it names is replaced.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            ThrowFileError(error.value());
        }
        path = (std::filesystem::path(path).parent_path() / target).string();
    }
    ThrowFileError(ELOOP);
}

std::string TemporaryNameBeside(const std::filesystem::path& target) {
    // Fresh randomness from the system for each name: no generator state is shared between
    // threads or calls, and the exclusive create catches the rare collision.
    std::random_device device;
    const std::string suffix = std::to_string(device() % 1000000000U);
    // Only the start of a long name is taken, so the temporary name is no longer than a name
    // the folder accepts (255 bytes).
    const std::string stem = target.filename().string().substr(0, 200);
    std::filesystem::path temporary = target;
    temporary.replace_filename("." + stem + ".tmp" + suffix);
    return temporary.string();
}

}  // namespace

std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    return ReadUpTo(path, static_cast<std::size_t>(-1));
}

std::vector<unsigned char> ReadFilePrefix(const std::string& path, std::size_t limit) {
    return ReadUpTo(path, limit);
}

void WriteFileAtomically(const std::string& name, const void* data, std::size_t size) {
    if (name.empty()) {
        ThrowFileError(ENOENT);
    }
    if (HoldsNul(name)) {
        ThrowFileError(EINVAL);
    }
    const std::string path = FollowLinks(name);
    const std::filesystem::path target(path);
    struct stat existing {};
    const bool targetExists = ::stat(path.c_str(), &existing) == 0;
    if (targetExists && S_ISDIR(existing.st_mode)) {
        ThrowFileError(EISDIR);
    }
    // A pipe or device is not replaced by a file, nor a file the user may not write to.
    if (targetExists && !S_ISREG(existing.st_mode)) {
        ThrowFileError(EACCES);
    }
    if (targetExists && ::access(path.c_str(), W_OK) != 0) {
        ThrowFileError(errno);
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameBeside(target);
        // 0666 and the umask give a new file the usual permissions; an existing file keeps its own.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            ThrowFileError(errno);
        }
    }
    if (fd < 0) {
        ThrowFileError(EEXIST);
    }
    FileDescriptor file(fd);
    auto fail = [&](int errorNumber) {
        ::unlink(temporary.c_str());
        ThrowFileError(errorNumber);
    };
    if (targetExists) {
        ::fchmod(file.get(), existing.st_mode & 07777);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t result = ::write(file.get(), bytes + written, size - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(file.get()) != 0 && errno != EINVAL) {
        fail(errno);
    }
    if (file.Close() != 0) {
        fail(errno);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(errno);
    }
}

}  // namespace kelvarin::storage
