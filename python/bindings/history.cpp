// The exact history for Python.
#include "history.h"

#include "engine/step_engine.h"
#include "history/history_file.h"
#include "history/recorder.h"
#include "history/replayer.h"
#include "numbers.h"
#include "python_errors.h"
#include "scene.h"

namespace kelvarin::bindings {

namespace {

// kelvarin.HistoryError (a ValueError) with the core's message.
[[noreturn]] void RaiseHistoryError(const history::HistoryError& error) {
    // The class is fetched from the Python module, so that Python code catches the very type it
    // imports from there. This needs the interpreter lock.
    py::object type = py::module_::import("kelvarin._errors").attr("HistoryError");
    PyErr_SetObject(type.ptr(), type(error.what()).ptr());
    throw py::error_already_set();
}

template <typename Action>
auto Reporting(const std::string& path, Action action) {
    // Returns what the action returns, or raises its failure as a Python exception. An action may
    // release the interpreter lock in its own scope: unwinding takes the lock back before a
    // handler runs. A FileErrorIn names its own file, while a FileError is reported with the path
    // given here.
    try {
        return action();
    } catch (const history::HistoryError& error) {
        RaiseHistoryError(error);
    } catch (const FileErrorIn& error) {
        RaiseFileError(error, error.file());
    } catch (const FileError& error) {
        RaiseFileError(error, path);
    } catch (const FloatingPointError& error) {
        RaiseFloatingPointError(error.what());
    }
}

}  // namespace

// None becomes 0, which goes to StepEngine as it is. The lower limit of 1 keeps an explicit 0 from
// passing for None.
int ThreadsOf(py::handle threads) {
    return threads.is_none()
               ? 0
               : static_cast<int>(WholeNumber(threads, "threads", 1, StepEngine::MostWorkers));
}

namespace {

// The step count and time come from the clock and are set after the scene is built from its
// record. Python objects are made on the way, so the caller must hold the interpreter lock.
PyScene SceneOf(const storage::SceneRecord& record, const history::Clock& clock) {
    PyScene scene =
        PyScene::FromRecord(py::bytes(reinterpret_cast<const char*>(record.data()), record.size()));
    scene.SetStepCount(py::int_(clock.steps));
    scene.SetTime(LongDoubleScalar(clock.time));
    return scene;
}

}  // namespace

PyHistory::PyHistory(py::handle path, py::handle keyframeEvery)
    : path_(PathOf(path)), keyframeEvery_(WholeNumber(keyframeEvery, "keyframe_every", 1)) {
    // A path that cannot be written is refused here, at construction, not at the first step. The
    // writer itself is made later, by Begin.
    CheckOutputsForPython({}, {{"path=", path_}});
}

// Defined in this file because deleting the writer and recorder needs their complete types, which
// the includes above supply.
PyHistory::~PyHistory() = default;

// None until Begin has made the recorder. Close leaves the recorder in place, so the last step can
// still be read afterwards.
py::object PyHistory::LastStep() const {
    return recorder_ ? py::object(py::int_(recorder_->clock().steps)) : py::object(py::none());
}

// Begin, StepTaken, Seen and End do not look at closed_, so a run has to ask here before it uses
// them.
void PyHistory::RefuseIfClosed() const {
    if (closed_) {
        throw py::value_error("the history " + path_ + " is closed");
    }
}

void PyHistory::Begin(const Scene& scene, long long steps, const Extended& time,
                      const storage::SceneRecord& record) {
    // The recorder keeps working on the writer it is given, so the writer is made first. Both then
    // serve the later runs recorded into the same history.
    if (!writer_) {
        writer_ = std::make_unique<history::HistoryFileWriter>(path_);
        recorder_ = std::make_unique<history::Recorder>(*writer_, keyframeEvery_);
    }
    history::Clock clock;
    clock.steps = steps;
    CopyBits(time, clock.time);
    // The first run stores the scene as the base that replay starts from. On a later run the scene
    // may have been changed in between, so the recorder is given its present state to catch up
    // with.
    if (!recorder_->started()) {
        recorder_->NewBase(scene, clock, record);
    } else {
        recorder_->CatchUp(scene, clock, record);
    }
}

// Uses the recorder without a test, as Seen and End do, so Begin must have run before.
void PyHistory::StepTaken(const Scene& after, bool cool) {
    recorder_->StepTaken(after, cool);
}

void PyHistory::Seen(const Scene& scene) {
    recorder_->Seen(scene);
}

void PyHistory::End(const Scene& scene) {
    recorder_->Flush();
    recorder_->Seen(scene);
}

void PyHistory::Close() {
    if (closed_) {
        return;
    }
    // Set before the writer is closed: if that fails, the error is raised once and a second close
    // does nothing.
    closed_ = true;
    // Without a run there is no writer, and closing only marks the history closed.
    if (writer_) {
        Reporting(path_, [&] { writer_->Close(); });
    }
}

PyHistoryFile::PyHistoryFile(py::handle path) : path_(PathOf(path)) {
    // The whole log is read here, once, and the other methods work on log_ alone. path_ is set in
    // the initializer list because both the read and its error report use it.
    log_ = Reporting(path_, [&] { return history::ReadHistoryFile(path_); });
}

py::tuple PyHistoryFile::Steps() const {
    const std::vector<history::Segment> segments = history::Segments(log_.events);
    // Taking the front and back needs at least one segment. With segments 0 to 100 and 100 to 250
    // the result is (0, 250).
    return py::make_tuple(segments.front().firstStep, segments.back().lastStep);
}

py::list PyHistoryFile::Events() const {
    py::list events;
    for (const history::Event& event : log_.events) {
        py::dict item;
        item["step"] = event.step;
        // get_if gives null unless the body holds that type, so exactly one branch fills the item.
        if (const auto* base = std::get_if<history::BaseEvent>(&event.body)) {
            item["kind"] = "base";
            item["time"] = LongDoubleScalar(base->clock.time);
        } else if (const auto* keyframe = std::get_if<history::KeyframeEvent>(&event.body)) {
            item["kind"] = "keyframe";
            item["time"] = LongDoubleScalar(keyframe->clock.time);
        } else if (const auto* steps = std::get_if<history::StepsEvent>(&event.body)) {
            item["kind"] = "steps";
            item["count"] = steps->count;
            item["cool"] = steps->cool;
        } else if (const auto* parameter = std::get_if<history::ParameterEvent>(&event.body)) {
            item["kind"] = "parameter";
            item["name"] = ScalarParameterNames[static_cast<std::size_t>(parameter->index)];
            item["value"] = LongDoubleScalar(parameter->value);
        } else if (const auto* taon = std::get_if<history::TaonEvent>(&event.body)) {
            const TaonMotion& m = taon->motion;
            item["kind"] = "taon";
            item["slot"] = taon->slot;
            item["present"] = taon->present != 0;
            item["position"] =
                py::make_tuple(LongDoubleScalar(m.x), LongDoubleScalar(m.y), LongDoubleScalar(m.z));
            // The order is v, u, w, the same V, U, W as in the scene's velocities array, and not
            // alphabetical.
            item["velocity"] =
                py::make_tuple(LongDoubleScalar(m.v), LongDoubleScalar(m.u), LongDoubleScalar(m.w));
        } else {
            // Takes whatever the tests above did not match, so a new kind of event needs a branch
            // of its own before this one, or it would be listed under this name.
            item["kind"] = "zero_velocities";
        }
        events.append(item);
    }
    return events;
}

PyScene PyHistoryFile::SceneAt(py::handle step, py::handle threads) const {
    // The lower limit is the smallest long long, so negative steps pass this reading and it is
    // left to the replayer to judge whether the step is recorded.
    const long long at = WholeNumber(step, "step", std::numeric_limits<long long>::min());
    const int workers = ThreadsOf(threads);
    history::ReplayedState state = Reporting(path_, [&] {
        // The arguments were read above because they are Python objects; from here the replay runs
        // without the interpreter lock, and other Python threads can go on. The lock is back
        // before SceneOf makes the scene.
        py::gil_scoped_release released;
        StepEngine engine(workers);
        return history::Replayer(log_, engine, path_).AtStep(at);
    });
    return SceneOf(state.record, state.clock);
}

// Builds the scenes straight from the stored records, without replaying steps. The base counts as
// a keyframe here, and the order is that of the log.
py::list PyHistoryFile::Keyframes() const {
    py::list scenes;
    for (const history::Event& event : log_.events) {
        if (const auto* base = std::get_if<history::BaseEvent>(&event.body)) {
            scenes.append(SceneOf(base->record, base->clock));
        } else if (const auto* keyframe = std::get_if<history::KeyframeEvent>(&event.body)) {
            scenes.append(SceneOf(keyframe->record, keyframe->clock));
        }
    }
    return scenes;
}

// Success returns None to Python and a failure arrives as an exception through Reporting. As in
// SceneAt, threads is read before the lock is released.
void PyHistoryFile::Check(py::handle threads) const {
    const int workers = ThreadsOf(threads);
    Reporting(path_, [&] {
        py::gil_scoped_release released;
        StepEngine engine(workers);
        history::Replayer(log_, engine, path_).CheckAll();
    });
}

}  // namespace kelvarin::bindings
