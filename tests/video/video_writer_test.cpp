/*
 * Writes small generated RGB frames through VideoWriter into a temporary folder, then judges the
 * result from outside. The round-trip cases read the movie back with Decode and compare codec,
 * rate, size and pixels with the frames kept in memory. The other tests give the writer bad
 * options, drop it before Finish, or let its writes fail, and check both the error and that no
 * file remains. Finish has to come before Decode, because a movie whose writer goes away without
 * it is removed.
 */
#include "video/video_writer.h"

#include "decoded_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "storage/file_io.h"
#include "support/test_support.h"

namespace kelvarin::video {
namespace {

using testing::TemporaryFolder;

// A frame that differs from its neighbours in every pixel and from frame to frame.
std::vector<std::uint8_t> Pattern(int width, int height, int n) {
    // The sums below wrap modulo 256 when stored: x = 40 in frame 0 gives 280, kept as 24. The
    // cast makes the size product a std::size_t.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<std::uint8_t>(x * 7 + n * 13);
            pixel[1] = static_cast<std::uint8_t>(y * 11 + n * 5);
            pixel[2] = static_cast<std::uint8_t>((x ^ y) * 3 + n);
        }
    }
    return rgb;
}

// How far a decoded frame is from the picture it was made of, on average, where each pixel of
// the picture is a square of scale × scale pixels of the frame.
double MeanDifference(const std::vector<std::uint8_t>& decoded, int scale,
                      const std::vector<std::uint8_t>& original, int width, int height) {
    double sum = 0;
    for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Integer division maps a frame pixel to its source: at scale 2, (5, 3) is
                // compared with picture pixel (2, 1). The bytes promote to int, so the difference
                // may be negative before std::abs.
                sum += std::abs(
                    decoded[(static_cast<std::size_t>(y) * width * scale + x) * 3 + c] -
                    original[(static_cast<std::size_t>(y / scale) * width + x / scale) * 3 + c]);
            }
        }
    }
    return sum / (static_cast<double>(width) * height * scale * scale * 3);
}

// One movie to write: the extension of the name selects the container, and codec is the FFmpeg
// decoder name that Decode should report.
struct Case {
    const char* name;
    int width, height, rate;
    bool lossless;
    const char* codec;
};

class VideoKinds : public ::testing::TestWithParam<Case> {};

TEST_P(VideoKinds, FramesComeBackAtTheirRateAndSize) {
    const Case c = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.File(c.name);
    constexpr int Frames = 12;
    std::vector<std::vector<std::uint8_t>> written;
    {
        // The inner block destroys the writer before the file is decoded.
        VideoWriter writer(path, {c.width, c.height, c.rate, c.lossless});
        for (int n = 0; n < Frames; ++n) {
            written.push_back(Pattern(c.width, c.height, n));
            // The stride is in bytes with no row padding: 33 pixels take 99.
            writer.AddFrame(written.back().data(), c.width * 3);
        }
        writer.Finish();
        EXPECT_EQ(writer.frames(), Frames);
    }
    const Decoded decoded = Decode(path);
    EXPECT_EQ(decoded.codec, c.codec);
    EXPECT_DOUBLE_EQ(decoded.framesPerSecond, c.rate);
    // This must be an ASSERT: the loops below index 12 frames, and Decode returns none for a file
    // it cannot open.
    ASSERT_EQ(decoded.frames.size(), static_cast<std::size_t>(Frames));
    if (c.lossless) {
        // Every pixel exactly, at the size given.
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        for (int n = 0; n < Frames; ++n) {
            EXPECT_EQ(decoded.frames[n], written[n]) << "frame " << n;
        }
        return;
    }
    // 4:2:0 colour, at twice the size so that each pixel keeps its colour; the picture is
    // close, and the file says how its colours were made.
    EXPECT_EQ(decoded.width, c.width * 2);
    // A 33 × 17 picture comes back as 66 × 34. Both sides are then even, and each 2 × 2 block,
    // which shares one chroma sample, holds a single source pixel.
    EXPECT_EQ(decoded.height, c.height * 2);
    EXPECT_EQ(decoded.colorspace, AVCOL_SPC_BT709);
    EXPECT_EQ(decoded.range, AVCOL_RANGE_MPEG);
    for (int n = 0; n < Frames; ++n) {
        // The limit is a mean over all channel samples, in steps of 0 to 255, so single pixels may
        // be further off.
        EXPECT_LT(MeanDifference(decoded.frames[n], 2, written[n], c.width, c.height), 12.0)
            << "frame " << n;
    }
}

// Odd sizes exercise the doubling and the exact mode, and EXACT.WEBM an extension in capitals.
INSTANTIATE_TEST_SUITE_P(Kinds, VideoKinds,
                         ::testing::Values(Case{"even.mp4", 64, 48, 30, false, "h264"},
                                           Case{"odd.mp4", 33, 17, 30, false, "h264"},
                                           Case{"odd.webm", 33, 17, 25, false, "vp9"},
                                           Case{"exact.mp4", 33, 17, 30, true, "h264"},
                                           Case{"EXACT.WEBM", 31, 20, 12, true, "vp9"}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // odd.mp4 becomes odd_mp4. The names must also stay distinct after
                             // the replacement.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(VideoWriterTest, RefusesWhatItCannotMakeAndLeavesNothing) {
    TemporaryFolder folder;
    const struct {
        std::string path;
        VideoOptions options;
        std::string message;
    } cases[] = {
        {folder.File("run.avi"),
         {16, 16, 30, false},
         "unknown video type '.avi': use .mp4 (H.264) or .webm (VP9)"},
        {folder.File("run"), {16, 16, 30, false}, "unknown video type '': use .mp4"},
        {folder.File("run.mp4"), {0, 16, 30, false}, "a video is 1 to 16384 pixels wide and high"},
        {folder.File("run.mp4"), {16, 16, 0, false}, "a video has 1 frame per second or more"},
        {folder.File("missing/run.mp4"), {16, 16, 30, false}, "File not found"},
    };
    for (const auto& c : cases) {
        try {
            // The constructor itself has to throw; no frame is ever added.
            VideoWriter writer(c.path, c.options);
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const FileErrorIn& error) {
            EXPECT_EQ(error.file(), c.path);
            // rfind from position 0 tests for a prefix, so the table may hold just the start of a
            // message.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

TEST(VideoWriterTest, AnUnfinishedMovieIsRemoved) {
    TemporaryFolder folder;
    const std::string path = folder.File("given-up.mp4");
    {
        VideoWriter writer(path, {16, 16, 30, false});
        const auto frame = Pattern(16, 16, 0);
        writer.AddFrame(frame.data(), 16 * 3);
        // Seeing the file here proves that its absence after the block comes from removal, not
        // from never having been created.
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(VideoWriterTest, AFullDiskStopsWithItsMessageAndRemovesTheFile) {
    TemporaryFolder folder;
    const std::string path = folder.File("full.mp4");
    // The file may grow to 20 kB: the writes after that fail as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops. The hard one stays, so the process may raise the limit again
    // afterwards.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        // The error may surface in AddFrame or in Finish, so both are inside the try. If nothing
        // throws, message stays empty and the comparison below fails.
        VideoWriter writer(path, {64, 64, 30, true});
        for (int n = 0; n < 200; ++n) {
            const auto frame = Pattern(64, 64, n);
            writer.AddFrame(frame.data(), 64 * 3);
        }
        writer.Finish();
    } catch (const FileErrorIn& error) {
        EXPECT_EQ(error.file(), path);
        message = error.what();
    }
    // The limit holds for the whole process, so it is lifted before the checks can write output,
    // and before the signal gets its old handling back.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, storage::FileErrorMessage(EFBIG));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kelvarin::video
