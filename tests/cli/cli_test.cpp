/*
 * Runs kelvarin-cli through the shell and checks its exit codes, its printed text and the files it
 * writes. Scenes are built in memory, saved to a temporary folder and handed over by path. Results
 * of a run are compared exactly with a separate step-by-step calculation by the oracle, so a
 * difference in the last bit fails. The rest covers a step that fails, refused and accepted option
 * values, the help text and the listing of a scene.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Each test has its own folder, so scene files and captured output from one cannot reach another.
class CliTest : public ::testing::Test {
  protected:
    // The text goes to the shell unquoted, which lets a case pass '' as an empty value. Paths put
    // into it must therefore contain no spaces.
    Outcome Cli(const std::string& arguments) { return testing::RunCli(folder, arguments); }

    // Returning the full path lets a call stand directly inside a command line.
    std::string WriteScene(const std::string& name, const Scene& s) {
        storage::SceneRecord record{};
        storage::WriteSceneFile(folder.File(name), s, record);
        return folder.File(name);
    }

    TemporaryFolder folder;
};

TEST_F(CliTest, RunWritesTheStateAfterNStepsAndSummarises) {
    Scene scene = testing::RandomScene({.seed = 5, .count = 6});
    scene.DT = 0.002L;
    const std::string in = WriteScene("in.kvrn", scene);

    // Cool is off with one thread in the first round and on with two in the second, and both must
    // agree with the oracle to the bit.
    for (bool cool : {false, true}) {
        const std::string out = folder.File(cool ? "cooled.kvrn" : "out.kvrn");
        const Outcome result = Cli("run " + in + " --steps 7 --out " + out +
                                   (cool ? " --cool --threads 2" : " --threads 1"));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("steps 7, present taons 6"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("steps/s"), std::string::npos);

        // The oracle starts afresh from the original scene in each round, so the steps of the
        // first round do not carry over into the second.
        Scene expected = scene;
        for (int n = 0; n < 7; ++n) {
            oracle::LiteralAdvanceStep(expected, CoolFactor(cool));
        }
        storage::SceneRecord record{};
        // Both sides are compared as packed records, so every stored field counts and no tolerance
        // is applied.
        storage::PackSceneRecord(expected, record);
        EXPECT_EQ(storage::ReadSceneFile(out), record);
    }
}

TEST_F(CliTest, RecordsEnergiesAndTrajectoryEveryKStepsFromTheStart) {
    Scene scene = testing::RandomScene({.seed = 9, .count = 5, .equalGroups = false});
    const std::string in = WriteScene("in.kvrn", scene);
    const std::string csv = folder.File("energy.csv");
    const std::string xyz = folder.File("run.xyz");
    // Seven steps with a record every third give 0, 3 and 6. The final step 7 is not due and must
    // not appear in either file.
    const Outcome result =
        Cli("run " + in + " --steps 7 --every 3 --energy " + csv + " --xyz " + xyz);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // Records at steps 0, 3 and 6, each against the state after that many steps.
    std::vector<Scene> expected;
    Scene s = scene;
    for (int step = 0; step <= 6; ++step) {
        // Step 0 is the scene as loaded, before it is advanced.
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
        // Record n belongs to step 3n, so the three lines carry 0, 3 and 6.
        EXPECT_EQ(line, storage::DiagnosticsCsvLine(static_cast<long long>(3 * n),
                                                    ComputeDiagnostics(expected[n])));
        // Ten columns make nine commas.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 9);
        // 18 significant digits: "d.ddddddddddddddddde±x".
        const std::string kinetic = line.substr(line.find(',') + 1, 23);
        // One digit, the point and 17 more digits fill positions 0 to 18, which puts the exponent
        // mark at 19. Kinetic energy has no minus sign to shift it.
        EXPECT_EQ(kinetic.find('e'), 19u) << kinetic;
    }
    // A further line would mean that step 7 had been recorded as well.
    EXPECT_FALSE(std::getline(lines, line));

    std::istringstream frames(Slurp(xyz));
    for (std::size_t n = 0; n < expected.size(); ++n) {
        ASSERT_TRUE(std::getline(frames, line));
        // A frame opens with its number of taons and a line naming the step, followed by one line
        // for each present taon.
        EXPECT_EQ(line, "5");
        ASSERT_TRUE(std::getline(frames, line));
        EXPECT_NE(line.find("Step=" + std::to_string(3 * n)), std::string::npos) << line;
        // Taons are written in rising order of index with absent ones skipped, so the loop reads a
        // line only for those present.
        for (int i = 1; i <= MaxTaons; ++i) {
            if (!expected[n].IsPresent(i)) {
                continue;
            }
            ASSERT_TRUE(std::getline(frames, line));
            std::istringstream fields(line);
            std::string species, x, y, z, v, u, w, momentumX, momentumY, momentumZ, group;
            fields >> species >> x >> y >> z >> v >> u >> w >> momentumX >> momentumY >>
                momentumZ >> group;
            EXPECT_EQ(species, "X");
            EXPECT_EQ(group, std::to_string(GroupOf(i)));
            // The position is compared without tolerance, so the text must carry enough digits to
            // give back the same long double.
            EXPECT_EQ(std::strtold(x.c_str(), nullptr), expected[n].X[i]);
            EXPECT_EQ(momentumX, v);  // unit masses: the momenta are the velocities
        }
    }
    EXPECT_FALSE(std::getline(frames, line));
}

TEST_F(CliTest, FloatingPointErrorNamesTheStepAndWritesNothing) {
    const std::string in = WriteScene("crash.kvrn", testing::CollidingScene());
    const std::string out = folder.File("never.kvrn");

    // The taons start one unit either side of the origin and cover 0.25 per step, so they meet
    // after four steps. The fifth then divides by their distance of zero.
    const Outcome result = Cli("run " + in + " --steps 10 --out " + out);
    EXPECT_EQ(result.exitCode, 1);
    // A failed step is reported by its number alone, without the program name or the usage hint
    // that a bad command line gets.
    EXPECT_EQ(result.err, "step 5: Floating point division by zero\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CliTest, BadArgumentsSaySoInPlainWordsAndExitWithTwo) {
    const std::string good = WriteScene("good.kvrn", testing::RandomScene({}));
    const std::string run = "run " + good + " ";
    // The cases include text that is a number but not a plain whole one, such as 2.5 and 1e3.
    // Twenty nines are a whole number beyond 64 bits and get a message of their own.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"", "a command is required; commands: run, show, render, replay, history"},
        {"frobnicate",
         "unknown command 'frobnicate'; commands: run, show, render, replay, history"},
        {"--bogus run", "unknown option '--bogus'; commands: run, show, render, replay, history"},
        {"run", "run needs a scene file: kelvarin-cli run IN.kvrn --steps N"},
        {"show", "show needs a scene file: kelvarin-cli show IN.kvrn"},
        {"show " + good + " " + good,
         "unexpected argument '" + good + "': show takes one scene file"},
        {run, "--steps is required: how many steps to run"},
        {run + "--steps", "--steps needs a value"},
        {run + "--steps -5", "--steps must be a whole number, 0 or more (got -5)"},
        {run + "--steps many", "--steps must be a whole number, 0 or more (got many)"},
        {run + "--steps 2.5", "--steps must be a whole number, 0 or more (got 2.5)"},
        {run + "--steps 1e3", "--steps must be a whole number, 0 or more (got 1e3)"},
        {run + "--steps ''", "--steps must be a whole number, 0 or more (got nothing)"},
        {run + "--steps 99999999999999999999", "--steps is too large (got 99999999999999999999)"},
        {run + "--steps 1 --bogus", "unknown option '--bogus' for run"},
        {run + "--steps 1 " + good, "unexpected argument '" + good + "': run takes one scene file"},
        {run + "--steps 1 --every 0", "--every must be a whole number of at least 1 (got 0)"},
        {run + "--steps 1 --every -2", "--every must be a whole number of at least 1 (got -2)"},
        {run + "--steps 1 --threads 0", "--threads must be a whole number from 1 to 64 (got 0)"},
        {run + "--steps 1 --threads 65", "--threads must be a whole number from 1 to 64 (got 65)"},
        {run + "--steps 1 --threads two",
         "--threads must be a whole number from 1 to 64 (got two)"},
    };
    for (const auto& c : cases) {
        const Outcome result = Cli(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments;
        // The complete error text is compared, so a second message or a missing hint also fails.
        EXPECT_EQ(result.err, "kelvarin-cli: " + c.message + "\n" + testing::UsageHint)
            << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}

TEST_F(CliTest, BoundaryValuesAreAccepted) {
    const std::string good = WriteScene("good.kvrn", testing::RandomScene({.count = 3}));
    // These sit at the edges of what is allowed: no steps at all, 1 and 64 threads, and the
    // largest signed 64-bit number as the recording interval.
    const struct {
        std::string options;
        std::string summary;
    } cases[] = {
        {"--steps 0", "steps 0, present taons 3"},
        {"--steps 2 --every 1 --threads 1", "steps 2, present taons 3"},
        {"--steps 2 --every 9223372036854775807 --threads 64", "steps 2, present taons 3"},
        {"--steps 1 --steps 3", "steps 3, present taons 3"},  // the last one given counts
    };
    for (const auto& c : cases) {
        const Outcome result = Cli("run " + good + " " + c.options);
        EXPECT_EQ(result.exitCode, 0) << c.options << ": " << result.err;
        // The comma after the summary ends the count, so 3 taons cannot be mistaken for 30.
        EXPECT_EQ(result.out.rfind(c.summary + ",", 0), 0u) << c.options << ": " << result.out;
    }
}

// Help is a success: it exits with 0 and leaves the error stream empty. The words are only
// searched for, so wording and layout may change around them.
TEST_F(CliTest, HelpListsTheCommandsAndEveryOption) {
    const struct {
        std::string arguments;
        std::vector<std::string> listed;
    } cases[] = {
        {"--help", {"run", "show"}},
        {"run --help",
         {"--steps N", "--cool", "--out OUT.kvrn", "--energy FILE.csv", "--xyz FILE.xyz",
          "--every K", "--threads T"}},
        {"show --help", {"IN.kvrn"}},
    };
    for (const auto& c : cases) {
        const Outcome result = Cli(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments;
        EXPECT_EQ(result.err, "") << c.arguments;
        for (const std::string& word : c.listed) {
            EXPECT_NE(result.out.find(word), std::string::npos) << c.arguments << ": " << word;
        }
    }
}

TEST_F(CliTest, ShowPrintsParametersAndPresentTaonsInGeneralFormat) {
    Scene scene;
    scene.DT = 0.001L;
    // Only group 3 is given parameters, so A1 stays at 0 and shows that zero parameters are
    // printed too.
    testing::SetGroup(scene, 3, testing::SquareParameters());
    // Very small and very large values bring out the exponent form, such as -1E-5 and 1E20, while
    // 2.5 stays plain.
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
    // Every parameter, each by its name, in the order of the scene file.
    std::istringstream lines(result.out);
    std::vector<std::string> names;
    // Reading stops at the first line without an equals sign, so the parameters must come before
    // everything else in the output.
    for (std::string line; std::getline(lines, line) && line.find(" = ") != std::string::npos;) {
        names.push_back(line.substr(0, line.find(" = ")));
    }
    // The time step comes first, then six parameters for each of three groups, 19 names in all.
    EXPECT_EQ(names,
              (std::vector<std::string>{"DT", "A1", "B1", "C1", "D1", "F1", "G1", "A2", "B2", "C2",
                                        "D2", "F2", "G2", "A3", "B3", "C3", "D3", "F3", "G3"}));
}

}  // namespace
}  // namespace kelvarin
