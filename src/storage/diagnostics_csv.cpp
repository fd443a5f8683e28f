/*
 * Formats diagnostics as comma-separated text and streams it to a file held open for the writer's
 * lifetime. The constructor writes the header, and records then pass through the same line writer.
 * It flushes after each line, so finished rows do not wait in the program's buffer.
 */
#include "storage/diagnostics_csv.h"

#include <cerrno>
#include <charconv>

#include "engine/errors.h"
#include "storage/file_io.h"

namespace kelvarin::storage {

namespace {

// 18 significant digits; to_chars ignores the locale.
std::string Number(Extended value) {
    char buffer[64];
    // Precision 17 counts digits after the point; the one before it makes 18. to_chars adds no
    // closing NUL, so result.ptr marks the end.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string DiagnosticsCsvHeader() {
    return "step,kinetic,potential,total,momentum_x,momentum_y,momentum_z,center_x,center_y,"
           "center_z";
}

std::string DiagnosticsCsvLine(long long step, const Diagnostics& d) {
    std::string line = std::to_string(step);
    // This order must match the header's columns.
    for (Extended value : {d.kinetic, d.potential, d.total, d.momentumX, d.momentumY, d.momentumZ,
                           d.centerX, d.centerY, d.centerZ}) {
        line += ',';
        line += Number(value);
    }
    return line;
}

DiagnosticsCsvWriter::DiagnosticsCsvWriter(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        throw FileErrorFor(errno);
    }
    WriteLine(DiagnosticsCsvHeader());
}

DiagnosticsCsvWriter::~DiagnosticsCsvWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void DiagnosticsCsvWriter::Write(long long step, const Diagnostics& d) {
    WriteLine(DiagnosticsCsvLine(step, d));
}

void DiagnosticsCsvWriter::WriteLine(const std::string& line) {
    // Cleared first so an older error is not reported; EIO stands in when a failed call sets no
    // number.
    errno = 0;
    if (std::fputs(line.c_str(), file_) == EOF || std::fputc('\n', file_) == EOF ||
        std::fflush(file_) != 0) {
        throw FileErrorFor(errno != 0 ? errno : EIO);
    }
}

}  // namespace kelvarin::storage
