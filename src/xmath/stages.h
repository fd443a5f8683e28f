#pragma once

// The stages of Ln and Exp one at a time, for the tests that check each stage against MPFR and
// show where one hands over to the next.

#include <cstdint>

namespace kelvarin::xmath {

/// The first stage alone: true with the correctly rounded result, false when x is outside its
/// range or its error bound leaves the rounding open.
bool FirstStageLn(long double x, long double& result);
bool FirstStageExp(long double x, long double& result);

/// Ln and Exp without the first stage: special values, the 128-bit stage, then the exact path.
long double SecondStageLn(long double x);
long double SecondStageExp(long double x);

/// Number of finite arguments, in all threads since the start, that the 128-bit stage evaluated.
std::uint64_t SecondStageCalls();

// ---- Paths ------------------------------------------------------------------------------------
// The batches take their first stage several arguments at a time where the processor has the
// instructions: AVX-512 (F, DQ, VL) eight, AVX2 with FMA four, the x86-64 baseline one by one
// but overlapped. Correct rounding makes every path give the same bits. The fastest path the
// processor has is chosen at the first batch unless KELVARIN_XMATH_PATH names one; a name the
// library does not know ends the process with status 2, a path the processor lacks with
// kPathMissingStatus (the test runner's "skipped"), each with a message.

enum class Path { Baseline, Avx2, Avx512 };

inline constexpr int kPathMissingStatus = 77;

/// "baseline", "avx2" or "avx512".
const char* PathName(Path path);

/// Whether this processor (and its operating system) has the path's instructions.
bool PathSupported(Path path);

/// The path the batches take.
Path ActivePath();

/// Makes the batches take `path` from now on, for tools and tests that compare paths in one
/// process; false (and nothing changed) when the processor lacks it. Not while batches run.
bool SetPath(Path path);

/// The active path's first stage alone on x[0..n), n at most VectorWidth(), the most lanes it
/// takes at once (several vectors side by side): the lanes it decides as bits (bit l for lane
/// l), their results stored, the others left untouched. The baseline path has no such stage:
/// width 0.
int VectorWidth();
unsigned VectorFirstStageExp(const long double* x, long double* result, int n);
unsigned VectorFirstStageLn(const long double* x, long double* result, int n);

}  // namespace kelvarin::xmath
