/*
 * Checks the history format from single bytes up to files on disk: events are encoded into frames,
 * decoded, damaged, cut short and replayed. EveryKind supplies events in valid clock order, and
 * FileOf turns events into file bytes without checking them, so tests can also build histories
 * that Decode must refuse. The cut test instead records a LiveSession through FileSink and
 * compares a Replayer's states with the live ones. Offsets written as sums rest on the frame
 * layout: a four-byte length, the body, a four-byte checksum, numbers low byte first.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <random>

#include "history/history_file.h"
#include "history/history_format.h"
#include "history/replayer.h"
#include "live_session.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using history::Clock;
using history::Event;
using history::EventLog;
namespace format = history::format;

// Lets a LiveSession's recorder write straight into a history file. The twelve characters of the
// build text count towards firstWhole in the cut test.
class FileSink : public history::EventSink {
  public:
    explicit FileSink(const std::string& path) : writer(path, "test build 1") {}
    void Append(const Event& event) override { writer.Append(event); }
    history::HistoryFileWriter writer;
};

// One event of every kind, values that show a byte out of place: a signalling NaN, -0, the
// largest slot and parameter index.
std::vector<Event> EveryKind() {
    // The clocks must fit together or Decode refuses the log: the base stands at step 7, five
    // steps lead to 12, and the keyframe and later edits carry 12. Other tests pick events by
    // index, so the order matters to them too.
    history::BaseEvent base;
    base.clock = {7, 0.125L};
    for (std::size_t n = 0; n < base.record.size(); ++n) {
        // Since 31 is odd, 256 bytes in a row all differ (5, 36, 67, ...), so a record shifted by
        // a few bytes cannot compare equal.
        base.record[n] = static_cast<unsigned char>(n * 31 + 5);
    }
    history::KeyframeEvent keyframe;
    keyframe.clock = {12, -0.0L};
    keyframe.record = base.record;
    // The pattern gives 0x4E here, so this byte tells the keyframe's record from the base's.
    keyframe.record[6295] = 0xEE;
    history::TaonEvent taon;
    taon.slot = MaxTaons;
    // Neither 0 nor 1, so a present byte reduced to a truth value on the way would show. The
    // motion's 3e-4000 and 1e4000 likewise would not survive a pass through double.
    taon.present = 0x80;
    taon.motion = {
        testing::FromBytes(0xA000000000000001ULL, 0x7FFF), -0.0L, 1.5L, -2.25L, 3e-4000L, 1e4000L};
    return {
        {7, base},
        {7, history::ParameterEvent{18, testing::FromBytes(0x8000000000000001ULL, 0x0001)}},
        {7, history::StepsEvent{5, true}},
        {12, keyframe},
        {12, taon},
        {12, history::ZeroVelocitiesEvent{}},
        {12, history::StepsEvent{1LL << 40, false}},
    };
}

// Builds in memory the header, the writer frame and one frame per event, in the order given. Each
// frame gets a right checksum even if its event makes no sense, which is what the tests of
// impossible events need.
std::vector<unsigned char> FileOf(const std::vector<Event>& events,
                                  const std::string& build = "test build 1") {
    std::vector<unsigned char> bytes = format::Header();
    const auto writer = format::EncodeWriterFrame(build);
    bytes.insert(bytes.end(), writer.begin(), writer.end());
    for (const Event& event : events) {
        const auto frame = format::EncodeFrame(event);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

TEST(HistoryFormat, EveryKindOfEventRoundTripsBitForBit) {
    const std::vector<Event> events = EveryKind();
    const format::Decoded decoded = format::Decode(FileOf(events), "h.kvrh");
    EXPECT_EQ(decoded.log.build, "test build 1");
    EXPECT_FALSE(decoded.cut);
    ASSERT_EQ(decoded.log.events.size(), events.size());
    for (std::size_t n = 0; n < events.size(); ++n) {
        // SameEvent is needed because plain floating comparison would call the NaN unequal to
        // itself and -0 equal to 0.
        EXPECT_TRUE(history::SameEvent(decoded.log.events[n], events[n])) << "event " << n;
    }
}

TEST(HistoryFormat, FramesHaveTheirDocumentedBytes) {
    // The steps event alone, five cooled steps from step 7. It has no base before it, which is no
    // matter here because the bytes are never decoded.
    const std::vector<unsigned char> bytes = FileOf({EveryKind()[2]}, "");
    // Header, the writer frame (body 9), the steps frame (body 18).
    ASSERT_EQ(bytes.size(), 8u + (8 + 9) + (8 + 18));
    const std::vector<unsigned char> header{'K', 'V', 'R', 'H', 1, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), header);
    // The empty build text leaves the writer frame at 8 + 9 = 17 bytes, so the steps frame starts
    // at byte 25.
    const std::size_t steps = 8 + 17;
    // Length 18 in four bytes, kind 3, step 7 in eight bytes, count 5 in eight bytes, then 1 for
    // cooled: 4 + 18 = 22 bytes before the checksum.
    const std::vector<unsigned char> frame{18, 0, 0, 0, 3, 7, 0, 0, 0, 0, 0,
                                           0,  0, 5, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + steps, bytes.begin() + steps + 22), frame);
    // The checksum covers the length field as well as the body, so a damaged length is caught too.
    EXPECT_EQ(format::Checksum(bytes.data() + steps, 22),
              static_cast<std::uint32_t>(bytes[steps + 22] | bytes[steps + 23] << 8 |
                                         bytes[steps + 24] << 16 | bytes[steps + 25] << 24));
    // zlib's CRC-32 of the check string.
    const std::string check = "123456789";
    EXPECT_EQ(format::Checksum(reinterpret_cast<const unsigned char*>(check.data()), 9),
              0xCBF43926u);
}

// A small recorded history, cut after every byte: each cut keeps the whole events before it,
// and replays every step they hold to the live state.
TEST(HistoryFormat, ACutAnywhereReplaysItsWholePart) {
    testing::TemporaryFolder folder;
    const std::string path = folder.File("cut.kvrh");
    std::map<long long, testing::LiveState> live;
    {
        // The inner block destroys the session and its sink before the file is read back.
        FileSink sink(path);
        testing::RandomSceneOptions options;
        options.count = 6;
        testing::LiveSession session(sink, 1, testing::RandomScene(options), 3);
        std::mt19937 random(3);
        for (int n = 0; n < 8; ++n) {
            session.Step(n % 3 == 0);
            if (n % 4 == 1) {
                session.RandomEdit(random);
            }
            session.recorder().Flush();
        }
        for (const auto& [where, state] : session.states()) {
            // The session never starts a second segment, so the step alone is a unique key.
            live[where.second] = state;
        }
    }
    const std::vector<unsigned char> whole = testing::ReadBytes(path);
    const EventLog full = format::Decode(whole, path).log;
    // Header 8, writer frame 8 + 9 + 12, base frame 8 + 6323: 6368 bytes, the shortest cut that
    // holds a scene to replay.
    const std::size_t firstWhole = 8 + 8 + 9 + std::string("test build 1").size() + 8 + 6323;
    StepEngine engine(1);
    // Number of events at the last cut replayed. Replaying only when it grows avoids repeating the
    // same work for each of the thousands of cuts inside one frame.
    std::size_t held = 0;
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const std::vector<unsigned char> part(whole.begin(), whole.begin() + size);
        if (size < firstWhole) {
            EXPECT_THROW(format::Decode(part, "cut.kvrh"), history::NotAHistory) << size;
            continue;
        }
        const format::Decoded decoded = format::Decode(part, "cut.kvrh");
        // A cut is reported exactly when bytes are left over after the last whole frame; a cut
        // between two frames looks like a complete file.
        EXPECT_EQ(decoded.cut, decoded.wholeBytes != size) << size;
        ASSERT_LE(decoded.log.events.size(), full.events.size());
        for (std::size_t n = 0; n < decoded.log.events.size(); ++n) {
            ASSERT_TRUE(history::SameEvent(decoded.log.events[n], full.events[n])) << size;
        }
        if (decoded.log.events.size() == held && size != whole.size()) {
            continue;  // the same events as the cut before
        }
        held = decoded.log.events.size();
        history::Replayer replayer(decoded.log, engine, "cut.kvrh");
        const long long last = replayer.segments().back().lastStep;
        for (long long step = 0; step <= last; ++step) {
            const history::ReplayedState state = replayer.AtStep(step);
            // Zeroed first, as LiveSession does before packing, so that reserved bytes compare
            // equal.
            storage::SceneRecord record{};
            storage::PackSceneRecord(state.scene, record);
            // The last step is left out because the cut may fall between a step and an edit made
            // at it. The live map holds step 2 after its edit, while a cut just before that edit
            // rightly replays step 2 without it. For earlier steps a later steps event is held, so
            // their edits are too.
            if (step < last) {
                EXPECT_TRUE(record == live.at(step).record) << "cut " << size << " step " << step;
            }
        }
        EXPECT_THROW(replayer.AtStep(last + 1), history::StepNotHeld);
    }
    EXPECT_EQ(held, full.events.size());
}

// Any one bit flipped anywhere is refused with a message; never read as other events.
TEST(HistoryFormat, AFlippedBitAnywhereIsCaught) {
    const std::vector<unsigned char> whole = FileOf(EveryKind());
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // The lowest and highest bit of each byte. In the last frame, bit 0 turns length 18 into
        // 19, one byte past the end, and that must be refused as damage, not taken for a cut.
        for (int bit : {0, 7}) {
            std::vector<unsigned char> damaged = whole;
            damaged[at] ^= static_cast<unsigned char>(1 << bit);
            EXPECT_THROW(format::Decode(damaged, "h.kvrh"), history::HistoryError)
                << "byte " << at << " bit " << bit;
        }
    }
}

struct BadHistory {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
};

TEST(HistoryFormat, BadFilesAreRefusedNamingTheFileAndTheFault) {
    const std::vector<unsigned char> good = FileOf(EveryKind());
    std::vector<unsigned char> version = good;
    version[4] = 2;
    std::vector<unsigned char> checksum = good;
    // The writer frame ends at byte 37, where the base frame starts, so the message names byte 37
    // and not the changed byte 67.
    checksum[8 + 8 + 9 + 12 + 30] ^= 0x10;  // inside the base
    std::vector<unsigned char> scene(storage::SceneRecordSize, 0);
    // The first 37 bytes: a whole header and writer frame, with no event after them.
    std::vector<unsigned char> onlyWriter(good.begin(), good.begin() + 8 + 8 + 9 + 12);
    const std::vector<BadHistory> cases = {
        {"empty", {}, "h.kvrh is not a Kelvarin history (.kvrh)"},
        {"a scene", scene, "h.kvrh is not a Kelvarin history (.kvrh)"},
        {"header cut", std::vector<unsigned char>(good.begin(), good.begin() + 6),
         "h.kvrh is not a Kelvarin history: it ends inside its header"},
        {"version", version,
         "h.kvrh is a history of version 2, which this build cannot read (it reads version 1)"},
        {"checksum", checksum, "h.kvrh is damaged: the event at byte 37 fails its checksum"},
        {"no base", onlyWriter, "h.kvrh holds no scene: it ends before its first base scene"},
    };
    for (const BadHistory& c : cases) {
        try {
            format::Decode(c.bytes, "h.kvrh");
            // Reached only if Decode accepts the bytes; it records the failure and lets the other
            // cases run.
            ADD_FAILURE() << c.what;
        } catch (const history::HistoryError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.what;
        }
    }
}

// Frames that pass their checksum but say what cannot be.
TEST(HistoryFormat, EventsThatCannotBeAreRefused) {
    const history::BaseEvent base;
    // The first number of each event is the step it claims to happen at. After a base at 0 and
    // five steps only 5 is right, so 4 goes back and 6 skips.
    const std::vector<std::pair<std::vector<Event>, const char*>> cases = {
        {{{0, history::StepsEvent{1, false}}}, "comes before the first base scene"},
        {{{0, base}, {0, history::StepsEvent{0, false}}}, "holds steps that cannot be"},
        {{{0, base}, {0, history::ParameterEvent{19, 0}}}, "sets a parameter that does not exist"},
        {{{0, base}, {0, history::TaonEvent{0, 1, {}}}}, "sets a slot that does not exist"},
        {{{0, base}, {0, history::TaonEvent{101, 1, {}}}}, "sets a slot that does not exist"},
        {{{0, base}, {0, history::StepsEvent{5, false}}, {4, history::ZeroVelocitiesEvent{}}},
         "goes back to step 4"},
        {{{0, base}, {0, history::StepsEvent{5, false}}, {6, history::ZeroVelocitiesEvent{}}},
         "skips to step 6"},
        {{{0, base}, {3, history::StepsEvent{1, false}}}, "skips to step 3"},
        {{{3, base}}, "has a clock at another step than its own"},
    };
    for (const auto& [events, message] : cases) {
        try {
            format::Decode(FileOf(events), "h.kvrh");
            ADD_FAILURE() << message;
        } catch (const history::HistoryError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
            // rfind from position 0 can match only at the start, so this tests the prefix; the
            // byte offset after it differs from case to case.
            EXPECT_EQ(std::string(error.what()).rfind("h.kvrh is damaged: the event at byte ", 0),
                      0u);
        }
    }
    // The bounds themselves are taken.
    EXPECT_NO_THROW(format::Decode(FileOf({{0, base},
                                           {0, history::ParameterEvent{18, 1}},
                                           {0, history::TaonEvent{1, 1, {}}},
                                           {0, history::TaonEvent{100, 1, {}}},
                                           {0, history::StepsEvent{1, false}},
                                           {1, history::ZeroVelocitiesEvent{}}}),
                                   "h.kvrh"));
}

// Frames changed at random and sealed again with a right checksum: whatever they say is read
// as events or refused naming the file, never read past the bytes.
TEST(HistoryFormat, ResealedRandomFramesAreReadOrRefused) {
    const std::vector<unsigned char> whole = FileOf(EveryKind());
    // Where each frame starts, after the header.
    std::vector<std::size_t> starts;
    for (std::size_t at = format::HeaderSize; at < whole.size();) {
        starts.push_back(at);
        // Three of the four length bytes are enough for bodies below 16 MiB. FrameOverhead adds
        // the length field and the checksum, which the length does not count.
        at += (whole[at] | whole[at + 1] << 8 | whole[at + 2] << 16) + format::FrameOverhead;
    }
    // One more than the events, for the writer frame.
    ASSERT_EQ(starts.size(), EveryKind().size() + 1);
    std::mt19937 random(17);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> bytes = whole;
        const std::size_t frame = starts[random() % starts.size()];
        const std::size_t length = bytes[frame] | bytes[frame + 1] << 8 | bytes[frame + 2] << 16;
        // The bound is drawn anew on each pass, so one to three bytes are changed: the first
        // always, a second in two of three rounds.
        for (int n = 0; n < 1 + static_cast<int>(random() % 3); ++n) {
            // Mostly the kind, the step and the first payload bytes, where the meaning is.
            const std::size_t reach =
                random() % 2 == 0 ? std::min<std::size_t>(length, 24) : length;
            // The 4 skips the length field, so frame boundaries stay put and no round can look
            // like a cut file.
            bytes[frame + 4 + random() % reach] = static_cast<unsigned char>(random());
        }
        // Computed after the changes, so the checksum passes and Decode has to judge the contents
        // themselves.
        const std::uint32_t crc = format::Checksum(bytes.data() + frame, 4 + length);
        for (int n = 0; n < 4; ++n) {
            bytes[frame + 4 + length + static_cast<std::size_t>(n)] =
                static_cast<unsigned char>(crc >> (8 * n));
        }
        try {
            const format::Decoded decoded = format::Decode(bytes, "r.kvrh");
            EXPECT_FALSE(decoded.cut);
            EXPECT_EQ(decoded.wholeBytes, bytes.size());
        } catch (const history::HistoryError& error) {
            ++refused;
            EXPECT_EQ(std::string(error.what()).rfind("r.kvrh ", 0), 0u) << error.what();
        }
    }
    // Guards against a Decode that accepts everything, which the checks above would let through.
    // The fixed seed draws the same frames on each run.
    EXPECT_GT(refused, 100);
}

TEST(HistoryFile, WrittenWholeAndAppendedReadTheSame) {
    testing::TemporaryFolder folder;
    const EventLog log{"test build 1", EveryKind()};
    history::WriteHistoryFile(folder.File("whole.kvrh"), log);
    {
        history::HistoryFileWriter writer(folder.File("appended.kvrh"), "test build 1");
        for (const Event& event : log.events) {
            writer.Append(event);
        }
        writer.Close();
    }
    // Both files need the same build text, since it is stored in the writer frame.
    EXPECT_EQ(testing::ReadBytes(folder.File("whole.kvrh")),
              testing::ReadBytes(folder.File("appended.kvrh")));
    const EventLog read = history::ReadHistoryFile(folder.File("appended.kvrh"));
    ASSERT_EQ(read.events.size(), log.events.size());
    EXPECT_EQ(read.build, log.build);
}

// Each event is in the file as soon as Append returns, without a close: a killed process loses
// nothing it recorded.
TEST(HistoryFile, EachEventIsInTheFileWhenAppendReturns) {
    testing::TemporaryFolder folder;
    const std::string path = folder.File("live.kvrh");
    history::HistoryFileWriter writer(path, "b");
    const std::vector<Event> events = EveryKind();
    for (std::size_t n = 0; n < events.size(); ++n) {
        writer.Append(events[n]);
        // The writer is still open, and the count rises by one each time, so no event waits for
        // the next.
        EXPECT_EQ(history::ReadHistoryFile(path).events.size(), n + 1);
    }
}

TEST(HistoryFile, AFullDiskKeepsTheEventsBeforeAndRefusesLaterOnes) {
    testing::TemporaryFolder folder;
    const std::string path = folder.File("full.kvrh");
    const std::vector<Event> events = EveryKind();
    history::HistoryFileWriter writer(path, "b");
    {
        // Room for the base but not the keyframe after it.
        testing::FileSizeLimit limit(8 + 9 + 8 + 6323 + 8 + 100);
        writer.Append(events[0]);
        writer.Append(events[1]);
        writer.Append(events[2]);
        // The file now holds 6411 bytes of the 6456 allowed; the 45 left cannot take a keyframe,
        // whose record alone is far larger.
        try {
            writer.Append(events[3]);
            FAIL() << "the keyframe went past the limit";
        } catch (const FileErrorIn& error) {
            EXPECT_EQ(error.file(), path);
        }
    }
    // The limit object is gone and a taon event is small, yet the writer must still refuse: an
    // event after the lost keyframe would leave a gap in the history.
    EXPECT_THROW(writer.Append(events[4]), FileErrorIn);
    const EventLog read = history::ReadHistoryFile(path);
    EXPECT_EQ(read.events.size(), 3u);
    // Header, writer, base, parameter and steps frames, 6411 bytes in all: nothing of the failed
    // keyframe stays behind.
    EXPECT_EQ(testing::ReadBytes(path).size(), 8u + 9 + 1 + 8 + 6323 + 8 + 20 + 8 + 18 + 8);
}

TEST(HistoryFile, AFileThatCannotBeReadIsAFileError) {
    testing::TemporaryFolder folder;
    try {
        history::ReadHistoryFile(folder.File("missing.kvrh"));
        FAIL();
    } catch (const FileErrorIn& error) {
        EXPECT_EQ(error.file(), folder.File("missing.kvrh"));
        EXPECT_STREQ(error.what(), "File not found");
    }
    // The constructor itself must fail when the folder does not exist, before any event is
    // appended.
    EXPECT_THROW(history::HistoryFileWriter(folder.File("no/such/folder.kvrh")), FileErrorIn);
}

}  // namespace
}  // namespace kelvarin
