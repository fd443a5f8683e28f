#pragma once

// How many workers a step should have. A small scene's step is over in microseconds, less than
// it takes to hand a share of it to another thread, and a processor another program holds makes
// a waiting worker cost more than it brings: so the count is found by measuring steps as the run
// goes, not from the processors alone.

#include <array>
#include <span>
#include <vector>

namespace kelvarin {

/// The counts worth trying on `processors` processors, ascending: 1, 2, 4, 8 ... and the
/// processor count itself.
std::vector<int> WorkerCountCandidates(int processors);

/// What one count's steps were measured to cost.
struct MeasuredPace {
    int workers;
    double secondsPerStep;
};

/// The count to use: `forced` when above 0; otherwise, of the measured counts from 1 to
/// `processors`, the one whose steps cost least (the fewer workers on a tie); 1 when none was
/// measured.
int ChooseWorkerCount(std::span<const MeasuredPace> measured, int processors, int forced = 0);

/// The count to try first for a step over `present` taons: about one worker for every
/// PairsPerWorker pairs, as one of WorkerCountCandidates.
int FirstWorkerGuess(int present, int processors);
inline constexpr int PairsPerWorker = 400;

/// Whether a step over `present` taons has so many pairs that every one of the `processors`
/// would still get ManyTimesTheWork times PairsPerWorker: then fewer workers can only be faster
/// while other programs hold processors, and trying them at once would slow a short run for
/// nothing.
bool AllProcessorsAreCertainlyWorthIt(int present, int processors);
inline constexpr int ManyTimesTheWork = 4;

/// Finds the fastest count as the run goes. Starting from the first guess, it measures a few
/// steps at a count, then at its neighbours for as long as they are faster, and settles on the
/// fastest; it measures again when the number of present taons changes and after every
/// RetrySeconds of settled steps, since other programs may have come or gone. Where all
/// processors are certainly worth it, it starts settled on them and measures first at the retry.
class WorkerCountTuner {
  public:
    explicit WorkerCountTuner(int processors);

    /// The count for the next step over `present` taons.
    int NextCount(int present);
    /// The time the step just taken at NextCount's count cost.
    void Record(double seconds);

    bool settled() const { return settled_; }
    int processors() const { return processors_; }

    /// A count is measured over at least MinSamples steps and MinSeconds, or MaxSamples steps;
    /// its pace is the median step, which a step held up by another program does not move.
    static constexpr int MinSamples = 3;
    static constexpr int MaxSamples = 64;
    static constexpr double MinSeconds = 1e-3;
    static constexpr double RetrySeconds = 1.0;

  private:
    void StartTrying(int index);
    void Settle();  // on the fastest count measured
    void SettleAt(int index);

    int processors_;
    std::vector<int> candidates_;
    std::vector<MeasuredPace> measured_;  // at most one per candidate, room made at the start
    int present_ = -1;
    int index_ = 0;       // of the count in use
    int startIndex_ = 0;  // where the trial began
    int direction_ = -1;  // the trial goes down first, then up
    bool settled_ = false;
    // Fixed storage, so that measuring a step allocates nothing; the sum as the steps came.
    std::array<double, MaxSamples> samples_{};
    int sampleCount_ = 0;
    double sampleSeconds_ = 0;
    double settledSeconds_ = 0;
};

}  // namespace kelvarin
