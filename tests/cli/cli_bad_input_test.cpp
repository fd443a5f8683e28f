// kelvarin-cli given scene files it cannot read and output names it cannot write: a clear
// message, exit code 2, nothing printed and nothing written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "storage/scene_record.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using testing::CliOutcome;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::WriteBytes;

constexpr int ExitUsage = 2;

class CliBadInputTest : public ::testing::Test {
  protected:
    testing::CliOutcome Cli(const std::vector<std::string>& arguments) {
        return testing::RunCli(folder, testing::Quoted(arguments));
    }

    // A scene with a few taons, as a file's bytes: one record and what follows it.
    std::vector<unsigned char> SceneBytes(std::size_t size) {
        SimulationState scene = testing::RandomScene({.seed = 9, .count = 3});
        storage::SceneRecord record{};
        storage::PackSceneRecord(scene, record);
        std::vector<unsigned char> bytes(record.begin(), record.end());
        bytes.resize(size, 0xEE);
        return bytes;
    }

    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
    }

    TemporaryFolder folder;
};

TEST_F(CliBadInputTest, InputThatCannotBeReadIsNamedAndNothingIsWritten) {
    for (const std::size_t size : {0u, 1u, 10u, 6295u}) {
        WriteBytes(folder.File("size" + std::to_string(size) + ".kvrn"), SceneBytes(size));
    }
    fs::create_directory(folder.File("folder.kvrn"));
    fs::create_symlink(folder.File("gone.kvrn"), folder.File("dangling.kvrn"));
    ASSERT_EQ(::mkfifo(folder.File("pipe.kvrn").c_str(), 0600), 0);

    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"size0.kvrn", "Read beyond end of file"},  {"size1.kvrn", "Read beyond end of file"},
        {"size10.kvrn", "Read beyond end of file"}, {"size6295.kvrn", "Read beyond end of file"},
        {"folder.kvrn", "File access denied"},      {"dangling.kvrn", "File not found"},
        {"pipe.kvrn", "File access denied"},
    };
    const std::string out = folder.File("out.kvrn");
    for (const auto& c : cases) {
        const std::string input = folder.File(c.input);
        const std::string expected = std::string("kelvarin-cli: ") + c.message + "\n";
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {"show", input}, {"run", input, "--steps", "1", "--out", out}}) {
            const CliOutcome result = Cli(arguments);
            EXPECT_EQ(result.exitCode, ExitUsage) << arguments[0] << ' ' << c.input;
            EXPECT_EQ(result.err, expected) << arguments[0] << ' ' << c.input;
            EXPECT_EQ(result.out, "") << arguments[0] << ' ' << c.input;
        }
        EXPECT_FALSE(fs::exists(out)) << c.input;
    }
    EXPECT_TRUE(fs::is_fifo(folder.File("pipe.kvrn")));
    EXPECT_TRUE(fs::is_symlink(folder.File("dangling.kvrn")));
}

TEST_F(CliBadInputTest, ALongerFileReadsAsItsFirstRecord) {
    WriteBytes(folder.File("exact.kvrn"), SceneBytes(6296));
    const CliOutcome exact = Cli({"show", folder.File("exact.kvrn")});
    ASSERT_EQ(exact.exitCode, 0) << exact.err;
    ASSERT_NE(exact.out.find("taon "), std::string::npos);

    for (const std::size_t size : {6297u, 10000u}) {
        const std::string input = folder.File("long" + std::to_string(size) + ".kvrn");
        WriteBytes(input, SceneBytes(size));
        const CliOutcome shown = Cli({"show", input});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.out, exact.out) << size;

        const std::string out = folder.File("out" + std::to_string(size) + ".kvrn");
        const CliOutcome run = Cli({"run", input, "--steps", "0", "--out", out});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadBytes(out), SceneBytes(6296)) << size;  // the rest is not carried over
        EXPECT_EQ(ReadBytes(input), SceneBytes(size));
    }
}

TEST_F(CliBadInputTest, OutputThatCannotBeWrittenIsNamedAndLeftAsItWas) {
    const std::string input = folder.File("in.kvrn");
    WriteBytes(input, SceneBytes(6296));
    const testing::RefusedWritePlaces refused(folder, "kelvarin-cli-bad-input");

    const std::size_t entries = Entries() + 2;  // and the two files of the CLI's output
    for (const auto& place : refused.places()) {
        const CliOutcome result = Cli({"run", input, "--steps", "2", "--out", place.path});
        EXPECT_EQ(result.exitCode, ExitUsage) << place.path;
        EXPECT_EQ(result.err, std::string("kelvarin-cli: ") + place.message + "\n") << place.path;
        EXPECT_EQ(result.out, "") << place.path;
    }
    refused.ExpectLeftAsTheyWere();
    EXPECT_EQ(ReadBytes(input), SceneBytes(6296));
    EXPECT_EQ(Entries(), entries);
}

}  // namespace
}  // namespace kelvarin
