#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/diagnostics.h"
#include "engine/extended.h"

namespace kelvarin::ui {

/// The figures of one state, with the step count at which they were taken.
struct DiagnosticsSample {
    int step = 0;
    Diagnostics figures;
};

/// The diagnostics recorded over a scene's steps, one sample per step at most, in step order,
/// and the total energy the run's drift is measured against.
class DiagnosticsSeries {
  public:
    /// Records the figures at `step`. A sample at the last sample's step replaces it, and the
    /// reference too when it is that sample (the state was edited meanwhile); a step below the
    /// last one starts a new series, since a scene was loaded. A new series takes its first
    /// sample as the reference.
    void Record(int step, const Diagnostics& figures);
    /// Makes the last sample the reference: a run starts from it.
    void TakeLastAsReference();
    /// Forgets every sample and the reference.
    void Clear();

    const std::vector<DiagnosticsSample>& Samples() const { return samples_; }
    bool Empty() const { return samples_.empty(); }
    const DiagnosticsSample& Last() const { return samples_.back(); }
    /// The step of the reference sample, if there is one.
    std::optional<int> ReferenceStep() const { return referenceStep_; }
    /// (E − E₀) / |E₀| of the last sample against the reference; nothing without samples or
    /// when E₀ is zero.
    std::optional<Extended> RelativeEnergyChange() const;
    /// E − E₀ of the last sample against the reference; nothing without samples.
    std::optional<Extended> EnergyChange() const;

    /// The series as CSV: the header line, then one line per sample, each ended by '\n'.
    std::string CsvText() const;

  private:
    std::vector<DiagnosticsSample> samples_;
    std::optional<int> referenceStep_;
    Extended referenceTotal_ = 0;
};

}  // namespace kelvarin::ui
