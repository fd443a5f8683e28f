// The one reading of Python's numbers as the core's.
#include "numbers.h"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "text/number_text.h"

namespace kelvarin::bindings {

namespace {

// Whether text is written as a decimal number (digits, a point, an exponent): one the reader
// refuses is then out of range rather than no number.
bool IsDecimalNumber(const std::string& text) {
    // Compiled once, at the first call. The whole text must match, blanks around it allowed: "5.",
    // ".5" and "1e5000" do, while a lone point, "nan" and "0x10" do not and keep the reader's own
    // message.
    static const std::regex decimal(R"(\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*)");
    return std::regex_match(text, decimal);
}

// Joins the sizes for a message: {2, 3} gives "2 x 3", and the empty shape of a single number
// gives "()".
std::string ShapeText(const std::vector<py::ssize_t>& shape) {
    std::string text;
    for (const py::ssize_t size : shape) {
        text += (text.empty() ? "" : " x ") + std::to_string(size);
    }
    return text.empty() ? "()" : text;
}

}  // namespace

// numpy's longdouble keeps an x87 value's ten bytes in the first of its sixteen, as Extended.
static_assert(sizeof(long double) == 16, "numpy's longdouble on x86-64 Linux takes 16 bytes");

void PutBits(const Extended& value, long double* to) {
    kelvarin::CopyBits(value, *to);
}

Extended TakeBits(const long double* from) {
    Extended value;
    kelvarin::CopyBits(*from, value);
    return value;
}

// An empty shape makes an array of no dimensions with room for one value; indexing it with the
// empty tuple then takes out a numpy scalar instead of an array.
py::object LongDoubleScalar(const Extended& value) {
    py::array_t<long double> holder(std::vector<py::ssize_t>{});
    PutBits(value, holder.mutable_data());
    return holder[py::tuple()];
}

std::string TypeName(py::handle value) {
    const py::handle type = py::type::handle_of(value);
    // The module is left out for builtins only; the qualified name keeps the outer class of a
    // nested one.
    const std::string module = py::str(type.attr("__module__"));
    const std::string name = py::str(type.attr("__qualname__"));
    return module == "builtins" ? name : module + "." + name;
}

bool IsNumericKind(const py::dtype& type) {
    const char kind = type.kind();
    return kind == 'i' || kind == 'u' || kind == 'f';
}

// The order of the tests matters. A bool is also an int to Python, so it must be refused before
// the int branch; a finite numpy.float64 is also a float, so it is read by its decimal and does
// not get as far as the numpy branch.
Extended ToExtended(py::handle value, const char* what) {
    const std::string name(what);
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        try {
            return kelvarin::text::ParseFloat(text, '.');
        } catch (const kelvarin::ConversionError& error) {
            if (IsDecimalNumber(text)) {
                throw py::value_error(name + ": " + text +
                                      " is out of range (the largest number is about 1.19e4932)");
            }
            throw py::value_error(name + ": " + error.what());
        }
    }
    if (value.is_none()) {
        throw py::type_error(name + " must be a number, not None");
    }
    if (py::isinstance<py::bool_>(value)) {
        throw py::type_error(name + " must be a number, not a truth value");
    }
    if (py::isinstance<py::float_>(value) && !std::isfinite(value.cast<double>())) {
        return static_cast<Extended>(value.cast<double>());  // no text for these: exact
    }
    // Beyond 2^16384 no extended value is near; such a number's text may be too long to make.
    constexpr int ExtendedExponentBits = 16384;
    // Asks int's own bit_length, so a subclass cannot answer differently. 2^16384 has 16385 bits
    // and is refused here; 2^16384 - 1 has 16384 and goes on to the text reader, which decides.
    if (py::isinstance<py::int_>(value) && py::handle(reinterpret_cast<PyObject*>(&PyLong_Type))
                                                   .attr("bit_length")(value)
                                                   .cast<long long>() > ExtendedExponentBits) {
        throw py::value_error(name +
                              ": the whole number is out of range (the largest number "
                              "is about 1.19e4932)");
    }
    if (py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)) {
        // Through int's and float's own repr, so a subclass (numpy.float64, an IntEnum) reads
        // as the number it is.
        const py::handle type = py::isinstance<py::float_>(value)
                                    ? py::handle(reinterpret_cast<PyObject*>(&PyFloat_Type))
                                    : py::handle(reinterpret_cast<PyObject*>(&PyLong_Type));
        // Python writes at most 4300 digits of an int unless told otherwise; the lock is held
        // throughout, so no other thread sees the limit lifted.
        const py::module_ sys = py::module_::import("sys");
        // An int let through above can have 4933 digits, more than the default limit. The setting
        // holds for the whole interpreter, so the caller's value is kept and put back both after
        // success and after an error.
        const py::object limit = sys.attr("get_int_max_str_digits")();
        sys.attr("set_int_max_str_digits")(0);
        py::object text;
        try {
            text = type.attr("__repr__")(value);
        } catch (...) {
            sys.attr("set_int_max_str_digits")(limit);
            throw;
        }
        sys.attr("set_int_max_str_digits")(limit);
        // The number is now a plain str, so this second call ends in the text branch and goes no
        // deeper.
        return ToExtended(text, what);
    }
    const py::module_ numpy = py::module_::import("numpy");
    // Left over by now are numpy scalars that are no Python float or int, arrays, and everything
    // else. Lists and other objects are refused before asarray could make an array of them.
    if (!py::isinstance(value, numpy.attr("generic")) && !py::isinstance<py::array>(value)) {
        throw py::type_error(name + " must be a number (int, float, text or a numpy number), not " +
                             TypeName(value));
    }
    const py::array array = numpy.attr("asarray")(value);
    // An array of no dimensions counts as one number; one of shape (1,) does not, though it holds
    // a single element.
    if (array.ndim() != 0) {
        throw py::type_error(name + " must be one number, not an array of " +
                             std::to_string(array.size()));
    }
    // numpy's own truth value is no Python bool, so the test further up has let it through.
    if (array.dtype().kind() == 'b') {
        throw py::type_error(name + " must be a number, not a truth value");
    }
    if (!IsNumericKind(array.dtype())) {
        throw py::type_error(name + " must be a number, not numpy " +
                             py::str(array.dtype()).cast<std::string>());
    }
    // The stored value is widened with no detour through text: a float32 of 0.1 comes out as about
    // 0.10000000149, while Python's 0.1 is read as the decimal 0.1.
    const auto converted = py::array_t<long double, py::array::forcecast>::ensure(array);
    return TakeBits(static_cast<const long double*>(converted.data()));
}

py::array AsArray(py::handle value, const std::string& what, const char* wanted) {
    try {
        return py::module_::import("numpy").attr("asarray")(value);
    } catch (const py::error_already_set& error) {
        // Only the two errors that speak of the value itself are reworded; others, such as a
        // MemoryError, go on unchanged.
        if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_TypeError)) {
            throw;
        }
        throw py::type_error(what + " must be " + wanted + ", not " + TypeName(value));
    }
}

py::array_t<long double, py::array::c_style> ExtendedValues(py::handle value,
                                                            const std::string& name) {
    const py::array array = AsArray(value, name, "an array of numbers");
    const std::vector<py::ssize_t> shape(array.shape(), array.shape() + array.ndim());
    const py::dtype longDouble = py::dtype::of<long double>();
    if (array.dtype().is(longDouble) || array.dtype().equal(longDouble)) {
        // Bit for bit: a copy of its own, so a later change of the caller's array stays there.
        py::array_t<long double, py::array::c_style> copy(shape);
        // Asking for C order makes numpy lay out a strided or transposed array afresh, so the flat
        // index n means the same element in both buffers.
        const auto in =
            py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(array);
        for (py::ssize_t n = 0; n < copy.size(); ++n) {
            kelvarin::CopyBits(in.data()[n], copy.mutable_data()[n]);
        }
        return copy;
    }
    py::array_t<long double, py::array::c_style> out(shape);
    // ravel gives the elements in C order, the order of out's buffer, so n is both the place to
    // write to and the number the message's index is worked out from. An object array yields its
    // Python objects as they are, so a None among them is refused by ToExtended.
    const py::object flat = array.attr("ravel")();
    py::ssize_t n = 0;
    for (const py::handle item : flat) {
        std::string where;
        // Splits n into one index per axis, the last axis first: with shape (2, 3) and n = 5, 5 %
        // 3 gives 2 and leaves 1, then 1 % 2 gives 1, so the name ends in [1, 2]. A size of 0 is
        // never divided by, as such an array has no elements to loop over.
        for (py::ssize_t axis = array.ndim() - 1, rest = n; axis >= 0; --axis) {
            const py::ssize_t size = shape[static_cast<std::size_t>(axis)];
            where = std::to_string(rest % size) + (where.empty() ? "" : ", ") + where;
            rest /= size;
        }
        const std::string what = array.ndim() == 0 ? name : name + " [" + where + "]";
        PutBits(ToExtended(item, what.c_str()), out.mutable_data() + n);
        ++n;
    }
    return out;
}

py::array_t<long double, py::array::c_style> ToExtendedArray(py::handle value,
                                                             std::vector<py::ssize_t> shape,
                                                             const char* what) {
    const std::string name(what);
    // numpy would make an array of no dimensions out of None, and the message could then speak of
    // a shape instead.
    if (value.is_none()) {
        throw py::type_error(name + " must be an array of numbers, not None");
    }
    const py::array array = AsArray(value, name, "an array of numbers");
    // The number of axes is compared first, so the loop asks the array only for axes it has.
    // Nothing is broadcast: (3,) is refused where (1, 3) is wanted.
    bool same = array.ndim() == static_cast<py::ssize_t>(shape.size());
    for (std::size_t n = 0; same && n < shape.size(); ++n) {
        same = array.shape(static_cast<py::ssize_t>(n)) == shape[n];
    }
    if (!same) {
        throw py::value_error(
            name + " must have the shape " + ShapeText(shape) + ", not " +
            ShapeText(std::vector<py::ssize_t>(array.shape(), array.shape() + array.ndim())));
    }
    // Hands on the array already made, not the caller's value, so the shape just checked is the
    // shape of what is converted.
    return ExtendedValues(array, name);
}

long long WholeNumber(py::handle value, const std::string& name, long long least, long long most) {
    const std::string range = most == std::numeric_limits<long long>::max()
                                  ? std::to_string(least) + " or more"
                                  : "from " + std::to_string(least) + " to " + std::to_string(most);
    // Both kinds of truth value are refused before the index test, because Python's True has an
    // index and would count as 1.
    if (py::isinstance<py::bool_>(value) ||
        py::isinstance(value, py::module_::import("numpy").attr("bool_"))) {
        throw py::type_error(name + " must be a whole number " + range + ", not a truth value (" +
                             py::repr(value).cast<std::string>() + ")");
    }
    // Only types with an index go on, so 3.0 is refused rather than cut to 3.
    if (!PyIndex_Check(value.ptr())) {
        throw py::type_error(name + " must be a whole number " + range + ", not " +
                             TypeName(value) + " (" + py::repr(value).cast<std::string>() + ")");
    }
    // Passing the test above is not enough: a numpy array of several elements does, and still
    // fails here with Python's own error, which is passed on.
    const py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!whole) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    // On overflow number is -1, which may itself lie within the range, so the flag has to be
    // looked at too: above zero means too large, below zero too small.
    if (overflow > 0 || (overflow == 0 && number > most)) {
        throw py::value_error(name + " must be from " + std::to_string(least) + " to " +
                              std::to_string(most) + " (got " + py::str(whole).cast<std::string>() +
                              ")");
    }
    if (overflow < 0 || number < least) {
        throw py::value_error(name + " must be " + range + " (got " +
                              py::str(whole).cast<std::string>() + ")");
    }
    return number;
}

long long SideOf(py::handle value, const std::string& name) {
    if (py::isinstance<py::bool_>(value) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(name + " must be a whole number, not " + TypeName(value));
    }
    // Beyond the range of ssize_t the value is clamped to its end: out of range either way.
    const Py_ssize_t side = PyNumber_AsSsize_t(value.ptr(), nullptr);
    // -1 is both the mark of a failure and a number the caller may have given; only a pending
    // Python error tells them apart. A plain -1 is returned like any other side.
    if (side == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    return side;
}

}  // namespace kelvarin::bindings
