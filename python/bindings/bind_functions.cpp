// The module's functions and constants: numbers, formats, file messages, the output check.
#include <pybind11/numpy.h>

#include <string>

#include "bindings.h"
#include "drawing.h"
#include "engine/scene.h"
#include "numbers.h"
#include "pictures.h"
#include "python_errors.h"
#include "render/picture_settings.h"
#include "storage/file_io.h"
#include "storage/scene_record.h"
#include "text/number_text.h"

namespace kelvarin::bindings {

// Registers the constants and free functions that belong to no class. Most functions are thin
// lambdas that take the argument as an unconverted Python object and pass it to the binding
// layer's own readers, so what a value may be is decided there and not by pybind11's converters.
// Numbers go through ToExtended or ExtendedValues and picture requests through PictureRequestOf.
// Only _ensure_gui calls Drawing, and so only it can load the drawing module from here.
void BindFunctions(py::module_& m) {
    m.attr("RECORD_SIZE") = storage::SceneRecordSize;
    m.attr("MAX_TAONS") = MaxTaons;
    m.attr("DEFAULT_WIDTH") = kelvarin::render::DefaultWidth;
    // Drawing imports kelvarin._render if this is the first use, so an import failure surfaces
    // here as well. A failure of ensureGui itself comes back as data and becomes an exception only
    // through ThrowDrawingError.
    m.def(
        "_ensure_gui", [] { ThrowDrawingError(Drawing().ensureGui()); },
        "Starts Qt's offscreen application for pictures, in the calling thread (and loads "
        "kelvarin._render, which draws them).");
    m.attr("DEFAULT_HEIGHT") = kelvarin::render::DefaultHeight;
    m.def(
        "_check_picture",
        [](py::handle width, py::handle height, py::handle view) {
            // The result is dropped: the call is made for the exceptions it throws on a bad size
            // or view.
            PictureRequestOf(width, height, view);
        },
        py::arg("width"), py::arg("height"), py::arg("view"),
        "Raises what Scene.render raises for the size and view (TypeError for what is no "
        "number, ValueError for what is out of range), without drawing: nothing is loaded.");

    m.def(
        "_extended_values",
        [](py::handle value, const std::string& name) { return ExtendedValues(value, name); },
        py::arg("value"), py::arg("name"),
        "A numpy.longdouble array of the value's numbers, each read as extended reads one.");
    // The parameter is a handle because pybind11 would fill a long double parameter by way of a
    // Python float, a double, and so lose the low bits of a longdouble before ToExtended saw them.
    // format_general and format_exact read their argument by the same call, so the three accept
    // and refuse the same values.
    m.def(
        "extended", [](py::handle value) { return LongDoubleScalar(ToExtended(value, "value")); },
        py::arg("value"),
        "The numpy.longdouble a typed number stands for: text and Python numbers are read as "
        "the window reads them (a float as the decimal it prints as); a longdouble keeps its "
        "bits. NaN and infinities are given as Python floats (float('nan'), float('inf')) or "
        "numpy values, exactly; the texts NAN and INF are no numbers to the window and are "
        "refused. None, truth values, complex numbers and arrays raise TypeError, text that is "
        "no number ValueError.");
    m.def(
        "format_general",
        [](py::handle value) { return kelvarin::text::FormatGeneral(ToExtended(value, "value")); },
        py::arg("value"), "The number in the program's general format (up to 15 digits).");
    m.def(
        "format_exact",
        [](py::handle value) { return kelvarin::text::FormatExact(ToExtended(value, "value")); },
        py::arg("value"),
        "The shortest text in the program's general format that reads back as exactly this "
        "value: the general format's 15 digits where they do, up to 21 where they do not; -0 "
        "reads -0. NaN and infinities read NAN, INF and -INF, texts that no number box takes.");
    m.def(
        "file_error_message",
        [](int errorNumber) { return storage::FileErrorMessage(errorNumber); }, py::arg("errno"),
        "The program's words for an operating-system error number (\"File not found\"), as "
        "its file errors carry them.");
    // The slot arrives as a long long so that the range is checked before the cast to int.
    // Narrowed first, 4294967297 would turn into 1 and pass as a slot.
    m.def(
        "group_of",
        [](long long slot) {
            // Both ends are slots: 1 and MaxTaons pass, while 0 and MaxTaons + 1 raise ValueError
            // with the refused number in the text.
            if (slot < 1 || slot > MaxTaons) {
                throw py::value_error("slot must be from 1 to " + std::to_string(MaxTaons) +
                                      " (got " + std::to_string(slot) + ")");
            }
            return kelvarin::GroupOf(static_cast<int>(slot));
        },
        py::arg("slot"), "The group (1, 2 or 3) of slot 1 to 100.");
    m.def("check_outputs", &CheckOutputsFromPython, py::arg("inputs"), py::arg("outputs"),
          "Checks the files a run is to write before any is written: inputs are (words, path) "
          "pairs naming the files read (\"the base scene\"), outputs (name, path) or (name, "
          "path, replaced_whole) naming the files written (\"xyz=\"); paths are str or "
          "os.PathLike. Two outputs reaching one file (through ./, .., symbolic or hard links), "
          "or an output reaching an input, raise ValueError naming both; an output written "
          "whole (a new file renamed over the old one once the inputs are read) may replace an "
          "input. An output that cannot be written raises OSError with errno and filename. "
          "Nothing is left behind: a file made to try a name is removed again.");
}

}  // namespace kelvarin::bindings
