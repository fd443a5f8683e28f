// kelvarin-cli run --video: a movie of the run whose frames are the renderer's pictures of the
// states, and the options and files it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "decoded_video.h"
#include "render/render.h"
#include "storage/scene_record.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

// Given for options and files refused before the run starts.
constexpr int ExitUsage = 2;
// Given when the run had begun and one of its steps failed.
constexpr int ExitStepFailed = 1;

// The tests make a movie from a scene file, decode it and compare its frames with pictures drawn
// directly by the renderer.
class CliVideoTest : public ::testing::Test {
  protected:
    testing::CliOutcome Cli(const std::vector<std::string>& arguments) {
        return testing::RunCli(folder, testing::Quoted(arguments));
    }

    // The renderer's picture of a scene file, as the movie's frame of it should be.
    std::vector<std::uint8_t> PictureOf(const std::string& path, int width, int height,
                                        const render::ViewAngles& angles) {
        // The scene is read back from its file, so the picture comes from the same stored values
        // the program loads or writes.
        Scene scene;
        storage::UnpackSceneRecord(storage::ReadSceneFile(path), scene);
        view::ViewState view = render::StartView({width, height}, angles);
        const QByteArray rgb =
            render::RgbBytes(render::Render(scene, view, render::RenderOptions{{width, height}}));
        return {rgb.begin(), rgb.end()};
    }

    testing::TemporaryFolder folder;
    // Members are set up in the order they are declared, so the folder has to stay above this
    // path, which is built from it.
    const std::string scenePath = folder.File("scene.kvrn");
};

TEST_F(CliVideoTest, ALosslessMovieHoldsTheRenderersPictureOfEveryKthStep) {
    storage::SceneRecord record{};
    storage::WriteSceneFile(scenePath, testing::CollidingScene(), record);
    const std::string movie = folder.File("run.webm");
    const std::string end = folder.File("end.kvrn");
    // Four steps stop just short of the collision that makes the fifth fail. The view text and the
    // angles passed to PictureOf below must agree, or the frames will not match.
    const testing::CliOutcome outcome =
        Cli({"run", scenePath, "--steps", "4", "--every", "2", "--video", movie, "--size", "41x23",
             "--view", "0.3,0.2,40", "--fps", "12", "--lossless", "--out", end});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const video::Decoded decoded = video::Decode(movie);
    EXPECT_EQ(decoded.codec, "vp9");
    EXPECT_DOUBLE_EQ(decoded.framesPerSecond, 12);
    ASSERT_EQ(decoded.frames.size(), 3u);  // steps 0, 2 and 4
    EXPECT_EQ(decoded.frames.front(), PictureOf(scenePath, 41, 23, {0.3L, 0.2L, 40}));
    // The last frame is step 4, the state that --out saved, so both can be compared through the
    // same file.
    EXPECT_EQ(decoded.frames.back(), PictureOf(end, 41, 23, {0.3L, 0.2L, 40}));
    // The taons move between the two, so equal frames would mean the movie repeats one picture.
    EXPECT_NE(decoded.frames.front(), decoded.frames.back());
}

TEST_F(CliVideoTest, AFailedStepEndsTheMovieCompleteUpToIt) {
    storage::SceneRecord record{};
    storage::WriteSceneFile(scenePath, testing::CollidingScene(), record);  // step 5 fails
    const std::string movie = folder.File("run.mp4");
    const testing::CliOutcome outcome = Cli({"run", scenePath, "--steps", "9", "--video", movie});
    EXPECT_EQ(outcome.exitCode, ExitStepFailed) << outcome.err;
    // Decoding needs a properly finished file, so this also shows that the movie was closed after
    // the failure.
    const video::Decoded decoded = video::Decode(movie);
    EXPECT_EQ(decoded.frames.size(), 5u);  // steps 0 to 4
    // The picture at the default size, each pixel a 2 x 2 square of the 4:2:0 movie.
    EXPECT_EQ(decoded.width, 2 * render::DefaultWidth);
    EXPECT_EQ(decoded.height, 2 * render::DefaultHeight);
}

// Each command asks for only two steps of a scene that fails at the fifth, so an error here can
// come only from the refusal.
TEST_F(CliVideoTest, RefusesWhatItCannotMakeBeforeTheFirstStep) {
    storage::SceneRecord record{};
    storage::WriteSceneFile(scenePath, testing::CollidingScene(), record);
    const std::string movie = folder.File("run.mp4");
    // Some messages are given whole and others only in part, so the loop searches for them instead
    // of comparing the full text.
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--video", folder.File("run.avi")},
         "kelvarin-cli: cannot write " + folder.File("run.avi") +
             ": unknown video type '.avi': use .mp4 (H.264) or .webm (VP9)\n"},
        {{"--video", folder.File("none/run.mp4")},
         "kelvarin-cli: cannot write " + folder.File("none/run.mp4") + ": File not found\n"},
        {{"--video", scenePath},
         "kelvarin-cli: --video names the scene file being run, " + scenePath +
             "; give it a file of its own\n"},
        {{"--video", movie, "--xyz", movie},
         "kelvarin-cli: --xyz and --video both name the file " + movie +
             "; give each output a file of its own\n"},
        {{"--size", "10x10"},
         "kelvarin-cli: --size sets the movie: give --video FILE.mp4 too\n" + testing::UsageHint},
        {{"--video", movie, "--fps", "0"}, "--fps"},
        {{"--video", movie, "--size", "0x3"}, "--size must be WIDTHxHEIGHT with each from 1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"run", scenePath, "--steps", "2"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const testing::CliOutcome outcome = Cli(arguments);
        EXPECT_EQ(outcome.exitCode, ExitUsage) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        // Refusal must come before the movie is created. This holds even where its path is valid
        // and only another option is wrong, such as a frame rate of 0.
        EXPECT_FALSE(std::filesystem::exists(movie));
    }
}

}  // namespace
}  // namespace kelvarin
