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

}  // namespace kelvarin::xmath
