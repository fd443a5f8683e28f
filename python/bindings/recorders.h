// Recordings that go on over several calls of step and run: a trajectory and an energy series.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/extended.h"
#include "engine/scene.h"
#include "storage/diagnostics_csv.h"
#include "storage/xyz_trajectory.h"

namespace kelvarin::bindings {

namespace py = pybind11;

/// One file, the scene's own step count and time carrying on. The file is made at the first
/// record, after the call's check of its outputs, so a recording refused there has not cut
/// short any file.
class PyRecorder {
  public:
    PyRecorder(py::handle path, py::handle every, const char* kind);
    virtual ~PyRecorder() = default;
    PyRecorder(const PyRecorder&) = delete;
    PyRecorder& operator=(const PyRecorder&) = delete;

    const std::string& path() const { return path_; }
    long long every() const { return every_; }
    bool closed() const { return closed_; }
    /// The step last recorded, None before the first.
    py::object LastStep() const;

    void RefuseIfClosed() const;

    /// Refuses a scene whose step count is before the last one recorded (a scene reloaded, or
    /// another one): its frames would run backwards in the file. The step last recorded itself
    /// is that frame already, as when a run goes on in another call.
    void RefuseIfBefore(long long step) const;

    /// Records the state at the scene's step count when due and not recorded yet. Throws
    /// FileErrorIn naming the file, FloatingPointError from figures that cannot be computed,
    /// ValueError for a step before the last one recorded.
    void Record(long long step, Extended time, const Scene& scene);

    void Close();

  protected:
    virtual void Write(long long step, Extended time, const Scene& scene) = 0;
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
    PyTrajectory(py::handle path, py::handle every);

    /// Every file written so far, in order (none before the first frame).
    const std::vector<std::string>& Files() const { return files_; }

  protected:
    void Write(long long step, Extended time, const Scene& scene) override;
    void Finish() override { writer_.reset(); }
    std::string CurrentFile() const override { return files_.empty() ? path_ : files_.back(); }

  private:
    std::optional<storage::XyzTrajectoryWriter> writer_;
    std::vector<std::string> files_;
};

class PyEnergySeries : public PyRecorder {
  public:
    PyEnergySeries(py::handle path, py::handle every);

  protected:
    void Write(long long step, Extended time, const Scene& scene) override;
    void Finish() override { writer_.reset(); }

  private:
    std::optional<storage::DiagnosticsCsvWriter> writer_;
};

}  // namespace kelvarin::bindings
