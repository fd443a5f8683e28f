// kelvarin-cli render: the PNG it writes, and the sizes, views and files it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "storage/scene_record.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TemporaryFolder;

// Renders a small two-taon scene through the command-line program and inspects the picture's
// header, the error text and the files left behind. The fixture writes the scene before each test,
// and every test has a folder of its own, so a picture found after a refusal can only come from
// that test. Mistakes in the arguments must end with the usage hint, whereas files that cannot be
// read or written give one line naming the path.
constexpr int ExitUsage = 2;

// Width and height from a PNG's header chunk, which follows the 8-byte signature.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::vector<unsigned char>& png) {
    // Joins four bytes, highest first: 00 00 02 5C gives 2 * 256 + 92 = 604. Each byte is widened
    // to unsigned before shifting, so a high top byte cannot shift into a sign bit. There is no
    // bounds check, so the caller must make sure that at least 24 bytes are present.
    auto word = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
               (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
    };
    // The signature takes 8 bytes, then the chunk's length and type take 4 each, which puts the
    // width at 16 and the height at 20.
    return {word(16), word(20)};
}

class CliRenderTest : public ::testing::Test {
  protected:
    // Members are initialised before this body runs, so the folder and scene path are ready to
    // use.
    CliRenderTest() {
        Scene scene;
        testing::PlaceTaon(scene, 1, 0, 0, 0);
        testing::PlaceTaon(scene, 60, 0.4L, 0, 0.1L);
        storage::SceneRecord record{};
        storage::WriteSceneFile(scenePath, scene, record);
    }

    testing::CliOutcome Cli(const std::vector<std::string>& arguments) {
        return testing::RunCli(folder, testing::Quoted(arguments));
    }

    // Must stay above the two paths: members are initialised in declaration order, and both paths
    // are built from it.
    TemporaryFolder folder;
    const std::string scenePath = folder.File("scene.kvrn");
    const std::string pngPath = folder.File("view.png");
};

TEST_F(CliRenderTest, WritesAPngOfTheSizeAsked) {
    struct Case {
        std::vector<std::string> options;
        std::uint32_t width, height;
    };
    // The rows cover the default size, both ways of attaching a value (a separate argument or an
    // equals sign), a capital X as separator, and a repeated option.
    const Case cases[] = {
        {{}, 604, 231},  // the window's view area at start-up
        {{"--size", "33x21"}, 33, 21},
        {{"--size=1X1", "--view=0.5,-0.25,300"}, 1, 1},
        {{"--size", "10x10", "--size", "40x7"}, 40, 7},  // the last one counts
    };
    for (const Case& c : cases) {
        // The same picture path is used for every row, so each later render also has to replace an
        // existing file with one of a different size.
        std::vector<std::string> arguments = {"render", scenePath, "--png", pngPath};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const testing::CliOutcome outcome = Cli(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        const std::vector<unsigned char> png = ReadBytes(pngPath);
        // Stops the test before the header is indexed if the file is too short to hold both
        // dimensions.
        ASSERT_GT(png.size(), 24u);
        // Bytes 1 to 3 of the signature spell the format's name; byte 0 is not a letter, so it is
        // skipped.
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
        EXPECT_EQ(PngSize(png), std::pair(c.width, c.height));
    }
}

TEST_F(CliRenderTest, BadSizesAndViewsAreUsageErrorsNamingTheOption) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::string sizeRange = "--size must be WIDTHxHEIGHT with each from 1 to 16384 pixels";
    const std::string sizeForm = "--size must be WIDTHxHEIGHT in pixels, e.g. 800x600";
    const std::string viewForm = "--view must be TURN,TILT,ZOOM: three numbers, e.g. 0.5,-0.2,120";
    const std::string zoom = "--view: the view's zoom must be a finite number greater than 0";
    // Text that is not two whole numbers gets the form message, while readable numbers outside 1
    // to 16384 get the range message. So 0x5 is read as width 0 and height 5, not as hexadecimal,
    // and 99999999999x2 is out of range rather than malformed. A bad zoom is quoted twice, first
    // alone and then within the full value, but INF already fails as a number.
    const Case cases[] = {
        {{"--size", "0x5"}, sizeRange + " (got 0x5)"},
        {{"--size", "5x16385"}, sizeRange + " (got 5x16385)"},
        {{"--size", "99999999999x2"}, sizeRange + " (got 99999999999x2)"},
        {{"--size=-4x5"}, sizeRange + " (got -4x5)"},
        {{"--size", "12"}, sizeForm + " (got 12)"},
        {{"--size", "12x"}, sizeForm + " (got 12x)"},
        {{"--size", "axb"}, sizeForm + " (got axb)"},
        {{"--size", "1.5x2"}, sizeForm + " (got 1.5x2)"},
        {{"--size="}, "--size needs a value"},
        {{"--size"}, "--size needs a value"},
        {{"--view", "1,2"}, viewForm + " (got 1,2)"},
        {{"--view", "1,2,3,4"}, viewForm + " (got 1,2,3,4)"},
        {{"--view", "a,0,120"}, viewForm + " (got a,0,120)"},
        {{"--view", "0,,120"}, viewForm + " (got 0,,120)"},
        {{"--view", "0,0,INF"}, viewForm + " (got 0,0,INF)"},
        {{"--view=0,0,0"}, zoom + " (got 0) (in 0,0,0)"},
        {{"--view=0,0,-120"}, zoom + " (got -120) (in 0,0,-120)"},
        {{"--frame", "3"}, "unknown option '--frame' for render"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"render", scenePath, "--png", pngPath};
        // The options go last, so in the row with a bare --size nothing follows that could be
        // taken as its value.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const testing::CliOutcome outcome = Cli(arguments);
        EXPECT_EQ(outcome.exitCode, ExitUsage) << c.message;
        EXPECT_EQ(outcome.err, "kelvarin-cli: " + c.message + "\n" + testing::UsageHint);
        EXPECT_FALSE(fs::exists(pngPath)) << c.message;
    }
}

TEST_F(CliRenderTest, MissingSceneOrPngAreUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // These scene names do not exist where the test puts its files; the expected messages are
    // about the arguments, so they must be checked before any scene is opened.
    const Case cases[] = {
        {{"render", "--png", "x.png"},
         "render needs a scene file: kelvarin-cli render IN.kvrn --png OUT.png"},
        {{"render", "scene.kvrn"}, "--png is required: the PNG file to write"},
        {{"render", "a.kvrn", "b.kvrn", "--png", "x.png"},
         "unexpected argument 'b.kvrn': render takes one scene file"},
    };
    for (const Case& c : cases) {
        const testing::CliOutcome outcome = Cli(c.arguments);
        EXPECT_EQ(outcome.exitCode, ExitUsage);
        EXPECT_EQ(outcome.err, "kelvarin-cli: " + c.message + "\n" + testing::UsageHint);
    }
}

TEST_F(CliRenderTest, FilesThatCannotBeReadOrWrittenAreNamed) {
    const std::string missingFolder = folder.File("no/such/folder.png");
    testing::CliOutcome outcome = Cli({"render", scenePath, "--png", missingFolder});
    EXPECT_EQ(outcome.exitCode, ExitUsage);
    // The whole text is compared, so a usage hint after a file error would fail the test.
    EXPECT_EQ(outcome.err, "kelvarin-cli: cannot write " + missingFolder + ": File not found\n");

    // The picture may not take the place of the scene it shows.
    const std::vector<unsigned char> scene = ReadBytes(scenePath);
    outcome = Cli({"render", scenePath, "--png", scenePath});
    EXPECT_EQ(outcome.exitCode, ExitUsage);
    EXPECT_NE(outcome.err.find("--png names the scene file being drawn"), std::string::npos)
        << outcome.err;
    // The refusal must come before the output is opened, since opening it for writing could
    // already have emptied the scene.
    EXPECT_EQ(ReadBytes(scenePath), scene);

    const std::string missingScene = folder.File("none.kvrn");
    outcome = Cli({"render", missingScene, "--png", pngPath});
    EXPECT_EQ(outcome.exitCode, ExitUsage);
    EXPECT_EQ(outcome.err, "kelvarin-cli: cannot read " + missingScene + ": File not found\n");
    // No earlier run in this test used this path, so its absence shows that a failed read leaves
    // no picture behind.
    EXPECT_FALSE(fs::exists(pngPath));
}

TEST_F(CliRenderTest, HelpListsTheCommandAndItsOptions) {
    testing::CliOutcome outcome = Cli({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.out.find("render"), std::string::npos);
    outcome = Cli({"render", "--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    // Each option is searched for together with its placeholder, so help that lists the name but
    // not the form of its value fails.
    for (const char* option : {"--png OUT.png", "--size WxH", "--view TURN,TILT,ZOOM"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace kelvarin
