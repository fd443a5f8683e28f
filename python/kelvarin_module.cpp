// kelvarin._core: the scene, its files and its steps for Python, on the core's own code.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "engine/extended.h"
#include "engine/periodic_check.h"
#include "engine/scene.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "render/render.h"
#include "render/video_recording.h"
#include "storage/diagnostics_csv.h"
#include "storage/file_io.h"
#include "storage/output_check.h"
#include "storage/run_recording.h"
#include "storage/scene_record.h"
#include "storage/xyz_trajectory.h"
#include "text/number_text.h"
#include "video/video_writer.h"

namespace py = pybind11;

namespace {

using kelvarin::Extended;
using kelvarin::MaxTaons;
using kelvarin::TaonMotion;
namespace storage = kelvarin::storage;

constexpr int MostThreads = 64;

// numpy's longdouble keeps an x87 value's ten bytes in the first of its sixteen, as Extended.
static_assert(sizeof(long double) == 16, "numpy's longdouble on x86-64 Linux takes 16 bytes");

// Bit patterns only, the padding cleared: a load into the x87 unit could quiet a signalling NaN.
void PutBits(const Extended& value, long double* to) {
    kelvarin::CopyBits(value, *to);
}

Extended TakeBits(const long double* from) {
    Extended value;
    kelvarin::CopyBits(*from, value);
    return value;
}

py::object LongDoubleScalar(const Extended& value) {
    py::array_t<long double> holder(std::vector<py::ssize_t>{});
    PutBits(value, holder.mutable_data());
    return holder[py::tuple()];
}

// The name of a value's type for a message: "NoneType", "dict", "numpy.ndarray".
std::string TypeName(py::handle value) {
    const py::handle type = py::type::handle_of(value);
    const std::string module = py::str(type.attr("__module__"));
    const std::string name = py::str(type.attr("__qualname__"));
    return module == "builtins" ? name : module + "." + name;
}

// Whether numpy converts values of this kind to numbers as they are: signed and unsigned
// integers and reals. Truth values, complex numbers, text and Python objects are no numbers here
// (numpy would turn None into NaN and take text as it reads it, not as the window does).
bool IsNumericKind(const py::dtype& type) {
    const char kind = type.kind();
    return kind == 'i' || kind == 'u' || kind == 'f';
}

// Whether text is written as a decimal number (digits, a point, an exponent): one the reader
// refuses is then out of range rather than no number.
bool IsDecimalNumber(const std::string& text) {
    static const std::regex decimal(R"(\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*)");
    return std::regex_match(text, decimal);
}

// A typed number: text and Python numbers are read as the window reads what is typed into a box
// (a float as the decimal it prints as), so 0.85 here is the 0.85 of the window; a
// numpy.longdouble keeps its bits. NaN and infinities have no text the window reads: they come
// as Python floats or numpy values, exactly.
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
        return ToExtended(text, what);
    }
    const py::module_ numpy = py::module_::import("numpy");
    if (!py::isinstance(value, numpy.attr("generic")) && !py::isinstance<py::array>(value)) {
        throw py::type_error(name + " must be a number (int, float, text or a numpy number), not " +
                             TypeName(value));
    }
    const py::array array = numpy.attr("asarray")(value);
    if (array.ndim() != 0) {
        throw py::type_error(name + " must be one number, not an array of " +
                             std::to_string(array.size()));
    }
    if (array.dtype().kind() == 'b') {
        throw py::type_error(name + " must be a number, not a truth value");
    }
    if (!IsNumericKind(array.dtype())) {
        throw py::type_error(name + " must be a number, not numpy " +
                             py::str(array.dtype()).cast<std::string>());
    }
    const auto converted = py::array_t<long double, py::array::forcecast>::ensure(array);
    return TakeBits(static_cast<const long double*>(converted.data()));
}

// A numpy array of the given value, or TypeError naming the argument for what numpy cannot
// make one of (a ragged list, say).
py::array AsArray(py::handle value, const std::string& what, const char* wanted) {
    try {
        return py::module_::import("numpy").attr("asarray")(value);
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_TypeError)) {
            throw;
        }
        throw py::type_error(what + " must be " + wanted + ", not " + TypeName(value));
    }
}

std::string ShapeText(const std::vector<py::ssize_t>& shape) {
    std::string text;
    for (const py::ssize_t size : shape) {
        text += (text.empty() ? "" : " x ") + std::to_string(size);
    }
    return text.empty() ? "()" : text;
}

// The numbers of an array, each read as ToExtended reads one (a float64 as the decimal it prints
// as, text as typed, a longdouble keeping its bits), in an array of the same shape: the one
// reading of a number for arrays too. Each element that is no number is refused naming it.
py::array_t<long double, py::array::c_style> ExtendedValues(py::handle value,
                                                            const std::string& name) {
    const py::array array = AsArray(value, name, "an array of numbers");
    const std::vector<py::ssize_t> shape(array.shape(), array.shape() + array.ndim());
    const py::dtype longDouble = py::dtype::of<long double>();
    if (array.dtype().is(longDouble) || array.dtype().equal(longDouble)) {
        // Bit for bit: a copy of its own, so a later change of the caller's array stays there.
        py::array_t<long double, py::array::c_style> copy(shape);
        const auto in =
            py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(array);
        for (py::ssize_t n = 0; n < copy.size(); ++n) {
            kelvarin::CopyBits(in.data()[n], copy.mutable_data()[n]);
        }
        return copy;
    }
    py::array_t<long double, py::array::c_style> out(shape);
    const py::object flat = array.attr("ravel")();
    py::ssize_t n = 0;
    for (const py::handle item : flat) {
        std::string where;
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

// An array of exactly the given shape, its numbers read as ExtendedValues reads them.
py::array_t<long double, py::array::c_style> ToExtendedArray(py::handle value,
                                                             std::vector<py::ssize_t> shape,
                                                             const char* what) {
    const std::string name(what);
    if (value.is_none()) {
        throw py::type_error(name + " must be an array of numbers, not None");
    }
    const py::array array = AsArray(value, name, "an array of numbers");
    bool same = array.ndim() == static_cast<py::ssize_t>(shape.size());
    for (std::size_t n = 0; same && n < shape.size(); ++n) {
        same = array.shape(static_cast<py::ssize_t>(n)) == shape[n];
    }
    if (!same) {
        throw py::value_error(
            name + " must have the shape " + ShapeText(shape) + ", not " +
            ShapeText(std::vector<py::ssize_t>(array.shape(), array.shape() + array.ndim())));
    }
    return ExtendedValues(array, name);
}

// A changed copy would not reach the scene: numpy says so rather than drop the change.
template <typename T>
py::array_t<T> ReadOnly(py::array_t<T> array) {
    array.attr("setflags")(py::arg("write") = false);
    return array;
}

std::string PathOf(py::handle path) {
    py::object name = py::module_::import("os").attr("fsdecode")(path);
    return name.cast<std::string>();
}

// OSError with the file error's number, so Python picks the matching subclass
// (FileNotFoundError, PermissionError, ...), its message and the file; no number gives None.
[[noreturn]] void RaiseFileError(const kelvarin::FileError& failure, const std::string& path) {
    const int number = failure.errorNumber();
    py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        number != 0 ? py::object(py::int_(number)) : py::object(py::none()), failure.what(), path);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseStepError(long long step, const std::string& message) {
    py::object type = py::module_::import("kelvarin._errors").attr("StepError");
    PyErr_SetObject(type.ptr(), type(step, message).ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseFloatingPointError(const std::string& message) {
    PyErr_SetString(PyExc_FloatingPointError, message.c_str());
    throw py::error_already_set();
}

// Runs the core's check of a run's outputs; a clash raises ValueError, an output that cannot be
// written OSError with its errno and file.
void CheckOutputsForPython(const std::vector<storage::InputFile>& inputs,
                           const std::vector<storage::OutputFile>& outputs) {
    try {
        storage::CheckOutputs(inputs, outputs);
    } catch (const storage::OutputClash& error) {
        throw py::value_error(error.what());
    } catch (const kelvarin::FileErrorIn& error) {
        RaiseFileError(error, error.file());
    }
}

// Python's lists of (words, path) and (name, path[, replaced_whole]) as the core's.
void CheckOutputsFromPython(const py::iterable& inputs, const py::iterable& outputs) {
    std::vector<storage::InputFile> in;
    for (const py::handle item : inputs) {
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
        out.push_back({entry[0].cast<std::string>(), PathOf(entry[1]),
                       entry.size() == 3 && py::cast<bool>(entry[2])});
    }
    CheckOutputsForPython(in, out);
}

// A whole number given as a Python int or a numpy integer (never a truth value or a float),
// from `least` to `most`; TypeError or ValueError naming the argument and what it must be.
long long WholeNumber(py::handle value, const std::string& name, long long least,
                      long long most = std::numeric_limits<long long>::max()) {
    const std::string range = most == std::numeric_limits<long long>::max()
                                  ? std::to_string(least) + " or more"
                                  : "from " + std::to_string(least) + " to " + std::to_string(most);
    if (py::isinstance<py::bool_>(value) ||
        py::isinstance(value, py::module_::import("numpy").attr("bool_"))) {
        throw py::type_error(name + " must be a whole number " + range + ", not a truth value (" +
                             py::repr(value).cast<std::string>() + ")");
    }
    if (!PyIndex_Check(value.ptr())) {
        throw py::type_error(name + " must be a whole number " + range + ", not " +
                             TypeName(value) + " (" + py::repr(value).cast<std::string>() + ")");
    }
    const py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!whole) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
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

// A picture's side: a whole number, not a truth value; its range is the renderer's to check.
long long SideOf(py::handle value, const std::string& name) {
    if (py::isinstance<py::bool_>(value) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(name + " must be a whole number, not " + TypeName(value));
    }
    // Beyond the range of ssize_t the value is clamped to its end: out of range either way.
    const Py_ssize_t side = PyNumber_AsSsize_t(value.ptr(), nullptr);
    if (side == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    return side;
}

kelvarin::render::ViewAngles AnglesOf(py::handle view) {
    kelvarin::render::ViewAngles angles;
    if (view.is_none()) {
        return angles;
    }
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

// A recording that goes on over several calls of step and run: one file, the scene's own step
// count and time carrying on. The file is made at the first record, after the call's check of
// its outputs, so a recording refused there has not cut short any file.
class PyRecorder {
  public:
    PyRecorder(py::handle path, py::handle every, const char* kind)
        : path_(PathOf(path)), every_(WholeNumber(every, "every", 1)), kind_(kind) {
        CheckOutputsForPython({}, {{"path=", path_}});
    }
    virtual ~PyRecorder() = default;
    PyRecorder(const PyRecorder&) = delete;
    PyRecorder& operator=(const PyRecorder&) = delete;

    const std::string& path() const { return path_; }
    long long every() const { return every_; }
    bool closed() const { return closed_; }
    py::object LastStep() const {
        return last_ ? py::object(py::int_(*last_)) : py::object(py::none());
    }

    void RefuseIfClosed() const {
        if (closed_) {
            throw py::value_error(std::string(kind_) + " " + path_ + " is closed");
        }
    }

    /// Refuses a scene whose step count is before the last one recorded (a scene reloaded, or
    /// another one): its frames would run backwards in the file. The step last recorded itself
    /// is that frame already, as when a run goes on in another call.
    void RefuseIfBefore(long long step) const {
        if (last_ && step < *last_) {
            throw py::value_error(std::string("cannot record step ") + std::to_string(step) +
                                  " in " + kind_ + " " + CurrentFile() +
                                  ", which has recorded up to step " + std::to_string(*last_) +
                                  ": its frames go forward (a reloaded or another scene needs "
                                  "a recorder of its own)");
        }
    }

    /// Records the state at the scene's step count when due and not recorded yet. Throws
    /// FileErrorIn naming the file, FloatingPointError from figures that cannot be computed,
    /// ValueError for a step before the last one recorded.
    void Record(long long step, Extended time, const kelvarin::Scene& scene) {
        RefuseIfBefore(step);
        if (step % every_ != 0 || last_ == step) {
            return;
        }
        try {
            Write(step, time, scene);
        } catch (const kelvarin::FileErrorIn&) {
            throw;
        } catch (const kelvarin::FileError& error) {
            throw kelvarin::FileErrorIn(path_, error);
        }
        last_ = step;
    }

    void Close() {
        Finish();
        closed_ = true;
    }

  protected:
    virtual void Write(long long step, Extended time, const kelvarin::Scene& scene) = 0;
    virtual void Finish() = 0;
    /// The file the next frame goes to.
    virtual std::string CurrentFile() const { return path_; }

    std::string path_;

  private:
    long long every_;
    const char* kind_;
    bool closed_ = false;
    std::optional<long long> last_;
};

class PyTrajectory : public PyRecorder {
  public:
    PyTrajectory(py::handle path, py::handle every) : PyRecorder(path, every, "the trajectory") {}

  protected:
    void Write(long long step, Extended time, const kelvarin::Scene& scene) override {
        if (!writer_) {
            writer_.emplace(path_);
        }
        writer_->WriteFrame(scene, step, time);
        files_ = writer_->Files();
    }
    void Finish() override { writer_.reset(); }
    std::string CurrentFile() const override { return files_.empty() ? path_ : files_.back(); }

  public:
    /// Every file written so far, in order (none before the first frame).
    const std::vector<std::string>& Files() const { return files_; }

  private:
    std::optional<storage::XyzTrajectoryWriter> writer_;
    std::vector<std::string> files_;
};

class PyEnergySeries : public PyRecorder {
  public:
    PyEnergySeries(py::handle path, py::handle every)
        : PyRecorder(path, every, "the energy series") {}

  protected:
    void Write(long long step, Extended, const kelvarin::Scene& scene) override {
        const kelvarin::Diagnostics figures = kelvarin::ComputeDiagnostics(scene);
        if (!writer_) {
            writer_.emplace(path_);
        }
        writer_->Write(step, figures);
    }
    void Finish() override { writer_.reset(); }

  private:
    std::optional<storage::DiagnosticsCsvWriter> writer_;
};

class PyVideo : public PyRecorder {
  public:
    PyVideo(py::handle path, py::handle every, py::handle width, py::handle height, py::handle view,
            int framesPerSecond, bool lossless)
        : PyRecorder(path, every, "the video"), lossless_(lossless), rate_(framesPerSecond) {
        namespace render = kelvarin::render;
        const long long w = SideOf(width, "width");
        const long long h = SideOf(height, "height");
        angles_ = AnglesOf(view);
        try {
            render::CheckSize(w, h);
            render::CheckViewAngles(angles_);
        } catch (const kelvarin::KelvarinError& error) {
            throw py::value_error(error.what());
        }
        if (framesPerSecond < 1) {
            throw py::value_error("fps must be 1 or more (got " + std::to_string(framesPerSecond) +
                                  ")");
        }
        picture_.size = QSize(static_cast<int>(w), static_cast<int>(h));
        // The file's kind is known by its name: an unknown one is refused now, not at a frame.
        try {
            kelvarin::video::CheckVideoType(path_);
        } catch (const kelvarin::FileErrorIn& error) {
            throw py::value_error(path_ + ": " + error.what());
        }
        // Fonts need a QGuiApplication; made here, in the caller's thread, not in a step.
        render::EnsureGuiApplication();
    }

    ~PyVideo() override {
        try {
            Finish();
        } catch (const kelvarin::KelvarinError&) {
            // The movie could not be completed; the writer has removed it.
        }
    }

    void CloseForPython() {
        try {
            Close();
        } catch (const kelvarin::FileErrorIn& error) {
            RaiseFileError(error, error.file());
        }
    }

    long long Frames() const { return frames_; }

  protected:
    void Write(long long, Extended, const kelvarin::Scene& scene) override {
        if (!recording_) {
            recording_ = std::make_unique<kelvarin::render::VideoRecording>(
                path_, 1, picture_, angles_, rate_, lossless_);
        }
        recording_->Record(0, scene);
        ++frames_;
    }
    void Finish() override {
        // Finished or given up, the movie is done with: a failure has removed its file.
        if (recording_) {
            const std::unique_ptr<kelvarin::render::VideoRecording> done = std::move(recording_);
            done->Finish();
        }
    }

  private:
    kelvarin::render::RenderOptions picture_;
    kelvarin::render::ViewAngles angles_;
    bool lossless_;
    int rate_;
    std::unique_ptr<kelvarin::render::VideoRecording> recording_;
    long long frames_ = 0;
};

// The farthest present taon's distance from their mean position, squared; 0 with none.
Extended FarthestFromCentreSquared(const kelvarin::Scene& s) {
    Extended cx = 0.0L, cy = 0.0L, cz = 0.0L;
    int count = 0;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.IsPresent(i)) {
            cx += s.X[i];
            cy += s.Y[i];
            cz += s.Z[i];
            ++count;
        }
    }
    if (count == 0) {
        return 0.0L;
    }
    cx /= count;
    cy /= count;
    cz /= count;
    Extended farthest = 0.0L;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.IsPresent(i)) {
            const Extended dx = s.X[i] - cx, dy = s.Y[i] - cy, dz = s.Z[i] - cz;
            farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
        }
    }
    return farthest;
}

// Whether a callback's answer stops a run: only a true truth value (Python's or numpy's). A
// count, an array or None is ignored, so a callback that logs cannot stop a run by chance.
bool AsksToStop(py::handle answer) {
    if (py::isinstance<py::bool_>(answer)) {
        return answer.ptr() == Py_True;
    }
    const py::module_ numpy = py::module_::import("numpy");
    if (py::isinstance(answer, numpy.attr("bool_"))) {
        return answer.attr("item")().ptr() == Py_True;
    }
    return false;
}

// What a call of step or run asks for besides its steps.
struct RunRequest {
    long long steps = 0;
    bool cool = false;
    std::optional<int> threads;
    long long every = 1;             // the checks' and the callback's period
    std::optional<std::string> xyz;  // the runner's recordings, new files for this call
    std::optional<std::string> energy;
    long long recordEvery = 1;
    PyRecorder* trajectory = nullptr;  // recordings that go on over calls
    PyRecorder* series = nullptr;
    PyRecorder* video = nullptr;
    py::object callback;
    std::optional<Extended> escape;
    std::optional<Extended> maxDrift;
};

// Ctrl-C reaches a long run within this time.
constexpr auto SignalPeriod = std::chrono::milliseconds(20);

// A scene for Python: the core's scene, the record it came from (whose reserved bytes a save
// keeps, as the runner does) and an engine kept between calls.
class PyScene {
  public:
    PyScene() { record_.fill(0); }

    static PyScene Load(py::handle name) {
        const std::string path = PathOf(name);
        RefuseIfNoSceneFile(path);
        PyScene scene;
        try {
            scene.record_ = storage::ReadSceneFile(path);
        } catch (const kelvarin::FileError& error) {
            RaiseFileError(error, path);
        }
        storage::UnpackSceneRecord(scene.record_, scene.state_);
        scene.file_ = OwnFile(path);
        return scene;
    }

    static PyScene FromRecord(const py::bytes& data) {
        const std::string bytes = data;
        if (bytes.size() != storage::SceneRecordSize) {
            throw py::value_error("a scene record has " + std::to_string(storage::SceneRecordSize) +
                                  " bytes, not " + std::to_string(bytes.size()));
        }
        PyScene scene;
        std::memcpy(scene.record_.data(), bytes.data(), bytes.size());
        storage::UnpackSceneRecord(scene.record_, scene.state_);
        return scene;
    }

    void Save(py::handle name) {
        const std::string path = PathOf(name);
        Idle idle(*this);
        try {
            storage::WriteSceneFile(path, state_, record_);
        } catch (const kelvarin::FileError& error) {
            RaiseFileError(error, path);
        }
        file_ = OwnFile(path);
    }

    py::object File() const { return file_ ? py::object(py::str(*file_)) : py::object(py::none()); }

    py::bytes RecordBytes() {
        Idle idle(*this);
        storage::PackSceneRecord(state_, record_);
        return py::bytes(reinterpret_cast<const char*>(record_.data()), record_.size());
    }

    std::string Sha256() {
        py::bytes record = RecordBytes();
        return py::module_::import("hashlib")
            .attr("sha256")(record)
            .attr("hexdigest")()
            .cast<std::string>();
    }

    py::object Dt() {
        Idle idle(*this);
        return LongDoubleScalar(state_.DT);
    }

    void SetDt(py::handle value) {
        const Extended dt = ToExtended(value, "dt");
        Idle idle(*this);
        Changed();
        kelvarin::CopyBits(dt, state_.DT);
    }

    py::object Parameter(const std::string& name) {
        Idle idle(*this);
        return LongDoubleScalar(*kelvarin::ScalarParameters(state_)[IndexOf(name)]);
    }

    void SetParameter(const std::string& name, py::handle value) {
        const std::size_t index = IndexOf(name);
        const Extended v = ToExtended(value, name.c_str());
        Idle idle(*this);
        Changed();
        kelvarin::CopyBits(v, *kelvarin::ScalarParameters(state_)[index]);
    }

    py::array_t<long double> Params() {
        Idle idle(*this);
        py::array_t<long double> out({3, 6});
        const auto scalars = kelvarin::ScalarParameters(state_);
        for (std::size_t n = 1; n < scalars.size(); ++n) {
            PutBits(*scalars[n], out.mutable_data() + (n - 1));
        }
        return ReadOnly(out);
    }

    void SetParams(py::handle value) {
        const auto in = ToExtendedArray(value, {3, 6}, "params");
        Idle idle(*this);
        Changed();
        const auto scalars = kelvarin::ScalarParameters(state_);
        for (std::size_t n = 1; n < scalars.size(); ++n) {
            *scalars[n] = TakeBits(in.data() + (n - 1));
        }
    }

    py::array_t<bool> Present() {
        Idle idle(*this);
        py::array_t<bool> out(MaxTaons);
        for (int i = 1; i <= MaxTaons; ++i) {
            out.mutable_data()[i - 1] = state_.IsPresent(i);
        }
        return ReadOnly(out);
    }

    void SetPresent(py::handle value) {
        const py::array array = AsArray(value, "present", "truth values");
        const char kind = array.dtype().kind();
        if (kind != 'b' && !IsNumericKind(array.dtype())) {
            throw py::type_error("present must be truth values, not " +
                                 py::str(array.dtype()).cast<std::string>());
        }
        auto in = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(array);
        if (!in || in.ndim() != 1 || in.shape(0) != MaxTaons) {
            PyErr_Clear();
            throw py::value_error("present must be " + std::to_string(MaxTaons) + " truth values");
        }
        Idle idle(*this);
        Changed();
        for (int i = 1; i <= MaxTaons; ++i) {
            // A present slot keeps the byte its file gave it.
            const bool wanted = in.data()[i - 1];
            if (wanted != state_.IsPresent(i)) {
                state_.Present[i] = wanted ? 1 : 0;
            }
        }
    }

    py::array_t<long double> Motion(bool velocities) {
        Idle idle(*this);
        py::array_t<long double> out({MaxTaons, 3});
        long double* data = out.mutable_data();
        for (int i = 1; i <= MaxTaons; ++i) {
            const TaonMotion m = kelvarin::TaonAt(state_, i);
            const Extended* values[3] = {velocities ? &m.v : &m.x, velocities ? &m.u : &m.y,
                                         velocities ? &m.w : &m.z};
            for (int c = 0; c < 3; ++c) {
                PutBits(*values[c], data + 3 * (i - 1) + c);
            }
        }
        return ReadOnly(out);
    }

    void SetMotion(py::handle value, bool velocities) {
        const auto in =
            ToExtendedArray(value, {MaxTaons, 3}, velocities ? "velocities" : "positions");
        Idle idle(*this);
        Changed();
        const long double* data = in.data();
        for (int i = 1; i <= MaxTaons; ++i) {
            TaonMotion m = kelvarin::TaonAt(state_, i);
            Extended* values[3] = {velocities ? &m.v : &m.x, velocities ? &m.u : &m.y,
                                   velocities ? &m.w : &m.z};
            bool same = true;
            for (int c = 0; c < 3; ++c) {
                const Extended given = TakeBits(data + 3 * (i - 1) + c);
                same = same && kelvarin::SameBits(given, *values[c]);
                *values[c] = given;
            }
            // Only the taons whose values change: the others keep their next-step and shown
            // values as they are.
            if (!same) {
                kelvarin::SetTaon(state_, i, m);
            }
        }
    }

    py::dict ComputeDiagnostics() {
        kelvarin::Diagnostics d;
        std::optional<std::string> failure;
        {
            Idle idle(*this);
            py::gil_scoped_release released;
            try {
                d = kelvarin::ComputeDiagnostics(state_);
            } catch (const kelvarin::FloatingPointError& error) {
                failure = error.what();
            }
        }
        if (failure) {
            RaiseFloatingPointError(*failure);
        }
        py::dict out;
        const std::pair<const char*, Extended> figures[] = {
            {"kinetic", d.kinetic},      {"potential", d.potential},  {"total", d.total},
            {"momentum_x", d.momentumX}, {"momentum_y", d.momentumY}, {"momentum_z", d.momentumZ},
            {"center_x", d.centerX},     {"center_y", d.centerY},     {"center_z", d.centerZ}};
        for (const auto& [name, value] : figures) {
            out[name] = LongDoubleScalar(value);
        }
        out["present"] = d.presentCount;
        return out;
    }

    void Step(py::handle steps, bool cool, py::handle threads, py::handle xyzName, py::handle every,
              py::handle energyName, py::handle trajectory, py::handle series, py::handle video) {
        RunRequest request = RequestOf(steps, cool, threads, trajectory, series, video);
        request.recordEvery = WholeNumber(every, "every", 1);
        if (!xyzName.is_none()) {
            request.xyz = PathOf(xyzName);
        }
        if (!energyName.is_none()) {
            request.energy = PathOf(energyName);
        }
        Advance(request);
    }

    py::tuple Run(py::handle steps, py::handle every, py::object callback, py::handle escape,
                  py::handle maxDrift, bool cool, py::handle threads, py::handle trajectory,
                  py::handle series, py::handle video) {
        RunRequest request = RequestOf(steps, cool, threads, trajectory, series, video);
        request.every = WholeNumber(every, "every", 1);
        if (!callback.is_none()) {
            if (!PyCallable_Check(callback.ptr())) {
                throw py::type_error("callback must be callable, not " +
                                     py::repr(callback).cast<std::string>());
            }
            request.callback = callback;
        }
        if (!escape.is_none()) {
            request.escape = ToExtended(escape, "escape");
            if (!(*request.escape > 0)) {
                throw py::value_error("escape must be a distance above 0");
            }
        }
        if (!maxDrift.is_none()) {
            request.maxDrift = ToExtended(maxDrift, "max_drift");
            if (!(*request.maxDrift >= 0)) {
                throw py::value_error("max_drift must be 0 or more");
            }
        }
        return Advance(request);
    }

    unsigned long long Revision() const { return *revision_; }
    void Changed() { ++*revision_; }

    long long StepCount() const { return stepCount_; }
    void SetStepCount(py::handle value) {
        const long long count = WholeNumber(value, "step_count", 0);
        Idle idle(*this);
        stepCount_ = count;
    }
    py::object Time() {
        Idle idle(*this);
        return LongDoubleScalar(time_);
    }
    void SetTime(py::handle value) {
        const Extended time = ToExtended(value, "time");
        Idle idle(*this);
        kelvarin::CopyBits(time, time_);
    }

    // Takes the other scene's state, its file and its count: how a Python subclass's
    // constructors (load, from_record_bytes, copy) fill an instance of their own class.
    void AssignFrom(PyScene& other) {
        if (&other == this) {
            return;
        }
        Idle idle(*this);
        Idle theirs(other);
        Changed();
        state_ = other.state_;
        record_ = other.record_;
        file_ = other.file_;
        stepCount_ = other.stepCount_;
        time_ = other.time_;
    }

    // Equal scenes have the same record, bit for bit, and the same step count and time.
    bool Equals(PyScene& other) {
        if (&other == this) {
            return true;
        }
        const std::string mine = RecordBytes();
        const std::string theirs = other.RecordBytes();
        return mine == theirs && stepCount_ == other.stepCount_ &&
               kelvarin::SameBits(time_, other.time_);
    }

    py::tuple State() { return py::make_tuple(RecordBytes(), stepCount_, Time()); }

    static PyScene FromState(const py::tuple& state) {
        if (state.size() != 3) {
            throw py::value_error("a pickled scene is (record, step count, time)");
        }
        PyScene scene = FromRecord(state[0].cast<py::bytes>());
        scene.stepCount_ = state[1].cast<long long>();
        scene.time_ = ToExtended(state[2], "time");
        return scene;
    }

    // The scene's picture as the window's view shows it, as rows of RGB bytes.
    py::array_t<std::uint8_t> Render(py::handle width, py::handle height, py::handle view) {
        const QImage image = Picture(width, height, view);
        const QByteArray rgb = kelvarin::render::RgbBytes(image);
        py::array_t<std::uint8_t> pixels(
            std::vector<py::ssize_t>{image.height(), image.width(), 3});
        std::memcpy(pixels.mutable_data(), rgb.constData(), static_cast<std::size_t>(rgb.size()));
        return pixels;
    }

    py::bytes RenderPng(py::handle width, py::handle height, py::handle view) {
        const QByteArray png = kelvarin::render::EncodePng(Picture(width, height, view));
        return py::bytes(png.constData(), static_cast<std::size_t>(png.size()));
    }

    std::string Repr() {
        Idle idle(*this);
        int present = 0;
        for (int i = 1; i <= MaxTaons; ++i) {
            present += state_.IsPresent(i) ? 1 : 0;
        }
        return "<kelvarin.Scene with " + std::to_string(present) + " taons, dt " +
               kelvarin::text::FormatGeneral(state_.DT) + ">";
    }

  private:
    // The scene's picture in the view given; the size and view are checked first.
    QImage Picture(py::handle width, py::handle height, py::handle view) {
        namespace render = kelvarin::render;
        const long long w = SideOf(width, "width");
        const long long h = SideOf(height, "height");
        const render::ViewAngles angles = AnglesOf(view);
        try {
            render::CheckSize(w, h);
            render::CheckViewAngles(angles);
        } catch (const kelvarin::KelvarinError& error) {
            throw py::value_error(error.what());
        }
        const QSize size(static_cast<int>(w), static_cast<int>(h));
        kelvarin::view::ViewState state = render::StartView(size, angles);
        render::RenderOptions options;
        options.size = size;
        Idle idle(*this);
        return render::Render(state_, state, options);
    }

    // While a step runs without the interpreter lock, no other thread may touch the scene.
    class Idle {
      public:
        explicit Idle(PyScene& scene) : busy_(*scene.busy_) {
            if (busy_.exchange(true)) {
                throw std::runtime_error(
                    "the scene is in use by another thread (a step is running)");
            }
        }
        ~Idle() { busy_ = false; }
        Idle(const Idle&) = delete;
        Idle& operator=(const Idle&) = delete;

      private:
        std::atomic<bool>& busy_;
    };

    // What step and run both take: the steps, cooling, threads and the recorders over calls.
    static RunRequest RequestOf(py::handle steps, bool cool, py::handle threads,
                                py::handle trajectory, py::handle series, py::handle video) {
        RunRequest request;
        request.steps = WholeNumber(steps, "n", 0);
        request.cool = cool;
        if (!threads.is_none()) {
            request.threads = static_cast<int>(WholeNumber(threads, "threads", 1, MostThreads));
        }
        request.trajectory = RecorderOf<PyTrajectory>(trajectory, "trajectory", "Trajectory");
        request.series = RecorderOf<PyEnergySeries>(series, "energy_series", "EnergySeries");
        request.video = RecorderOf<PyVideo>(video, "video", "Video");
        return request;
    }

    template <typename Recorder>
    static PyRecorder* RecorderOf(py::handle value, const char* what, const char* kind) {
        if (value.is_none()) {
            return nullptr;
        }
        if (!py::isinstance<Recorder>(value)) {
            throw py::type_error(std::string(what) + " must be a kelvarin." + kind + ", not " +
                                 py::str(py::type::of(value)).cast<std::string>());
        }
        PyRecorder* recorder = value.cast<Recorder*>();
        recorder->RefuseIfClosed();
        return recorder;
    }

    // The one loop of step and run: steps with the interpreter lock released, the recordings
    // on the way, the checks and the callback every `every` steps, and a look for Ctrl-C every
    // SignalPeriod. A step that fails leaves the scene as it was before it; so does Ctrl-C,
    // between two steps. Returns (steps done, why the run stopped).
    py::tuple Advance(const RunRequest& request) {
        if (request.steps < 0) {
            throw py::value_error("n must be 0 or more (got " + std::to_string(request.steps) +
                                  ")");
        }
        if (request.every < 1 || request.recordEvery < 1) {
            throw py::value_error("every must be 1 or more (got " +
                                  std::to_string(std::min(request.every, request.recordEvery)) +
                                  ")");
        }
        if (request.threads && (*request.threads < 1 || *request.threads > MostThreads)) {
            throw py::value_error("threads must be from 1 to " + std::to_string(MostThreads) +
                                  " (got " + std::to_string(*request.threads) + ")");
        }
        // The recordings are checked before the first step: none may be another, nor cut short
        // the file the scene came from.
        std::vector<storage::OutputFile> outputs;
        if (request.xyz) {
            outputs.push_back({"xyz=", *request.xyz});
        }
        if (request.energy) {
            outputs.push_back({"energy=", *request.energy});
        }
        if (request.trajectory) {
            outputs.push_back({"trajectory=", request.trajectory->path()});
        }
        if (request.video) {
            outputs.push_back({"video=", request.video->path()});
        }
        if (request.series) {
            outputs.push_back({"energy_series=", request.series->path()});
        }
        std::vector<storage::InputFile> inputs;
        if (file_) {
            inputs.push_back({"the scene's own file", *file_});
        }
        CheckOutputsForPython(inputs, outputs);
        for (const PyRecorder* recorder : {request.trajectory, request.video, request.series}) {
            if (recorder != nullptr) {
                recorder->RefuseIfBefore(stepCount_);
            }
        }

        const int workers = request.threads.value_or(0);
        const Extended factor = kelvarin::CoolFactor(request.cool);
        const bool checkpoints = request.callback || request.escape || request.maxDrift;
        std::optional<storage::RunRecording> recording;
        std::optional<storage::RecordedRun> run;
        std::optional<Extended> startEnergy;
        std::string reason = "completed";
        std::optional<long long> failedStep;
        std::optional<kelvarin::FileErrorIn> failedFile;
        std::optional<std::string> figuresFailed;
        std::string message;
        kelvarin::PeriodicCheck signals(SignalPeriod);

        // Whether to stop for now after `done` steps: at a checkpoint that ends the run or calls
        // back, or for the next look for a signal. A checkpoint that ends the run sets `reason`.
        const auto pauseAfter = [&](long long done) {
            if (checkpoints && done % request.every == 0) {
                if (request.escape &&
                    FarthestFromCentreSquared(state_) > *request.escape * *request.escape) {
                    reason = "escape";
                    return true;
                }
                if (request.maxDrift) {
                    const Extended total = kelvarin::ComputeDiagnostics(state_).total;
                    if (std::fabs(total - *startEnergy) >
                        *request.maxDrift * std::fabs(*startEnergy)) {
                        reason = "max_drift";
                        return true;
                    }
                }
                if (request.callback) {
                    return true;
                }
            }
            return signals.Due();
        };

        // One stretch of steps without the interpreter lock: up to the end, a checkpoint that
        // calls back, or the next look for a signal. Returns true when the run is over.
        const auto stretch = [&]() {
            Idle idle(*this);
            py::gil_scoped_release released;
            if (!engine_ || engineThreads_ != workers) {
                engine_ = std::make_unique<kelvarin::StepEngine>(workers);
                engineThreads_ = workers;
            }
            try {
                if (!run) {
                    // The runner's recording: the state before the first step, then every K-th.
                    recording.emplace(request.energy.value_or(""), request.xyz.value_or(""),
                                      request.recordEvery);
                    run.emplace(*engine_, state_, factor, request.steps);
                    run->AfterEachStep([&] {
                        Changed();
                        ++stepCount_;
                        time_ += state_.DT;
                    });
                    run->AddRecorder([&](long long step) { recording->Record(step, state_); });
                    // The recordings over calls go by the scene's own count and time.
                    for (PyRecorder* recorder :
                         {request.trajectory, request.video, request.series}) {
                        if (recorder != nullptr) {
                            run->AddRecorder([&, recorder](long long) {
                                recorder->Record(stepCount_, time_, state_);
                            });
                        }
                    }
                    if (request.maxDrift) {
                        startEnergy = kelvarin::ComputeDiagnostics(state_).total;
                    }
                }
                const bool over = run->Continue(pauseAfter);
                return over || reason != "completed";
            } catch (const storage::StepFailed& error) {
                failedStep = error.step();
                message = error.what();
            } catch (const kelvarin::FileErrorIn& error) {
                failedFile = error;
            } catch (const kelvarin::FloatingPointError& error) {
                figuresFailed = error.what();
            }
            return true;
        };

        bool over = stretch();
        while (true) {
            if (failedFile) {
                RaiseFileError(*failedFile, failedFile->file());
            }
            if (failedStep) {
                RaiseStepError(*failedStep, message);
            }
            if (figuresFailed) {
                RaiseFloatingPointError(*figuresFailed);
            }
            // Ctrl-C (or another signal's Python handler) between two steps.
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
            if (over) {
                break;
            }
            const long long done = run->done();
            if (request.callback && done % request.every == 0 && done > 0) {
                const py::object answer = request.callback(py::cast(this));
                if (AsksToStop(answer)) {
                    reason = "callback";
                    break;
                }
            }
            over = stretch();
        }
        const long long done = run ? run->done() : 0LL;
        const bool finite = done == 0 || WarnIfNotFinite();
        return py::make_tuple(done, reason, finite);
    }

    // NaN or an infinity in the law's inputs runs on without a floating-point error, spoiling
    // every later step: a step that leaves one in a present taon says so, as numpy warns of an
    // invalid value. Returns whether the scene is finite.
    bool WarnIfNotFinite() {
        for (int i = 1; i <= MaxTaons; ++i) {
            if (!state_.IsPresent(i)) {
                continue;
            }
            const TaonMotion m = kelvarin::TaonAt(state_, i);
            const std::pair<const char*, Extended> values[] = {{"X", m.x}, {"Y", m.y}, {"Z", m.z},
                                                               {"V", m.v}, {"U", m.u}, {"W", m.w}};
            for (const auto& [name, value] : values) {
                if (std::isfinite(value)) {
                    continue;
                }
                const std::string message =
                    "after step " + std::to_string(stepCount_) + " taon " + std::to_string(i) +
                    " has " + name + " = " + kelvarin::text::FormatGeneral(value) +
                    ": the scene's positions or velocities are no longer finite (a parameter, "
                    "dt, position or velocity that is NaN or infinite?)";
                if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) {
                    throw py::error_already_set();
                }
                return false;
            }
        }
        return true;
    }

    // A folder, or a file too short to hold a scene, said as what it is; the core's read says
    // the rest (missing, not readable).
    static void RefuseIfNoSceneFile(const std::string& path) {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (error) {
            return;
        }
        if (std::filesystem::is_directory(status)) {
            PyErr_SetObject(PyExc_IsADirectoryError,
                            py::make_tuple(EISDIR, "is a folder, not a scene file", path).ptr());
            throw py::error_already_set();
        }
        if (!std::filesystem::is_regular_file(status)) {
            return;
        }
        const auto size = std::filesystem::file_size(path, error);
        if (!error && size < storage::SceneRecordSize) {
            py::object type = py::module_::import("kelvarin._errors").attr("NotASceneFile");
            PyErr_SetObject(type.ptr(), type(path, size, storage::SceneRecordSize).ptr());
            throw py::error_already_set();
        }
    }

    // Absolute, so a later change of the working folder does not change which file it is.
    static std::string OwnFile(const std::string& path) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        return error ? path : absolute.lexically_normal().string();
    }

    static std::size_t IndexOf(const std::string& name) {
        static constexpr const char* Names[] = {"DT", "A1", "B1", "C1", "D1", "F1", "G1",
                                                "A2", "B2", "C2", "D2", "F2", "G2", "A3",
                                                "B3", "C3", "D3", "F3", "G3"};
        std::string upper = name;
        for (char& c : upper) {
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        for (std::size_t n = 0; n < std::size(Names); ++n) {
            if (upper == Names[n]) {
                return n;
            }
        }
        throw py::key_error("no parameter named '" + name +
                            "': DT or A1 ... G3 (A, B, C, D, F, G of groups 1 to 3)");
    }

    kelvarin::Scene state_;
    storage::SceneRecord record_{};
    // The file the scene was loaded from or last saved to; none for one made from bytes.
    std::optional<std::string> file_;
    std::unique_ptr<kelvarin::StepEngine> engine_;
    int engineThreads_ = -1;
    long long stepCount_ = 0;
    Extended time_ = 0.0L;
    std::unique_ptr<std::atomic<bool>> busy_ = std::make_unique<std::atomic<bool>>(false);
    // Counts the changes of the scene's taons and parameters: an array fetched at one count
    // refuses writes at another, rather than put back what it holds.
    std::unique_ptr<std::atomic<unsigned long long>> revision_ =
        std::make_unique<std::atomic<unsigned long long>>(0);
};

// The two recorders share their Python face; kelvarin._scene gives them their documentation.
template <typename Recorder>
py::class_<Recorder> BindRecorder(py::module_& m, const char* name) {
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

PYBIND11_MODULE(_core, m) {
    m.doc() = "Kelvarin's scene, files and steps (the core's own code)";
    m.attr("RECORD_SIZE") = storage::SceneRecordSize;
    m.attr("MAX_TAONS") = MaxTaons;
    m.attr("DEFAULT_WIDTH") = kelvarin::render::DefaultWidth;
    m.def("_ensure_gui", &kelvarin::render::EnsureGuiApplication,
          "Starts Qt's offscreen application for pictures, in the calling thread.");
    m.attr("DEFAULT_HEIGHT") = kelvarin::render::DefaultHeight;

    m.def(
        "_extended_values",
        [](py::handle value, const std::string& name) { return ExtendedValues(value, name); },
        py::arg("value"), py::arg("name"),
        "A numpy.longdouble array of the value's numbers, each read as extended reads one.");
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
    m.def(
        "group_of",
        [](long long slot) {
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
             py::arg("energy_series") = py::none(), py::arg("video") = py::none())
        .def("run", &PyScene::Run, py::arg("n"), py::kw_only(), py::arg("every") = 1,
             py::arg("callback") = py::none(), py::arg("escape") = py::none(),
             py::arg("max_drift") = py::none(), py::arg("cool") = false,
             py::arg("threads") = py::none(), py::arg("trajectory") = py::none(),
             py::arg("energy_series") = py::none(), py::arg("video") = py::none())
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

    BindRecorder<PyTrajectory>(m, "Trajectory")
        .def_property_readonly("paths", &PyTrajectory::Files);
    BindRecorder<PyEnergySeries>(m, "EnergySeries");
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
