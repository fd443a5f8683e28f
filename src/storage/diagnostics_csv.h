#pragma once

#include <cstdio>
#include <string>

#include "engine/diagnostics.h"

namespace kelvarin::storage {

/// The header line of a diagnostics series, without its line end.
std::string DiagnosticsCsvHeader();

/// One record: the step, then the nine figures with 18 significant digits and '.' as the
/// decimal point whatever the locale; no line end.
std::string DiagnosticsCsvLine(long long step, const Diagnostics& d);

/// A diagnostics series written record by record as a run goes on.
class DiagnosticsCsvWriter {
  public:
    /// Creates (or replaces) the file and writes the header. Throws FileError.
    explicit DiagnosticsCsvWriter(const std::string& path);
    ~DiagnosticsCsvWriter();
    DiagnosticsCsvWriter(const DiagnosticsCsvWriter&) = delete;
    DiagnosticsCsvWriter& operator=(const DiagnosticsCsvWriter&) = delete;

    /// Appends one record and hands it to the system. Throws FileError.
    void Write(long long step, const Diagnostics& d);

  private:
    void WriteLine(const std::string& line);

    std::FILE* file_ = nullptr;
};

}  // namespace kelvarin::storage
