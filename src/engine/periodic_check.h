#pragma once

#include <chrono>

namespace kelvarin {

/// Says when a period has passed, for loops that must look up from their work now and then
/// (a pending Ctrl-C) without paying for it on every pass: one read of the steady clock.
class PeriodicCheck {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PeriodicCheck(Clock::duration period)
        : period_(period), next_(Clock::now() + period) {}

    /// True once a period has passed since the last true (or since construction).
    bool Due() {
        const Clock::time_point now = Clock::now();
        if (now < next_) {
            return false;
        }
        next_ = now + period_;
        return true;
    }

  private:
    Clock::duration period_;
    Clock::time_point next_;
};

}  // namespace kelvarin
