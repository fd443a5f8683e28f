// The size and view of a picture or a movie asked for from Python.
#pragma once

#include <pybind11/pybind11.h>

#include "render/picture_settings.h"

namespace kelvarin::bindings {

namespace py = pybind11;

struct PictureRequest {
    int width;
    int height;
    render::ViewAngles angles;
};

/// The width, height and view (None or (turn, tilt, zoom)) checked as the renderer checks them:
/// TypeError for what is no number, ValueError for what is out of range.
PictureRequest PictureRequestOf(py::handle width, py::handle height, py::handle view);

}  // namespace kelvarin::bindings
