// The group colours in lossy movies: every taon pixel of every decoded frame within a few levels
// of its group's colour, as a viewer sees the run.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../video/decoded_video.h"
#include "render/render.h"
#include "render/video_recording.h"
#include "support/test_support.h"

namespace kelvarin::render {
namespace {

using kelvarin::testing::PlaceTaon;

// The largest difference per channel a taon pixel may show.
constexpr int Tolerance = 8;

// Frame n of a run with taons of all three groups spread over the view (a sunflower: the later
// groups on the outer rings) at every pixel parity, turning from frame to frame; and one taon of
// each group side by side (the last covering part of the one before), a pixel further on in
// each frame.
Scene ThreeGroupFrame(int n) {
    Scene scene;
    for (int i = 1; i <= MaxTaons; ++i) {
        const double radius = std::sqrt((i + 0.5) / MaxTaons);
        const double angle = 2.39996 * i + 0.03 * n;
        PlaceTaon(scene, i, 0.9L * radius * std::cos(angle), 0.01L * i,
                  0.35L * radius * std::sin(angle));
    }
    // 60 pixels to a unit at the start view's zoom.
    const Extended left = -0.5L + n / 60.0L;
    PlaceTaon(scene, 50, left, 0, 0.1L);
    PlaceTaon(scene, 80, left + 2 / 60.0L, 0, 0.1L);
    PlaceTaon(scene, 100, left + 3 / 60.0L, 0, 0.1L);
    return scene;
}

QImage PictureOf(const Scene& scene, const RenderOptions& options) {
    view::ViewState view = StartView(options.size);
    return Render(scene, view, options).convertToFormat(QImage::Format_RGB32);
}

struct Worst {
    int difference = 0;
    int taonPixels = 0;
    int pixelsOff = 0;
    std::string where;
};

// Compares every taon pixel of the picture (every pixel not black) with the decoded frame, in
// which each picture pixel covers scale × scale pixels.
void CompareTaonPixels(const QImage& picture, const std::vector<std::uint8_t>& decoded,
                       int decodedWidth, int scale, int frame, Worst& worst) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            if ((colour & 0xFFFFFF) == 0) {
                continue;
            }
            const int want[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const std::size_t at =
                        (static_cast<std::size_t>(y * scale + dy) * decodedWidth + x * scale + dx) *
                        3;
                    ++worst.taonPixels;
                    int difference = 0;
                    for (int c = 0; c < 3; ++c) {
                        difference = std::max(difference, std::abs(decoded[at + c] - want[c]));
                    }
                    if (difference > Tolerance) {
                        ++worst.pixelsOff;
                    }
                    if (difference > worst.difference) {
                        worst.difference = difference;
                        std::ostringstream text;
                        text << "frame " << frame << " at (" << x << ", " << y << "): wanted ("
                             << want[0] << ", " << want[1] << ", " << want[2] << "), got ("
                             << int{decoded[at]} << ", " << int{decoded[at + 1]} << ", "
                             << int{decoded[at + 2]} << ")";
                        worst.where = text.str();
                    }
                }
            }
        }
    }
}

struct MovieCase {
    const char* name;
    int width, height;
};

class MovieColours : public ::testing::TestWithParam<MovieCase> {};

// The movies of the window, the runner and the module are all made by VideoRecording.
TEST_P(MovieColours, EveryTaonPixelKeepsItsGroupsColour) {
    const MovieCase c = GetParam();
    testing::TemporaryFolder folder;
    const std::string path = folder.File(c.name);
    RenderOptions options;
    options.size = QSize(c.width, c.height);
    constexpr int Frames = 40;
    {
        VideoRecording movie(path, 1, options, {}, 30, false);
        for (int step = 0; step < Frames; ++step) {
            movie.Record(step, ThreeGroupFrame(step));
        }
        movie.Finish();
    }
    const video::Decoded decoded = video::Decode(path);
    ASSERT_EQ(decoded.frames.size(), static_cast<std::size_t>(Frames));
    // The movie shows the picture at a whole multiple of its size (an odd side may gain one
    // repeated pixel).
    const int scale = std::max(1, decoded.width / c.width);
    ASSERT_GE(decoded.width, c.width * scale);
    ASSERT_LE(decoded.width, c.width * scale + 1);
    ASSERT_GE(decoded.height, c.height * scale);
    ASSERT_LE(decoded.height, c.height * scale + 1);

    Worst worst;
    int groupsSeen[4] = {};
    for (int frame = 0; frame < Frames; ++frame) {
        const QImage picture = PictureOf(ThreeGroupFrame(frame), options);
        for (int group = 1; group <= 3; ++group) {
            const QRgb colour = GroupColor(group).rgb();
            for (int y = 0; y < picture.height() && groupsSeen[group] <= frame; ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    if (picture.pixel(x, y) == colour) {
                        ++groupsSeen[group];
                        break;
                    }
                }
            }
        }
        CompareTaonPixels(picture, decoded.frames[frame], decoded.width, scale, frame, worst);
    }
    for (int group = 1; group <= 3; ++group) {
        EXPECT_EQ(groupsSeen[group], Frames) << "group " << group << " not in every frame";
    }
    ASSERT_GT(worst.taonPixels, 0);
    EXPECT_LE(worst.difference, Tolerance) << worst.pixelsOff << " of " << worst.taonPixels
                                           << " taon pixels off; worst " << worst.where;
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieColours,
                         ::testing::Values(MovieCase{"run.mp4", 604, 231},
                                           MovieCase{"run.webm", 604, 231},
                                           MovieCase{"odd.mp4", 171, 97},
                                           MovieCase{"odd.webm", 171, 97}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
}  // namespace kelvarin::render
