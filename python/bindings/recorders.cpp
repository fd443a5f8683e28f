// Recordings that go on over several calls of step and run: a trajectory and an energy series.
#include "recorders.h"

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "numbers.h"
#include "python_errors.h"

namespace kelvarin::bindings {

// A least value of 1 for every keeps the remainder in Record from dividing by zero.
PyRecorder::PyRecorder(py::handle path, py::handle every, const char* kind)
    : path_(PathOf(path)), every_(WholeNumber(every, "every", 1)), kind_(kind) {
    CheckOutputsForPython({}, {{"path=", path_}});
}

py::object PyRecorder::LastStep() const {
    return last_ ? py::object(py::int_(*last_)) : py::object(py::none());
}

// Record does not look at closed_ itself, so this has to be called before recording.
void PyRecorder::RefuseIfClosed() const {
    if (closed_) {
        throw py::value_error(std::string(kind_) + " " + path_ + " is closed");
    }
}

void PyRecorder::RefuseIfBefore(long long step) const {
    if (last_ && step < *last_) {
        throw py::value_error(std::string("cannot record step ") + std::to_string(step) + " in " +
                              kind_ + " " + CurrentFile() + ", which has recorded up to step " +
                              std::to_string(*last_) +
                              ": its frames go forward (a reloaded or another scene needs "
                              "a recorder of its own)");
    }
}

void PyRecorder::Record(long long step, Extended time, const Scene& scene) {
    RefuseIfBefore(step);
    // With every = 10 and 20 recorded last, 20 and 25 are passed over, 30 is written, and 15 has
    // already been refused above. Step 0 is due for any interval.
    if (step % every_ != 0 || last_ == step) {
        return;
    }
    try {
        Write(step, time, scene);
    } catch (const FileErrorIn&) {
        throw;
    } catch (const FileError& error) {
        throw FileErrorIn(path_, error);
    }
    // Set only after Write has succeeded, so a step that failed still counts as not recorded.
    last_ = step;
}

void PyRecorder::Close() {
    // Finish drops the writer, which does nothing if there is none, so closing twice is harmless.
    Finish();
    closed_ = true;
}

PyTrajectory::PyTrajectory(py::handle path, py::handle every)
    : PyRecorder(path, every, "the trajectory") {}

void PyTrajectory::Write(long long step, Extended time, const Scene& scene) {
    if (!writer_) {
        writer_.emplace(path_);
    }
    writer_->WriteFrame(scene, step, time);
    // Kept as a copy, so the list can still be read once Finish has dropped the writer.
    files_ = writer_->Files();
}

PyEnergySeries::PyEnergySeries(py::handle path, py::handle every)
    : PyRecorder(path, every, "the energy series") {}

void PyEnergySeries::Write(long long step, Extended, const Scene& scene) {
    // Computed before the writer is made, so figures that fail at the first record leave no file
    // behind.
    const Diagnostics figures = ComputeDiagnostics(scene);
    if (!writer_) {
        writer_.emplace(path_);
    }
    writer_->Write(step, figures);
}

}  // namespace kelvarin::bindings
