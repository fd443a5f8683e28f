#pragma once

#include <memory>

#include "engine/extended.h"
#include "engine/scene.h"
#include "engine/worker_count.h"
#include "engine/worker_pool.h"

namespace kelvarin {

/// Advances scenes by one time step, fast and exactly: every result is bit for bit the one of
/// the law evaluated as written, component by component.
///
/// The savings keep every floating-point operation's inputs and order: r, the bracket and the
/// logarithms of a pair are computed once and serve all three components; constants that depend
/// only on a group's parameters are computed once per step; a pair of taons whose groups have the
/// same parameters shares one bracket in both directions; a length term whose exponential is
/// certainly zero adds that zero without its logarithms and powers; pairs are evaluated on all
/// workers at once, sixteen at a time so that their brackets' logarithms and exponentials share
/// full batches, and each taon's sum over its sources is then added up in ascending slot order. A
/// floating-point error is reported with the message of the first error in the written order. The
/// processors this process may run on: its affinity mask's, at least 1.
int UsableProcessors();

class StepEngine {
  public:
    /// `threads` workers take part in every step; 0 lets the engine choose, for each step, the
    /// count its measured steps found fastest, up to the processors this process may run on
    /// (see WorkerCountTuner).
    explicit StepEngine(int threads = 0);
    /// The most workers a step can have; a larger forced count takes this many.
    static constexpr int MostWorkers = 64;
    ~StepEngine();
    StepEngine(const StepEngine&) = delete;
    StepEngine& operator=(const StepEngine&) = delete;

    /// The steps so far that took the law in its written order, one taon after another: those
    /// of a scene with a NaN, and those whose shared evaluation raised an error flag.
    long long writtenOrderSteps() const { return writtenOrderSteps_; }

    /// The workers of the latest step (before the first: of the first).
    int threads() const { return pool_->size(); }

    /// Advances every present taon by one time step (semi-implicit Euler: velocity first, then
    /// the position with the new velocity), then copies the next-step values into the current
    /// and shown arrays. Absent slots keep all their values.
    ///
    /// Throws FloatingPointError with the message of the first error in evaluation order; a
    /// failed step leaves the whole state, next-step arrays included, exactly as it was.
    void AdvanceStep(Scene& state, Extended coolFactor);

  private:
    void Step(Scene& state, Extended coolFactor);
    /// Whether a new pool had to be made.
    bool UseWorkers(int count);

    struct Workspace;
    std::unique_ptr<Workspace> work_;
    bool forced_;
    WorkerCountTuner tuner_;
    std::unique_ptr<WorkerPool> pool_;
    long long writtenOrderSteps_ = 0;
};

}  // namespace kelvarin
