// kelvarin._core.History and HistoryFile: their Python face; kelvarin._history documents them.
#include <pybind11/stl.h>

#include "bindings.h"
#include "history.h"
#include "history/recorder.h"
#include "scene.h"

namespace kelvarin::bindings {

// Registers the two sides of the exact history: History, which is written while a scene steps, and
// HistoryFile, which reads a finished file back. Apart from the path, arguments go by keyword
// only, except the step of scene_at.
void BindHistory(py::module_& m) {
    py::class_<PyHistory>(m, "History")
        .def(py::init<py::handle, py::handle>(), py::arg("path"), py::kw_only(),
             py::arg("keyframe_every") = history::DefaultKeyframeEvery)
        .def_property_readonly("path", &PyHistory::path)
        .def_property_readonly("keyframe_every", &PyHistory::keyframeEvery)
        .def_property_readonly("closed", &PyHistory::closed)
        .def_property_readonly("last_step", &PyHistory::LastStep)
        .def("close", &PyHistory::Close);
    // The threads default of None is passed on as it is, and ThreadsOf turns it into 0. scene_at
    // returns a PyScene, so BindScene must have registered that type before the method is called.
    py::class_<PyHistoryFile>(m, "HistoryFile")
        .def(py::init<py::handle>(), py::arg("path"))
        .def_property_readonly("path", &PyHistoryFile::path)
        .def_property_readonly("build", &PyHistoryFile::Build)
        .def_property_readonly("steps", &PyHistoryFile::Steps)
        .def_property_readonly("events", &PyHistoryFile::Events)
        .def("scene_at", &PyHistoryFile::SceneAt, py::arg("step"), py::kw_only(),
             py::arg("threads") = py::none())
        .def("_keyframes", &PyHistoryFile::Keyframes)
        .def("check", &PyHistoryFile::Check, py::kw_only(), py::arg("threads") = py::none());
}

}  // namespace kelvarin::bindings
