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

/// A scene, comment or start file that could not be read or written.
class FileError : public KelvarinError {
  public:
    using KelvarinError::KelvarinError;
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
