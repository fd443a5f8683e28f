// kelvarin-cli hands the commands that draw to kelvarin-cli-draw: found beside it in the build
// folder or, installed, in libexec/kelvarin; a runner without it still runs, and says what is
// missing when asked for a picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "storage/scene_record.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Each test writes a small scene file, copies the built programs into a temporary folder laid out
// as an installation would be, and runs the copy through the shell. Exit codes, captured output
// and the files left behind then show whether the drawing runner was found.
constexpr int ExitUsage = 2;

class CliDrawingRunnerTest : public ::testing::Test {
  protected:
    CliDrawingRunnerTest() {
        Scene scene;
        testing::PlaceTaon(scene, 1, 0, 0, 0);
        // These two taons are the ones the filmed run must report as "present taons 2".
        testing::PlaceTaon(scene, 2, 0.9L, 0, 0);
        testing::SetAllGroups(scene, testing::SquareParameters());
        scene.DT = 0.01L;
        storage::SceneRecord record{};
        storage::WriteSceneFile(scenePath, scene, record);
    }

    // Runs a copy of the runner placed at `runner` inside the folder.
    testing::CliOutcome RunCopy(const fs::path& runner, const std::string& arguments) {
        const std::string out = folder.File("stdout.txt");
        const std::string err = folder.File("stderr.txt");
        // The single quotes keep paths with spaces whole, while `arguments` goes in as it stands,
        // so callers pass it through Quoted first. A hung runner is ended after 20 seconds, and
        // the empty stdin keeps it from waiting for input.
        const std::string command = "timeout 20 '" + runner.string() + "' " + arguments + " >'" +
                                    out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(command.c_str());
        // -1 stands for a shell that did not exit normally, so it matches no expected code; a
        // timeout still exits normally, with timeout's own 124.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::Slurp(out),
                testing::Slurp(err)};
    }

    // copy_file fails by throwing if `to` already exists, so each target can be filled only once
    // per folder.
    static void CopyProgram(const fs::path& from, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to);
    }

    // Members are initialised in the order declared: builtDrawingRunner needs builtRunner, and
    // scenePath needs folder. All are ready before the constructor's body writes the scene.
    const fs::path builtRunner = KELVARIN_CLI;
    const fs::path builtDrawingRunner = builtRunner.parent_path() / "kelvarin-cli-draw";
    TemporaryFolder folder;
    const std::string scenePath = folder.File("scene.kvrn");
};

TEST_F(CliDrawingRunnerTest, TheInstalledRunnerFindsTheDrawingRunnerInLibexec) {
    const fs::path runner = folder.path() / "bin" / "kelvarin-cli";
    CopyProgram(builtRunner, runner);
    CopyProgram(builtDrawingRunner, folder.path() / "libexec" / "kelvarin" / "kelvarin-cli-draw");
    const std::string png = folder.File("view.png");
    const testing::CliOutcome drawn =
        RunCopy(runner, testing::Quoted({"render", scenePath, "--png", png, "--size", "20x10"}));
    EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_TRUE(fs::exists(png));
    const std::string movie = folder.File("run.mp4");
    const testing::CliOutcome filmed = RunCopy(
        runner,
        testing::Quoted({"run", scenePath, "--steps", "3", "--video", movie, "--size", "16x16"}));
    EXPECT_EQ(filmed.exitCode, 0) << filmed.err;
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the line free.
    EXPECT_EQ(filmed.out.rfind("steps 3, present taons 2", 0), 0u) << filmed.out;
    EXPECT_GT(fs::file_size(movie), 0u);
}

TEST_F(CliDrawingRunnerTest, ARunnerWithoutTheDrawingRunnerRunsAndNamesWhatIsMissing) {
    // The copy stands in a folder of its own because the built runner may have the drawing runner
    // beside it, which would hide the failure.
    const fs::path runner = folder.path() / "alone" / "kelvarin-cli";
    CopyProgram(builtRunner, runner);
    const testing::CliOutcome run =
        RunCopy(runner, testing::Quoted({"run", scenePath, "--steps", "2"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string png = folder.File("view.png");
    const testing::CliOutcome drawn =
        RunCopy(runner, testing::Quoted({"render", scenePath, "--png", png}));
    EXPECT_EQ(drawn.exitCode, ExitUsage);
    EXPECT_NE(drawn.err.find("kelvarin-cli: cannot find kelvarin-cli-draw"), std::string::npos)
        << drawn.err;
    EXPECT_NE(drawn.err.find((folder.path() / "alone" / "kelvarin-cli-draw").string()),
              std::string::npos)
        << drawn.err;
    EXPECT_FALSE(fs::exists(png));
}

}  // namespace
}  // namespace kelvarin
