// kelvarin._core's side of the drawing module: loading it on demand, and its failures as the
// core's exceptions again.
#include "drawing.h"

#include <pybind11/pybind11.h>

#include "engine/errors.h"

namespace kelvarin::bindings {

namespace py = pybind11;

// Connects the core to the drawing module. The first call of Drawing imports it and keeps a
// pointer to the function table in its capsule, and later calls return that table without
// importing. The table's functions report failure as a DrawingError, which callers pass to
// ThrowDrawingError.
const DrawingApi& Drawing() {
    static const DrawingApi* api = nullptr;
    if (api == nullptr) {
        const py::object module = py::module_::import("kelvarin._render");
        const py::capsule capsule = module.attr("_api");
        api = static_cast<const DrawingApi*>(capsule.get_pointer());
        if (api == nullptr || std::string(capsule.name()) != DrawingApiCapsule) {
            throw py::import_error("kelvarin._render has no drawing functions");
        }
    }
    return *api;
}

void ThrowDrawingError(const DrawingError& error) {
    switch (error.kind) {
        // Success returns normally, so a call can be wrapped in ThrowDrawingError without a test.
        case DrawingError::Kind::None:
            return;
        case DrawingError::Kind::File:
            throw FileErrorIn(error.file, error.message, error.errorNumber);
        case DrawingError::Kind::Other:
            throw KelvarinError(error.message);
    }
}

}  // namespace kelvarin::bindings
