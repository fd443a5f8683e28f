// The one reading of Python's numbers as the core's: a typed number, an array of them, a whole
// number, and the longdouble scalars and arrays the core's values are given back in.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/extended.h"

namespace kelvarin::bindings {

namespace py = pybind11;

// Bit patterns only, the padding cleared: a load into the x87 unit could quiet a signalling NaN.
void PutBits(const Extended& value, long double* to);
Extended TakeBits(const long double* from);

/// A numpy.longdouble holding the value's bits.
py::object LongDoubleScalar(const Extended& value);

/// The name of a value's type for a message: "NoneType", "dict", "numpy.ndarray".
std::string TypeName(py::handle value);

/// Whether numpy converts values of this kind to numbers as they are: signed and unsigned
/// integers and reals. Truth values, complex numbers, text and Python objects are no numbers
/// here (numpy would turn None into NaN and take text as it reads it, not as the window does).
bool IsNumericKind(const py::dtype& type);

/// A typed number: text and Python numbers are read as the window reads what is typed into a
/// box (a float as the decimal it prints as), so 0.85 here is the 0.85 of the window; a
/// numpy.longdouble keeps its bits. NaN and infinities have no text the window reads: they come
/// as Python floats or numpy values, exactly. TypeError or ValueError naming `what` otherwise.
Extended ToExtended(py::handle value, const char* what);

/// A numpy array of the given value, or TypeError naming the argument for what numpy cannot
/// make one of (a ragged list, say).
py::array AsArray(py::handle value, const std::string& what, const char* wanted);

/// The numbers of an array, each read as ToExtended reads one, in an array of the same shape:
/// the one reading of a number for arrays too. Each element that is no number is refused
/// naming it.
py::array_t<long double, py::array::c_style> ExtendedValues(py::handle value,
                                                            const std::string& name);

/// An array of exactly the given shape, its numbers read as ExtendedValues reads them.
py::array_t<long double, py::array::c_style> ToExtendedArray(py::handle value,
                                                             std::vector<py::ssize_t> shape,
                                                             const char* what);

/// A changed copy would not reach the scene: numpy says so rather than drop the change.
template <typename T>
py::array_t<T> ReadOnly(py::array_t<T> array) {
    array.attr("setflags")(py::arg("write") = false);
    return array;
}

/// A whole number given as a Python int or a numpy integer (never a truth value or a float),
/// from `least` to `most`; TypeError or ValueError naming the argument and what it must be.
long long WholeNumber(py::handle value, const std::string& name, long long least,
                      long long most = std::numeric_limits<long long>::max());

/// A picture's side: a whole number, not a truth value; its range is the renderer's to check.
long long SideOf(py::handle value, const std::string& name);

}  // namespace kelvarin::bindings
