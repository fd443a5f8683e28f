#pragma once

// Turns what happens to a scene into history events, for the runner, the Python module and the
// window alike.
//
// How a caller uses it: Start with the scene and its clock (the first base); after every step
// call StepTaken; after every change between steps call the matching method (ParameterSet,
// TaonSet, VelocitiesZeroed), or NewBase for a scene that replaces the whole state (opened,
// the editor's OK, the Taons command). Steps in a row become one event, written when something
// else happens, at every keyframe and at Flush, so a run costs a few bytes per keyframe
// interval. A caller that cannot tell its changes one by one (Python's arrays) calls Seen after
// its steps and CatchUp before the next ones: the differences become parameter and taon events.

#include <optional>

#include "history/event_sink.h"
#include "history/history_events.h"

namespace kelvarin::history {

/// Keyframes every 200 steps: a seek replays at most 200 steps, from the keyframe before its
/// step to it and, with the check, on to the keyframe after it.
inline constexpr long long DefaultKeyframeEvery = 200;

class Recorder {
  public:
    /// Records into `sink`, a keyframe after every `keyframeEvery` steps (at least 1) of a
    /// segment; the sink may space them wider (EventSink::KeyframeFactor).
    explicit Recorder(EventSink& sink, long long keyframeEvery = DefaultKeyframeEvery);

    /// Starts a segment: the scene as a new base at this clock. `record` supplies the reserved
    /// bytes of the stored record (the scene file's own; zero bytes serve). Throws what the
    /// sink throws (FileErrorIn).
    void NewBase(const Scene& scene, const Clock& clock, const storage::SceneRecord& record = {});

    /// One step was taken; `after` is the state it left. Advances the clock by the scene's DT.
    void StepTaken(const Scene& after, bool cool);

    /// DT or a group parameter (index as in ParameterEvent) now holds the scene's value.
    void ParameterSet(const Scene& scene, int index);
    /// Slot `slot` now holds the scene's presence, position and velocity.
    void TaonSet(const Scene& scene, int slot);
    void VelocitiesZeroed();

    /// Records the scene's differences from the state last passed to Seen (or recorded as a
    /// base), parameter by parameter and slot by slot, bit for bit, then takes it as seen.
    /// A clock other than the recorder's starts a new base instead, with `record`'s reserved
    /// bytes (the scene's own).
    void CatchUp(const Scene& scene, const Clock& clock, const storage::SceneRecord& record);
    /// Takes the scene as the state the history holds now (no event).
    void Seen(const Scene& scene);

    /// Goes on from a state the history holds (after the sink dropped a later part): the clock
    /// and the record's reserved bytes are set from it (a ReplayedState's) and a keyframe of
    /// the scene recorded.
    void Resume(const Scene& scene, const Clock& clock, const storage::SceneRecord& record);

    /// Writes the steps taken since the last event.
    void Flush();

    bool started() const { return started_; }
    const Clock& clock() const { return clock_; }

  private:
    void Emit(EventBody body, long long step);
    void FlushSteps();
    void Keyframe(const Scene& scene);

    EventSink& sink_;
    long long keyframeEvery_;
    bool started_ = false;
    Clock clock_;
    storage::SceneRecord record_{};
    long long pendingSteps_ = 0;
    long long pendingFrom_ = 0;
    bool pendingCool_ = false;
    long long sinceKeyframe_ = 0;
    std::optional<Scene> seen_;
};

}  // namespace kelvarin::history
