#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli_runner.h"
#include "engine/diagnostics.h"
#include "engine/time_step.h"
#include "oracle/literal_law.h"
#include "storage/diagnostics_csv.h"
#include "storage/scene_record.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using testing::PlaceTaon;
using testing::TemporaryFolder;

using Outcome = testing::CliOutcome;
using testing::Slurp;

class CliTest : public ::testing::Test {
  protected:
    Outcome Cli(const std::string& arguments) { return testing::RunCli(folder, arguments); }

    std::string WriteScene(const std::string& name, const SimulationState& s) {
        storage::SceneRecord record{};
        storage::WriteSceneFile(folder.File(name), s, record);
        return folder.File(name);
    }

    TemporaryFolder folder;
};

TEST_F(CliTest, RunWritesTheStateAfterNStepsAndSummarises) {
    SimulationState scene = testing::RandomScene({.seed = 5, .count = 6});
    scene.DT = 0.002L;
    const std::string in = WriteScene("in.kvrn", scene);

    for (bool cool : {false, true}) {
        const std::string out = folder.File(cool ? "cooled.kvrn" : "out.kvrn");
        const Outcome result = Cli("run " + in + " --steps 7 --out " + out +
                                   (cool ? " --cool --threads 2" : " --threads 1"));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("steps 7, present taons 6"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("steps/s"), std::string::npos);

        SimulationState expected = scene;
        for (int n = 0; n < 7; ++n) {
            oracle::LiteralAdvanceStep(expected, CoolFactor(cool));
        }
        storage::SceneRecord record{};
        storage::PackSceneRecord(expected, record);
        EXPECT_EQ(storage::ReadSceneFile(out), record);
    }
}

TEST_F(CliTest, RecordsEnergiesAndTrajectoryEveryKStepsFromTheStart) {
    SimulationState scene = testing::RandomScene({.seed = 9, .count = 5, .equalGroups = false});
    const std::string in = WriteScene("in.kvrn", scene);
    const std::string csv = folder.File("energy.csv");
    const std::string xyz = folder.File("run.xyz");
    const Outcome result =
        Cli("run " + in + " --steps 7 --every 3 --energy " + csv + " --xyz " + xyz);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // Records at steps 0, 3 and 6, each against the state after that many steps.
    std::vector<SimulationState> expected;
    SimulationState s = scene;
    for (int step = 0; step <= 6; ++step) {
        if (step > 0) {
            oracle::LiteralAdvanceStep(s, 1.0L);
        }
        if (step % 3 == 0) {
            expected.push_back(s);
        }
    }
    std::istringstream lines(Slurp(csv));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line,
              "step,kinetic,potential,total,momentum_x,momentum_y,momentum_z,center_x,"
              "center_y,center_z");
    for (std::size_t n = 0; n < expected.size(); ++n) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, storage::DiagnosticsCsvLine(static_cast<long long>(3 * n),
                                                    ComputeDiagnostics(expected[n])));
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 9);
        // 18 significant digits: "d.ddddddddddddddddde±x".
        const std::string kinetic = line.substr(line.find(',') + 1, 23);
        EXPECT_EQ(kinetic.find('e'), 19u) << kinetic;
    }
    EXPECT_FALSE(std::getline(lines, line));

    std::istringstream frames(Slurp(xyz));
    for (std::size_t n = 0; n < expected.size(); ++n) {
        ASSERT_TRUE(std::getline(frames, line));
        EXPECT_EQ(line, "5");
        ASSERT_TRUE(std::getline(frames, line));
        EXPECT_NE(line.find("Step=" + std::to_string(3 * n)), std::string::npos) << line;
        for (int i = 1; i <= MaxTaons; ++i) {
            if (!expected[n].IsPresent(i)) {
                continue;
            }
            ASSERT_TRUE(std::getline(frames, line));
            std::istringstream fields(line);
            std::string species, x;
            fields >> species >> x;
            EXPECT_EQ(species, "G" + std::to_string(GroupOf(expected[n], i)));
            EXPECT_EQ(std::strtold(x.c_str(), nullptr), expected[n].X[i]);
        }
    }
    EXPECT_FALSE(std::getline(frames, line));
}

TEST_F(CliTest, FloatingPointErrorNamesTheStepAndWritesNothing) {
    SimulationState scene;
    scene.DT = 0.25L;
    testing::SetGroup(scene, 1, testing::SquareParameters());
    testing::SetGroup(scene, 2, testing::SquareParameters());
    testing::SetGroup(scene, 3, testing::SquareParameters());
    // Two taons heading straight for each other reach the origin exactly after four steps.
    PlaceTaon(scene, 1, -1, 0, 0, 1, 0, 0);
    PlaceTaon(scene, 2, 1, 0, 0, -1, 0, 0);
    scene.A1 = 0;  // no force, so they travel in straight lines
    const std::string in = WriteScene("crash.kvrn", scene);
    const std::string out = folder.File("never.kvrn");

    const Outcome result = Cli("run " + in + " --steps 10 --out " + out);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "step 5: Floating point division by zero\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CliTest, BadArgumentsAndUnreadableInputExitWithTwo) {
    const std::string good = WriteScene("good.kvrn", testing::RandomScene({}));
    testing::WriteBytes(folder.File("short.kvrn"), std::vector<unsigned char>(6295, 0));
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"", "A subcommand"},
        {"run " + good, "--steps is required"},
        {"run " + good + " --steps -3", "--steps"},
        {"run " + good + " --steps many", "--steps"},
        {"run " + good + " --steps 1 --bogus", "--bogus"},
        {"run " + good + " --steps 1 --threads 0", "--threads"},
        {"run " + good + " --steps 1 --every 0 --energy x.csv", "--every"},
        {"run " + good + " --steps 1 --energy " + folder.File("no/dir/e.csv"), "File not found"},
        {"run " + folder.File("missing.kvrn") + " --steps 1", "File not found"},
        {"show " + folder.File("short.kvrn"), "Read beyond end of file"},
        {"show " + folder.path().string(), "File access denied"},
    };
    for (const auto& c : cases) {
        const Outcome result = Cli(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos)
            << c.arguments << " gave: " << result.err;
    }
}

TEST_F(CliTest, ShowPrintsParametersAndPresentTaonsInGeneralFormat) {
    SimulationState scene;
    scene.DT = 0.001L;
    testing::SetGroup(scene, 3, testing::SquareParameters());
    PlaceTaon(scene, 81, 0.212L, -1e-5L, 1e20L, 0, 2.5L, -2.5e-7L);
    scene.X[5] = 9;  // absent: not listed
    const Outcome result = Cli("show " + WriteScene("show.kvrn", scene));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("DT = 0.001\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("B3 = 2.718\n"), std::string::npos);
    EXPECT_NE(result.out.find("A1 = 0\n"), std::string::npos);
    EXPECT_NE(result.out.find("taon 81 group 3: position 0.212 -1E-5 1E20  velocity 0 2.5 -2.5E-7"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("taon 5 "), std::string::npos);
}

}  // namespace
}  // namespace kelvarin
