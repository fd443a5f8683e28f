// kelvarin-cli's history: a run recorded with --history, replayed to the same bits, listed in
// words; bad histories refused with a message naming the file, exit 2 and nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "decoded_video.h"
#include "history/history_format.h"
#include "render/render.h"
#include "storage/scene_record.h"
#include "support/test_support.h"
#include "text/number_text.h"

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

// Refused histories and refused command lines both end with this code, while a run whose step
// fails ends with 1.
constexpr int ExitUsage = 2;

// Each test gets a folder of its own holding start.kvrn. Record leaves its history there as
// h.kvrh, which the tests then replay, list, or copy with altered bytes under another name.
class CliHistoryTest : public ::testing::Test {
  protected:
    // The fixed seed keeps the scene the same from run to run. The count of 12 returns in the text
    // the listing test expects, so the two change together.
    void SetUp() override {
        Scene scene = testing::RandomScene({.seed = 21, .count = 12, .equalGroups = false});
        storage::SceneRecord record{};
        storage::WriteSceneFile(folder.File("start.kvrn"), scene, record);
    }

    // Quoting keeps a path with spaces in one piece through the shell. An argument must not itself
    // contain a single quote, which would end the quoting early.
    testing::CliOutcome Cli(const std::vector<std::string>& arguments) {
        return testing::RunCli(folder, testing::Quoted(arguments));
    }

    std::string File(const std::string& name) const { return folder.File(name); }

    // A recorded run of `steps` steps; the history is checked to be made.
    void Record(long long steps, const std::vector<std::string>& more = {}) {
        // The history always gets the same name, so a second call in one test records over the
        // first.
        std::vector<std::string> arguments = {"run",       File("start.kvrn"),
                                              "--steps",   std::to_string(steps),
                                              "--history", File("h.kvrh")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        // A failed assertion here returns from Record alone. The calling test carries on and then
        // fails at its first use of the history.
        const testing::CliOutcome outcome = Cli(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    }

    // RunCli keeps its captured output here too, in stdout.txt and stderr.txt, and each run
    // replaces what the last one printed.
    testing::TemporaryFolder folder;
};

// The steps go in rising order, because the last one is also the length of the recorded run. The
// threads are those of the replay; the run's own count, if given, sits in runOptions.
struct ReplayCase {
    std::vector<std::string> runOptions;
    std::vector<long long> steps;
    const char* threads;
};

// The state at every step asked for is the one a plain run of that many steps leaves, byte for
// byte, whatever the keyframes, Cool and the threads of either.
TEST_F(CliHistoryTest, ReplayWritesTheStateARunOfThatManyStepsLeaves) {
    // With a keyframe every 7 steps, 6, 7 and 8 fall before, on and after the first one, and 49
    // and 50 on and after the seventh. A spacing of 1 puts a keyframe at every step, and the first
    // case leaves the spacing at its default.
    const std::vector<ReplayCase> cases = {
        {{}, {0, 1, 137, 200, 201, 300}, "1"},
        {{"--cool", "--keyframe-every", "7", "--threads", "3"}, {0, 6, 7, 8, 49, 50}, "2"},
        {{"--keyframe-every", "1"}, {0, 1, 2, 25}, "4"},
    };
    for (const ReplayCase& c : cases) {
        const long long last = c.steps.back();
        Record(last, c.runOptions);
        // Only the first option is looked at, so a case with Cool has to name it first. Otherwise
        // the plain run would go without it and the bytes would differ.
        const bool cool = c.runOptions.size() > 0 && c.runOptions[0] == "--cool";
        for (long long step : c.steps) {
            // Of the recorded run's options only Cool is carried over, since it changes the
            // states. Keyframes and threads are left out because they must not change a single
            // bit.
            std::vector<std::string> run = {"run",     File("start.kvrn"),
                                            "--steps", std::to_string(step),
                                            "--out",   File("run.kvrn")};
            if (cool) {
                run.push_back("--cool");
            }
            ASSERT_EQ(Cli(run).exitCode, 0);
            const testing::CliOutcome replay =
                Cli({"replay", File("h.kvrh"), "--step", std::to_string(step), "--out",
                     File("replayed.kvrn"), "--threads", c.threads});
            ASSERT_EQ(replay.exitCode, 0) << replay.err;
            EXPECT_EQ(ReadBytes(File("replayed.kvrn")), ReadBytes(File("run.kvrn")))
                << "step " << step;
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the output begins with the step and its time.
            EXPECT_EQ(replay.out.rfind("step " + std::to_string(step) + ", time ", 0), 0u)
                << replay.out;
        }
    }
}

// The energies over steps A to B are the lines a run prints for those steps.
TEST_F(CliHistoryTest, ReplayedSeriesMatchTheRunsOwn) {
    // Keyframes fall at 9, 18, 27 and 36, so the replay from step 12 begins between two of them
    // and passes three more.
    Record(40, {"--keyframe-every", "9"});
    // The run records at 0, 3, 6 and so on to 39. Step 12 is a multiple of 3, so a replay counting
    // from 12 is due at the same steps and the lines can be compared as text.
    ASSERT_EQ(Cli({"run", File("start.kvrn"), "--steps", "40", "--energy", File("run.csv"),
                   "--every", "3"})
                  .exitCode,
              0);
    const testing::CliOutcome replay =
        Cli({"replay", File("h.kvrh"), "--from", "12", "--to", "40", "--energy", File("replay.csv"),
             "--xyz", File("replay.xyz"), "--every", "3"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(replay.out, "steps 12 to 40 replayed\n");
    const std::string run = testing::Slurp(File("run.csv"));
    const std::string replayed = testing::Slurp(File("replay.csv"));
    // The header, then the run's lines from step 12 on.
    const std::size_t header = run.find('\n') + 1;
    // The leading newline ties the match to the start of a line. When nothing is found, npos plus
    // 1 wraps to 0, which the next assertion catches.
    const std::size_t from = run.find("\n12,") + 1;
    ASSERT_NE(from, 0u);
    EXPECT_EQ(replayed, run.substr(0, header) + run.substr(from));
    // The last recording due is 12 + 9 * 3 = 39. The space after the number keeps a longer step
    // number from matching.
    EXPECT_NE(testing::Slurp(File("replay.xyz")).find("Step=39 "), std::string::npos);
    EXPECT_EQ(testing::Slurp(File("replay.xyz")).find("Step=38 "), std::string::npos);
}

// A movie of steps A to B: the renderer's pictures of the states a run passes through.
// The recordings of a replay are due every K steps from --from, and a trajectory's Time is the
// history's clock, the sum of the steps' DT, as the replay of a single step prints it.
TEST_F(CliHistoryTest, ReplayedRecordingsCountFromTheirFirstStepOnTheHistorysClock) {
    Record(30, {"--keyframe-every", "10"});
    // Counted from step 13 the recordings are due at 13, 16 and 19. Counted from step 0 they would
    // be at 15 and 18, so the range tells the two rules apart.
    const testing::CliOutcome replay =
        Cli({"replay", File("h.kvrh"), "--from", "13", "--to", "20", "--every", "3", "--energy",
             File("e.csv"), "--xyz", File("t.xyz")});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    std::istringstream energy(testing::Slurp(File("e.csv")));
    std::vector<std::string> steps;
    // The first field of each line is the step number, and the header line gives the word "step".
    for (std::string line; std::getline(energy, line);) {
        steps.push_back(line.substr(0, line.find(',')));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"step", "13", "16", "19"}));
    const std::string xyz = testing::Slurp(File("t.xyz"));
    for (const char* step : {"13", "16", "19"}) {
        const testing::CliOutcome at =
            Cli({"replay", File("h.kvrh"), "--step", step, "--out", File("s.kvrn")});
        ASSERT_EQ(at.exitCode, 0) << at.err;
        // The newline kept at the end makes the search below match the whole of the Time value and
        // not merely its first digits.
        const std::string time = at.out.substr(at.out.find("time ") + 5);  // ends in a newline
        EXPECT_NE(xyz.find(std::string(" Step=") + step + " Time=" + time), std::string::npos)
            << step << ": " << time;
    }
    // At step 16 the clock is not 16 times DT, so the check above tells them apart.
    Scene start;
    storage::UnpackSceneRecord(storage::ReadSceneFile(File("start.kvrn")), start);
    EXPECT_EQ(xyz.find(" Step=16 Time=" + text::FormatExact(16 * start.DT) + "\n"),
              std::string::npos);
    EXPECT_EQ(xyz.find("Step=14 "), std::string::npos);
}

// A replay whose history differs from its keyframe part-way leaves none of its recordings.
TEST_F(CliHistoryTest, AReplayThatCannotGoOnLeavesNoRecordings) {
    Record(30, {"--keyframe-every", "10"});
    std::vector<unsigned char> bytes = ReadBytes(File("h.kvrh"));
    // The keyframe at step 20, its last reserved byte changed and the frame sealed again.
    bool changed = false;
    // Each frame is a four-byte length with the low byte first, that many bytes of content, and a
    // four-byte checksum. The content opens with the kind, and the walk moves on by the length
    // plus the overhead of the other fields.
    for (std::size_t at = history::format::HeaderSize; at < bytes.size();) {
        // The top byte is widened before its shift, as a byte of 128 or more moved up 24 places
        // would not fit in an int.
        const std::size_t length =
            bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::size_t{bytes[at + 3]} << 24;
        if (bytes[at + 4] == static_cast<unsigned char>(history::format::Kind::Keyframe) &&
            bytes[at + 5] == 20) {
            // Flipping one bit is certain to give a different byte, whatever the keyframe held
            // there.
            bytes[at + 4 + length - 1] ^= 0x01;
            // The checksum covers the length field as well as the content, and is stored low byte
            // first. Without the new seal the replay would be refused as damaged and never reach
            // the comparison at step 20.
            const std::uint32_t crc = history::format::Checksum(&bytes[at], 4 + length);
            for (std::size_t n = 0; n < 4; ++n) {
                bytes[at + 4 + length + n] = static_cast<unsigned char>(crc >> (8 * n));
            }
            changed = true;
        }
        at += length + history::format::FrameOverhead;
    }
    // If the walk met no keyframe at step 20, the copy would equal the original and the rest would
    // test nothing.
    ASSERT_TRUE(changed);
    WriteBytes(File("differs.kvrh"), bytes);
    // Steps 15 to 19 replay and are recorded before the mismatch at 20, so there are partial
    // recordings to be removed.
    const testing::CliOutcome replay =
        Cli({"replay", File("differs.kvrh"), "--from", "15", "--to", "25", "--energy",
             File("e.csv"), "--xyz", File("t.xyz")});
    EXPECT_NE(replay.exitCode, 0);
    EXPECT_NE(replay.err.find("differs from the history at step 20"), std::string::npos)
        << replay.err;
    EXPECT_FALSE(fs::exists(File("e.csv")));
    EXPECT_FALSE(fs::exists(File("t.xyz")));
    // The same replay short of the keyframe keeps them.
    EXPECT_EQ(Cli({"replay", File("differs.kvrh"), "--from", "15", "--to", "19", "--energy",
                   File("e.csv"), "--xyz", File("t.xyz")})
                  .exitCode,
              0);
    EXPECT_TRUE(fs::exists(File("e.csv")));
    EXPECT_TRUE(fs::exists(File("t.xyz")));
}

// The keyframe at step 4 lies inside the replayed range, so the movie has frames before, on and
// after it. Lossless coding is what allows the pixels to be compared exactly.
TEST_F(CliHistoryTest, AReplayedMovieShowsTheRunsStates) {
    Record(6, {"--keyframe-every", "4"});
    const testing::CliOutcome replay =
        Cli({"replay", File("h.kvrh"), "--from", "2", "--to", "6", "--every", "2", "--video",
             File("m.webm"), "--size", "33x21", "--lossless"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const video::Decoded decoded = video::Decode(File("m.webm"));
    ASSERT_EQ(decoded.frames.size(), 3u);  // steps 2, 4 and 6
    for (int n = 0; n < 3; ++n) {
        // Frame n shows step 2 + 2n, so frames 0, 1 and 2 are checked against fresh runs of 2, 4
        // and 6 steps from the same start.
        ASSERT_EQ(Cli({"run", File("start.kvrn"), "--steps", std::to_string(2 + 2 * n), "--out",
                       File("s.kvrn")})
                      .exitCode,
                  0);
        Scene scene;
        storage::UnpackSceneRecord(storage::ReadSceneFile(File("s.kvrn")), scene);
        // The empty angles stand for the default view, which the movie uses too because its
        // command gives no --view.
        view::ViewState view = render::StartView({33, 21}, {});
        const QByteArray rgb =
            render::RgbBytes(render::Render(scene, view, render::RenderOptions{{33, 21}}));
        EXPECT_EQ(decoded.frames[static_cast<std::size_t>(n)],
                  std::vector<std::uint8_t>(rgb.begin(), rgb.end()))
            << "frame " << n;
    }
}

TEST_F(CliHistoryTest, HistoryListsSegmentsAndEventsInWords) {
    // The six events are the opening scene, two keyframes and the three stretches of steps around
    // them. The listing joins those stretches into one line of 450 steps.
    Record(450, {"--cool"});
    const testing::CliOutcome list = Cli({"history", File("h.kvrh"), "--check"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, File("h.kvrh") + ": written by " + history::ThisBuild() +
                            "\n"
                            "segment 1: steps 0 to 450\n"
                            "  step 0: scene of 12 taons, time 0\n"
                            "  step 0: 450 steps to step 450, Cool on\n"
                            "  2 keyframes\n"
                            "1 segment, 6 events, every keyframe replayed to the same bits\n");
}

// A run whose step fails keeps the steps taken before it in its history.
TEST_F(CliHistoryTest, AFailedStepLeavesTheStepsBeforeIt) {
    storage::SceneRecord record{};
    storage::WriteSceneFile(File("colliding.kvrn"), testing::CollidingScene(), record);
    // The taons meet after four steps and the fifth fails, so the history must end at step 4
    // although ten were asked for.
    const testing::CliOutcome run = Cli({"run", File("colliding.kvrn"), "--steps", "10",
                                         "--history", File("h.kvrh"), "--keyframe-every", "2"});
    EXPECT_EQ(run.exitCode, 1);
    const testing::CliOutcome list = Cli({"history", File("h.kvrh")});
    EXPECT_NE(list.out.find("segment 1: steps 0 to 4\n"), std::string::npos) << list.out;
}

// A history cut anywhere (here inside its last keyframe) replays what it holds and says up to
// which step that is.
TEST_F(CliHistoryTest, ACutHistoryReplaysItsWholePart) {
    Record(25, {"--keyframe-every", "10"});
    std::vector<unsigned char> bytes = ReadBytes(File("h.kvrh"));
    // Base, steps, keyframe at 10, steps, keyframe at 20, steps 20..25: cut in the keyframe at 20.
    bytes.resize(bytes.size() - 26 - 3000);
    WriteBytes(File("cut.kvrh"), bytes);
    EXPECT_EQ(Cli({"replay", File("cut.kvrh"), "--step", "20", "--out", File("a.kvrn")}).exitCode,
              0);
    const testing::CliOutcome past =
        Cli({"replay", File("cut.kvrh"), "--step", "21", "--out", File("b.kvrn")});
    EXPECT_EQ(past.exitCode, ExitUsage);
    EXPECT_EQ(past.err,
              "kelvarin-cli: " + File("cut.kvrh") + " holds no step 21: it holds steps 0 to 20\n");
    EXPECT_FALSE(fs::exists(File("b.kvrn")));
}

// The message leaves out the program's name and the final newline, which the loop adds. The label
// only shows which case failed.
struct BadCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string message;
};

TEST_F(CliHistoryTest, BadHistoriesAreRefusedAndNothingIsWritten) {
    Record(30, {"--keyframe-every", "10"});
    const std::vector<unsigned char> good = ReadBytes(File("h.kvrh"));
    std::vector<unsigned char> flipped = good;
    // This byte lies in the last keyframe, while the replay asks only for step 3. The refusal
    // therefore shows that the whole file is checked and not just the part needed.
    flipped[good.size() - 40] ^= 0x04;
    WriteBytes(File("flipped.kvrh"), flipped);
    std::vector<unsigned char> version = good;
    version[4] = 9;
    WriteBytes(File("version.kvrh"), version);
    const std::string h = File("h.kvrh");
    const auto out = [&](const std::string& input) {
        return std::vector<std::string>{"replay", input, "--step", "3", "--out", File("o.kvrn")};
    };
    // The message gives the start of the damaged frame, not the flipped byte: 6331 bytes before
    // the end rather than 40. A change in the size of a keyframe changes this number.
    const std::size_t damagedAt = good.size() - 6331;  // the keyframe at step 30, the last frame
    const std::vector<BadCase> cases = {
        {"a scene", out(File("start.kvrn")),
         File("start.kvrn") + " is not a Kelvarin history (.kvrh)"},
        {"missing", out(File("none.kvrh")),
         "cannot read " + File("none.kvrh") + ": File not found"},
        {"damaged", out(File("flipped.kvrh")),
         File("flipped.kvrh") + " is damaged: the event at byte " + std::to_string(damagedAt) +
             " fails its checksum"},
        {"version", out(File("version.kvrh")),
         File("version.kvrh") +
             " is a history of version 9, which this build cannot read (it reads version 1)"},
        {"beyond",
         {"replay", h, "--step", "31", "--out", File("o.kvrn")},
         h + " holds no step 31: it holds steps 0 to 30"},
        {"series beyond",
         {"replay", h, "--from", "20", "--to", "31", "--energy", File("o.csv")},
         h + " holds no step 31 after step 20: that part holds steps 0 to 30"},
        {"out is the history",
         {"replay", h, "--step", "3", "--out", h},
         "--out names the history being replayed, " + h + "; give it a file of its own"},
        {"history is the scene",
         {"run", File("start.kvrn"), "--steps", "3", "--history", File("start.kvrn")},
         "--history names the scene file being run, " + File("start.kvrn") +
             "; give it a file of its own"},
    };
    for (const BadCase& c : cases) {
        // One case names the history as its own output, so the bytes are taken before each command
        // and compared after it.
        const auto before = ReadBytes(h);
        const testing::CliOutcome outcome = Cli(c.arguments);
        EXPECT_EQ(outcome.exitCode, ExitUsage) << c.what;
        // The whole error text is compared. These refusals concern files, so no usage hint follows
        // as it does for command lines that cannot be followed.
        EXPECT_EQ(outcome.err, "kelvarin-cli: " + c.message + "\n") << c.what;
        EXPECT_EQ(outcome.out, "") << c.what;
        EXPECT_FALSE(fs::exists(File("o.kvrn"))) << c.what;
        EXPECT_FALSE(fs::exists(File("o.csv"))) << c.what;
        EXPECT_EQ(ReadBytes(h), before) << c.what;
    }
    // The last case names the scene as the history to write. A file still the size of one scene
    // record was not replaced by a history.
    EXPECT_EQ(ReadBytes(File("start.kvrn")).size(), storage::SceneRecordSize);
}

TEST_F(CliHistoryTest, CommandLinesThatCannotBeFollowed) {
    // Nothing is recorded here, so this file does not exist. The replay cases still expect
    // messages about their options, which must come before any complaint that the history cannot
    // be read.
    const std::string h = File("h.kvrh");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"run", File("start.kvrn"), "--steps", "3", "--keyframe-every", "5"},
         "--keyframe-every sets the history: give --history H.kvrh too"},
        {{"run", File("start.kvrn"), "--steps", "3", "--history", h, "--keyframe-every", "0"},
         "--keyframe-every must be a whole number of at least 1 (got 0)"},
        {{"replay"},
         "replay needs a history file: kelvarin-cli replay H.kvrh --step M --out S.kvrn"},
        {{"replay", h},
         "replay writes --out S.kvrn (with --step M), or --xyz, --energy or --video (with "
         "--from A --to B)"},
        {{"replay", h, "--out", File("o.kvrn")},
         "--out needs --step M: the step whose state to write"},
        {{"replay", h, "--step", "3", "--xyz", File("o.xyz")},
         "--step sets the state --out writes: give --out S.kvrn too"},
        {{"replay", h, "--xyz", File("o.xyz"), "--from", "3"},
         "--xyz, --energy and --video need --from A and --to B"},
        {{"replay", h, "--step", "1", "--out", File("o.kvrn"), "--from", "3"},
         "--from and --to set the recordings: give --xyz, --energy or --video too"},
        {{"replay", h, "--xyz", File("o.xyz"), "--from", "4", "--to", "3"},
         "--from must not be after --to (got 4 and 3)"},
        {{"replay", h, "--step", "-1", "--out", File("o.kvrn")},
         "--step must be a whole number, 0 or more (got -1)"},
        {{"replay", h, h, "--step", "1", "--out", File("o.kvrn")},
         "unexpected argument '" + h + "': replay takes one history file"},
        {{"history"}, "history needs a history file: kelvarin-cli history H.kvrh"},
    };
    for (const auto& [arguments, message] : cases) {
        const testing::CliOutcome outcome = Cli(arguments);
        EXPECT_EQ(outcome.exitCode, ExitUsage) << message;
        EXPECT_EQ(outcome.err, "kelvarin-cli: " + message + "\n" + testing::UsageHint) << message;
        // Besides the replays, this covers the run with a keyframe spacing of 0, which names a
        // history but must be refused before creating it.
        EXPECT_FALSE(fs::exists(h)) << message;
    }
}

}  // namespace
}  // namespace kelvarin
