/*
 * Checks the extended XYZ files of the trajectory writer by parsing them back with a small reader
 * of its own and comparing every number bit for bit with the scene it came from. The tests write
 * frames from scenes, some advanced by the step engine, then pass each file through ReadFrames and
 * the frames through ExpectFrameOf. Files are read while their writer is still open, so the tests
 * depend on a frame reaching the file before WriteFrame returns. Other cases cover the start of a
 * new numbered file when the set of present taons changes, and what is left on disk after a failed
 * open or write.
 */
#include "storage/xyz_trajectory.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "support/test_support.h"
#include "text/number_text.h"

namespace kelvarin::storage {
namespace {

using testing::PlaceTaon;
using testing::TemporaryFolder;

// One row of a frame: twelve fields in the order of the Properties text, 1 species, 3 + 3 + 3
// numbers, group and slot. Group and slot stay text so that their exact spelling is compared.
struct TaonLine {
    std::string species;
    Extended values[9];  // X Y Z V U W
    std::string group;
    std::string slot;
};

struct Frame {
    std::string comment;
    std::vector<TaonLine> taons;
};

// Parses with the C library rather than the program's own number reader, so a mistake shared by
// its formatter and parser cannot hide. The end pointer must reach the end of the text: "1.5x"
// stops at the x and fails.
Extended ReadNumber(const std::string& text) {
    // Made once and passed explicitly, so the decimal point is a dot whatever locale the process
    // has set.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    const Extended value = ::strtold_l(text.c_str(), &end, cLocale);
    EXPECT_EQ(end, text.c_str() + text.size()) << "not a whole number: '" << text << "'";
    return value;
}

// Reads a whole file as extended XYZ frames, checking the layout as it goes.
std::vector<Frame> ReadFrames(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::vector<Frame> frames;
    std::string line;
    while (std::getline(file, line)) {
        const int count = std::stoi(line);
        // std::stoi accepts leading blanks, leading zeros and trailing text; turning the count
        // back into text rejects them. "3 " parses as 3 but differs from "3".
        EXPECT_EQ(line, std::to_string(count));
        Frame frame;
        EXPECT_TRUE(std::getline(file, frame.comment));
        for (int n = 0; n < count; ++n) {
            EXPECT_TRUE(std::getline(file, line)) << "frame " << frames.size() << " is cut short";
            std::istringstream fields(line);
            TaonLine taon;
            fields >> taon.species;
            for (Extended& value : taon.values) {
                std::string number;
                fields >> number;
                value = ReadNumber(number);
            }
            fields >> taon.group >> taon.slot;
            std::string rest;
            // This read has to fail, which shows that the row ends after the slot.
            EXPECT_FALSE(fields >> rest) << "extra field in '" << line << "'";
            frame.taons.push_back(taon);
        }
        frames.push_back(frame);
    }
    return frames;
}

// Checks a frame against the state it was written from: step, time, species, every value and
// the group and slot.
void ExpectFrameOf(const Frame& frame, const Scene& s, long long step, Extended time) {
    EXPECT_EQ(frame.comment,
              "Properties=species:S:1:pos:R:3:vel:R:3:momenta:R:3:group:I:1:slot:I:1 Step=" +
                  std::to_string(step) + " Time=" + text::FormatExact(time));
    // The time reads back as its very value.
    const std::string timeText = frame.comment.substr(frame.comment.find("Time=") + 5);
    EXPECT_TRUE(SameBits(text::ParseFloat(timeText, '.'), time)) << timeText;
    std::size_t n = 0;
    // Rows must come in ascending slot order with absent slots left out. For slots 2, 51 and 100,
    // n is 0, 1 and 2 as i reaches them.
    for (int i = 1; i <= MaxTaons; ++i) {
        if (!s.IsPresent(i)) {
            continue;
        }
        // A fatal failure leaves only this function, before the index below could run past the
        // rows; the calling test goes on.
        ASSERT_LT(n, frame.taons.size());
        const TaonLine& taon = frame.taons[n++];
        EXPECT_EQ(taon.species, "X") << "slot " << i;
        EXPECT_EQ(taon.group, std::to_string(GroupOf(i))) << "slot " << i;
        EXPECT_EQ(taon.slot, std::to_string(i));
        // The velocity is written twice: as vel and as momenta of unit mass.
        const Extended expected[9] = {s.X[i], s.Y[i], s.Z[i], s.V[i], s.U[i],
                                      s.W[i], s.V[i], s.U[i], s.W[i]};
        for (int k = 0; k < 9; ++k) {
            // Compared by bits because == holds 0 and -0 equal and would miss a lost sign.
            EXPECT_TRUE(SameBits(taon.values[k], expected[k]))
                << "slot " << i << ", value " << k << " at step " << step;
        }
    }
    // Catches rows left over after the last present slot.
    EXPECT_EQ(n, frame.taons.size());
}

// One taon in each of the three groups, in slots 2, 51 and 100, so rows 0, 1 and 2 of a frame
// carry groups 1, 2 and 3.
Scene ThreeGroupScene() {
    Scene s;
    s.DT = 0.001L;
    testing::SetAllGroups(s, testing::ExampleParameters());
    PlaceTaon(s, 2, 0, 0, 0, 0.3L, -0.2L, 0.1L);
    PlaceTaon(s, 51, 1.6L, 0.1L, 0, -0.1L, 0.4L, 0);
    PlaceTaon(s, 100, 0.8L, 1.5L, -0.2L, 0, -0.3L, 0.5L);
    return s;
}

TEST(XyzTrajectoryWriterTest, FramesOfARunReadBackExactly) {
    StepEngine engine(1);
    TemporaryFolder folder;
    const std::string path = folder.File("run.xyz");
    testing::WriteBytes(path, {'o', 'l', 'd'});  // an old file of that name is replaced

    Scene s = ThreeGroupScene();
    std::vector<Scene> written;
    {
        XyzTrajectoryWriter writer(path);
        for (int step = 0; step <= 6; ++step) {
            if (step > 0) {
                engine.AdvanceStep(s, CoolFactor(false));
            }
            // Steps 0, 2, 4 and 6 are written, four frames, while the engine also advances through
            // the odd steps between them.
            if (step % 2 == 0) {
                writer.WriteFrame(s, step, step * s.DT);
                // A copy, since s goes on changing and each frame is later checked against the
                // state it was written from.
                written.push_back(s);
                // Each frame is in the file as soon as it is written.
                EXPECT_EQ(ReadFrames(path).size(), written.size());
            }
        }
        // Values at the ends of the extended range and a negative zero keep their bits too.
        s.X[2] = LDBL_MAX;
        s.Y[2] = -LDBL_TRUE_MIN;
        s.Z[2] = -0.0L;
        s.V[2] = LDBL_MIN;
        s.U[2] = 0.1L;
        s.W[2] = -1.0L / 3;
        // The step number needs more than 32 bits, so narrowing it on the way to the file would
        // show.
        writer.WriteFrame(s, 1234567890123LL, 1e-30L);
        written.push_back(s);
        // A time that 15 digits cannot tell from its neighbours.
        writer.WriteFrame(s, 1234567890124LL, 1.0L / 3);
        written.push_back(s);
        EXPECT_EQ(writer.Files(), std::vector<std::string>{path});
    }

    const std::vector<Frame> frames = ReadFrames(path);
    ASSERT_EQ(frames.size(), 6u);
    const long long steps[] = {0, 2, 4, 6, 1234567890123LL, 1234567890124LL};
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // The time is worked out again by the same extended multiplication as at writing, 4 * DT
        // for f = 2, so the bits can match; the last two frames had times given directly.
        const Extended time = f < 4 ? steps[f] * written[f].DT : f == 4 ? 1e-30L : 1.0L / 3;
        ExpectFrameOf(frames[f], written[f], steps[f], time);
    }
    EXPECT_EQ(frames[0].comment,
              "Properties=species:S:1:pos:R:3:vel:R:3:momenta:R:3:group:I:1:slot:I:1 Step=0 "
              "Time=0");
    EXPECT_EQ(frames[4].comment.substr(frames[4].comment.find("Time=")), "Time=1E-30");
    EXPECT_EQ(frames[0].taons[2].slot, "100");
    EXPECT_EQ(frames[0].taons[0].group, "1");
    EXPECT_EQ(frames[0].taons[1].group, "2");
    EXPECT_EQ(frames[0].taons[2].group, "3");
}

// The present slots are 2, 51, 100 for steps 0 and 1, then 2, 30, 51, 100 for step 2, then 30, 51,
// 100 for steps 3 and 4. That gives three files with 2, 1 and 2 frames.
TEST(XyzTrajectoryWriterTest, AChangeOfPresentTaonsStartsTheNextFile) {
    TemporaryFolder folder;
    const std::string path = folder.File("run.xyz");
    Scene s = ThreeGroupScene();
    XyzTrajectoryWriter writer(path);
    writer.WriteFrame(s, 0, 0);
    writer.WriteFrame(s, 1, 0.001L);
    const Scene firstSet = s;

    PlaceTaon(s, 30, -1, -1, -1, 0.5L, 0, 0);  // a taon added
    writer.WriteFrame(s, 2, 0.002L);
    const Scene secondSet = s;
    s.Present[2] = 0;  // one removed
    writer.WriteFrame(s, 3, 0.003L);
    writer.WriteFrame(s, 4, 0.004L);

    const std::vector<std::string> expected = {path, folder.File("run-2.xyz"),
                                               folder.File("run-3.xyz")};
    ASSERT_EQ(writer.Files(), expected);
    const std::size_t framesPerFile[] = {2, 1, 2};
    const std::size_t taonsPerFile[] = {3, 4, 3};
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const std::vector<Frame> frames = ReadFrames(expected[n]);
        ASSERT_EQ(frames.size(), framesPerFile[n]) << expected[n];
        for (const Frame& frame : frames) {
            EXPECT_EQ(frame.taons.size(), taonsPerFile[n]) << expected[n];
        }
    }
    ExpectFrameOf(ReadFrames(expected[0])[1], firstSet, 1, 0.001L);
    ExpectFrameOf(ReadFrames(expected[1])[0], secondSet, 2, 0.002L);
    ExpectFrameOf(ReadFrames(expected[2])[1], s, 4, 0.004L);
}

// Number 1 keeps the plain name. Only the last dot of the file name counts, so run.x.xyz becomes
// run.x-12.xyz, and a dot in a folder name is no extension.
TEST(TrajectoryFileNameTest, NumbersGoBeforeTheExtension) {
    EXPECT_EQ(TrajectoryFileName("/tmp/run.xyz", 1), "/tmp/run.xyz");
    EXPECT_EQ(TrajectoryFileName("/tmp/run.xyz", 2), "/tmp/run-2.xyz");
    EXPECT_EQ(TrajectoryFileName("/tmp/a.b/run.x.xyz", 12), "/tmp/a.b/run.x-12.xyz");
    EXPECT_EQ(TrajectoryFileName("/tmp/a.b/run", 3), "/tmp/a.b/run-3");
    EXPECT_EQ(TrajectoryFileName("run.xyz", 2), "run-2.xyz");
}

TEST(XyzTrajectoryWriterTest, FilesThatCannotBeWrittenRaiseTheUsersMessage) {
    TemporaryFolder folder;
    // Turns the outcome into text to compare. An action that throws nothing gives "no error", and
    // an exception other than FileError escapes and fails the test.
    const auto messageOf = [](auto action) -> std::string {
        try {
            action();
        } catch (const FileError& error) {
            return error.what();
        }
        return "no error";
    };
    EXPECT_EQ(messageOf([&] { XyzTrajectoryWriter(folder.File("missing/run.xyz")); }),
              "File not found");
    EXPECT_EQ(messageOf([&] { XyzTrajectoryWriter(folder.path().string()); }),
              "File access denied");
    EXPECT_EQ(messageOf([&] { XyzTrajectoryWriter(""); }), "File not found");
    EXPECT_EQ(messageOf([&] {
                  // On Linux this device opens normally but refuses every write for lack of space,
                  // so the failure arises in writing, not in opening.
                  XyzTrajectoryWriter writer("/dev/full");
                  writer.WriteFrame(ThreeGroupScene(), 0, 0);
              }),
              "Disk full");

    // The next file cannot be made: the error is raised and the first file goes on as it was.
    const std::string path = folder.File("run.xyz");
    // A folder occupying the second file's name makes opening that file fail.
    std::filesystem::create_directory(folder.File("run-2.xyz"));
    Scene s = ThreeGroupScene();
    XyzTrajectoryWriter writer(path);
    writer.WriteFrame(s, 0, 0);
    Scene changed = s;
    changed.Present[51] = 0;
    EXPECT_EQ(messageOf([&] { writer.WriteFrame(changed, 1, 0.001L); }), "File access denied");
    EXPECT_EQ(writer.Files(), std::vector<std::string>{path});
    // The scene has its first set of taons again, so the frame joins the first file. The refused
    // step 1 leaves no trace: the file holds steps 0 and 2.
    writer.WriteFrame(s, 2, 0.002L);
    const std::vector<Frame> frames = ReadFrames(path);
    ASSERT_EQ(frames.size(), 2u);
    ExpectFrameOf(frames[1], s, 2, 0.002L);
}

TEST(XyzTrajectoryWriterTest, AFrameThatDoesNotFitIsCutOffWhole) {
    TemporaryFolder folder;
    const std::string path = folder.File("run.xyz");
    const Scene s = ThreeGroupScene();
    XyzTrajectoryWriter writer(path);
    writer.WriteFrame(s, 0, 0);
    const auto oneFrame = std::filesystem::file_size(path);

    // A file size limit stops the third frame part of the way through.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error instead.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Two and a half frames: if one frame took 400 bytes, the limit would be 1000, and the third
    // would stop after about 200 of its bytes.
    limited.rlim_cur = static_cast<rlim_t>(oneFrame * 5 / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    writer.WriteFrame(s, 1, 0.001L);
    // Measured before the failing write, so the later comparison shows that the partial third
    // frame was removed.
    const auto twoFrames = std::filesystem::file_size(path);
    EXPECT_THROW(writer.WriteFrame(s, 2, 0.002L), FileError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored only after the limit is lifted, so no write meets the limit with the default action
    // in force.
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(std::filesystem::file_size(path), twoFrames);
    writer.WriteFrame(s, 3, 0.003L);  // room again: the writer goes on
    const std::vector<Frame> frames = ReadFrames(path);
    ASSERT_EQ(frames.size(), 3u);
    ExpectFrameOf(frames[2], s, 3, 0.003L);
}

}  // namespace
}  // namespace kelvarin::storage
