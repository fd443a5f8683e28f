#pragma once

#include <stdexcept>
#include <string>

namespace kelvarin {

/// A failure carrying the message the user sees.
class KelvarinError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Division by zero, invalid operation or overflow in the interaction law or the step.
class FloatingPointError : public KelvarinError {
  public:
    using KelvarinError::KelvarinError;
};

/// A scene, comment or start file that could not be read or written, with the operating
/// system's error number behind it (0 when there is none, as for a file that is too short), so
/// a caller can tell the kind of failure without reading the message.
class FileError : public KelvarinError {
  public:
    explicit FileError(const std::string& message, int errorNumber = 0)
        : KelvarinError(message), errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

  private:
    int errorNumber_;
};

/// A file error together with the file it happened to, for callers that name the file their own
/// way.
class FileErrorIn : public FileError {
  public:
    FileErrorIn(const std::string& file, const std::string& message, int errorNumber = 0)
        : FileError(message, errorNumber), file_(file) {}
    /// The error `cause` in `file`, its message and number kept.
    FileErrorIn(const std::string& file, const FileError& cause)
        : FileErrorIn(file, cause.what(), cause.errorNumber()) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

/// A file that could not be opened at all (missing, no access, a folder); callers that expect
/// a missing file test for this one quietly.
class FileOpenError : public FileError {
  public:
    using FileError::FileError;
};

/// A text that does not convert to a number.
class ConversionError : public KelvarinError {
  public:
    using KelvarinError::KelvarinError;
};

}  // namespace kelvarin
