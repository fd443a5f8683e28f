#pragma once

// What a batch run records on its way: the diagnostics series and the trajectory, first the
// state before the first step, then every K-th step. The runner and the Python module share it.

#include <optional>
#include <string>

#include "engine/scene.h"
#include "storage/diagnostics_csv.h"
#include "storage/xyz_trajectory.h"

namespace kelvarin::storage {

class RunRecording {
  public:
    /// Creates the files named (an empty name records nothing of that kind). Throws FileErrorIn.
    RunRecording(const std::string& energyFile, const std::string& xyzFile, long long every);

    /// Records the state after `step` steps when the step is due. Throws FileErrorIn.
    void Record(long long step, const Scene& scene);

  private:
    long long every_;
    std::string energyFile_;
    std::optional<DiagnosticsCsvWriter> energy_;
    std::optional<XyzTrajectoryWriter> xyz_;
};

}  // namespace kelvarin::storage
