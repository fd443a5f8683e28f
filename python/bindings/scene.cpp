// A scene's numbers and taons from Python: the time step, the parameters, the arrays, the
// figures, the clock.
#include "scene.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "numbers.h"
#include "python_errors.h"
#include "text/number_text.h"

namespace kelvarin::bindings {

// Copies values between Python objects and the scene held in state_. Methods here guard that
// access with an Idle, which swaps the busy flag to true and throws, without waiting, if it was
// already set; code holding one must therefore not call a method that takes another on the same
// scene. Setters convert their argument first, then take the flag, raise the revision where taons
// or parameters are set, and write last. The array getters fill new arrays, so editing a result
// does not reach the scene.
PyScene::Idle::Idle(PyScene& scene) : busy_(*scene.busy_) {
    if (busy_.exchange(true)) {
        throw std::runtime_error("the scene is in use by another thread (a step is running)");
    }
}

py::object PyScene::Dt() {
    Idle idle(*this);
    return LongDoubleScalar(state_.DT);
}

void PyScene::SetDt(py::handle value) {
    // Converted before the flag is taken, so a conversion that throws leaves the state and the
    // revision untouched.
    const Extended dt = ToExtended(value, "dt");
    Idle idle(*this);
    Changed();
    kelvarin::CopyBits(dt, state_.DT);
}

py::object PyScene::Parameter(const std::string& name) {
    Idle idle(*this);
    return LongDoubleScalar(*kelvarin::ScalarParameters(state_)[IndexOf(name)]);
}

void PyScene::SetParameter(const std::string& name, py::handle value) {
    const std::size_t index = IndexOf(name);
    const Extended v = ToExtended(value, name.c_str());
    Idle idle(*this);
    Changed();
    kelvarin::CopyBits(v, *kelvarin::ScalarParameters(state_)[index]);
}

py::array_t<long double> PyScene::Params() {
    Idle idle(*this);
    py::array_t<long double> out({3, 6});
    const auto scalars = kelvarin::ScalarParameters(state_);
    // Entry 0 is skipped and entry n goes to flat position n - 1: entry 1 to [0, 0], entry 7 to
    // [1, 0], entry 18 to [2, 5], the last place.
    for (std::size_t n = 1; n < scalars.size(); ++n) {
        PutBits(*scalars[n], out.mutable_data() + (n - 1));
    }
    return ReadOnly(out);
}

void PyScene::SetParams(py::handle value) {
    const auto in = ToExtendedArray(value, {3, 6}, "params");
    Idle idle(*this);
    Changed();
    const auto scalars = kelvarin::ScalarParameters(state_);
    for (std::size_t n = 1; n < scalars.size(); ++n) {
        *scalars[n] = TakeBits(in.data() + (n - 1));
    }
}

py::array_t<bool> PyScene::Present() {
    Idle idle(*this);
    py::array_t<bool> out(MaxTaons);
    for (int i = 1; i <= MaxTaons; ++i) {
        out.mutable_data()[i - 1] = state_.IsPresent(i);
    }
    return ReadOnly(out);
}

void PyScene::SetPresent(py::handle value) {
    const py::array array = AsArray(value, "present", "truth values");
    const char kind = array.dtype().kind();
    // The cast below is forced and would also try kinds such as text, so the kind is checked on
    // the array as given.
    if (kind != 'b' && !IsNumericKind(array.dtype())) {
        throw py::type_error("present must be truth values, not " +
                             py::str(array.dtype()).cast<std::string>());
    }
    // Makes the data contiguous, so plain indexing works for a sliced input too; numbers become
    // truth values, 0 false and 2 true.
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

py::array_t<long double> PyScene::Motion(bool velocities) {
    Idle idle(*this);
    py::array_t<long double> out({MaxTaons, 3});
    long double* data = out.mutable_data();
    for (int i = 1; i <= MaxTaons; ++i) {
        const TaonMotion m = kelvarin::TaonAt(state_, i);
        const Extended* values[3] = {velocities ? &m.v : &m.x, velocities ? &m.u : &m.y,
                                     velocities ? &m.w : &m.z};
        for (int c = 0; c < 3; ++c) {
            // Slots count from 1 but rows from 0: the second column of taon 2 is at 3 * 1 + 1 = 4.
            PutBits(*values[c], data + 3 * (i - 1) + c);
        }
    }
    return ReadOnly(out);
}

void PyScene::SetMotion(py::handle value, bool velocities) {
    const auto in = ToExtendedArray(value, {MaxTaons, 3}, velocities ? "velocities" : "positions");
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
            // Compares bits, not numbers: a NaN given back unchanged counts as the same, while
            // -0.0 over 0.0 is a change. After the first difference the values are still stored,
            // only no longer compared.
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

// Works out the figures without the interpreter lock while the Idle keeps the scene from other
// threads. A floating-point failure is kept as text and raised after the block, since a Python
// error needs the lock. The Idle is declared first, so the lock is back before the flag clears.
py::dict PyScene::ComputeDiagnostics() {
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

// Leaves the revision alone, as SetTime does, so arrays fetched earlier do not refuse writes
// because of it.
void PyScene::SetStepCount(py::handle value) {
    const long long count = WholeNumber(value, "step_count", 0);
    Idle idle(*this);
    stepCount_ = count;
}

py::object PyScene::Time() {
    Idle idle(*this);
    return LongDoubleScalar(time_);
}

void PyScene::SetTime(py::handle value) {
    const Extended time = ToExtended(value, "time");
    Idle idle(*this);
    kelvarin::CopyBits(time, time_);
}

void PyScene::AssignFrom(PyScene& other) {
    // Without this, assigning a scene to itself would throw: the second Idle would find the flag
    // the first had set.
    if (&other == this) {
        return;
    }
    Idle idle(*this);
    Idle theirs(other);
    // The engine and the revision counter stay this scene's own; the count goes up instead of
    // being copied from the other scene.
    Changed();
    state_ = other.state_;
    record_ = other.record_;
    file_ = other.file_;
    stepCount_ = other.stepCount_;
    time_ = other.time_;
}

bool PyScene::Equals(PyScene& other) {
    if (&other == this) {
        return true;
    }
    // RecordBytes takes and frees an Idle itself, so none may be held here. The scenes' files are
    // not compared.
    const std::string mine = RecordBytes();
    const std::string theirs = other.RecordBytes();
    return mine == theirs && stepCount_ == other.stepCount_ &&
           kelvarin::SameBits(time_, other.time_);
}

std::string PyScene::Repr() {
    Idle idle(*this);
    int present = 0;
    for (int i = 1; i <= MaxTaons; ++i) {
        present += state_.IsPresent(i) ? 1 : 0;
    }
    return "<kelvarin.Scene with " + std::to_string(present) + " taons, dt " +
           kelvarin::text::FormatGeneral(state_.DT) + ">";
}

// The index is used on ScalarParameters(state_), so that list and ScalarParameterNames must keep
// the same order.
std::size_t PyScene::IndexOf(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) {
        // Raises only ASCII letters, whatever the locale: 'b' - 'a' + 'A' is 'B', so b2 finds B2.
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    for (std::size_t n = 0; n < ScalarParameterNames.size(); ++n) {
        if (upper == ScalarParameterNames[n]) {
            return n;
        }
    }
    throw py::key_error("no parameter named '" + name +
                        "': DT or A1 ... G3 (A, B, C, D, F, G of groups 1 to 3)");
}

}  // namespace kelvarin::bindings
