/*
 * Rebuilds a past state by taking a whole state from the log and running the engine forward from
 * it. StartAt picks the base or keyframe and returns a Cursor, Advance moves that cursor through
 * the log's events, and CheckKeyframe compares the keyframes passed on the way. Methods that hand
 * out a state first pack its scene into its record. They differ in the step and the event index at
 * which the replay stops. The indexes in segments_ point into log_.events, so they hold only while
 * the log stays as it was at construction.
 */
#include "history/replayer.h"

#include <algorithm>

#include "engine/time_step.h"

namespace kelvarin::history {

// The position of a replay. A copy goes on independently, which lets At look ahead without moving
// the state it returns. stepsInto is above 0 only while events[next] is a steps event taken in
// part.
struct Replayer::Cursor {
    ReplayedState state;
    std::size_t next = 0;     // the first event not yet applied in full
    long long stepsInto = 0;  // steps of events[next] already taken
};

Replayer::Replayer(const EventLog& log, StepEngine& engine, std::string name)
    : log_(log), engine_(engine), name_(std::move(name)), segments_(Segments(log.events)) {}

namespace {

template <typename Whole>
const Whole* WholeState(const Event& event) {
    return std::get_if<Whole>(&event.body);
}

std::string Range(const Segment& segment) {
    return std::to_string(segment.firstStep) + " to " + std::to_string(segment.lastStep);
}

}  // namespace

std::size_t Replayer::SegmentHolding(long long step) const {
    // Runs from the back so that the last match wins: with segments holding 0 to 500 and 300 to
    // 900, step 400 gives the second.
    for (std::size_t s = segments_.size(); s-- > 0;) {
        if (step >= segments_[s].firstStep && step <= segments_[s].lastStep) {
            return s;
        }
    }
    std::string held;
    for (const Segment& segment : segments_) {
        held += (held.empty() ? "" : ", ") + Range(segment);
    }
    throw StepNotHeld(name_ + " holds no step " + std::to_string(step) + ": it holds steps " +
                      held);
}

Replayer::Cursor Replayer::StartAt(std::size_t segment, long long step, std::size_t before) const {
    const Segment& range = segments_.at(segment);
    // The last whole state at or before the step; the base is one.
    std::size_t start = range.first;
    // Stopping at the first later event relies on the events of a segment being in step order.
    // With keyframes at steps 100 and 200, step 250 starts from the second and step 150 from the
    // first.
    for (std::size_t n = range.first; n < std::min(range.end, before); ++n) {
        const Event& event = log_.events[n];
        if (event.step > step) {
            break;
        }
        if (WholeState<KeyframeEvent>(event) != nullptr) {
            start = n;
        }
    }
    Cursor cursor;
    cursor.state.segment = segment;
    const Event& whole = log_.events[start];
    ApplyChange(whole, cursor.state.scene, cursor.state.clock);
    // The segment's first event must be a base, as the pointer is used without a test. The record
    // is taken from it even when the scene comes from a keyframe.
    const auto* base = WholeState<BaseEvent>(log_.events[range.first]);
    cursor.state.record = base->record;
    // The starting event is already applied, so a keyframe chosen here is not compared in this
    // replay.
    cursor.next = start + 1;
    return cursor;
}

void Replayer::CheckKeyframe(const Event& event, const ReplayedState& state) const {
    const auto* keyframe = WholeState<KeyframeEvent>(event);
    // Packs into a copy, so checking leaves the replayed state as it was.
    storage::SceneRecord replayed = state.record;
    storage::PackSceneRecord(state.scene, replayed);
    if (replayed == keyframe->record && SameClock(state.clock, keyframe->clock)) {
        return;
    }
    throw ReplayDiverged(name_ + ": the replay differs from the history at step " +
                         std::to_string(event.step) + " (recorded by " +
                         (log_.build.empty() ? std::string("an unnamed build") : log_.build) +
                         ", replayed by " + ThisBuild() + ")");
}

void Replayer::Advance(Cursor& cursor, long long step, std::size_t endEvent) {
    ReplayedState& state = cursor.state;
    while (cursor.next < endEvent) {
        const Event& event = log_.events[cursor.next];
        if (event.step > step) {
            break;
        }
        if (const auto* steps = std::get_if<StepsEvent>(&event.body)) {
            // Takes what is left of the run, but no more than the target needs. For 100 steps from
            // step 200 and target 250, min(100, 50) gives 50 and the cursor stays on this event; a
            // following target of 251 gives min(50, 1). A run that begins at the target takes 0
            // steps and ends the loop.
            const long long wanted =
                std::min(steps->count - cursor.stepsInto, step - state.clock.steps);
            const Extended factor = CoolFactor(steps->cool);
            for (long long n = 0; n < wanted; ++n) {
                engine_.AdvanceStep(state.scene, factor);
                AdvanceClock(state.clock, state.scene);  // a step leaves DT as it was
            }
            cursor.stepsInto += wanted;
            if (cursor.stepsInto < steps->count) {
                break;
            }
            // The run is complete, so the count starts afresh for the next steps event.
            cursor.stepsInto = 0;
        } else if (WholeState<KeyframeEvent>(event) != nullptr) {
            CheckKeyframe(event, state);
        } else {
            ApplyChange(event, state.scene, state.clock);
        }
        ++cursor.next;
    }
}

ReplayedState Replayer::At(std::size_t segment, long long step, bool checkAhead) {
    const Segment& range = segments_.at(segment);
    if (step < range.firstStep || step > range.lastStep) {
        throw StepNotHeld(name_ + " holds no step " + std::to_string(step) +
                          " in that segment: it holds steps " + Range(range));
    }
    Cursor cursor = StartAt(segment, step);
    Advance(cursor, step, range.end);
    if (checkAhead) {
        // The search begins at the cursor, which may stand inside a steps event. If the segment
        // has no further keyframe, nothing more is compared.
        std::size_t keyframe = cursor.next;
        while (keyframe < range.end &&
               WholeState<KeyframeEvent>(log_.events[keyframe]) == nullptr) {
            ++keyframe;
        }
        if (keyframe < range.end) {
            // The copy keeps stepsInto, so a half-taken run goes on where it stopped. The end
            // index keyframe + 1 admits the keyframe itself and nothing after it.
            Cursor ahead = cursor;
            Advance(ahead, log_.events[keyframe].step, keyframe + 1);
        }
    }
    storage::PackSceneRecord(cursor.state.scene, cursor.state.record);
    return cursor.state;
}

ReplayedState Replayer::AtStep(long long step, bool checkAhead) {
    return At(SegmentHolding(step), step, checkAhead);
}

namespace {

std::size_t SegmentOf(const std::vector<Segment>& segments, std::size_t index) {
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (index >= segments[s].first && index < segments[s].end) {
            return s;
        }
    }
    throw std::out_of_range("no such event in the history");
}

}  // namespace

ReplayedState Replayer::BeforeEvent(std::size_t index) {
    const std::size_t segment = SegmentOf(segments_, index);
    // Nothing in this segment precedes its first event, so the state before it is the last one of
    // the previous segment.
    if (index == segments_[segment].first) {
        if (segment == 0) {
            throw StepNotHeld(name_ + " holds no state before its first scene");
        }
        return At(segment - 1, segments_[segment - 1].lastStep, false);
    }
    const long long step = log_.events[index].step;
    // The index limits both calls: no keyframe from it on can be the start, and events of the same
    // step from it on stay unapplied.
    Cursor cursor = StartAt(segment, step, index);
    Advance(cursor, step, index);
    storage::PackSceneRecord(cursor.state.scene, cursor.state.record);
    return cursor.state;
}

ReplayedState Replayer::AfterEvent(std::size_t index) {
    const std::size_t segment = SegmentOf(segments_, index);
    const Event& event = log_.events[index];
    long long step = event.step;
    if (const auto* steps = std::get_if<StepsEvent>(&event.body)) {
        // A steps event at step 300 with a count of 50 is over at step 350; other events end at
        // their own step.
        step += steps->count;
    }
    Cursor cursor = StartAt(segment, event.step, index + 1);
    Advance(cursor, step, index + 1);
    storage::PackSceneRecord(cursor.state.scene, cursor.state.record);
    return cursor.state;
}

void Replayer::Walk(std::size_t segment, long long from, long long to,
                    const std::function<void(const ReplayedState&)>& visit) {
    const Segment& range = segments_.at(segment);
    if (from > to || from < range.firstStep || to > range.lastStep) {
        throw StepNotHeld(name_ + " holds no steps " + std::to_string(from) + " to " +
                          std::to_string(to) + " in one segment: it holds steps " + Range(range));
    }
    Cursor cursor = StartAt(segment, from);
    // One cursor serves the whole walk, so each round replays a single step instead of starting
    // again from a keyframe. The visitor gets a reference to the state that the next round
    // changes, so it must copy what it wants to keep.
    for (long long step = from;; ++step) {
        Advance(cursor, step, range.end);
        storage::PackSceneRecord(cursor.state.scene, cursor.state.record);
        visit(cursor.state);
        if (step == to) {
            break;
        }
    }
}

void Replayer::CheckAll() {
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        // The limit first + 1 leaves only the base as a start, so the replay passes and compares
        // every keyframe of the segment.
        Cursor cursor = StartAt(s, segments_[s].firstStep, segments_[s].first + 1);
        Advance(cursor, segments_[s].lastStep, segments_[s].end);
    }
}

}  // namespace kelvarin::history
