// The parts of the module kelvarin._core, each registered by its own file.
#pragma once

#include <pybind11/pybind11.h>

namespace kelvarin::bindings {

namespace py = pybind11;

/// The module's functions and constants: numbers, formats, file messages, the output check.
void BindFunctions(py::module_& m);
/// kelvarin._core.Scene.
void BindScene(py::module_& m);
/// The recorders over calls: Trajectory, EnergySeries, Video.
void BindRecorders(py::module_& m);
/// The exact history: History and HistoryFile.
void BindHistory(py::module_& m);

}  // namespace kelvarin::bindings
