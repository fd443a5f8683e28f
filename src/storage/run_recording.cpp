/*
 * Advances a scene step by step and records its states on the way. RecordedRun calls its recorders
 * in the order they were added, for step 0 and then after each step, and keeps its progress so
 * that a paused run can go on. RunRecording writes the steps that are due to an energy file, an
 * XYZ output, both or neither. File errors gain the file's name, floating-point errors the step.
 */
#include "storage/run_recording.h"

#include "engine/diagnostics.h"
#include "engine/errors.h"

namespace kelvarin::storage {

namespace {

// Runs `write`, naming the file a file error it throws belongs to.
template <typename Write>
void Writing(const std::string& file, Write write) {
    try {
        // An error that already names its file passes unchanged; its handler comes first so the
        // next cannot wrap it again.
        write();
    } catch (const FileErrorIn&) {
        throw;
    } catch (const FileError& error) {
        throw FileErrorIn(file, error);
    }
}

}  // namespace

RunRecording::RunRecording(const std::string& energyFile, const std::string& xyzFile,
                           long long every, long long firstStep)
    : every_(every), firstStep_(firstStep), energyFile_(energyFile) {
    // An empty name leaves the writer unset, which Record and Files take as "not wanted".
    if (!energyFile.empty()) {
        Writing(energyFile, [&] { energy_.emplace(energyFile); });
    }
    if (!xyzFile.empty()) {
        Writing(xyzFile, [&] { xyz_.emplace(xyzFile); });
    }
}

void RunRecording::Record(long long step, const Scene& scene, const Extended& time) {
    // Counted from the first step: with firstStep_ 5 and every_ 10, steps 5, 15 and 25 are due.
    // every_ is a divisor and must not be 0.
    if ((step - firstStep_) % every_ != 0) {
        return;
    }
    if (energy_) {
        Writing(energyFile_, [&] { energy_->Write(step, ComputeDiagnostics(scene)); });
    }
    if (xyz_) {
        Writing(xyz_->Files().back(), [&] { xyz_->WriteFrame(scene, step, time); });
    }
}

std::vector<std::string> RunRecording::Files() const {
    std::vector<std::string> files;
    if (energy_) {
        files.push_back(energyFile_);
    }
    if (xyz_) {
        files.insert(files.end(), xyz_->Files().begin(), xyz_->Files().end());
    }
    return files;
}

RecordedRun::RecordedRun(StepEngine& engine, Scene& scene, Extended coolFactor, long long steps)
    : engine_(engine), scene_(scene), coolFactor_(coolFactor), steps_(steps) {}

void RecordedRun::AddRecorder(Recorder recorder) {
    recorders_.push_back(std::move(recorder));
}

void RecordedRun::AfterEachStep(std::function<void()> afterStep) {
    afterStep_ = std::move(afterStep);
}

void RecordedRun::RecordAll(long long step) {
    try {
        // A recorder that throws keeps the later ones from seeing this step.
        for (const Recorder& record : recorders_) {
            record(step);
        }
    } catch (const StepFailed&) {
        throw;
    } catch (const FloatingPointError& error) {
        throw StepFailed(step, error.what());
    }
}

bool RecordedRun::Continue(const std::function<bool(long long done)>& pauseAfter) {
    if (!started_) {
        // Set before recording, so the starting state is not recorded twice, even when a recorder
        // throws and Continue is called again.
        started_ = true;
        RecordAll(0);
    }
    while (done_ < steps_) {
        const long long step = done_ + 1;
        try {
            engine_.AdvanceStep(scene_, coolFactor_);
        } catch (const FloatingPointError& error) {
            throw StepFailed(step, error.what());
        }
        // Counted only once the engine has succeeded, but before the hook and the recorders run:
        // an error from those leaves the step done.
        done_ = step;
        if (afterStep_) {
            afterStep_();
        }
        RecordAll(step);
        // Asked after the last step too: pausing there returns false, and the next call returns
        // true without advancing.
        if (pauseAfter && pauseAfter(done_)) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvarin::storage
