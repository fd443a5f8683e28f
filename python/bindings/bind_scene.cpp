// kelvarin._core.Scene: its Python face; kelvarin._scene gives it its documentation.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "bindings.h"
#include "scene.h"

namespace kelvarin::bindings {

// Gives PyScene its Python class: loading and saving, the numbers and arrays of a scene, stepping,
// pictures and pickling. The methods do the work, and the binding adds only names, defaults and
// short texts. Positions and velocities share one pair of methods, Motion and SetMotion, told
// apart by a flag that is false for positions and true for velocities. step and _run take their
// recorders as optional objects, None when there is none. Names with a leading underscore are
// meant for the Python layer above, not for users.
void BindScene(py::module_& m) {
    // In step only n may be given by position: step(10, True) raises TypeError, so a bare value
    // cannot land on the wrong option. The lambdas take PyScene by reference, since a setter that
    // took it by value would change a copy and leave the caller's scene as it was. The two
    // functions given to py::pickle have to agree: the tuple State returns is what FromState gets
    // when the pickle is loaded, so a change to one needs the same change in the other. This
    // binding defines _equals but no __eq__, so on this class alone == compares identity.
    py::class_<PyScene>(m, "Scene",
                        "A Kelvarin scene: 100 taon slots, the time step and the "
                        "parameters of the three groups")
        .def(py::init<>(), "An empty scene: no taons, every number 0.")
        .def_static("load", &PyScene::Load, py::arg("path"), "Reads a .kvrn scene file.")
        .def_static("from_record_bytes", &PyScene::FromRecord, py::arg("record"),
                    "A scene from the 6296 bytes of a scene record.")
        .def("save", &PyScene::Save, py::arg("path"),
             "Writes the scene file; an existing file is replaced only by a complete one.")
        .def("record_bytes", &PyScene::RecordBytes, "The scene's 6296-byte record, as saved.")
        .def("sha256", &PyScene::Sha256, "SHA-256 (hex) of the scene record.")
        .def_property("dt", &PyScene::Dt, &PyScene::SetDt,
                      "The time step, numpy.longdouble; set it as kelvarin.extended reads a "
                      "value (NaN and infinities as Python floats or numpy values, not as "
                      "text; None raises TypeError).")
        .def_property_readonly("path", &PyScene::File,
                               "The file the scene was loaded from or last saved to, as an "
                               "absolute path; None for a scene made empty or from bytes "
                               "(a pickled copy too).")
        .def_property("params", &PyScene::Params, &PyScene::SetParams,
                      "3 x 6 longdouble array: groups 1-3 by A, B, C, D, F, G (a read-only copy; "
                      "assign a whole array to change it).")
        .def("parameter", &PyScene::Parameter, py::arg("name"), "DT or A1 ... G3.")
        .def("set_parameter", &PyScene::SetParameter, py::arg("name"), py::arg("value"),
             "Sets DT or one of A1 ... G3, the value read as kelvarin.extended reads it.")
        .def_property("present", &PyScene::Present, &PyScene::SetPresent,
                      "100 booleans, slot 1 first (a read-only copy).")
        .def_property(
            "positions", [](PyScene& s) { return s.Motion(false); },
            [](PyScene& s, py::handle v) { s.SetMotion(v, false); },
            "100 x 3 longdouble array of X, Y, Z, slot 1 first (a read-only copy).")
        .def_property(
            "velocities", [](PyScene& s) { return s.Motion(true); },
            [](PyScene& s, py::handle v) { s.SetMotion(v, true); },
            "100 x 3 longdouble array of V, U, W, slot 1 first (a read-only copy).")
        .def("diagnostics", &PyScene::ComputeDiagnostics,
             "Energies, momentum and centre of mass of the present taons, as the diagnostics "
             "window shows them.")
        .def("step", &PyScene::Step, py::arg("n") = 1, py::kw_only(), py::arg("cool") = false,
             py::arg("threads") = py::none(), py::arg("xyz") = py::none(), py::arg("every") = 1,
             py::arg("energy") = py::none(), py::arg("trajectory") = py::none(),
             py::arg("energy_series") = py::none(), py::arg("video") = py::none(),
             py::arg("history") = py::none())
        .def("_run", &PyScene::Run, py::arg("n"), py::kw_only(), py::arg("every") = 1,
             py::arg("callback") = py::none(), py::arg("escape") = py::none(),
             py::arg("max_drift") = py::none(), py::arg("cool") = false,
             py::arg("threads") = py::none(), py::arg("trajectory") = py::none(),
             py::arg("energy_series") = py::none(), py::arg("video") = py::none(),
             py::arg("history") = py::none())
        .def_property("step_count", &PyScene::StepCount, &PyScene::SetStepCount)
        .def_property_readonly("_revision", &PyScene::Revision)
        .def_property("time", &PyScene::Time, &PyScene::SetTime)
        .def("_equals", &PyScene::Equals, py::arg("other"))
        .def("_assign", &PyScene::AssignFrom, py::arg("other"))
        .def("__repr__", &PyScene::Repr)
        .def("_render", &PyScene::Render, py::arg("width"), py::arg("height"), py::arg("view"),
             "The scene's picture as a height x width x 3 array of RGB bytes.")
        .def("_render_png", &PyScene::RenderPng, py::arg("width"), py::arg("height"),
             py::arg("view"), "The scene's picture as PNG bytes.")
        .def(py::pickle([](PyScene& s) { return s.State(); },
                        [](const py::tuple& state) { return PyScene::FromState(state); }));
}

}  // namespace kelvarin::bindings
