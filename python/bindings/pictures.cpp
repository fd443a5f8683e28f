// The size and view of a picture or a movie asked for from Python.
#include "pictures.h"

#include "engine/errors.h"
#include "numbers.h"

namespace kelvarin::bindings {

namespace {

render::ViewAngles AnglesOf(py::handle view) {
    render::ViewAngles angles;
    if (view.is_none()) {
        return angles;
    }
    // Text or bytes of length 3 are sequences too, so they are ruled out by type. The sequence
    // test comes before len, which would raise an error of its own for a value without a length.
    if (py::isinstance<py::str>(view) || py::isinstance<py::bytes>(view) ||
        !PySequence_Check(view.ptr()) || py::len(view) != 3) {
        throw py::type_error("view must be None or a (turn, tilt, zoom) tuple, not " +
                             TypeName(view));
    }
    const py::sequence values = py::reinterpret_borrow<py::sequence>(view);
    angles.turn = ToExtended(values[0], "view's turn");
    angles.tilt = ToExtended(values[1], "view's tilt");
    angles.zoom = ToExtended(values[2], "view's zoom");
    return angles;
}

}  // namespace

PictureRequest PictureRequestOf(py::handle width, py::handle height, py::handle view) {
    const long long w = SideOf(width, "width");
    const long long h = SideOf(height, "height");
    const render::ViewAngles angles = AnglesOf(view);
    // Only the renderer's checks are inside the try: what SideOf and ToExtended throw is a Python
    // exception already and keeps its type.
    try {
        render::CheckSize(w, h);
        render::CheckViewAngles(angles);
    } catch (const KelvarinError& error) {
        throw py::value_error(error.what());
    }
    // The sides are narrowed to int only after CheckSize has accepted them as long long.
    return {static_cast<int>(w), static_cast<int>(h), angles};
}

}  // namespace kelvarin::bindings
