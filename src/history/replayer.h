#pragma once

// The exact state at any step of a history.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/step_engine.h"
#include "history/history_events.h"

namespace kelvarin::history {

/// A state of a history: the scene (current, next-step and shown values alike), its clock and
/// its record (the reserved bytes those of the segment's base).
struct ReplayedState {
    Scene scene;
    Clock clock;
    storage::SceneRecord record{};
    std::size_t segment = 0;
};

/// Replays a log with an engine (any thread count gives the same bits). It reads the log as it
/// was when made and keeps a reference to it: the log must outlive it, and a log that changed
/// (a SessionHistory appended to) needs a new Replayer, which costs a pass over its events.
///
/// A state "at step S" is the one after every event of step S, before the next step; the
/// window gets the state before an event with BeforeEvent. Every keyframe a replay passes is
/// compared with the replayed state, record and clock; a difference throws ReplayDiverged
/// naming the step and the builds. `name` names the history in messages (a file's path).
class Replayer {
  public:
    Replayer(const EventLog& log, StepEngine& engine, std::string name);

    const std::vector<Segment>& segments() const { return segments_; }

    /// The state at `step` of the segment: replayed from the last keyframe (or the base) at or
    /// before it. With `checkAhead`, the replay goes on to the next keyframe and compares, so a
    /// state from another build is caught; a seek then replays one keyframe interval (without,
    /// half of one on average: the window's timeline may prefer that while dragging). Throws
    /// StepNotHeld outside the segment's steps, ReplayDiverged, FloatingPointError.
    ReplayedState At(std::size_t segment, long long step, bool checkAhead = true);

    /// The same in the last segment that holds the step.
    ReplayedState AtStep(long long step, bool checkAhead = true);

    /// The state just before / just after event `index` (after a steps event: after all of them).
    ReplayedState BeforeEvent(std::size_t index);
    ReplayedState AfterEvent(std::size_t index);

    /// Visits the states at steps from..to (inclusive) of the segment in order, one step apart,
    /// every keyframe on the way checked.
    void Walk(std::size_t segment, long long from, long long to,
              const std::function<void(const ReplayedState&)>& visit);

    /// Replays the whole log from each base, checking every keyframe. Throws ReplayDiverged.
    void CheckAll();

    /// The last segment holding `step`; throws StepNotHeld saying which steps the history holds.
    std::size_t SegmentHolding(long long step) const;

  private:
    struct Cursor;
    // The last whole state (base or keyframe) at or before the step, among events before
    // `before`.
    Cursor StartAt(std::size_t segment, long long step, std::size_t before = SIZE_MAX) const;
    // Applies events up to the state at `step`, none from `endEvent` on.
    void Advance(Cursor& cursor, long long step, std::size_t endEvent);
    void CheckKeyframe(const Event& event, const ReplayedState& state) const;

    const EventLog& log_;
    StepEngine& engine_;
    std::string name_;
    std::vector<Segment> segments_;
};

}  // namespace kelvarin::history
