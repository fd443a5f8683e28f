#include "runner_files.h"

#include "engine/errors.h"
#include "storage/file_io.h"

namespace kelvarin::cli {

namespace {

// A name as the user gave it; an empty one shows as '' rather than vanishing from the sentence.
std::string Shown(const std::string& path) {
    return path.empty() ? "''" : path;
}

}  // namespace

std::string CannotRead(const std::string& path, const std::string& message) {
    return "cannot read " + Shown(path) + ": " + message;
}

std::string CannotWrite(const std::string& path, const std::string& message) {
    return "cannot write " + Shown(path) + ": " + message;
}

storage::SceneRecord ReadScene(const std::string& path) {
    try {
        return storage::ReadSceneFile(path);
    } catch (const FileError& error) {
        throw FileError(CannotRead(path, error.what()));
    }
}

}  // namespace kelvarin::cli
