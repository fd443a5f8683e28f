#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/errors.h"

namespace kelvarin::storage {

/// The start file was missing and could not be created: a failure to write, not to read.
class StartFileNotCreated : public FileError {
  public:
    using FileError::FileError;
};

/// The start file of this user: $XDG_CONFIG_HOME/kelvarin/Start.-kvn-, or
/// ~/.config/kelvarin/Start.-kvn- when XDG_CONFIG_HOME is unset or not an absolute path.
/// Throws FileError when no home folder is known either.
std::string DefaultStartFilePath();

/// What reading the start file found.
enum class StartFileOutcome {
    Missing,  ///< It could not be opened and has been created empty.
    Empty,    ///< Its first line is empty: there is no last scene.
    Named,    ///< Its first line names the last scene file.
};

struct StartFileReading {
    StartFileOutcome outcome;
    std::string name;  ///< The first line; empty unless the outcome is Named.
};

/// The start file, which remembers the last scene file. Its place is fixed when the program
/// starts; every later reading and writing uses it.
class StartFile {
  public:
    explicit StartFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    /// Reads the first line (up to the first LF or CR LF, or the end), every byte kept: a name
    /// may end in spaces. A start file that cannot be opened is created empty, with its folder,
    /// and gives Missing. Throws StartFileNotCreated when it cannot be created, FileError when
    /// an existing one cannot be opened (it is not emptied) or opens but cannot be read.
    StartFileReading Read() const;

    /// The first line, or nothing when the start file cannot be opened; creates nothing.
    /// Throws FileError when it opens but cannot be read.
    std::optional<std::string> ReadFirstLine() const;

    /// Writes the name with no line end, atomically, creating the folder when needed, so a failed
    /// write leaves the old start file as it was. Throws FileError.
    void Write(const std::string& name) const;

  private:
    std::string path_;
};

}  // namespace kelvarin::storage
