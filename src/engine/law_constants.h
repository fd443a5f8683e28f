#pragma once

// The numbers of the interaction law, each written once: the literal law, the step's fast
// bracket and the diagnostics' pair potential all take them from here. Each is the extended
// value nearest to the decimal written.

#include "engine/extended.h"

namespace kelvarin::law {

/// Numerator of every length constant: k = 1.029 / P.
inline constexpr Extended LengthNumerator = 1.029L;

/// The core term's scale: s = (r / (kB × CoreDivisor)) × CoreScale.
inline constexpr Extended CoreDivisor = 4.0L;
inline constexpr Extended CoreScale = 4.725L;
/// Its factor and its powers: s^(−s^19) × ((Ln s × 19 + 1) × (s^18 × −9.45)).
inline constexpr Extended CoreFactor = -9.45L;
inline constexpr Extended CorePower = 19.0L;
inline constexpr Extended CoreInnerPower = 18.0L;

/// A length term at x = k r: H = 2.5 − x^20, E = x^(((0.1 × k) × r)^−1 × H),
/// Q = (1 − Ln x) × (H × (r^−2 × (0.1 × k)^−1)) − Ln x × (x^18 × (k × 200)).
inline constexpr Extended HeightBase = 2.5L;
inline constexpr Extended HeightPower = 20.0L;
inline constexpr Extended TenthFactor = 0.1L;
inline constexpr Extended RightTermPower = 18.0L;
inline constexpr Extended RightTermFactor = 200.0L;

/// The exponents of the reciprocals the law takes as powers: Power(y, −1) and Power(r, −2).
inline constexpr Extended Reciprocal = -1.0L;
inline constexpr Extended ReciprocalSquare = -2.0L;

/// The pair potential whose negative gradient the law is: Φ = A × (8 kB W − Σ U) with
/// W = s^(−s^19) and U = x^((10 / x) × (2.5 − x^20)); 10 / x is the law's ((0.1 × k) × r)^−1.
inline constexpr Extended PotentialCoreFactor = 8.0L;
inline constexpr Extended PotentialTenfold = 10.0L;

}  // namespace kelvarin::law
