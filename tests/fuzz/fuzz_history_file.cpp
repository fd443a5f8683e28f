// libFuzzer target: see fuzz_entries.h.

#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

// A PropertyViolation is not caught here, so libFuzzer stops and reports a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvarin::fuzz::HistoryFileInput(data, size);
    return 0;
}
