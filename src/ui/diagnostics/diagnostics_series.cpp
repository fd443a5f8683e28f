/*
 * Keeps samples in strictly rising step order by appending, overwriting the last or starting over,
 * and measures energy changes from a reference total that can move to a later sample without
 * dropping earlier ones.
 */
#include "ui/diagnostics/diagnostics_series.h"

#include "storage/diagnostics_csv.h"

namespace kelvarin::ui {

void DiagnosticsSeries::Record(int step, const Diagnostics& figures) {
    if (!samples_.empty() && step < samples_.back().step) {
        // This empties the reference too, so the sample appended below becomes it: after steps 10
        // and 20, step 5 stands alone.
        Clear();
    }
    if (!samples_.empty() && step == samples_.back().step) {
        samples_.back().figures = figures;
        if (referenceStep_ == step) {
            // The reference total is a copy, so without this the reference sample would show a
            // change from itself.
            referenceTotal_ = figures.total;
        }
        return;
    }
    samples_.push_back({step, figures});
    if (!referenceStep_) {
        TakeLastAsReference();
    }
}

void DiagnosticsSeries::TakeLastAsReference() {
    if (!samples_.empty()) {
        referenceStep_ = samples_.back().step;
        referenceTotal_ = samples_.back().figures.total;
    }
}

void DiagnosticsSeries::Clear() {
    samples_.clear();
    referenceStep_.reset();
    referenceTotal_ = 0;
}

std::optional<Extended> DiagnosticsSeries::EnergyChange() const {
    if (samples_.empty() || !referenceStep_) {
        return std::nullopt;
    }
    return samples_.back().figures.total - referenceTotal_;
}

std::optional<Extended> DiagnosticsSeries::RelativeEnergyChange() const {
    const std::optional<Extended> change = EnergyChange();
    if (!change || referenceTotal_ == 0) {
        return std::nullopt;
    }
    // Dividing by the magnitude keeps the change's sign: from -8 to -6 gives 2 / 8 = 0.25, a rise.
    return *change / (referenceTotal_ < 0 ? -referenceTotal_ : referenceTotal_);
}

std::string DiagnosticsSeries::CsvText() const {
    std::string text = storage::DiagnosticsCsvHeader() + '\n';
    for (const DiagnosticsSample& sample : samples_) {
        text += storage::DiagnosticsCsvLine(sample.step, sample.figures);
        text += '\n';
    }
    return text;
}

}  // namespace kelvarin::ui
