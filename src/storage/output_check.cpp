#include "storage/output_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "storage/file_io.h"

namespace kelvarin::storage {

namespace fs = std::filesystem;

namespace {

constexpr int MostLinkHops = 40;

[[noreturn]] void ThrowCannotWrite(const std::string& path, int errorNumber) {
    throw FileErrorIn(path, FileErrorFor(errorNumber));
}

// The system's error number for writing the file, 0 when it can be written.
int WriteRefusal(const std::string& path, bool replacedWhole) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return EISDIR;
        }
        // A pipe or device is no file to write a result to, and opening a pipe would wait.
        if (!S_ISREG(info.st_mode)) {
            return EACCES;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            return errno;
        }
        const fs::path folder = fs::path(path).parent_path();
        const std::string place = folder.empty() ? "." : folder.string();
        if (replacedWhole && ::access(place.c_str(), W_OK | X_OK) != 0) {
            return errno;
        }
        return 0;
    }
    // A new file: making it is the one sure test of the folder and the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    ::unlink(path.c_str());
    return 0;
}

// The name a write reaches, in one spelling: absolute, links followed, "." and ".." gone.
fs::path Resolved(const std::string& path) {
    std::string written = path;
    try {
        written = WrittenFile(path);
    } catch (const FileErrorIn&) {
        // A loop of links: the name itself stands for the file.
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(written, error);
    if (error) {
        return path;
    }
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

}  // namespace

std::string WrittenFile(const std::string& name) {
    std::string path = name;
    for (int hop = 0; hop < MostLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            ThrowCannotWrite(name, error.value());
        }
        path = (fs::path(path).parent_path() / target).string();
    }
    ThrowCannotWrite(name, ELOOP);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) {
        return true;
    }
    return Resolved(a) == Resolved(b);
}

void CheckOutputs(const std::vector<InputFile>& inputs, const std::vector<OutputFile>& outputs) {
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        for (std::size_t m = n + 1; m < outputs.size(); ++m) {
            if (SameFile(outputs[n].path, outputs[m].path)) {
                throw OutputClash(outputs[n].name + " and " + outputs[m].name +
                                  " both name the file " + outputs[n].path +
                                  "; give each output a file of its own");
            }
        }
    }
    for (const OutputFile& output : outputs) {
        // One written whole is made apart and renamed over the old file after every input was
        // read, so it may replace an input; any other would cut it short while it is read.
        if (output.replacedWhole) {
            continue;
        }
        for (const InputFile& input : inputs) {
            if (SameFile(output.path, input.path)) {
                throw OutputClash(output.name + " names " + input.words + ", " + input.path +
                                  "; give it a file of its own");
            }
        }
    }
    for (const OutputFile& output : outputs) {
        if (output.path.empty()) {
            ThrowCannotWrite(output.path, ENOENT);
        }
        const int refusal = WriteRefusal(WrittenFile(output.path), output.replacedWhole);
        if (refusal != 0) {
            ThrowCannotWrite(output.path, refusal);
        }
    }
}

}  // namespace kelvarin::storage
