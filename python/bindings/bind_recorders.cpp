// The recorders over calls: Trajectory, EnergySeries and Video, their Python face.
#include <pybind11/stl.h>

#include "bindings.h"
#include "recorders.h"
#include "render/picture_settings.h"
#include "video.h"

namespace kelvarin::bindings {

namespace {

// The two recorders share their Python face; kelvarin._scene gives them their documentation.
template <typename Recorder>
py::class_<Recorder> BindRecorder(py::module_& m, const char* name) {
    // A type used here needs a constructor from two Python objects, the members path, every and
    // closed, and the methods LastStep and Close. The class object is returned so that the caller
    // can add what only one recorder has. The 1 for every is turned into a Python int once, at
    // registration.
    return py::class_<Recorder>(m, name)
        .def(py::init<py::handle, py::handle>(), py::arg("path"), py::kw_only(),
             py::arg("every") = 1)
        .def_property_readonly("path", &Recorder::path)
        .def_property_readonly("every", &Recorder::every)
        .def_property_readonly("closed", &Recorder::closed)
        .def_property_readonly("last_step", &Recorder::LastStep)
        .def("close", &Recorder::Close);
}

}  // namespace

// The class_ that BindRecorder returns is extended in place for Trajectory, which alone has paths,
// and dropped for EnergySeries; the registered class stays in the module either way.
void BindRecorders(py::module_& m) {
    BindRecorder<PyTrajectory>(m, "Trajectory")
        .def_property_readonly("paths", &PyTrajectory::Files);
    BindRecorder<PyEnergySeries>(m, "EnergySeries");
    // Video is bound by hand because its constructor takes more. The first five arguments reach
    // PyVideo as Python objects, but fps and lossless are converted by pybind11: an fps of 29.5 is
    // refused with TypeError before the constructor runs.
    py::class_<PyVideo>(m, "Video")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, int, bool>(),
             py::arg("path"), py::kw_only(), py::arg("every") = 1,
             py::arg("width") = kelvarin::render::DefaultWidth,
             py::arg("height") = kelvarin::render::DefaultHeight, py::arg("view") = py::none(),
             py::arg("fps") = 30, py::arg("lossless") = false)
        .def_property_readonly("path", &PyVideo::path)
        .def_property_readonly("every", &PyVideo::every)
        .def_property_readonly("closed", &PyVideo::closed)
        .def_property_readonly("last_step", &PyVideo::LastStep)
        .def_property_readonly("frames", &PyVideo::Frames)
        .def("close", &PyVideo::CloseForPython);
}

}  // namespace kelvarin::bindings
