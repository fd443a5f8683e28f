#include <gtest/gtest.h>

#include <random>

#include "history/history_file.h"
#include "history/history_format.h"
#include "history/replayer.h"
#include "history/session_history.h"
#include "live_session.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using history::Clock;
using history::EventLog;
using history::Replayer;
using testing::LiveSession;
using testing::LiveState;

// Collects what a recorder writes, as a file would hold it.
class LogSink : public history::EventSink {
  public:
    void Append(const history::Event& event) override { log.events.push_back(event); }
    EventLog log{"test build", {}};
};

void ExpectSameState(const history::ReplayedState& replayed, const LiveState& live,
                     const std::string& where) {
    storage::SceneRecord record{};
    storage::PackSceneRecord(replayed.scene, record);
    EXPECT_TRUE(record == live.record) << "record differs " << where;
    EXPECT_EQ(replayed.clock.steps, live.clock.steps) << where;
    EXPECT_TRUE(SameBits(replayed.clock.time, live.clock.time)) << "time differs " << where;
}

Scene StartScene(unsigned seed, bool threeGroups) {
    testing::RandomSceneOptions options;
    options.seed = seed;
    options.count = threeGroups ? 24 : 14;
    // One group: slots 1 to 14 only, all in group 1; three groups: random slots, own parameters.
    options.firstSlots = !threeGroups;
    options.equalGroups = !threeGroups;
    return testing::RandomScene(options);
}

struct ReplayCase {
    bool threeGroups;
    int liveThreads;
    int replayThreads;
    long long keyframeEvery;
};

class ReplayAgainstLive : public ::testing::TestWithParam<ReplayCase> {};

// Random edits at random steps, Cool switched on and off, a new base now and then: every state
// the live session passed through is replayed to the same bits, wherever keyframes fall.
TEST_P(ReplayAgainstLive, EveryStateIsReplayedBitForBit) {
    const ReplayCase& c = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        LogSink sink;
        std::mt19937 random(seed * 7919 + (c.threeGroups ? 1 : 0));
        LiveSession live(sink, c.liveThreads, StartScene(seed, c.threeGroups), c.keyframeEvery);
        std::uniform_int_distribution<int> stretch(0, 12);
        std::bernoulli_distribution cool(0.4);
        for (int round = 0; round < 25; ++round) {
            const bool coolOn = cool(random);
            for (int n = stretch(random); n > 0; --n) {
                live.Step(coolOn);
            }
            const int edits = stretch(random) % 3;
            for (int n = 0; n < edits; ++n) {
                live.RandomEdit(random);
            }
            if (round == 12) {
                // A new base with a clock of its own, as a scene opened in the middle.
                live.NewBase(StartScene(seed + 10, c.threeGroups), Clock{5, 0.25L});
            }
        }
        live.recorder().Flush();

        StepEngine engine(c.replayThreads);
        Replayer replayer(sink.log, engine, "session.kvrh");
        ASSERT_EQ(replayer.segments().size(), 2u);
        for (const auto& [where, state] : live.states()) {
            const std::string at = "at segment " + std::to_string(where.first) + " step " +
                                   std::to_string(where.second) + " seed " + std::to_string(seed);
            ExpectSameState(replayer.At(where.first, where.second), state, at);
        }
        replayer.CheckAll();
    }
}

INSTANTIATE_TEST_SUITE_P(GroupsThreadsKeyframes, ReplayAgainstLive,
                         ::testing::Values(ReplayCase{false, 1, 1, 5}, ReplayCase{false, 1, 4, 1},
                                           ReplayCase{false, 3, 2, 200}, ReplayCase{true, 1, 3, 5},
                                           ReplayCase{true, 4, 1, 7}, ReplayCase{true, 2, 2, 200}),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) {
                             const ReplayCase& c = info.param;
                             return std::string(c.threeGroups ? "ThreeGroups" : "OneGroup") +
                                    "Live" + std::to_string(c.liveThreads) + "Replay" +
                                    std::to_string(c.replayThreads) + "Keyframes" +
                                    std::to_string(c.keyframeEvery);
                         });

// A replay whose steps give other bits than the recording's (another build, a changed law, a
// damaged file) stops at the first keyframe it reaches, naming the step and both builds.
TEST(Replay, KeyframeDifferenceStopsTheReplay) {
    LogSink sink;
    LiveSession live(sink, 1, StartScene(4, true), 10);
    for (int n = 0; n < 35; ++n) {
        live.Step(false);
    }
    live.recorder().Flush();
    // The second keyframe (step 20) holds a state one bit away from the true one.
    int keyframes = 0;
    for (history::Event& event : sink.log.events) {
        if (auto* keyframe = std::get_if<history::KeyframeEvent>(&event.body)) {
            if (++keyframes == 2) {
                keyframe->record[storage::offsets::X] ^= 1;
            }
        }
    }
    StepEngine engine(1);
    Replayer replayer(sink.log, engine, "other.kvrh");
    EXPECT_NO_THROW(replayer.At(0, 10, false));
    try {
        replayer.At(0, 15);  // goes on to the keyframe at 20 to check
        FAIL() << "no difference found";
    } catch (const history::ReplayDiverged& error) {
        EXPECT_STREQ(error.what(),
                     ("other.kvrh: the replay differs from the history at step 20 (recorded by "
                      "test build, replayed by " +
                      history::ThisBuild() + ")")
                         .c_str());
    }
    EXPECT_THROW(replayer.CheckAll(), history::ReplayDiverged);
    // Starting from the damaged keyframe, the next one differs in turn.
    EXPECT_THROW(replayer.At(0, 25), history::ReplayDiverged);
}

TEST(Replay, KeyframeWithAnotherClockStopsTheReplay) {
    LogSink sink;
    LiveSession live(sink, 1, StartScene(5, false), 10);
    for (int n = 0; n < 10; ++n) {
        live.Step(false);
    }
    for (history::Event& event : sink.log.events) {
        if (auto* keyframe = std::get_if<history::KeyframeEvent>(&event.body)) {
            keyframe->clock.time = 0;
        }
    }
    StepEngine engine(1);
    Replayer replayer(sink.log, engine, "h.kvrh");
    EXPECT_THROW(replayer.At(0, 3), history::ReplayDiverged);
}

TEST(Replay, StepsOutsideTheHistoryAreRefusedSayingWhatItHolds) {
    LogSink sink;
    LiveSession live(sink, 1, StartScene(6, false), 50);
    for (int n = 0; n < 30; ++n) {
        live.Step(true);
    }
    live.NewBase(StartScene(7, false), Clock{});
    for (int n = 0; n < 4; ++n) {
        live.Step(true);
    }
    live.recorder().Flush();
    StepEngine engine(1);
    Replayer replayer(sink.log, engine, "h.kvrh");
    EXPECT_EQ(replayer.SegmentHolding(30), 0u);
    EXPECT_EQ(replayer.SegmentHolding(4), 1u);  // the later segment wins
    EXPECT_EQ(replayer.SegmentHolding(5), 0u);
    for (long long step : {31LL, -1LL}) {
        try {
            replayer.AtStep(step);
            FAIL() << step;
        } catch (const history::StepNotHeld& error) {
            EXPECT_EQ(std::string(error.what()), "h.kvrh holds no step " + std::to_string(step) +
                                                     ": it holds steps 0 to 30, 0 to 4");
        }
    }
    EXPECT_THROW(replayer.At(1, 5), history::StepNotHeld);
    EXPECT_NO_THROW(replayer.At(1, 4));
}

// The states around each single event: the window's undo goes back to BeforeEvent.
TEST(Replay, StatesBeforeAndAfterEachEvent) {
    LogSink sink;
    LiveSession live(sink, 1, StartScene(8, true), 3);
    std::vector<std::pair<std::size_t, LiveState>> afterEvents;  // event index, state after it
    const auto mark = [&] {
        afterEvents.push_back({sink.log.events.size() - 1, live.states().rbegin()->second});
    };
    live.Step(false);
    live.Step(false);
    live.recorder().Flush();
    mark();
    live.SetParameter(0, live.scene().DT * 0.5L);
    mark();
    live.SetTaonAt(60, 0, TaonAt(live.scene(), 60));
    mark();
    live.Zero();
    mark();
    for (int n = 0; n < 5; ++n) {
        live.Step(true);  // a keyframe at 3 steps comes in between
    }
    live.recorder().Flush();
    mark();
    StepEngine engine(2);
    Replayer replayer(sink.log, engine, "h.kvrh");
    for (std::size_t n = 0; n < afterEvents.size(); ++n) {
        const auto& [index, state] = afterEvents[n];
        ExpectSameState(replayer.AfterEvent(index), state, "after event " + std::to_string(index));
        if (n > 0 && afterEvents[n - 1].first == index - 1) {
            ExpectSameState(replayer.BeforeEvent(index), afterEvents[n - 1].second,
                            "before event " + std::to_string(index));
        }
    }
}

// Python's setters are found by comparing the scene with the one seen after the last call.
TEST(Replay, ChangesCaughtUpBetweenCallsReplayExactly) {
    LogSink sink;
    StepEngine engine(1);
    history::Recorder recorder(sink, 4);
    Scene scene = StartScene(9, true);
    Clock clock;
    recorder.CatchUp(scene, clock, {});  // the first call starts the history
    // The state at a step is the one after the changes made at it.
    std::map<std::pair<long long, long long>, LiveState> states;  // (base step, step)
    long long base = 0;
    const auto keep = [&] {
        LiveState& state = states[{base, clock.steps}];
        storage::PackSceneRecord(scene, state.record);
        state.clock = clock;
    };
    const auto run = [&](int steps) {
        if (!history::SameClock(clock, recorder.clock())) {
            base = clock.steps;
        }
        recorder.CatchUp(scene, clock, {});
        keep();
        for (int n = 0; n < steps; ++n) {
            engine.AdvanceStep(scene, CoolFactor(false));
            history::AdvanceClock(clock, scene);
            recorder.StepTaken(scene, false);
            keep();
        }
        recorder.Flush();
        recorder.Seen(scene);
    };
    run(3);
    scene.DT = -0.0L;  // the sign bit alone is a change
    scene.DT = 0.002L;
    SetTaon(scene, 81, {0.5L, 0.5L, 0.5L, 0, 0, 0});
    scene.Present[81] = 1;
    run(6);
    const long long eventsBefore = static_cast<long long>(sink.log.events.size());
    run(2);  // nothing changed: only steps and keyframes are added
    for (std::size_t n = static_cast<std::size_t>(eventsBefore); n < sink.log.events.size(); ++n) {
        const auto& body = sink.log.events[n].body;
        EXPECT_TRUE(std::holds_alternative<history::StepsEvent>(body) ||
                    std::holds_alternative<history::KeyframeEvent>(body));
    }
    ZeroVelocities(scene);  // one event, not one per slot
    const std::size_t beforeZeroing = sink.log.events.size();
    run(1);
    EXPECT_TRUE(std::holds_alternative<history::ZeroVelocitiesEvent>(
        sink.log.events.at(beforeZeroing).body));
    EXPECT_TRUE(
        std::holds_alternative<history::StepsEvent>(sink.log.events.at(beforeZeroing + 1).body));
    clock.steps = 100;  // a clock set by hand starts a new base
    run(1);
    Replayer replayer(sink.log, engine, "h.kvrh");
    EXPECT_EQ(replayer.segments().size(), 2u);
    EXPECT_EQ(states.size(), 13u + 2);
    for (const auto& [where, state] : states) {
        ExpectSameState(replayer.At(where.first == 0 ? 0 : 1, where.second), state,
                        "at step " + std::to_string(where.second));
    }
}

}  // namespace
}  // namespace kelvarin
