#include "engine/diagnostics.h"

#include <array>
#include <cfenv>
#include <vector>

#include "engine/checked_extended.h"
#include "engine/literal_law.h"

namespace kelvarin {

namespace {

// Keeps the caller's floating-point flags: diagnostics are read between steps and must neither
// be confused by flags raised before them nor leave flags that a later check would misread.
class CallerFlagsKept {
  public:
    CallerFlagsKept() {
        std::fegetexceptflag(&flags_, FE_ALL_EXCEPT);
        ClearFloatingPointFlags();
    }
    ~CallerFlagsKept() {
        asm volatile("" ::: "memory");
        std::fesetexceptflag(&flags_, FE_ALL_EXCEPT);
    }
    CallerFlagsKept(const CallerFlagsKept&) = delete;
    CallerFlagsKept& operator=(const CallerFlagsKept&) = delete;

  private:
    std::fexcept_t flags_;
};

// Written once for plain extended values (fast, errors raise flags) and for CheckedExtended
// (throws on the first error in evaluation order, as the law reports it), on the literal law's
// constants and pieces.
template <typename Num>
Num PairPotentialOf(const Num& r, const GroupParameters& p) {
    const law::LengthConstants<Num> k = law::LengthConstantsOf<Num>(p);
    // Core: 8 kB W(r), W = s^(−s^19); the law's core term is its derivative 8 kB dW/dr.
    const Num s = law::CoreScaleOf(r, k[0]);
    const Num core =
        (Num(law::PotentialCoreFactor) * k[0]) * law::Power(s, -law::Power(s, Num(law::CorePower)));
    // Length terms U = x^((10 / x)(2.5 − x^20)), x = k r; the law's E × Q is dU/dr.
    Num lengthSum = 0.0L;
    for (const Num& kn : k) {
        const Num x = kn * r;
        const Num tenOverX = Num(law::PotentialTenfold) / x;
        const Num exponent = tenOverX * law::Height(Ln(x));
        lengthSum = lengthSum + law::Power(x, exponent);
    }
    return Num(p.A) * (core - lengthSum);
}

template <typename Num>
Diagnostics DiagnosticsOf(const Scene& s) {
    std::vector<int> present;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.IsPresent(i)) {
            present.push_back(i);
        }
    }

    Num twiceKinetic = 0.0L;
    Num px = 0.0L, py = 0.0L, pz = 0.0L;
    Num cx = 0.0L, cy = 0.0L, cz = 0.0L;
    for (const int i : present) {
        const Num v = s.V[i], u = s.U[i], w = s.W[i];
        twiceKinetic = twiceKinetic + ((v * v + u * u) + w * w);
        px = px + v;
        py = py + u;
        pz = pz + w;
        cx = cx + Num(s.X[i]);
        cy = cy + Num(s.Y[i]);
        cz = cz + Num(s.Z[i]);
    }
    if (!present.empty()) {
        const Num count = static_cast<Extended>(present.size());
        cx = cx / count;
        cy = cy / count;
        cz = cz / count;
    }

    const std::array<GroupParameters, 3> groups = {ParametersOfGroup(s, 1), ParametersOfGroup(s, 2),
                                                   ParametersOfGroup(s, 3)};
    Num potential = 0.0L;
    for (std::size_t a = 0; a < present.size(); ++a) {
        const int i = present[a];
        const GroupParameters& pi = groups[static_cast<std::size_t>(GroupOf(i) - 1)];
        for (std::size_t b = a + 1; b < present.size(); ++b) {
            const int j = present[b];
            const GroupParameters& pj = groups[static_cast<std::size_t>(GroupOf(j) - 1)];
            const Num dx = Num(s.X[i]) - Num(s.X[j]);
            const Num dy = Num(s.Y[i]) - Num(s.Y[j]);
            const Num dz = Num(s.Z[i]) - Num(s.Z[j]);
            const Num r = law::Distance(dx, dy, dz);
            const Num phi = PairPotentialOf(r, pi);
            // Equal parameters give the pair's own energy exactly, not a rounded mean.
            const Num pair =
                SameParameters(pi, pj) ? phi : Num(0.5L) * phi + Num(0.5L) * PairPotentialOf(r, pj);
            potential = potential + pair;
        }
    }

    const Num kinetic = Num(0.5L) * twiceKinetic;
    const Num total = kinetic + potential;
    const auto value = [](const Num& n) { return law::ValueOf(n); };
    Diagnostics d;
    d.kinetic = value(kinetic);
    d.potential = value(potential);
    d.total = value(total);
    d.momentumX = value(px);
    d.momentumY = value(py);
    d.momentumZ = value(pz);
    d.centerX = value(cx);
    d.centerY = value(cy);
    d.centerZ = value(cz);
    d.presentCount = static_cast<int>(present.size());
    return d;
}

// The fast evaluation; if it raised an error flag, the checked replay throws the first error.
template <typename Result, typename Fast, typename Checked>
Result EvaluateChecked(Fast fast, Checked checked) {
    const CallerFlagsKept kept;
    Result result = fast();
    PinBeforeFlagTest(result);
    if (const int raised = RaisedFloatingPointErrors(); raised != 0) {
        ClearFloatingPointFlags();
        checked();
        throw FloatingPointError(FloatingPointErrorMessage(raised));
    }
    return result;
}

}  // namespace

Extended PairPotential(Extended r, const GroupParameters& p) {
    return EvaluateChecked<Extended>([&] { return PairPotentialOf<Extended>(r, p); },
                                     [&] { PairPotentialOf<CheckedExtended>(r, p); });
}

Diagnostics ComputeDiagnostics(const Scene& state) {
    return EvaluateChecked<Diagnostics>([&] { return DiagnosticsOf<Extended>(state); },
                                        [&] { DiagnosticsOf<CheckedExtended>(state); });
}

}  // namespace kelvarin
