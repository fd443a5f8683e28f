#pragma once

// The batches' first stages for each instruction set, each in a file of its own compiled for it,
// so that the library still runs on any x86-64 processor: correctly_rounded.cpp calls one only
// where the processor has its instructions.

namespace kelvarin::xmath::paths {

/// The first stage of e^x or ln x on x[0..n): stores the results it decides and returns them as
/// bits (bit l for lane l). n is at most 4 times the path's width (kMaxVectors vectors side by
/// side); lanes past n are neither read nor written. The rounding mode must be nearest; the
/// status flags may be left changed.
using Lanes = unsigned (*)(const long double* x, long double* result, int n);

inline constexpr int kMaxVectors = 4;

inline constexpr int kAvx2Width = 4;
unsigned ExpLanesAvx2(const long double* x, long double* result, int n);
unsigned LnLanesAvx2(const long double* x, long double* result, int n);

inline constexpr int kAvx512Width = 8;
unsigned ExpLanesAvx512(const long double* x, long double* result, int n);
unsigned LnLanesAvx512(const long double* x, long double* result, int n);

}  // namespace kelvarin::xmath::paths
