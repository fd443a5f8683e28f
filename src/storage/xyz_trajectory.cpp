#include "storage/xyz_trajectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/errors.h"
#include "storage/file_io.h"
#include "storage/whole_write.h"
#include "text/number_text.h"

namespace kelvarin::storage {

namespace {

// 21 significant digits tell every 80-bit value apart. to_chars ignores the locale, so the
// decimal point is always '.'.
constexpr int FractionDigits = 20;

void AppendNumber(std::string& text, Extended value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, FractionDigits);
    text.append(buffer, result.ptr);
}

std::vector<int> PresentSlots(const Scene& s) {
    std::vector<int> slots;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.IsPresent(i)) {
            slots.push_back(i);
        }
    }
    return slots;
}

std::string FrameText(const Scene& s, const std::vector<int>& slots, long long step,
                      Extended time) {
    std::string text = std::to_string(slots.size());
    text += "\n";
    text += XyzProperties;
    text += " Step=";
    text += std::to_string(step);
    // The shortest text that reads back as the very value: a sum of time steps that is the
    // extended 0.0015 reads 0.0015, and one a bit off it has the digits that tell it apart.
    text += " Time=";
    text += text::FormatExact(time);
    text += '\n';
    for (const int i : slots) {
        // Readers that know only element symbols (ASE) refuse anything else as species; X, the
        // dummy atom of unit mass, claims no chemistry. The group has a column of its own.
        // The velocity twice: as vel, which OVITO and VMD take for velocities, and as momenta,
        // which ASE divides by the masses (X weighs 1) for get_velocities().
        text += 'X';
        for (const Extended value :
             {s.X[i], s.Y[i], s.Z[i], s.V[i], s.U[i], s.W[i], s.V[i], s.U[i], s.W[i]}) {
            text += ' ';
            AppendNumber(text, value);
        }
        text += ' ';
        text += std::to_string(GroupOf(i));
        text += ' ';
        text += std::to_string(i);
        text += '\n';
    }
    return text;
}

}  // namespace

std::string TrajectoryFileName(const std::string& basePath, int n) {
    if (n <= 1) {
        return basePath;
    }
    std::filesystem::path path(basePath);
    const std::filesystem::path name = path.filename();
    path.replace_filename(name.stem().string() + "-" + std::to_string(n) +
                          name.extension().string());
    return path.string();
}

XyzTrajectoryWriter::XyzTrajectoryWriter(std::string basePath) : basePath_(std::move(basePath)) {
    OpenFile(TrajectoryFileName(basePath_, 1));
}

XyzTrajectoryWriter::~XyzTrajectoryWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void XyzTrajectoryWriter::OpenFile(const std::string& path) {
    if (path.empty()) {
        throw FileErrorFor(ENOENT);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw FileErrorFor(errno);
    }
    // Only a file that opened replaces the current one.
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    files_.push_back(path);
    bytesWritten_ = 0;
    framesInFile_ = 0;
    slotsInFile_.clear();
}

void XyzTrajectoryWriter::WriteFrame(const Scene& state, long long step, Extended time) {
    std::vector<int> slots = PresentSlots(state);
    if (framesInFile_ > 0 && slots != slotsInFile_) {
        OpenFile(TrajectoryFileName(basePath_, static_cast<int>(files_.size()) + 1));
    }

    // The whole frame goes out in one go, straight to the system: nothing waits in a buffer.
    const std::string text = FrameText(state, slots, step, time);
    // A partial frame would break the file for every reader: a failed write cuts it off again.
    WriteWholeOrCut(fd_, text.data(), text.size(), static_cast<off_t>(bytesWritten_));
    bytesWritten_ += static_cast<long long>(text.size());
    ++framesInFile_;
    slotsInFile_ = std::move(slots);
}

}  // namespace kelvarin::storage
