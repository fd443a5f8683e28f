/*
 * Looks for the cheapest worker count by walking along a short ascending list of candidates. The
 * caller alternates NextCount, which gives the count to run with, and Record, which takes that
 * step's time. Record gathers samples, reduces them to a median, then moves index_ to a
 * neighbouring candidate or settles. The calls must keep alternating, because Record books a time
 * to whichever count index_ points at.
 */
#include "engine/worker_count.h"

#include <algorithm>

namespace kelvarin {

// Powers of two strictly below the processor count, then that count itself, so it can't appear
// twice: 6 gives 1, 2, 4, 6 and 8 gives 1, 2, 4, 8. Zero or less gives just 1.
std::vector<int> WorkerCountCandidates(int processors) {
    std::vector<int> counts;
    for (int count = 1; count < processors; count *= 2) {
        counts.push_back(count);
    }
    counts.push_back(std::max(1, processors));
    return counts;
}

int ChooseWorkerCount(std::span<const MeasuredPace> measured, int processors, int forced) {
    if (forced > 0) {
        return forced;
    }
    int best = 1;
    double bestCost = 0;
    bool any = false;
    for (const MeasuredPace& pace : measured) {
        if (pace.workers < 1 || pace.workers > processors) {
            continue;
        }
        if (!any || pace.secondsPerStep < bestCost ||
            (pace.secondsPerStep == bestCost && pace.workers < best)) {
            best = pace.workers;
            bestCost = pace.secondsPerStep;
            any = true;
        }
    }
    return best;
}

namespace {

long long PairsOf(int present) {
    return present > 1 ? static_cast<long long>(present) * (present - 1) / 2 : 0;
}

// FirstWorkerGuess among the candidates, ascending.
int FirstGuessAmong(int present, const std::vector<int>& candidates) {
    // 100 taons make 4950 pairs and 4950 / 400 is 12, so with candidates 1, 2, 4, 8, 16 the guess
    // is 8.
    const long long wanted = std::max(1LL, PairsOf(present) / PairsPerWorker);
    int guess = 1;
    for (int count : candidates) {
        if (count <= wanted) {
            guess = count;
        }
    }
    return guess;
}

}  // namespace

int FirstWorkerGuess(int present, int processors) {
    return FirstGuessAmong(present, WorkerCountCandidates(processors));
}

// The threshold is 1600 pairs per processor: the 4950 pairs of 100 taons reach it for 3 processors
// (4800) but not for 4 (6400).
bool AllProcessorsAreCertainlyWorthIt(int present, int processors) {
    return processors > 1 && PairsOf(present) >= static_cast<long long>(ManyTimesTheWork) *
                                                     PairsPerWorker * processors;
}

WorkerCountTuner::WorkerCountTuner(int processors)
    : processors_(std::max(1, processors)), candidates_(WorkerCountCandidates(processors_)) {
    measured_.reserve(candidates_.size());
}

int WorkerCountTuner::NextCount(int present) {
    if (present != present_) {
        present_ = present;
        const int guess = FirstGuessAmong(present, candidates_);  // without a new list
        const auto at = std::find(candidates_.begin(), candidates_.end(), guess);
        // Has to run before either SettleAt below, since it clears settled_.
        StartTrying(static_cast<int>(at - candidates_.begin()));
        if (candidates_.size() == 1 || present < 3) {
            // At most one pair, which no two workers can share; or nobody to share with.
            SettleAt(0);
        } else if (AllProcessorsAreCertainlyWorthIt(present, processors_)) {
            SettleAt(static_cast<int>(candidates_.size()) - 1);
        }
    }
    return candidates_[static_cast<std::size_t>(index_)];
}

void WorkerCountTuner::StartTrying(int index) {
    measured_.clear();
    index_ = startIndex_ = index;
    direction_ = -1;
    settled_ = false;
    sampleCount_ = 0;
    sampleSeconds_ = 0;
}

void WorkerCountTuner::Settle() {
    const int chosen = ChooseWorkerCount(measured_, processors_);
    const auto at = std::find(candidates_.begin(), candidates_.end(), chosen);
    SettleAt(at == candidates_.end() ? 0 : static_cast<int>(at - candidates_.begin()));
}

void WorkerCountTuner::SettleAt(int index) {
    index_ = index;
    settled_ = true;
    settledSeconds_ = 0;
}

void WorkerCountTuner::Record(double seconds) {
    if (settled_) {
        settledSeconds_ += seconds;
        // The new trial starts from the count in use, not from the first guess.
        if (settledSeconds_ >= RetrySeconds && candidates_.size() > 1 && present_ > 2) {
            StartTrying(index_);
        }
        return;
    }
    samples_[static_cast<std::size_t>(sampleCount_++)] = seconds;
    sampleSeconds_ += seconds;
    const int taken = sampleCount_;
    // Steps of 100 µs end after about 10 samples, once MinSeconds is reached; steps of 10 µs end
    // at the cap of 64, which also keeps the index inside samples_.
    if ((taken < MinSamples || sampleSeconds_ < MinSeconds) && taken < MaxSamples) {
        return;
    }
    // Entries from taken on may be left over from an earlier count, so they stay out of the sort.
    std::sort(samples_.begin(), samples_.begin() + taken);
    const std::size_t middle = static_cast<std::size_t>(taken) / 2;
    const double cost =
        taken % 2 == 1 ? samples_[middle] : (samples_[middle - 1] + samples_[middle]) / 2;
    sampleCount_ = 0;
    sampleSeconds_ = 0;
    bool improved = true;
    for (const MeasuredPace& pace : measured_) {
        improved = improved && cost < pace.secondsPerStep;
    }
    measured_.push_back({candidates_[static_cast<std::size_t>(index_)], cost});

    const int count = static_cast<int>(candidates_.size());
    // With candidates 1, 2, 4, 8 and a start at 4: if 2 is slower, the trial turns to 8 and ends
    // there; if 2 is faster, 1 is measured next and 8 is not tried.
    int next = improved ? index_ + direction_ : -1;
    if (direction_ < 0 && (next < 0 || !improved)) {
        // Down from the first guess is over: up is worth a look only if the first step down
        // was already slower, or there was no step down at all.
        const bool firstStepDownSlower = !improved && index_ == startIndex_ - 1;
        const bool noStepDown = improved && index_ == startIndex_;
        if (firstStepDownSlower || noStepDown) {
            direction_ = 1;
            next = startIndex_ + 1;
        } else {
            next = -1;
        }
    }
    if (next < 0 || next >= count) {
        Settle();
        return;
    }
    index_ = next;
}

}  // namespace kelvarin
