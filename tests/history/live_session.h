#pragma once

// A live session for the history tests: a scene changed and stepped as the window, the runner
// or Python would, recorded as it goes, with a copy of every state kept to compare replays with.

#include <map>
#include <random>
#include <utility>

#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "history/recorder.h"

namespace kelvarin::testing {

/// A state as the live session had it: its record (over zero reserved bytes) and its clock.
struct LiveState {
    storage::SceneRecord record{};
    history::Clock clock;
};

class LiveSession {
  public:
    LiveSession(history::EventSink& sink, int threads, const Scene& start, long long keyframeEvery,
                const history::Clock& clock = {})
        : engine_(threads), recorder_(sink, keyframeEvery), scene_(start), clock_(clock) {
        recorder_.NewBase(scene_, clock_);
        Keep();
    }

    void Step(bool cool) {
        engine_.AdvanceStep(scene_, CoolFactor(cool));
        history::AdvanceClock(clock_, scene_);
        recorder_.StepTaken(scene_, cool);
        Keep();
    }

    void SetParameter(int index, Extended value) {
        *ScalarParameters(scene_)[static_cast<std::size_t>(index)] = value;
        recorder_.ParameterSet(scene_, index);
        Keep();
    }

    void SetTaonAt(int slot, std::uint8_t present, const TaonMotion& motion) {
        scene_.Present[slot] = present;
        SetTaon(scene_, slot, motion);
        recorder_.TaonSet(scene_, slot);
        Keep();
    }

    void Zero() {
        ZeroVelocities(scene_);
        recorder_.VelocitiesZeroed();
        Keep();
    }

    void NewBase(const Scene& scene, const history::Clock& clock) {
        scene_ = scene;
        clock_ = clock;
        ++segment_;
        recorder_.NewBase(scene_, clock_);
        Keep();
    }

    /// A random change of the kinds a user makes, small enough that the steps stay finite.
    template <typename Random>
    void RandomEdit(Random& random) {
        std::uniform_int_distribution<int> kind(0, 9);
        std::uniform_real_distribution<double> near(0.995, 1.005);
        switch (kind(random)) {
            case 0:
                Zero();
                break;
            case 1:
            case 2:
            case 3: {
                std::uniform_int_distribution<int> index(0, ScalarParameterCount - 1);
                const int n = index(random);
                const Extended now = *ScalarParameters(scene_)[static_cast<std::size_t>(n)];
                SetParameter(n, now * static_cast<Extended>(near(random)));
                break;
            }
            default: {
                std::uniform_int_distribution<int> slot(1, MaxTaons);
                const int i = slot(random);
                TaonMotion motion = TaonAt(scene_, i);
                std::uint8_t present = scene_.Present[i];
                if (kind(random) < 2) {
                    present = present != 0 ? 0 : 1;
                }
                if (present != 0 && !scene_.IsPresent(i)) {
                    // A taon added where the others are, not on top of one.
                    std::uniform_real_distribution<double> place(-1.5, 1.5);
                    motion = {place(random), place(random), place(random), 0, 0, 0};
                }
                motion.v += static_cast<Extended>(near(random) - 1);
                SetTaonAt(i, present, motion);
                break;
            }
        }
    }

    /// The live state at each (segment, step): the last one seen at that step.
    const std::map<std::pair<std::size_t, long long>, LiveState>& states() const { return states_; }
    const Scene& scene() const { return scene_; }
    const history::Clock& clock() const { return clock_; }
    history::Recorder& recorder() { return recorder_; }
    std::size_t segment() const { return segment_; }

  private:
    void Keep() {
        LiveState& state = states_[{segment_, clock_.steps}];
        state.record = {};
        storage::PackSceneRecord(scene_, state.record);
        state.clock.steps = clock_.steps;
        CopyBits(clock_.time, state.clock.time);
    }

    StepEngine engine_;
    history::Recorder recorder_;
    Scene scene_;
    history::Clock clock_;
    std::size_t segment_ = 0;
    std::map<std::pair<std::size_t, long long>, LiveState> states_;
};

}  // namespace kelvarin::testing
