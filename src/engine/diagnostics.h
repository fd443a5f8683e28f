#pragma once

#include "engine/extended.h"
#include "engine/scene.h"

namespace kelvarin {

/// Energies, momentum and centre of mass of the present taons, each taon of unit mass.
struct Diagnostics {
    Extended kinetic = 0;    ///< ½ Σ (V² + U² + W²)
    Extended potential = 0;  ///< Σ over unordered pairs of the pair potential
    Extended total = 0;      ///< kinetic + potential
    Extended momentumX = 0, momentumY = 0, momentumZ = 0;  ///< Σ V, Σ U, Σ W
    /// Mean position of the present taons; (0, 0, 0) when no taon is present.
    Extended centerX = 0, centerY = 0, centerZ = 0;
    int presentCount = 0;
};

/// The pair potential whose negative gradient is the pair force of the interaction law, for a
/// source group with parameters p at distance r:
///   Φ(r) = A × (8 kB W(r) − (U_B(r) + U_C(r) + U_D(r) + U_F(r) + U_G(r))),
///   W(r) = s^(−s^19) with s = 4.725 r / (4 kB),  U(r) = x^((10 / x)(2.5 − x^20)) with x = k r,
/// where k = 1.029 / P for each length parameter P. Throws FloatingPointError (r = 0 divides
/// by zero, a zero length parameter too, a negative one is invalid); leaves the caller's
/// floating-point flags as they were.
Extended PairPotential(Extended r, const GroupParameters& p);

/// Diagnostics of the current positions and velocities. A pair of taons whose groups have
/// different parameters gets the mean of the two groups' pair potentials: the law takes the
/// source's parameters, so each taon feels the other through a different potential. Throws
/// FloatingPointError; leaves the caller's floating-point flags as they were.
Diagnostics ComputeDiagnostics(const Scene& state);

}  // namespace kelvarin
