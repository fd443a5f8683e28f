#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "history/history_format.h"
#include "history/replayer.h"
#include "history/session_history.h"
#include "live_session.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using history::SessionHistory;

std::size_t Keyframes(const SessionHistory& history) {
    std::size_t count = 0;
    for (const history::Event& event : history.events()) {
        count += std::holds_alternative<history::KeyframeEvent>(event.body) ? 1 : 0;
    }
    return count;
}

Scene SmallScene(unsigned seed) {
    testing::RandomSceneOptions options;
    options.seed = seed;
    options.count = 5;
    return testing::RandomScene(options);
}

// The memory an event takes, and a base's or a keyframe's with its record.
constexpr std::size_t EventBytes = sizeof(history::Event);
constexpr std::size_t WholeFrame = EventBytes + storage::SceneRecordSize;

// Past its budget the history drops every second keyframe, and keeps doing so as it grows: the
// bytes stay near the budget, and every state is still replayed exactly.
TEST(SessionHistory, ThinnedKeyframesKeepEveryStateReachable) {
    const std::size_t budget = 12 * WholeFrame;
    SessionHistory history(budget);
    testing::LiveSession live(history, 1, SmallScene(1), 4);
    std::mt19937 random(11);
    std::size_t most = 0;
    for (int n = 0; n < 400; ++n) {
        live.Step(n % 50 < 10);
        if (n % 37 == 0) {
            live.RandomEdit(random);
        }
        most = std::max(most, history.bytes());
    }
    live.recorder().Flush();
    EXPECT_LE(most, budget);
    // 100 keyframes were asked for; the budget holds about 11.
    EXPECT_GE(Keyframes(history), 5u);
    EXPECT_LE(Keyframes(history), 11u);
    EXPECT_GE(history.KeyframeFactor(), 8);
    // Steps in a row are one event again where a keyframe went.
    for (std::size_t n = 1; n < history.events().size(); ++n) {
        const auto* steps = std::get_if<history::StepsEvent>(&history.events()[n].body);
        const auto* before = std::get_if<history::StepsEvent>(&history.events()[n - 1].body);
        EXPECT_FALSE(steps != nullptr && before != nullptr && steps->cool == before->cool)
            << "event " << n;
    }
    StepEngine engine(2);
    history::Replayer replayer(history.Log(), engine, "session");
    for (const auto& [where, state] : live.states()) {
        storage::SceneRecord record{};
        storage::PackSceneRecord(replayer.At(where.first, where.second).scene, record);
        EXPECT_TRUE(record == state.record) << "step " << where.second;
    }
}

TEST(SessionHistory, BasesAreNeverThinned) {
    SessionHistory history(3 * WholeFrame);
    testing::LiveSession live(history, 1, SmallScene(2), 1);
    for (int n = 0; n < 6; ++n) {
        live.NewBase(SmallScene(3 + n), {});
        live.Step(false);
    }
    std::size_t bases = 0;
    for (const history::Event& event : history.events()) {
        bases += std::holds_alternative<history::BaseEvent>(event.body) ? 1 : 0;
    }
    EXPECT_EQ(bases, 7u);
    EXPECT_GT(history.bytes(), history.budget());  // nothing left to drop
}

// Going on from an earlier step drops the later part, a stretch of steps cut where it passes
// the step; the history then continues from there as if the later part never was.
TEST(SessionHistory, DropAfterAnEarlierStepAndGoOn) {
    SessionHistory history;
    testing::LiveSession live(history, 1, SmallScene(4), 10);
    for (int n = 0; n < 25; ++n) {
        live.Step(false);
    }
    live.SetParameter(3, 0.75L);
    for (int n = 0; n < 10; ++n) {
        live.Step(true);
    }
    live.recorder().Flush();

    StepEngine engine(1);
    for (long long step : {25LL, 17LL, 20LL, 0LL}) {
        SessionHistory copy;
        copy.Replace(history.Log());
        history::ReplayedState state = history::Replayer(copy.Log(), engine, "session").At(0, step);
        copy.DropAfter(0, step);
        const std::vector<history::Segment> segments = history::Segments(copy.events());
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].lastStep, step);

        // The session goes on from the state shown: other steps, as a fresh run would take.
        history::Recorder recorder(copy, 10);
        recorder.Resume(state.scene, state.clock, state.record);
        Scene fresh = state.scene;
        history::Clock clock = state.clock;
        for (int n = 0; n < 12; ++n) {
            engine.AdvanceStep(fresh, CoolFactor(true));
            history::AdvanceClock(clock, fresh);
            recorder.StepTaken(fresh, true);
        }
        recorder.Flush();
        storage::SceneRecord record{};
        storage::PackSceneRecord(fresh, record);
        const history::ReplayedState replayed =
            history::Replayer(copy.Log(), engine, "session").AtStep(step + 12);
        storage::SceneRecord again{};
        storage::PackSceneRecord(replayed.scene, again);
        EXPECT_TRUE(again == record) << step;
        EXPECT_TRUE(history::SameClock(replayed.clock, clock)) << step;
        // The parameter set at step 25 is only there when the cut keeps it.
        const Extended c1 = replayed.scene.C1;
        EXPECT_EQ(SameBits(c1, 0.75L), step == 25) << step;
    }
}

// The budget counts memory: a record kept inside each event would make a parameter's event as
// large as a keyframe's, and the history would hold a hundredth of what its budget says.
TEST(SessionHistory, AnEventHoldsItsRecordApart) {
    EXPECT_LT(EventBytes, storage::SceneRecordSize / 16);
    SessionHistory history;
    history.Append({0, history::BaseEvent{}});
    history.Append({0, history::ParameterEvent{3, 0.5L}});
    EXPECT_EQ(history.bytes(), WholeFrame + EventBytes);
}

// Copies of an event share its record until one of them is written: thinning and a growing list
// move records without copying them, and a write never reaches another copy.
TEST(SessionHistory, AHeldRecordIsSharedUntilWritten) {
    storage::SceneRecord record{};
    record[17] = 0x5A;
    const history::HeldRecord original(record);
    history::HeldRecord copy = original;
    EXPECT_EQ(std::as_const(copy).data(), original.data());
    copy[17] = 0x33;
    EXPECT_NE(std::as_const(copy).data(), original.data());
    EXPECT_EQ(original[17], 0x5A);
    EXPECT_EQ(std::as_const(copy)[17], 0x33);
    // An empty one reads as zeros and owns its record at the first write.
    history::HeldRecord empty;
    EXPECT_TRUE(static_cast<const storage::SceneRecord&>(empty) == storage::SceneRecord{});
    storage::PackSceneRecord(Scene{}, empty);
    EXPECT_EQ(std::as_const(empty)[17], 0);
}

TEST(SessionHistory, StepsThatGoOnJoinTheLastStretch) {
    SessionHistory history;
    history.Append({0, history::BaseEvent{}});
    history.Append({0, history::StepsEvent{3, false}});
    history.Append({3, history::StepsEvent{2, false}});
    history.Append({5, history::StepsEvent{2, true}});
    ASSERT_EQ(history.events().size(), 3u);
    EXPECT_EQ(std::get<history::StepsEvent>(history.events()[1].body).count, 5);
    EXPECT_EQ(history.bytes(), WholeFrame + 2 * EventBytes);
}

}  // namespace
}  // namespace kelvarin
