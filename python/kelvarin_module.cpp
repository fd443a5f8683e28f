// kelvarin._core: the scene, its files and its steps for Python, on the core's own code.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "engine/extended.h"
#include "engine/scene.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "storage/run_recording.h"
#include "storage/scene_record.h"
#include "text/number_text.h"

namespace py = pybind11;

namespace {

using kelvarin::Extended;
using kelvarin::MaxTaons;
using kelvarin::TaonMotion;
namespace storage = kelvarin::storage;

// The bytes of an x87 value; numpy's longdouble keeps them in the first ten of its sixteen.
constexpr std::size_t ExtendedBytes = 10;
constexpr int MostThreads = 64;

static_assert(sizeof(long double) == 16, "numpy's longdouble on x86-64 Linux takes 16 bytes");

// Copies bit patterns only: a load into the x87 unit could quiet a signalling NaN.
void PutBits(const Extended& value, long double* to) {
    std::memset(static_cast<void*>(to), 0, sizeof(long double));
    std::memcpy(static_cast<void*>(to), &value, ExtendedBytes);
}

Extended TakeBits(const long double* from) {
    Extended value;
    std::memset(static_cast<void*>(&value), 0, sizeof value);
    std::memcpy(&value, static_cast<const void*>(from), ExtendedBytes);
    return value;
}

py::object LongDoubleScalar(const Extended& value) {
    py::array_t<long double> holder(std::vector<py::ssize_t>{});
    PutBits(value, holder.mutable_data());
    return holder[py::tuple()];
}

// A typed number: text and Python numbers are read as the window reads what is typed into a box
// (a float as the decimal it prints as), so 0.85 here is the 0.85 of the window; a
// numpy.longdouble keeps its bits.
Extended ToExtended(py::handle value, const char* what) {
    if (py::isinstance<py::str>(value)) {
        try {
            return kelvarin::text::ParseFloat(value.cast<std::string>(), '.');
        } catch (const kelvarin::ConversionError& error) {
            throw py::value_error(std::string(what) + ": " + error.what());
        }
    }
    if (py::isinstance<py::bool_>(value)) {
        throw py::type_error(std::string(what) + " must be a number, not a truth value");
    }
    if (py::isinstance<py::float_>(value) && !std::isfinite(value.cast<double>())) {
        return static_cast<Extended>(value.cast<double>());  // no text for these: exact
    }
    if (py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)) {
        return ToExtended(py::repr(value), what);
    }
    py::array converted;
    try {
        converted = py::array_t<long double, py::array::forcecast>::ensure(value);
    } catch (const py::error_already_set&) {
        converted = py::array();
    }
    if (!converted || converted.ndim() != 0) {
        throw py::type_error(std::string(what) + " must be one number");
    }
    return TakeBits(static_cast<const long double*>(converted.data()));
}

// An array of exactly the given shape, as longdouble; other number types are converted by numpy
// (float64 values exactly).
py::array_t<long double, py::array::c_style> ToExtendedArray(py::handle value,
                                                             std::vector<py::ssize_t> shape,
                                                             const char* what) {
    auto converted =
        py::array_t<long double, py::array::c_style | py::array::forcecast>::ensure(value);
    if (!converted) {
        PyErr_Clear();
        throw py::type_error(std::string(what) + " must be an array of numbers");
    }
    bool same = converted.ndim() == static_cast<py::ssize_t>(shape.size());
    for (std::size_t n = 0; same && n < shape.size(); ++n) {
        same = converted.shape(static_cast<py::ssize_t>(n)) == shape[n];
    }
    if (!same) {
        std::string wanted;
        for (const py::ssize_t size : shape) {
            wanted += (wanted.empty() ? "" : " x ") + std::to_string(size);
        }
        throw py::value_error(std::string(what) + " must have the shape " + wanted);
    }
    return converted;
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

// The errno each of the program's file messages stands for (see storage::FileErrorMessage), so
// Python picks the matching OSError subclass.
std::optional<int> ErrorNumberOf(const std::string& message) {
    if (message == "File not found") {
        return ENOENT;
    }
    if (message == "File access denied") {
        return EACCES;
    }
    if (message == "Disk full") {
        return ENOSPC;
    }
    if (message == "Invalid filename") {
        return EINVAL;
    }
    const std::string io = "I/O error ";
    if (message.rfind(io, 0) == 0) {
        try {
            return std::stoi(message.substr(io.size()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

[[noreturn]] void RaiseFileError(const std::string& message, const std::string& path) {
    const std::optional<int> number = ErrorNumberOf(message);
    py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        number ? py::object(py::int_(*number)) : py::object(py::none()), message, path);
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

// A scene for Python: the core's scene, the record it came from (whose reserved bytes a save
// keeps, as the runner does) and an engine kept between calls.
class PyScene {
  public:
    PyScene() { record_.fill(0); }

    static PyScene Load(py::handle name) {
        const std::string path = PathOf(name);
        PyScene scene;
        try {
            scene.record_ = storage::ReadSceneFile(path);
        } catch (const kelvarin::FileError& error) {
            RaiseFileError(error.what(), path);
        }
        storage::UnpackSceneRecord(scene.record_, scene.state_);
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
            RaiseFileError(error.what(), path);
        }
    }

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
        auto in = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(value);
        if (!in || in.ndim() != 1 || in.shape(0) != MaxTaons) {
            PyErr_Clear();
            throw py::value_error("present must be " + std::to_string(MaxTaons) + " truth values");
        }
        Idle idle(*this);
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
        const long double* data = in.data();
        for (int i = 1; i <= MaxTaons; ++i) {
            TaonMotion m = kelvarin::TaonAt(state_, i);
            Extended* values[3] = {velocities ? &m.v : &m.x, velocities ? &m.u : &m.y,
                                   velocities ? &m.w : &m.z};
            for (int c = 0; c < 3; ++c) {
                *values[c] = TakeBits(data + 3 * (i - 1) + c);
            }
            kelvarin::SetTaon(state_, i, m);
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

    void Step(long long steps, bool cool, std::optional<int> threads, py::handle xyzName,
              long long every, py::handle energyName) {
        std::optional<std::string> xyz, energy;
        if (!xyzName.is_none()) {
            xyz = PathOf(xyzName);
        }
        if (!energyName.is_none()) {
            energy = PathOf(energyName);
        }
        if (steps < 0) {
            throw py::value_error("n must be 0 or more (got " + std::to_string(steps) + ")");
        }
        if (every < 1) {
            throw py::value_error("every must be 1 or more (got " + std::to_string(every) + ")");
        }
        if (threads && (*threads < 1 || *threads > MostThreads)) {
            throw py::value_error("threads must be from 1 to " + std::to_string(MostThreads) +
                                  " (got " + std::to_string(*threads) + ")");
        }
        const int workers = threads.value_or(0);

        std::optional<long long> failedStep;
        std::string message;
        std::optional<std::string> failedFile;
        {
            Idle idle(*this);
            py::gil_scoped_release released;
            if (!engine_ || engineThreads_ != workers) {
                engine_ = std::make_unique<kelvarin::StepEngine>(workers);
                engineThreads_ = workers;
            }
            try {
                // The runner's recording: the state before the first step, then every K-th.
                storage::RunRecording recording(energy.value_or(""), xyz.value_or(""), every);
                const Extended factor = kelvarin::CoolFactor(cool);
                for (long long step = 0; step <= steps; ++step) {
                    try {
                        if (step > 0) {
                            engine_->AdvanceStep(state_, factor);
                        }
                        recording.Record(step, state_);
                    } catch (const kelvarin::FloatingPointError& error) {
                        failedStep = step;
                        message = error.what();
                        break;
                    }
                }
            } catch (const kelvarin::FileErrorIn& error) {
                failedFile = error.file();
                message = error.what();
            }
        }
        if (failedFile) {
            RaiseFileError(message, *failedFile);
        }
        if (failedStep) {
            RaiseStepError(*failedStep, message);
        }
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
    std::unique_ptr<kelvarin::StepEngine> engine_;
    int engineThreads_ = -1;
    std::unique_ptr<std::atomic<bool>> busy_ = std::make_unique<std::atomic<bool>>(false);
};

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "Kelvarin's scene, files and steps (the core's own code)";
    m.attr("RECORD_SIZE") = storage::SceneRecordSize;
    m.attr("MAX_TAONS") = MaxTaons;

    m.def(
        "extended", [](py::handle value) { return LongDoubleScalar(ToExtended(value, "value")); },
        py::arg("value"),
        "The numpy.longdouble a typed number stands for: text and Python numbers are read as "
        "the window reads them (a float as the decimal it prints as); a longdouble keeps its "
        "bits.");
    m.def(
        "format_general",
        [](py::handle value) { return kelvarin::text::FormatGeneral(ToExtended(value, "value")); },
        py::arg("value"), "The number in the program's general format (up to 15 digits).");
    m.def("group_of", &kelvarin::GroupOf, py::arg("slot"),
          "The group (1, 2 or 3) of slot 1 to 100.");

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
        .def_property("dt", &PyScene::Dt, &PyScene::SetDt, "The time step, numpy.longdouble.")
        .def_property("params", &PyScene::Params, &PyScene::SetParams,
                      "3 x 6 longdouble array: groups 1-3 by A, B, C, D, F, G (a read-only copy; "
                      "assign a whole array to change it).")
        .def("parameter", &PyScene::Parameter, py::arg("name"), "DT or A1 ... G3.")
        .def("set_parameter", &PyScene::SetParameter, py::arg("name"), py::arg("value"),
             "Sets DT or one of A1 ... G3.")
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
             py::arg("energy") = py::none(),
             "Runs n steps with the core's engine (velocities damped by 0.99 per step with "
             "cool; threads workers, default one per processor), the interpreter lock "
             "released. xyz and energy record the trajectory (extended XYZ) and the "
             "diagnostics (CSV) every `every` steps from the state before the first step, as "
             "kelvarin-cli run does. A floating-point error raises StepError(step, message) "
             "and leaves the scene as it was before that step (an energy record that fails "
             "counts as its step's failure, as in the runner). A recording that cannot be "
             "written raises OSError naming the file; the steps done stay done.")
        .def("__repr__", &PyScene::Repr)
        .def(py::pickle([](PyScene& s) { return s.RecordBytes(); },
                        [](const py::bytes& record) { return PyScene::FromRecord(record); }));
}
