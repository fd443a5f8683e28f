// The exact history for Python: a recorder passed to step and run over several calls, and a
// history read back.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/extended.h"
#include "engine/scene.h"
#include "history/history_events.h"
#include "storage/scene_record.h"

namespace kelvarin::history {
class HistoryFileWriter;
class Recorder;
}  // namespace kelvarin::history

namespace kelvarin::bindings {

namespace py = pybind11;

class PyScene;

/// The threads= of step, run and a history's replays: 0 (the engine's own choice) for None,
/// else a whole number from 1 to 64. Raises naming threads.
int ThreadsOf(py::handle threads);

/// A history recorded over calls of step and run. The file is made at the first call, after
/// the call's check of its outputs. Each call first records what changed in the scene since the
/// last one (setters and arrays, bit for bit; a step count or time set by hand, or another
/// scene's clock, starts a new base), then its steps.
class PyHistory {
  public:
    PyHistory(py::handle path, py::handle keyframeEvery);
    ~PyHistory();
    PyHistory(const PyHistory&) = delete;
    PyHistory& operator=(const PyHistory&) = delete;

    const std::string& path() const { return path_; }
    long long keyframeEvery() const { return keyframeEvery_; }
    bool closed() const { return closed_; }
    /// The step count the history has reached; None before the first call.
    py::object LastStep() const;

    void RefuseIfClosed() const;

    /// Before a call's first step. Throws FileErrorIn naming the file.
    void Begin(const Scene& scene, long long steps, const Extended& time,
               const storage::SceneRecord& record);
    /// After each step; runs without the interpreter lock. Throws FileErrorIn.
    void StepTaken(const Scene& after, bool cool);
    /// Before a callback between a call's steps: what it changes is caught up by the next Begin.
    void Seen(const Scene& scene);
    /// After a call's last step, also one that failed. Throws FileErrorIn.
    void End(const Scene& scene);

    void Close();

  private:
    std::string path_;
    long long keyframeEvery_;
    bool closed_ = false;
    std::unique_ptr<history::HistoryFileWriter> writer_;
    std::unique_ptr<history::Recorder> recorder_;
};

/// A history file read whole: its steps, its events in words and numbers, and the exact scene
/// at any step.
class PyHistoryFile {
  public:
    explicit PyHistoryFile(py::handle path);

    const std::string& path() const { return path_; }
    std::string Build() const { return log_.build; }
    /// (first, last): the steps the history holds, from its first base to its end.
    py::tuple Steps() const;
    /// Each event as a dict: step, kind and the kind's numbers.
    py::list Events() const;
    /// The scene at the step (the last segment holding it), its step count and time set.
    PyScene SceneAt(py::handle step, py::handle threads) const;
    /// The scenes of every base and keyframe, in order.
    py::list Keyframes() const;
    /// Replays the whole history against every keyframe.
    void Check(py::handle threads) const;

  private:
    std::string path_;
    history::EventLog log_;
};

}  // namespace kelvarin::bindings
