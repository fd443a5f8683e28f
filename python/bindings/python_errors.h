// Paths from Python, and the core's failures raised as the Python exceptions that say them.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "storage/output_check.h"

namespace kelvarin::bindings {

namespace py = pybind11;

/// A str, bytes or os.PathLike path as the core's text.
std::string PathOf(py::handle path);

/// OSError with the file error's number, so Python picks the matching subclass
/// (FileNotFoundError, PermissionError, ...), its message and the file; no number gives None.
[[noreturn]] void RaiseFileError(const FileError& failure, const std::string& path);

/// kelvarin.StepError for the step that failed.
[[noreturn]] void RaiseStepError(long long step, const std::string& message);

[[noreturn]] void RaiseFloatingPointError(const std::string& message);

/// Runs the core's check of a run's outputs; a clash raises ValueError, an output that cannot be
/// written OSError with its errno and file.
void CheckOutputsForPython(const std::vector<storage::InputFile>& inputs,
                           const std::vector<storage::OutputFile>& outputs);

/// Python's lists of (words, path) and (name, path[, replaced_whole]) as the core's.
void CheckOutputsFromPython(const py::iterable& inputs, const py::iterable& outputs);

}  // namespace kelvarin::bindings
