#include "engine/step_engine.h"

#include <array>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/checked_extended.h"
#include "engine/fast_bracket.h"
#include "engine/literal_law.h"
#include "engine/step_update.h"

namespace kelvarin {

using law::FastBracket;
using law::GroupConstants;

namespace {

// A NaN read from a scene file would pass through the shared evaluation with a sign that may
// differ from the written order's; such scenes take the written order.
bool HasNaNInputs(const Scene& s, const std::array<GroupParameters, 3>& groups) {
    for (const GroupParameters& p : groups) {
        for (Extended v : {p.A, p.B, p.C, p.D, p.F, p.G}) {
            if (std::isnan(v)) {
                return true;
            }
        }
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.IsPresent(i) && (std::isnan(s.X[i]) || std::isnan(s.Y[i]) || std::isnan(s.Z[i]))) {
            return true;
        }
    }
    return false;
}

constexpr int MaxWorkers = 64;

}  // namespace

struct StepEngine::Workspace {
    std::array<int, MaxTaons> present{};  // present slots, ascending
    int count = 0;
    std::array<int, MaxTaons + 1> groupOf{};
    std::array<GroupConstants, 3> groups{};
    std::array<std::array<bool, 3>, 3> sameGroups{};
    // Per pair of slots lo < hi, at (lo − 1, hi − 1): the pair's terms of the force on each of
    // the two. Only the row of the lower slot is written, so two workers never write into the
    // same stretch of memory.
    struct PairTerms {
        Force onLower, onHigher;
    };
    std::vector<PairTerms> pairs = std::vector<PairTerms>(MaxTaons * MaxTaons);
    std::array<step::AdvancedTaon, MaxTaons> advanced{};
    std::atomic<int> nextRow{0};
    std::array<int, MaxWorkers> raised{};

    static std::size_t At(int i, int j) {
        return static_cast<std::size_t>((i - 1) * MaxTaons + (j - 1));
    }
};

StepEngine::StepEngine(int threads)
    : work_(std::make_unique<Workspace>()),
      pool_(std::min(MaxWorkers, threads > 0 ? threads
                                             : static_cast<int>(std::max(
                                                   1u, std::thread::hardware_concurrency())))) {}

StepEngine::~StepEngine() = default;

void StepEngine::AdvanceStep(Scene& s, Extended coolFactor) {
    Workspace& w = *work_;
    w.count = 0;
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.IsPresent(i)) {
            w.present[static_cast<std::size_t>(w.count++)] = i;
        }
    }
    if (w.count == 0) {
        return;
    }

    const std::array<GroupParameters, 3> parameters = {
        ParametersOfGroup(s, 1), ParametersOfGroup(s, 2), ParametersOfGroup(s, 3)};
    if (HasNaNInputs(s, parameters)) {
        step::LiteralStep(s, coolFactor, w.advanced);
        step::Commit(s, w.advanced);
        return;
    }

    RequireExtendedPrecisionControl();
    ClearFloatingPointFlags();
    // All fifteen length constants, as every evaluation of the law computes them.
    const auto lengthConstants = law::ComputeLengthConstants<Extended>(s);
    std::array<bool, 3> groupHasTaon{};
    for (int n = 0; n < w.count; ++n) {
        const int slot = w.present[static_cast<std::size_t>(n)];
        const int g = GroupOf(slot);
        w.groupOf[static_cast<std::size_t>(slot)] = g;
        groupHasTaon[static_cast<std::size_t>(g - 1)] = true;
    }
    for (std::size_t g = 0; g < 3; ++g) {
        // Only groups that act as sources need more than k and kB × 4; a group without taons
        // must not raise an error the written order never meets.
        w.groups[g] = law::MakeGroupConstants(parameters[g].A, lengthConstants[g],
                                              groupHasTaon[g] && w.count > 1);
        for (std::size_t h = 0; h < 3; ++h) {
            w.sameGroups[g][h] = SameParameters(parameters[g], parameters[h]);
        }
    }
    const int mainRaised = RaisedFloatingPointErrors();

    // Pass 1: the terms of every pair, once per direction, or once for both when the two groups
    // have the same parameters.
    w.nextRow = 0;
    pool_.Run([&](int worker) {
        RequireExtendedPrecisionControl();
        ClearFloatingPointFlags();
        for (int row = w.nextRow++; row < w.count; row = w.nextRow++) {
            const int i = w.present[static_cast<std::size_t>(row)];
            const int gi = w.groupOf[static_cast<std::size_t>(i)];
            for (int col = row + 1; col < w.count; ++col) {
                const int j = w.present[static_cast<std::size_t>(col)];
                const int gj = w.groupOf[static_cast<std::size_t>(j)];
                const Extended dx = s.X[i] - s.X[j];
                const Extended dy = s.Y[i] - s.Y[j];
                const Extended dz = s.Z[i] - s.Z[j];
                const Extended r = law::Distance(dx, dy, dz);
                const GroupConstants& sourceJ = w.groups[static_cast<std::size_t>(gj - 1)];
                Extended rPowMinus2;  // ExpOrZero(−2 × Ln r)
                const Extended onI = law::FastBracketAndRPower(r, sourceJ, rPowMinus2);
                Workspace::PairTerms& terms = w.pairs[Workspace::At(i, j)];
                terms.onLower = {law::PairTerm(dx, r, sourceJ.strength, onI),
                                 law::PairTerm(dy, r, sourceJ.strength, onI),
                                 law::PairTerm(dz, r, sourceJ.strength, onI)};
                if (w.sameGroups[static_cast<std::size_t>(gi - 1)]
                                [static_cast<std::size_t>(gj - 1)]) {
                    // Same strength and bracket, opposite differences: the exact negation (but
                    // for the sign of a zero, which no sum of terms can tell).
                    terms.onHigher = {-terms.onLower.x, -terms.onLower.y, -terms.onLower.z};
                } else {
                    const GroupConstants& sourceI = w.groups[static_cast<std::size_t>(gi - 1)];
                    const Extended onJ = FastBracket(r, rPowMinus2, sourceI);
                    terms.onHigher = {law::PairTerm(s.X[j] - s.X[i], r, sourceI.strength, onJ),
                                      law::PairTerm(s.Y[j] - s.Y[i], r, sourceI.strength, onJ),
                                      law::PairTerm(s.Z[j] - s.Z[i], r, sourceI.strength, onJ)};
                }
            }
        }
        w.raised[static_cast<std::size_t>(worker)] = RaisedFloatingPointErrors();
    });

    // Pass 2: each taon's sum of its pair terms in ascending slot order of the sources, then its
    // update.
    w.nextRow = 0;
    pool_.Run([&](int worker) {
        ClearFloatingPointFlags();
        for (int row = w.nextRow++; row < w.count; row = w.nextRow++) {
            const int i = w.present[static_cast<std::size_t>(row)];
            Force f;
            for (int col = 0; col < w.count; ++col) {
                const int j = w.present[static_cast<std::size_t>(col)];
                if (j == i) {
                    continue;
                }
                const Force& term = i < j ? w.pairs[Workspace::At(i, j)].onLower
                                          : w.pairs[Workspace::At(j, i)].onHigher;
                f.x = term.x + f.x;
                f.y = term.y + f.y;
                f.z = term.z + f.z;
            }
            step::AdvanceTaon(s, i, f, coolFactor, w.advanced[static_cast<std::size_t>(i - 1)]);
        }
        w.raised[static_cast<std::size_t>(worker)] |= RaisedFloatingPointErrors();
    });

    int raised = mainRaised;
    for (int worker = 0; worker < pool_.size(); ++worker) {
        raised |= w.raised[static_cast<std::size_t>(worker)];
    }
    if (raised != 0) {
        // The written order decides: it either meets an error first or, when the shared form
        // raised a flag the written order never meets, gives the step's results itself.
        step::LiteralStep(s, coolFactor, w.advanced);
    }
    step::Commit(s, w.advanced);
}

}  // namespace kelvarin
