#pragma once

// The window's history: the session's events from its start, in memory and bounded.
//
// How the window is meant to use it: one SessionHistory for the session and one Recorder
// writing into it (Recorder::NewBase when the session starts and at every Open, the editor's
// OK and the Taons command; StepTaken after each step; ParameterSet, TaonSet, VelocitiesZeroed
// for each commit). The timeline reads events() and Segments(events()); a Replayer over Log()
// gives the exact state at any step. "Go from an earlier step" calls DropAfter with the state
// shown, then Recorder::Resume with it. Save History writes Log() with WriteHistoryFile; Open
// History reads one with ReadHistoryFile and Replace()s the log with it.

#include <cstddef>

#include "history/event_sink.h"
#include "history/history_events.h"

namespace kelvarin::history {

/// 64 MiB: the memory a session's history may hold by default.
inline constexpr std::size_t DefaultSessionBudget = std::size_t{64} << 20;

class SessionHistory : public EventSink {
  public:
    explicit SessionHistory(std::size_t budgetBytes = DefaultSessionBudget);

    /// Adds an event; steps right after steps of the same Cool join them. When the events hold
    /// more than the budget, every second keyframe of the log is dropped (bases and all other
    /// events stay, so every state stays reachable) and new keyframes come twice as far apart.
    void Append(const Event& event) override;
    long long KeyframeFactor() const override { return keyframeFactor_; }

    const std::vector<Event>& events() const { return log_.events; }
    /// The log and the build that recorded it (this one, or an opened history's).
    const EventLog& Log() const { return log_; }
    /// The memory the events take: each event, and the record of each base and keyframe.
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }

    /// Drops everything after the state at `step` of segment `segment`: the events of later
    /// steps, and the rest of a steps event running past it. Then the history ends there.
    void DropAfter(std::size_t segment, long long step);

    /// Replaces the whole record, as opening a history does; keyframes are thinned to the budget.
    void Replace(EventLog log);
    void Clear();

  private:
    void Thin();

    EventLog log_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    long long keyframeFactor_ = 1;
};

}  // namespace kelvarin::history
