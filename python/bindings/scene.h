// A scene for Python: the core's scene, the record it came from (whose reserved bytes a save
// keeps, as the runner does), its own step count and time, and an engine kept between calls.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/extended.h"
#include "engine/scene.h"
#include "engine/step_engine.h"
#include "storage/scene_record.h"

namespace kelvarin::bindings {

namespace py = pybind11;

class PyHistory;
class PyRecorder;

/// What a call of step or run asks for besides its steps.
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
    PyHistory* history = nullptr;  // the exact history, over calls
    py::object callback;
    std::optional<Extended> escape;
    std::optional<Extended> maxDrift;
};

class PyScene {
  public:
    PyScene() { record_.fill(0); }

    // Files and records (scene_files.cpp).
    static PyScene Load(py::handle name);
    static PyScene FromRecord(const py::bytes& data);
    void Save(py::handle name);
    py::object File() const;
    py::bytes RecordBytes();
    std::string Sha256();
    py::tuple State();
    static PyScene FromState(const py::tuple& state);

    // The numbers and the taons (scene.cpp).
    py::object Dt();
    void SetDt(py::handle value);
    py::object Parameter(const std::string& name);
    void SetParameter(const std::string& name, py::handle value);
    py::array_t<long double> Params();
    void SetParams(py::handle value);
    py::array_t<bool> Present();
    void SetPresent(py::handle value);
    py::array_t<long double> Motion(bool velocities);
    void SetMotion(py::handle value, bool velocities);
    py::dict ComputeDiagnostics();

    /// Counts the changes of the scene's taons and parameters: an array fetched at one count
    /// refuses writes at another, rather than put back what it holds.
    unsigned long long Revision() const { return *revision_; }
    long long StepCount() const { return stepCount_; }
    void SetStepCount(py::handle value);
    py::object Time();
    void SetTime(py::handle value);

    /// Takes the other scene's state, its file and its count: how a Python subclass's
    /// constructors (load, from_record_bytes, copy) fill an instance of their own class.
    void AssignFrom(PyScene& other);
    /// Equal scenes have the same record, bit for bit, and the same step count and time.
    bool Equals(PyScene& other);
    std::string Repr();

    // Steps (scene_run.cpp).
    void Step(py::handle steps, bool cool, py::handle threads, py::handle xyzName, py::handle every,
              py::handle energyName, py::handle trajectory, py::handle series, py::handle video,
              py::handle history);
    /// (steps done, why the run stopped, whether the scene is finite).
    py::tuple Run(py::handle steps, py::handle every, py::object callback, py::handle escape,
                  py::handle maxDrift, bool cool, py::handle threads, py::handle trajectory,
                  py::handle series, py::handle video, py::handle history);

    // Pictures (scene_pictures.cpp): the scene as the window's view shows it.
    py::array_t<std::uint8_t> Render(py::handle width, py::handle height, py::handle view);
    py::bytes RenderPng(py::handle width, py::handle height, py::handle view);

  private:
    /// While a step runs without the interpreter lock, no other thread may touch the scene.
    class Idle {
      public:
        explicit Idle(PyScene& scene);
        ~Idle() { busy_ = false; }
        Idle(const Idle&) = delete;
        Idle& operator=(const Idle&) = delete;

      private:
        std::atomic<bool>& busy_;
    };

    void Changed() { ++*revision_; }
    static RunRequest RequestOf(py::handle steps, bool cool, py::handle threads,
                                py::handle trajectory, py::handle series, py::handle video,
                                py::handle history);
    py::tuple Advance(const RunRequest& request);
    bool WarnIfNotFinite();
    static void RefuseIfNoSceneFile(const std::string& path);
    static std::string OwnFile(const std::string& path);
    static std::size_t IndexOf(const std::string& name);

    Scene state_;
    storage::SceneRecord record_{};
    // The file the scene was loaded from or last saved to; none for one made from bytes.
    std::optional<std::string> file_;
    std::unique_ptr<StepEngine> engine_;
    int engineThreads_ = -1;
    long long stepCount_ = 0;
    Extended time_ = 0.0L;
    std::unique_ptr<std::atomic<bool>> busy_ = std::make_unique<std::atomic<bool>>(false);
    std::unique_ptr<std::atomic<unsigned long long>> revision_ =
        std::make_unique<std::atomic<unsigned long long>>(0);
};

}  // namespace kelvarin::bindings
