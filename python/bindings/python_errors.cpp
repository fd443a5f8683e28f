// Paths from Python, and the core's failures raised as the Python exceptions that say them.
#include "python_errors.h"

namespace kelvarin::bindings {

std::string PathOf(py::handle path) {
    // fsdecode turns bytes and path objects into a str and raises TypeError for anything else,
    // such as a number.
    py::object name = py::module_::import("os").attr("fsdecode")(path);
    return name.cast<std::string>();
}

[[noreturn]] void RaiseFileError(const FileError& failure, const std::string& path) {
    const int number = failure.errorNumber();
    py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        number != 0 ? py::object(py::int_(number)) : py::object(py::none()), failure.what(), path);
    // OSError's constructor has picked the subclass from the errno, 2 giving a FileNotFoundError,
    // so the object's own type is set here rather than OSError.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseStepError(long long step, const std::string& message) {
    // The class lives in the Python package and is looked up only when a step has failed; should
    // the import fail, that error is raised instead.
    py::object type = py::module_::import("kelvarin._errors").attr("StepError");
    PyErr_SetObject(type.ptr(), type(step, message).ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseFloatingPointError(const std::string& message) {
    PyErr_SetString(PyExc_FloatingPointError, message.c_str());
    throw py::error_already_set();
}

void CheckOutputsForPython(const std::vector<storage::InputFile>& inputs,
                           const std::vector<storage::OutputFile>& outputs) {
    try {
        storage::CheckOutputs(inputs, outputs);
    } catch (const storage::OutputClash& error) {
        // A clash is a matter of the arguments and has no errno. For a file error the path comes
        // from the error itself, since any one of the outputs may have failed.
        throw py::value_error(error.what());
    } catch (const FileErrorIn& error) {
        RaiseFileError(error, error.file());
    }
}

void CheckOutputsFromPython(const py::iterable& inputs, const py::iterable& outputs) {
    std::vector<storage::InputFile> in;
    for (const py::handle item : inputs) {
        // Any iterable is turned into a tuple first, so a list of two entries does as well as a
        // tuple.
        const py::tuple pair = py::tuple(py::reinterpret_borrow<py::object>(item));
        if (pair.size() != 2) {
            throw py::value_error("each input must be (words, path), not " +
                                  py::repr(item).cast<std::string>());
        }
        in.push_back({pair[0].cast<std::string>(), PathOf(pair[1])});
    }
    std::vector<storage::OutputFile> out;
    for (const py::handle item : outputs) {
        const py::tuple entry = py::tuple(py::reinterpret_borrow<py::object>(item));
        if (entry.size() != 2 && entry.size() != 3) {
            throw py::value_error(
                "each output must be (name, path) or (name, path, "
                "replaced_whole), not " +
                py::repr(item).cast<std::string>());
        }
        // A pair has no third entry: the size test stops before entry[2] is read and the flag is
        // false.
        out.push_back({entry[0].cast<std::string>(), PathOf(entry[1]),
                       entry.size() == 3 && py::cast<bool>(entry[2])});
    }
    // Reached only when every entry has been converted, so a malformed one is refused before the
    // core's check looks at any output.
    CheckOutputsForPython(in, out);
}

}  // namespace kelvarin::bindings
