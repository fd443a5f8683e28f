#include "render/render.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "../video/decoded_video.h"
#include "engine/errors.h"
#include "render/video_recording.h"
#include "storage/file_io.h"
#include "support/test_support.h"

namespace kelvarin::render {
namespace {

using kelvarin::testing::PlaceTaon;

constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Lime = 0xFF00FF00;
constexpr QRgb Yellow = 0xFFFFFF00;
constexpr QRgb Red = 0xFFFF0000;
constexpr Extended Pi = std::numbers::pi_v<Extended>;

QImage Picture(const Scene& scene, int width, int height, const ViewAngles& angles = {},
               bool numbers = false, Subject subject = Subject::Scene) {
    view::ViewState view = StartView(QSize(width, height), angles);
    RenderOptions options;
    options.size = QSize(width, height);
    options.showNumbers = numbers;
    options.subject = subject;
    return Render(scene, view, options);
}

std::vector<QPoint> PixelsNotBlack(const QImage& image) {
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != Black) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// The 2 x 2 block with its top-left pixel at the point, in the colour, and nothing else.
void ExpectOnlyBlock(const QImage& image, QPoint topLeft, QRgb colour) {
    const std::vector<QPoint> expected = {topLeft, topLeft + QPoint(0, 1), topLeft + QPoint(1, 0),
                                          topLeft + QPoint(1, 1)};
    std::vector<QPoint> found = PixelsNotBlack(image);
    std::sort(found.begin(), found.end(),
              [](QPoint a, QPoint b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
    EXPECT_EQ(found, expected);
    for (const QPoint& p : found) {
        EXPECT_EQ(image.pixel(p), colour) << p.x() << "," << p.y();
    }
}

TEST(RenderTest, ATaonAtTheOriginLandsAtTheCentreInItsGroupsColour) {
    struct Case {
        int slot;
        QRgb colour;
        int width, height;
        QPoint centre;  // half of each side, rounded half to even
    };
    for (const Case& c : {Case{1, Lime, 41, 31, {20, 16}}, Case{50, Lime, 40, 30, {20, 15}},
                          Case{51, Yellow, 43, 33, {22, 16}}, Case{80, Yellow, 9, 7, {4, 4}},
                          Case{81, Red, 604, 228, {302, 114}}, Case{100, Red, 2, 2, {1, 1}}}) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        Scene scene;
        PlaceTaon(scene, c.slot, 0, 0, 0);
        const QImage image = Picture(scene, c.width, c.height);
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        if (c.width == 2) {
            // The block starts at the centre and runs off the picture's edge.
            EXPECT_EQ(PixelsNotBlack(image), std::vector<QPoint>{QPoint(1, 1)});
            EXPECT_EQ(image.pixel(1, 1), c.colour);
        } else {
            ExpectOnlyBlock(image, c.centre, c.colour);
        }
    }
}

TEST(RenderTest, TurnTiltAndZoomMoveATaonAsTheWindowsDragsDo) {
    // 201 x 101: the origin at (100, 50); at zoom 120 a length of 1 is 60 pixels; depth (y) is
    // not shown; z runs down the picture.
    struct Case {
        const char* what;
        Extended x, y, z;
        ViewAngles angles;
        QPoint expected;
    };
    const Case cases[] = {
        {"start view", 0.5L, 0, -0.25L, {}, {130, 35}},
        {"depth hidden", 0.5L, 3, -0.25L, {}, {130, 35}},
        {"quarter turn brings y to the left", 0, 0.5L, 0, {Pi / 2, 0, 120}, {70, 50}},
        {"quarter tilt brings y down", 0, 0.5L, 0, {0, Pi / 2, 120}, {100, 80}},
        {"double zoom", 0.5L, 0, 0, {0, 0, 240}, {160, 50}},
        {"zoom halves", 0, 0, 0.5L, {0, 0, 60}, {100, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        PlaceTaon(scene, 7, c.x, c.y, c.z);
        ExpectOnlyBlock(Picture(scene, 201, 101, c.angles), c.expected, Lime);
    }
}

TEST(RenderTest, NumbersAreDrawnWhenAskedAndNotOtherwise) {
    Scene scene;
    PlaceTaon(scene, 57, 0, 0, 0);  // yellow, at (100, 50)
    ExpectOnlyBlock(Picture(scene, 201, 101, {}, false), {100, 50}, Yellow);

    const QImage numbered = Picture(scene, 201, 101, {}, true);
    int numberPixels = 0;
    int fullYellow = 0;
    for (const QPoint& p : PixelsNotBlack(numbered)) {
        const bool block = p.x() <= 101 && p.y() <= 51;
        if (!block) {
            // The text starts at (x + 2, y + 2), in the group's colour.
            EXPECT_GE(p.x(), 102);
            EXPECT_GE(p.y(), 52);
            // Yellow on black, its edges smoothed towards black.
            const QRgb c = numbered.pixel(p);
            EXPECT_TRUE(qBlue(c) == 0 && qRed(c) == qGreen(c)) << p.x() << "," << p.y();
            ++numberPixels;
            fullYellow += c == Yellow ? 1 : 0;
        }
    }
    EXPECT_GT(numberPixels, 10);
    EXPECT_GT(fullYellow, 0);
}

// All figure points at E except four: 1 at A, 2 at B, 10 at C and 16 at D. The chain's white
// edges are 1-2, 2-10 and 10-16; every other edge is red and runs from E, below the picture
// straight under A, to one of A to D.
Scene PathFigure() {
    Scene scene;
    auto put = [&](int k, Extended x, Extended z) {
        scene.ShownX[k] = x;
        scene.ShownY[k] = 0;
        scene.ShownZ[k] = z;
    };
    for (int k = 1; k <= 19; ++k) {
        put(k, 0, 1.5L);  // E: (100, 140)
    }
    put(1, 0, 0);         // A: (100, 50)
    put(2, 0.5L, 0);      // B: (130, 50)
    put(10, 0.5L, 0.5L);  // C: (130, 80)
    put(16, 1, 0.5L);     // D: (160, 80)
    return scene;
}

TEST(RenderTest, FigureHasItsWhiteAndRedEdges) {
    const Scene scene = PathFigure();
    const QImage image = Picture(scene, 201, 101, {}, false, Subject::Figure);
    struct Probe {
        QPoint at;
        QRgb colour;
    };
    for (const Probe& probe :
         {Probe{{115, 50}, White}, Probe{{130, 65}, White}, Probe{{145, 80}, White},
          Probe{{100, 75}, Red}, Probe{{100, 95}, Red}, Probe{{10, 10}, Black},
          Probe{{180, 20}, Black}}) {
        EXPECT_EQ(image.pixel(probe.at), probe.colour) << probe.at.x() << "," << probe.at.y();
    }
    // The scene itself is only read: the figure turns in a copy.
    EXPECT_EQ(scene.ShownX[2], 0.5L);

    // Other figure kinds are empty.
    view::ViewState view = StartView(QSize(201, 101));
    RenderOptions options;
    options.size = QSize(201, 101);
    options.subject = Subject::Figure;
    options.figureKind = 2;
    EXPECT_TRUE(PixelsNotBlack(Render(scene, view, options)).empty());
}

TEST(RenderTest, BadSizesAreRefusedWithTheirSizes) {
    for (const auto& [width, height] : std::vector<std::pair<long long, long long>>{
             {0, 1}, {1, 0}, {-3, 5}, {16385, 1}, {1, 16385}, {1LL << 40, 2}}) {
        try {
            CheckSize(width, height);
            ADD_FAILURE() << width << "x" << height << " was taken";
        } catch (const KelvarinError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "the picture's width and height must be from 1 to 16384 pixels (got " +
                          std::to_string(width) + "x" + std::to_string(height) + ")");
        }
    }
    EXPECT_NO_THROW(CheckSize(1, 1));
    EXPECT_NO_THROW(CheckSize(16384, 16384));
    Scene scene;
    view::ViewState view = StartView(QSize(10, 10));
    RenderOptions options;
    options.size = QSize(0, 10);
    EXPECT_THROW(Render(scene, view, options), KelvarinError);
}

TEST(RenderTest, BadViewsAreRefusedWithTheirValues) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    const Extended inf = std::numeric_limits<Extended>::infinity();
    struct Case {
        ViewAngles angles;
        const char* message;
    };
    const Case cases[] = {
        {{nan, 0, 120}, "the view's turn and tilt must be finite numbers (got NAN and 0)"},
        {{0, -inf, 120}, "the view's turn and tilt must be finite numbers (got 0 and -INF)"},
        {{0, 0, 0}, "the view's zoom must be a finite number greater than 0 (got 0)"},
        {{0, 0, -2.5L}, "the view's zoom must be a finite number greater than 0 (got -2.5)"},
        {{0, 0, inf}, "the view's zoom must be a finite number greater than 0 (got INF)"},
        {{0, 0, nan}, "the view's zoom must be a finite number greater than 0 (got NAN)"},
    };
    for (const Case& c : cases) {
        try {
            CheckViewAngles(c.angles);
            ADD_FAILURE() << c.message;
        } catch (const KelvarinError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_THROW(StartView(QSize(10, 10), c.angles), KelvarinError);
    }
    EXPECT_NO_THROW(CheckViewAngles({-100, 100, 1e-9L}));
}

TEST(RenderTest, PngAndRgbBytesKeepEveryPixel) {
    Scene scene;
    PlaceTaon(scene, 3, 0.1L, 0, 0.2L);
    PlaceTaon(scene, 60, -0.3L, 0, 0.1L);
    PlaceTaon(scene, 90, 0.2L, 0, -0.3L);
    const QImage image = Picture(scene, 64, 48, {0.3L, -0.2L, 150}, true);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(EncodePng(image), "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);

    const QByteArray rgb = RgbBytes(image);
    ASSERT_EQ(rgb.size(), 64 * 48 * 3);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(rgb.constData()) + (y * 64 + x) * 3;
            ASSERT_EQ(qRgb(p[0], p[1], p[2]), image.pixel(x, y)) << x << "," << y;
        }
    }
}

// A recording draws every frame into the same picture and bytes: what was there before, of
// another size, format or scene, must not show through.
TEST(RenderTest, AReusedPictureAndBytesHoldOnlyTheNewFrame) {
    Scene first;
    PlaceTaon(first, 3, 0.1L, 0, 0.2L);
    PlaceTaon(first, 60, -0.3L, 0, 0.1L);
    Scene second;
    PlaceTaon(second, 90, 0.2L, 0, -0.3L);
    RenderOptions options;
    options.size = QSize(40, 30);
    options.showNumbers = true;

    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(White);
    QByteArray rgb(40 * 30 * 3 + 100, '\x7f');
    for (const Scene* scene : {&first, &second}) {
        view::ViewState reused = StartView(options.size);
        RenderInto(image, *scene, reused, options);
        CopyRgbBytes(image, rgb);
        const QImage fresh = Picture(*scene, 40, 30, {}, true);
        EXPECT_EQ(image, fresh);
        EXPECT_EQ(rgb, RgbBytes(fresh));
    }
    // Pictures of other formats give their pixels' colours too.
    EXPECT_EQ(RgbBytes(image.convertToFormat(QImage::Format_RGB888)), RgbBytes(image));
}

// Frame n of a made-up run: every taon in a place of its own that moves from frame to frame, so
// that no two frames are alike.
Scene RunFrame(int n) {
    Scene scene;
    for (int i = 1; i <= MaxTaons; ++i) {
        const Extended a = 0.157L * i + 0.05L * n;
        PlaceTaon(scene, i, 0.45L * std::sin(static_cast<double>(a)),
                  0.3L * std::cos(static_cast<double>(a * 1.7L)), 0.01L * i);
    }
    return scene;
}

RenderOptions MovieOptions(int width, int height) {
    RenderOptions options;
    options.size = QSize(width, height);
    options.showNumbers = true;
    return options;
}

std::vector<std::uint8_t> RgbOf(const Scene& scene, const RenderOptions& options) {
    view::ViewState view = StartView(options.size);
    const QByteArray rgb = RgbBytes(Render(scene, view, options));
    return {rgb.begin(), rgb.end()};
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The frames are encoded on a thread of the recording's while the caller draws the next ones:
// every due step's picture must come out, in order, each the one drawn for it, although the
// pictures are drawn into a few reused slots.
TEST(VideoRecordingTest, ALosslessMovieHoldsEveryDueFrameInOrder) {
    testing::TemporaryFolder folder;
    const RenderOptions options = MovieOptions(61, 37);
    for (const char* name : {"run.mp4", "run.webm"}) {
        const std::string path = folder.File(name);
        VideoRecording movie(path, 3, options, {}, 25, true);
        for (int step = 0; step <= 36; ++step) {
            movie.Record(step, RunFrame(step));
        }
        EXPECT_EQ(movie.frames(), 13);
        movie.Finish();
        const video::Decoded decoded = video::Decode(path);
        ASSERT_EQ(decoded.frames.size(), 13u) << name;
        for (int frame = 0; frame < 13; ++frame) {
            EXPECT_EQ(decoded.frames[frame], RgbOf(RunFrame(3 * frame), options))
                << name << " frame " << frame;
        }
    }
}

// The encoder's threads and ours must not make the file depend on timing.
TEST(VideoRecordingTest, TheSameFramesMakeTheSameFile) {
    testing::TemporaryFolder folder;
    const RenderOptions options = MovieOptions(64, 48);
    std::vector<std::vector<char>> files;
    for (const char* name : {"a.mp4", "b.mp4", "a.webm", "b.webm"}) {
        VideoRecording movie(folder.File(name), 1, options, {}, 30, false);
        for (int step = 0; step < 40; ++step) {
            movie.Record(step, RunFrame(step));
        }
        movie.Finish();
        files.push_back(FileBytes(folder.File(name)));
    }
    ASSERT_FALSE(files[0].empty());
    ASSERT_FALSE(files[2].empty());
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(files[2], files[3]);
}

// A frame that fails on the encoding thread (here a file grown to its size limit, as on a full
// disk) is the caller's error at its next Record, with the writer's message and the file named;
// the movie is gone by then, and the recording stays failed.
TEST(VideoRecordingTest, AFailedFrameIsThrownByTheNextRecordAndTheMovieRemoved) {
    testing::TemporaryFolder folder;
    const std::string path = folder.File("full.mp4");
    const RenderOptions options = MovieOptions(320, 240);
    constexpr int Steps = 400;
    int failedAt = -1;
    std::string message;
    {
        const testing::FileSizeLimit limit(20000);
        VideoRecording movie(path, 1, options, {}, 30, true);
        try {
            for (int step = 0; step < Steps; ++step) {
                failedAt = step;
                movie.Record(step, RunFrame(step));
            }
        } catch (const FileErrorIn& error) {
            EXPECT_EQ(error.file(), path);
            message = error.what();
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        EXPECT_THROW(movie.Finish(), FileErrorIn);
        EXPECT_THROW(movie.Record(0, RunFrame(0)), FileErrorIn);
    }
    EXPECT_EQ(message, storage::FileErrorMessage(EFBIG));
    // Far from the last step: the failure is not merely found at the end.
    EXPECT_LT(failedAt, Steps / 2);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The same failure in the last frame handed over, which no Record comes after: Finish throws
// it. The frame that fails is found first with a writer of the same frames, which fails in the
// same frame every time.
TEST(VideoRecordingTest, AFailureInTheLastFrameIsThrownByFinishAndTheMovieRemoved) {
    testing::TemporaryFolder folder;
    const std::string path = folder.File("full.mp4");
    const RenderOptions options = MovieOptions(320, 240);
    const testing::FileSizeLimit limit(20000);
    int failing = -1;
    try {
        video::VideoWriter writer(path, {320, 240, 30, true});
        for (int step = 0; step < 400; ++step) {
            failing = step;
            const std::vector<std::uint8_t> rgb = RgbOf(RunFrame(step), options);
            writer.AddFrame(rgb.data(), 320 * 3);
        }
    } catch (const FileErrorIn&) {
    }
    ASSERT_GT(failing, 0);
    ASSERT_LT(failing, 399);

    std::string message;
    VideoRecording movie(path, 1, options, {}, 30, true);
    for (int step = 0; step <= failing; ++step) {
        movie.Record(step, RunFrame(step));
    }
    try {
        movie.Finish();
    } catch (const FileErrorIn& error) {
        EXPECT_EQ(error.file(), path);
        message = error.what();
    }
    EXPECT_EQ(message, storage::FileErrorMessage(EFBIG));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A recording dropped before Finish, with frames still waiting or after a failure, stops its
// thread and leaves no file; it must not wait for frames nobody will use.
TEST(VideoRecordingTest, ARecordingDestroyedUnfinishedLeavesNoFileAndReturns) {
    testing::TemporaryFolder folder;
    for (const int frames : {0, 1, 30}) {
        const std::string path = folder.File("dropped-" + std::to_string(frames) + ".mp4");
        auto movie = std::make_unique<VideoRecording>(path, 1, MovieOptions(320, 240), ViewAngles{},
                                                      30, false);
        for (int step = 0; step < frames; ++step) {
            movie->Record(step, RunFrame(step));
        }
        EXPECT_TRUE(std::filesystem::exists(path));
        std::promise<void> gone;
        std::future<void> done = gone.get_future();
        std::thread([movie = std::move(movie), &gone]() mutable {
            movie.reset();
            gone.set_value();
        }).detach();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "a dropped recording of " << frames << " frames does not end";
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
}

}  // namespace
}  // namespace kelvarin::render
