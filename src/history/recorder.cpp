/*
 * Gathers steps in a row into one pending run and sends the sink events in the order they
 * happened. Each public method that reports a change writes the pending run first, so that events
 * stay contiguous in step. The clock here follows the scene's, and seen_ holds the state CatchUp
 * compares against; only NewBase, CatchUp, Seen and Resume replace it.
 */
#include "history/recorder.h"

#include <algorithm>

namespace kelvarin::history {

Recorder::Recorder(EventSink& sink, long long keyframeEvery)
    : sink_(sink), keyframeEvery_(std::max(keyframeEvery, 1LL)) {}

void Recorder::Emit(EventBody body, long long step) {
    sink_.Append(Event{step, std::move(body)});
}

void Recorder::FlushSteps() {
    if (pendingSteps_ == 0) {
        return;
    }
    const StepsEvent steps{pendingSteps_, pendingCool_};
    // Counted as written first: a sink that throws has taken them or lost them, never twice.
    pendingSteps_ = 0;
    Emit(steps, pendingFrom_);
}

void Recorder::Flush() {
    FlushSteps();
}

void Recorder::Keyframe(const Scene& scene) {
    KeyframeEvent keyframe;
    keyframe.clock.steps = clock_.steps;
    CopyBits(clock_.time, keyframe.clock.time);
    // Starts from the stored record so that its reserved bytes survive, then packs the scene over
    // it.
    keyframe.record = record_;
    storage::PackSceneRecord(scene, keyframe.record);
    sinceKeyframe_ = 0;
    Emit(std::move(keyframe), clock_.steps);
}

void Recorder::NewBase(const Scene& scene, const Clock& clock, const storage::SceneRecord& record) {
    // The run belongs to the segment now ending, so it must reach the sink before the base does.
    FlushSteps();
    clock_.steps = clock.steps;
    CopyBits(clock.time, clock_.time);
    record_ = record;
    storage::PackSceneRecord(scene, record_);
    BaseEvent base;
    base.clock = clock_;
    base.record = record_;
    started_ = true;
    sinceKeyframe_ = 0;
    seen_ = scene;
    Emit(std::move(base), clock_.steps);
}

void Recorder::StepTaken(const Scene& after, bool cool) {
    // A steps event holds a single cool flag, so a change of flag ends the run.
    if (pendingSteps_ > 0 && pendingCool_ != cool) {
        FlushSteps();
    }
    if (pendingSteps_ == 0) {
        // Taken before the clock advances, since an event carries the step it starts from.
        pendingFrom_ = clock_.steps;
        pendingCool_ = cool;
    }
    ++pendingSteps_;
    AdvanceClock(clock_, after);  // a step leaves DT as it was
    ++sinceKeyframe_;
    if (sinceKeyframe_ >= keyframeEvery_ * sink_.KeyframeFactor()) {
        // The run goes out first, because the keyframe stands at the step where the run ends. With
        // keyframes every 200 and a factor of 1, the 200th step writes one run and then the
        // keyframe.
        FlushSteps();
        Keyframe(after);
    }
}

void Recorder::ParameterSet(const Scene& scene, int index) {
    FlushSteps();
    ParameterEvent parameter;
    parameter.index = index;
    CopyBits(*ScalarParameters(scene)[static_cast<std::size_t>(index)], parameter.value);
    Emit(parameter, clock_.steps);
}

void Recorder::TaonSet(const Scene& scene, int slot) {
    FlushSteps();
    TaonEvent taon;
    taon.slot = slot;
    taon.present = scene.Present[slot];
    taon.motion = TaonAt(scene, slot);
    Emit(taon, clock_.steps);
}

void Recorder::VelocitiesZeroed() {
    FlushSteps();
    Emit(ZeroVelocitiesEvent{}, clock_.steps);
}

namespace {

bool AllVelocitiesZero(const Scene& scene) {
    for (int slot = 1; slot <= MaxTaons; ++slot) {
        for (const Extended* v : {&scene.V[slot], &scene.U[slot], &scene.W[slot]}) {
            // Compared by bits, so -0 does not count as zero.
            if (!SameBits(*v, 0.0L)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void Recorder::CatchUp(const Scene& scene, const Clock& clock, const storage::SceneRecord& record) {
    if (!started_ || !seen_ || !SameClock(clock, clock_)) {
        NewBase(scene, clock, record);
        return;
    }
    // Every velocity set to +0 is one event, as the window's zeroing is.
    if (AllVelocitiesZero(scene) && !AllVelocitiesZero(*seen_)) {
        VelocitiesZeroed();
        // Brings the seen state in line with the event just written; otherwise the slot loop below
        // would record the same zeroing again for each moving slot.
        ZeroVelocities(*seen_);
    }
    const auto now = ScalarParameters(scene);
    const auto before = ScalarParameters(*seen_);
    for (int n = 0; n < ScalarParameterCount; ++n) {
        const auto k = static_cast<std::size_t>(n);
        if (!SameBits(*now[k], *before[k])) {
            ParameterSet(scene, n);
        }
    }
    for (int slot = 1; slot <= MaxTaons; ++slot) {
        if (!SameTaon(scene, *seen_, slot)) {
            TaonSet(scene, slot);
        }
    }
    seen_ = scene;
}

void Recorder::Seen(const Scene& scene) {
    seen_ = scene;
}

void Recorder::Resume(const Scene& scene, const Clock& clock, const storage::SceneRecord& record) {
    // Dropped and not written: these steps followed the state being resumed, so they are no longer
    // part of the history.
    pendingSteps_ = 0;
    record_ = record;
    clock_.steps = clock.steps;
    CopyBits(clock.time, clock_.time);
    started_ = true;
    seen_ = scene;
    // Must come last, as it reads the clock and the record set above.
    Keyframe(scene);
}

}  // namespace kelvarin::history
