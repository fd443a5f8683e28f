// kelvarin-cli's part of the commands that draw: starting kelvarin-cli-draw in its place.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "drawing_commands.h"
#include "engine/errors.h"

namespace kelvarin::cli {

namespace {

namespace fs = std::filesystem;

// Beside the runner in the build folder; installed, where the install put it.
fs::path FindDrawingRunner() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        throw FileError("cannot find " + std::string(DrawingRunnerName) +
                        ": this program's own location is unknown (" + error.message() + ")");
    }
    const fs::path beside = self.parent_path() / DrawingRunnerName;
    const fs::path installed =
        (self.parent_path() / KELVARIN_DRAWING_RUNNER_FROM_BIN / DrawingRunnerName)
            .lexically_normal();
    for (const fs::path& path : {beside, installed}) {
        if (::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    throw FileError("cannot find " + std::string(DrawingRunnerName) +
                    ", which draws pictures and movies: it is neither " + beside.string() +
                    " nor " + installed.string());
}

}  // namespace

int RunDrawingCommand(char** argv, const Command&) {
    const fs::path runner = FindDrawingRunner();
    ::execv(runner.c_str(), argv);
    throw FileError("cannot start " + runner.string() + ": " + std::strerror(errno));
}

}  // namespace kelvarin::cli
