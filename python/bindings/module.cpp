// kelvarin._core: the scene, its files and its steps for Python, on the core's own code.
#include <pybind11/pybind11.h>

#include "bindings.h"

PYBIND11_MODULE(_core, m) {
    m.doc() = "Kelvarin's scene, files and steps (the core's own code)";
    kelvarin::bindings::BindFunctions(m);
    kelvarin::bindings::BindScene(m);
    kelvarin::bindings::BindRecorders(m);
    kelvarin::bindings::BindHistory(m);
}
