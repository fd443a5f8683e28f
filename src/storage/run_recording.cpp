#include "storage/run_recording.h"

#include "engine/diagnostics.h"
#include "engine/errors.h"

namespace kelvarin::storage {

namespace {

// Runs `write`, naming the file a file error it throws belongs to.
template <typename Write>
void Writing(const std::string& file, Write write) {
    try {
        write();
    } catch (const FileErrorIn&) {
        throw;
    } catch (const FileError& error) {
        throw FileErrorIn(file, error.what());
    }
}

}  // namespace

RunRecording::RunRecording(const std::string& energyFile, const std::string& xyzFile,
                           long long every)
    : every_(every), energyFile_(energyFile) {
    if (!energyFile.empty()) {
        Writing(energyFile, [&] { energy_.emplace(energyFile); });
    }
    if (!xyzFile.empty()) {
        Writing(xyzFile, [&] { xyz_.emplace(xyzFile); });
    }
}

void RunRecording::Record(long long step, const Scene& scene) {
    if (step % every_ != 0) {
        return;
    }
    if (energy_) {
        Writing(energyFile_, [&] { energy_->Write(step, ComputeDiagnostics(scene)); });
    }
    if (xyz_) {
        // A run keeps its taons, so the trajectory never moves on to a second file here.
        Writing(xyz_->Files().back(),
                [&] { xyz_->WriteFrame(scene, step, static_cast<Extended>(step) * scene.DT); });
    }
}

}  // namespace kelvarin::storage
