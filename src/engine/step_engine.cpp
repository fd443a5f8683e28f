#include "engine/step_engine.h"

#include <sched.h>

#include <array>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/checked_extended.h"
#include "engine/fast_bracket.h"
#include "engine/literal_law.h"
#include "engine/step_update.h"

namespace kelvarin {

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

}  // namespace

struct StepEngine::Workspace {
    std::array<int, MaxTaons> present{};  // present slots, ascending
    int count = 0;
    std::array<int, MaxTaons + 1> groupOf{};
    std::array<GroupConstants, 3> groups{};
    std::array<std::array<bool, 3>, 3> sameGroups{};
    // At (i − 1, j − 1): the term of the force on taon i from taon j, written by the one worker
    // that took the pair, so that each taon's sum reads its own row in order. Where the two
    // groups have the same parameters, the term on the higher is the exact negation of the one
    // on the lower (but for the sign of a zero, which no sum of terms can tell): stored as that,
    // adding it is the written order's subtraction of the lower's term.
    std::vector<Force> termOn = std::vector<Force>(MaxTaons * MaxTaons);
    std::array<step::AdvancedTaon, MaxTaons> advanced{};
    // The present pairs (lower slot, higher slot), row after row.
    std::array<std::pair<std::uint8_t, std::uint8_t>, MaxTaons*(MaxTaons - 1) / 2> pairList{};
    int pairCount = 0;
    // Each on a cache line of its own: the workers take their shares from them all through a
    // pass, and a line they also read or write elsewhere would move between processors each time.
    alignas(64) std::atomic<int> nextChunk{0};
    alignas(64) std::atomic<int> nextRow{0};
    alignas(64) std::array<int, StepEngine::MostWorkers> raised{};

    static std::size_t At(int i, int j) {
        return static_cast<std::size_t>((i - 1) * MaxTaons + (j - 1));
    }
};

StepEngine::StepEngine(int threads)
    : work_(std::make_unique<Workspace>()),
      forced_(threads > 0),
      tuner_(std::min(MostWorkers, UsableProcessors())),
      pool_(std::make_unique<WorkerPool>(forced_ ? std::min(MostWorkers, threads) : 1)) {}

int UsableProcessors() {
    // The processors this process may run on (taskset, a container's CPU set), which may be fewer
    // than the machine has: more workers than those would only wait for each other.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

StepEngine::~StepEngine() = default;

bool StepEngine::UseWorkers(int count) {
    if (pool_->size() == count) {
        return false;
    }
    pool_.reset();  // its threads end before the new pool's start
    pool_ = std::make_unique<WorkerPool>(count);
    return true;
}

void StepEngine::AdvanceStep(Scene& s, Extended coolFactor) {
    if (forced_) {
        Step(s, coolFactor);
        return;
    }
    int present = 0;
    for (int i = 1; i <= MaxTaons; ++i) {
        present += s.IsPresent(i) ? 1 : 0;
    }
    const bool newPool = UseWorkers(tuner_.NextCount(present));
    const auto start = std::chrono::steady_clock::now();
    Step(s, coolFactor);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A new pool's first step also wakes its threads for the first time: not the count's pace.
    if (!newPool) {
        tuner_.Record(took.count());
    }
}

void StepEngine::Step(Scene& s, Extended coolFactor) {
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
        ++writtenOrderSteps_;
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
    // have the same parameters. The pairs, row after row, are taken MaxBracketPairs at a time, so
    // that their brackets share full batches.
    w.pairCount = 0;
    for (int row = 0; row < w.count; ++row) {
        for (int col = row + 1; col < w.count; ++col) {
            w.pairList[static_cast<std::size_t>(w.pairCount++)] = {
                static_cast<std::uint8_t>(w.present[static_cast<std::size_t>(row)]),
                static_cast<std::uint8_t>(w.present[static_cast<std::size_t>(col)])};
        }
    }
    w.nextChunk = 0;
    const int pairCount = w.pairCount;
    pool_->Run([&](int worker) {
        RequireExtendedPrecisionControl();
        ClearFloatingPointFlags();
        constexpr int Chunk = law::MaxBracketPairs;
        for (int first = Chunk * w.nextChunk++; first < pairCount; first = Chunk * w.nextChunk++) {
            const int n = std::min(Chunk, pairCount - first);
            Extended dx[Chunk], dy[Chunk], dz[Chunk], r[Chunk], toLower[Chunk], toHigher[Chunk];
            const GroupConstants* lowerSource[Chunk];
            const GroupConstants* higherSource[Chunk];
            for (int p = 0; p < n; ++p) {
                const auto [i, j] = w.pairList[static_cast<std::size_t>(first + p)];
                dx[p] = s.X[i] - s.X[j];
                dy[p] = s.Y[i] - s.Y[j];
                dz[p] = s.Z[i] - s.Z[j];
                r[p] = law::Distance(dx[p], dy[p], dz[p]);
                const std::size_t gi = static_cast<std::size_t>(w.groupOf[i] - 1);
                const std::size_t gj = static_cast<std::size_t>(w.groupOf[j] - 1);
                lowerSource[p] = &w.groups[gj];
                // Same strength and bracket both ways when the groups' parameters are the same.
                higherSource[p] = w.sameGroups[gi][gj] ? nullptr : &w.groups[gi];
            }
            law::PairBrackets(n, r, lowerSource, higherSource, toLower, toHigher, nullptr);
            for (int p = 0; p < n; ++p) {
                const auto [i, j] = w.pairList[static_cast<std::size_t>(first + p)];
                const Extended strengthJ = lowerSource[p]->strength;
                const Force onLower = {law::PairTerm(dx[p], r[p], strengthJ, toLower[p]),
                                       law::PairTerm(dy[p], r[p], strengthJ, toLower[p]),
                                       law::PairTerm(dz[p], r[p], strengthJ, toLower[p])};
                w.termOn[Workspace::At(i, j)] = onLower;
                Force& onHigher = w.termOn[Workspace::At(j, i)];
                if (higherSource[p] == nullptr) {
                    onHigher = {-onLower.x, -onLower.y, -onLower.z};
                } else {
                    const Extended strengthI = higherSource[p]->strength;
                    onHigher = {law::PairTerm(s.X[j] - s.X[i], r[p], strengthI, toHigher[p]),
                                law::PairTerm(s.Y[j] - s.Y[i], r[p], strengthI, toHigher[p]),
                                law::PairTerm(s.Z[j] - s.Z[i], r[p], strengthI, toHigher[p])};
                }
            }
        }
        w.raised[static_cast<std::size_t>(worker)] = RaisedFloatingPointErrors();
    });

    // Pass 2: each taon's sum of its pair terms in ascending slot order of the sources, then its
    // update.
    w.nextRow = 0;
    pool_->Run([&](int worker) {
        ClearFloatingPointFlags();
        for (int row = w.nextRow++; row < w.count; row = w.nextRow++) {
            const int i = w.present[static_cast<std::size_t>(row)];
            const Force* const terms = &w.termOn[Workspace::At(i, 1)];
            // Three locals rather than a Force, which the compiler would keep in memory: each
            // sum's next addition would then wait for its last store.
            Extended x = 0, y = 0, z = 0;
            for (int col = 0; col < w.count; ++col) {
                const int j = w.present[static_cast<std::size_t>(col)];
                if (j == i) {
                    continue;
                }
                const Force& term = terms[j - 1];
                x = term.x + x;
                y = term.y + y;
                z = term.z + z;
            }
            step::AdvanceTaon(s, i, {x, y, z}, coolFactor,
                              w.advanced[static_cast<std::size_t>(i - 1)]);
        }
        w.raised[static_cast<std::size_t>(worker)] |= RaisedFloatingPointErrors();
    });

    int raised = mainRaised;
    for (int worker = 0; worker < pool_->size(); ++worker) {
        raised |= w.raised[static_cast<std::size_t>(worker)];
    }
    if (raised != 0) {
        // The written order decides: it either meets an error first or, when the shared form
        // raised a flag the written order never meets, gives the step's results itself.
        ++writtenOrderSteps_;
        step::LiteralStep(s, coolFactor, w.advanced);
    }
    step::Commit(s, w.advanced);
}

}  // namespace kelvarin
