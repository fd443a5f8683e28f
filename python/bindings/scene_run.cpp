// The one loop of step and run: the steps, the recordings, the checks, the callback and Ctrl-C.
#include "scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/diagnostics.h"
#include "engine/errors.h"
#include "engine/periodic_check.h"
#include "engine/time_step.h"
#include "history.h"
#include "numbers.h"
#include "python_errors.h"
#include "recorders.h"
#include "storage/output_check.h"
#include "storage/run_recording.h"
#include "text/number_text.h"
#include "video.h"

namespace kelvarin::bindings {

namespace {

// The farthest present taon's distance from their mean position, squared; 0 with none.
Extended FarthestFromCentreSquared(const Scene& s) {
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

// Ctrl-C reaches a long run within this time.
constexpr auto SignalPeriod = std::chrono::milliseconds(20);

template <typename Recorder>
PyRecorder* RecorderOf(py::handle value, const char* what, const char* kind) {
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

}  // namespace

void PyScene::Step(py::handle steps, bool cool, py::handle threads, py::handle xyzName,
                   py::handle every, py::handle energyName, py::handle trajectory,
                   py::handle series, py::handle video, py::handle history) {
    RunRequest request = RequestOf(steps, cool, threads, trajectory, series, video, history);
    request.recordEvery = WholeNumber(every, "every", 1);
    if (!xyzName.is_none()) {
        request.xyz = PathOf(xyzName);
    }
    if (!energyName.is_none()) {
        request.energy = PathOf(energyName);
    }
    Advance(request);
}

py::tuple PyScene::Run(py::handle steps, py::handle every, py::object callback, py::handle escape,
                       py::handle maxDrift, bool cool, py::handle threads, py::handle trajectory,
                       py::handle series, py::handle video, py::handle history) {
    RunRequest request = RequestOf(steps, cool, threads, trajectory, series, video, history);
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

// What step and run both take: the steps, cooling, threads and the recorders over calls.
RunRequest PyScene::RequestOf(py::handle steps, bool cool, py::handle threads,
                              py::handle trajectory, py::handle series, py::handle video,
                              py::handle history) {
    RunRequest request;
    request.steps = WholeNumber(steps, "n", 0);
    request.cool = cool;
    if (!threads.is_none()) {
        request.threads = ThreadsOf(threads);
    }
    request.trajectory = RecorderOf<PyTrajectory>(trajectory, "trajectory", "Trajectory");
    request.series = RecorderOf<PyEnergySeries>(series, "energy_series", "EnergySeries");
    request.video = RecorderOf<PyVideo>(video, "video", "Video");
    if (!history.is_none()) {
        if (!py::isinstance<PyHistory>(history)) {
            throw py::type_error("history must be a kelvarin.History, not " +
                                 py::str(py::type::of(history)).cast<std::string>());
        }
        request.history = history.cast<PyHistory*>();
        request.history->RefuseIfClosed();
    }
    return request;
}

// The one loop of step and run: steps with the interpreter lock released, the recordings
// on the way, the checks and the callback every `every` steps, and a look for Ctrl-C every
// SignalPeriod. A step that fails leaves the scene as it was before it; so does Ctrl-C,
// between two steps. Returns (steps done, why the run stopped, whether the scene is finite).
py::tuple PyScene::Advance(const RunRequest& request) {
    if (request.steps < 0) {
        throw py::value_error("n must be 0 or more (got " + std::to_string(request.steps) + ")");
    }
    if (request.every < 1 || request.recordEvery < 1) {
        throw py::value_error("every must be 1 or more (got " +
                              std::to_string(std::min(request.every, request.recordEvery)) + ")");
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
    if (request.history) {
        outputs.push_back({"history=", request.history->path()});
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
    // The history takes the scene as it is now, the changes since the last call first; it ends
    // the call's steps however the call ends.
    struct HistoryCall {
        PyHistory* history;
        const Scene& scene;
        bool ended = false;
        void End() {
            ended = true;
            history->End(scene);
        }
        ~HistoryCall() {
            if (!ended) {
                try {
                    history->End(scene);
                } catch (const kelvarin::FileErrorIn&) {
                    // The error that ends the call is the one raised; a writer that failed
                    // refuses the next call's events too.
                }
            }
        }
    };
    std::optional<HistoryCall> historyCall;
    if (request.history) {
        try {
            request.history->Begin(state_, stepCount_, time_, record_);
        } catch (const kelvarin::FileErrorIn& error) {
            RaiseFileError(error, error.file());
        }
        historyCall.emplace(HistoryCall{request.history, state_});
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
                if (std::fabs(total - *startEnergy) > *request.maxDrift * std::fabs(*startEnergy)) {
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
                    if (request.history) {
                        request.history->StepTaken(state_, request.cool);
                    }
                });
                run->AddRecorder([&](long long step) {
                    recording->Record(step, state_, static_cast<Extended>(step) * state_.DT);
                });
                // The recordings over calls go by the scene's own count and time.
                for (PyRecorder* recorder : {request.trajectory, request.video, request.series}) {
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

    // The callback may change the scene: the history records its changes at this step, also
    // those of a callback that raises.
    const auto callBack = [&]() -> py::object {
        if (!request.history) {
            return request.callback(py::cast(this));
        }
        request.history->Seen(state_);
        const auto catchUp = [&] { request.history->Begin(state_, stepCount_, time_, record_); };
        py::object answer;
        try {
            answer = request.callback(py::cast(this));
        } catch (...) {
            try {
                catchUp();
            } catch (const kelvarin::FileErrorIn&) {
                // The callback's error is the one raised.
            }
            throw;
        }
        try {
            catchUp();
        } catch (const kelvarin::FileErrorIn& error) {
            RaiseFileError(error, error.file());
        }
        return answer;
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
            const py::object answer = callBack();
            if (AsksToStop(answer)) {
                reason = "callback";
                break;
            }
        }
        over = stretch();
    }
    if (historyCall) {
        try {
            historyCall->End();
        } catch (const kelvarin::FileErrorIn& error) {
            RaiseFileError(error, error.file());
        }
    }
    const long long done = run ? run->done() : 0LL;
    const bool finite = done == 0 || WarnIfNotFinite();
    return py::make_tuple(done, reason, finite);
}

// NaN or an infinity in the law's inputs runs on without a floating-point error, spoiling
// every later step: a step that leaves one in a present taon says so, as numpy warns of an
// invalid value. Returns whether the scene is finite.
bool PyScene::WarnIfNotFinite() {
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

}  // namespace kelvarin::bindings
