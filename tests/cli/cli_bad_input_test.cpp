// kelvarin-cli given scene files it cannot read and output names it cannot write: a message that
// names the file, exit code 2, nothing printed and nothing written, all before the first step.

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

// Runs the command-line program against files built in a temporary folder and checks exit code,
// error text, standard output and what is left on disk. Every scene except the colliding one comes
// from one fixed seed, so a test can rebuild the expected bytes instead of storing them. Tests
// that forbid new files count the folder's entries after their set-up and before their first run,
// then compare at the end. Refusal tests compare whole messages, so both the path and the reason
// have to match.
constexpr int ExitUsage = 2;

class CliBadInputTest : public ::testing::Test {
  protected:
    testing::CliOutcome Cli(const std::vector<std::string>& arguments) {
        return testing::RunCli(folder, testing::Quoted(arguments));
    }

    // A scene with a few taons, as a file's bytes: one record and what follows it.
    std::vector<unsigned char> SceneBytes(std::size_t size) {
        // The fixed seed makes repeated calls agree, which the byte comparisons after a run depend
        // on.
        Scene scene = testing::RandomScene({.seed = 9, .count = 3});
        // Starting from a zeroed record keeps any byte that packing leaves alone the same from
        // call to call.
        storage::SceneRecord record{};
        storage::PackSceneRecord(scene, record);
        std::vector<unsigned char> bytes(record.begin(), record.end());
        // Cuts the record short or pads it: 6295 drops its last byte, 6296 is the record exactly,
        // and 6297 adds one 0xEE that belongs to no record.
        bytes.resize(size, 0xEE);
        return bytes;
    }

    // Counts direct entries only, without descending, so a subfolder or a link to a folder adds
    // one whatever it holds.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
    }

    TemporaryFolder folder;
};

TEST_F(CliBadInputTest, InputThatCannotBeReadIsNamedAndNothingIsWritten) {
    // The sizes run from an empty file to one byte short of a full record, so a reader that
    // accepts a partial record fails at 6295.
    for (const std::size_t size : {0u, 1u, 10u, 6295u}) {
        WriteBytes(folder.File("size" + std::to_string(size) + ".kvrn"), SceneBytes(size));
    }
    fs::create_directory(folder.File("folder.kvrn"));
    // The link's target is never created, so opening the link reports a missing file although the
    // link itself exists.
    fs::create_symlink(folder.File("gone.kvrn"), folder.File("dangling.kvrn"));
    // An ordinary blocking open of a pipe for reading waits for a writer, and none ever comes
    // here. The expected refusal therefore also shows that the program does not hang.
    ASSERT_EQ(::mkfifo(folder.File("pipe.kvrn").c_str(), 0600), 0);
    // A name under a plain file: the file is no folder.
    WriteBytes(folder.File("plain"), SceneBytes(6296));

    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"size0.kvrn", "Read beyond end of file"},  {"size1.kvrn", "Read beyond end of file"},
        {"size10.kvrn", "Read beyond end of file"}, {"size6295.kvrn", "Read beyond end of file"},
        {"folder.kvrn", "File access denied"},      {"dangling.kvrn", "File not found"},
        {"pipe.kvrn", "File access denied"},        {"missing.kvrn", "File not found"},
        {"plain/x.kvrn", "File not found"},
    };
    const std::string out = folder.File("out.kvrn");
    for (const auto& c : cases) {
        const std::string input = folder.File(c.input);
        const std::string expected =
            "kelvarin-cli: cannot read " + input + ": " + std::string(c.message) + "\n";
        // Both commands must give the identical message. The run arguments are otherwise complete,
        // so the input is the only thing left to refuse.
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {"show", input}, {"run", input, "--steps", "1", "--out", out}}) {
            const CliOutcome result = Cli(arguments);
            EXPECT_EQ(result.exitCode, ExitUsage) << arguments[0] << ' ' << c.input;
            EXPECT_EQ(result.err, expected) << arguments[0] << ' ' << c.input;
            EXPECT_EQ(result.out, "") << arguments[0] << ' ' << c.input;
        }
        EXPECT_FALSE(fs::exists(out)) << c.input;
    }
    // Being refused must not replace or remove the special files; these two checks look at the
    // entries themselves.
    EXPECT_TRUE(fs::is_fifo(folder.File("pipe.kvrn")));
    EXPECT_TRUE(fs::is_symlink(folder.File("dangling.kvrn")));
}

TEST_F(CliBadInputTest, ALongerFileReadsAsItsFirstRecord) {
    WriteBytes(folder.File("exact.kvrn"), SceneBytes(6296));
    const CliOutcome exact = Cli({"show", folder.File("exact.kvrn")});
    ASSERT_EQ(exact.exitCode, 0) << exact.err;
    // Without this check, two outputs that both lacked the scene's contents would still compare
    // equal below.
    ASSERT_NE(exact.out.find("taon "), std::string::npos);

    for (const std::size_t size : {6297u, 10000u}) {
        const std::string input = folder.File("long" + std::to_string(size) + ".kvrn");
        WriteBytes(input, SceneBytes(size));
        const CliOutcome shown = Cli({"show", input});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.out, exact.out) << size;

        const std::string out = folder.File("out" + std::to_string(size) + ".kvrn");
        // With zero steps the scene is unchanged, so the output must equal the original record
        // byte for byte, at 6296 bytes even when the input had 10000.
        const CliOutcome run = Cli({"run", input, "--steps", "0", "--out", out});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadBytes(out), SceneBytes(6296)) << size;  // the rest is not carried over
        EXPECT_EQ(ReadBytes(input), SceneBytes(size));
    }
}

TEST_F(CliBadInputTest, OutputThatCannotBeWrittenIsNamedBeforeTheFirstStep) {
    // A scene whose fifth step fails: a runner that got as far as stepping says so instead.
    storage::SceneRecord record{};
    // Ten steps are requested below, which is past the failing fifth, so a check made too late
    // would show up as a different error message.
    storage::WriteSceneFile(folder.File("in.kvrn"), testing::CollidingScene(), record);
    const std::string input = folder.File("in.kvrn");
    const std::vector<unsigned char> scene = ReadBytes(input);
    // Built before the entries are counted, so that anything it adds to the folder is already in
    // the total.
    const testing::RefusedWritePlaces refused(folder, "kelvarin-cli-bad-input");
    // Good names for the other outputs, which must not be made either.
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"--out", folder.File("ok.kvrn")},
        {"--energy", folder.File("ok.csv")},
        {"--xyz", folder.File("ok.xyz")},
    };

    const std::size_t entries = Entries() + 2;  // and the two files of the CLI's output
    // Each output option takes a turn at the refused path while the other two keep good names.
    // With only --xyz bad, for example, a program that opened its outputs one by one could leave
    // ok.kvrn or ok.csv behind, and the entry count would reveal it.
    for (const auto& [option, goodName] : outputs) {
        for (const auto& place : refused.places()) {
            std::vector<std::string> arguments = {"run", input, "--steps", "10"};
            for (const auto& [other, otherName] : outputs) {
                arguments.push_back(other);
                arguments.push_back(other == option ? place.path : otherName);
            }
            const CliOutcome result = Cli(arguments);
            EXPECT_EQ(result.exitCode, ExitUsage) << option << ' ' << place.path;
            EXPECT_EQ(result.err, "kelvarin-cli: cannot write " + place.path + ": " +
                                      std::string(place.message) + "\n")
                << option << ' ' << place.path;
            EXPECT_EQ(result.out, "") << option << ' ' << place.path;
        }
    }
    refused.ExpectLeftAsTheyWere();
    EXPECT_EQ(ReadBytes(input), scene);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(CliBadInputTest, OutputsThatReachOneFileAreRefusedBeforeAnyStep) {
    storage::SceneRecord record{};
    storage::WriteSceneFile(folder.File("in.kvrn"), testing::CollidingScene(), record);
    const std::string input = folder.File("in.kvrn");
    const std::vector<unsigned char> scene = ReadBytes(input);
    fs::create_directory(folder.File("sub"));
    WriteBytes(folder.File("old.csv"), testing::Bytes("kept"));
    // Two hard links are different paths to the same file, so comparing path text, even after
    // resolving it, cannot detect this pair.
    fs::create_hard_link(folder.File("old.csv"), folder.File("hard.csv"));
    // Here there is no file yet to compare by identity; the clash shows only when the link is
    // followed to the name it would create.
    fs::create_symlink(folder.File("new.xyz"), folder.File("link.xyz"));  // not there yet
    // The link leads back to the folder itself, so alias/o.kvrn and o.kvrn are the same place.
    fs::create_symlink(folder.path(), folder.File("alias"));
    const std::string dot = (folder.path() / "." / "e.csv").string();

    const std::string both = " both name the file ";
    const std::string each = "; give each output a file of its own";
    const std::string ran =
        " names the scene file being run, " + input + "; give it a file of its own";
    // Messages quote a path as it was typed, not its resolved form: alias/o.kvrn against o.kvrn is
    // reported as alias/o.kvrn. When an output reaches the scene, the message quotes the input
    // path given to run, even if the output was spelled alias/in.kvrn.
    const struct {
        std::string firstOption, first, secondOption, second, message;
    } cases[] = {
        {"--energy", folder.File("e.csv"), "--xyz", folder.File("e.csv"),
         "--energy and --xyz" + both + folder.File("e.csv") + each},
        {"--energy", folder.File("e.csv"), "--xyz", dot,
         "--energy and --xyz" + both + folder.File("e.csv") + each},
        {"--out", folder.File("o.kvrn"), "--energy", folder.File("sub/../o.kvrn"),
         "--out and --energy" + both + folder.File("o.kvrn") + each},
        {"--out", folder.File("alias/o.kvrn"), "--xyz", folder.File("o.kvrn"),
         "--out and --xyz" + both + folder.File("alias/o.kvrn") + each},
        {"--energy", folder.File("link.xyz"), "--xyz", folder.File("new.xyz"),
         "--energy and --xyz" + both + folder.File("link.xyz") + each},
        {"--energy", folder.File("old.csv"), "--xyz", folder.File("hard.csv"),
         "--energy and --xyz" + both + folder.File("old.csv") + each},
        {"--out", folder.File("o.kvrn"), "--energy", input, "--energy" + ran},
        {"--out", folder.File("o.kvrn"), "--xyz", folder.File("alias/in.kvrn"), "--xyz" + ran},
    };
    const std::size_t entries = Entries() + 2;  // and the two files of the CLI's output
    for (const auto& c : cases) {
        const CliOutcome result =
            Cli({"run", input, "--steps", "10", c.firstOption, c.first, c.secondOption, c.second});
        EXPECT_EQ(result.exitCode, ExitUsage) << c.first << ' ' << c.second;
        EXPECT_EQ(result.err, "kelvarin-cli: " + c.message + "\n") << c.first << ' ' << c.second;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(ReadBytes(input), scene);
    // Both hard-linked names share their contents, so reading one shows that neither was
    // truncated.
    EXPECT_EQ(ReadBytes(folder.File("hard.csv")), testing::Bytes("kept"));
    EXPECT_FALSE(fs::exists(folder.File("new.xyz")));
}

TEST_F(CliBadInputTest, TheResultMayReplaceTheSceneItRan) {
    const std::string input = folder.File("in.kvrn");
    WriteBytes(input, SceneBytes(6296));
    WriteBytes(folder.File("copy.kvrn"), SceneBytes(6296));
    // The same bytes run from a separate copy give the reference result, leaving the first file
    // untouched until it is run in place.
    const CliOutcome elsewhere = Cli(
        {"run", folder.File("copy.kvrn"), "--steps", "3", "--out", folder.File("elsewhere.kvrn")});
    ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;

    const CliOutcome inPlace = Cli({"run", input, "--steps", "3", "--out", input});
    ASSERT_EQ(inPlace.exitCode, 0) << inPlace.err;
    EXPECT_NE(ReadBytes(input), SceneBytes(6296));  // three steps moved the taons
    // Equality shows that overwriting the input did not disturb the run. Only --out may do this;
    // --energy and --xyz are refused when they name the scene.
    EXPECT_EQ(ReadBytes(input), ReadBytes(folder.File("elsewhere.kvrn")));
}

TEST_F(CliBadInputTest, AWriteThatFailsDuringTheRunNamesItsFile) {
    const std::string input = folder.File("in.kvrn");
    WriteBytes(input, SceneBytes(6296));
    // A frame of three taons or a CSV record is some hundred bytes: a few steps fill the limit.
    const testing::FileSizeLimit limit(2000);
    for (const char* option : {"--energy", "--xyz"}) {
        // Adding 2 skips the leading dashes, giving seriesenergy and seriesxyz, so each pass has
        // its own file.
        const std::string file = folder.File(std::string("series") + (option + 2));
        const std::string out = folder.File("out.kvrn");
        const CliOutcome result = Cli({"run", input, "--steps", "100", option, file, "--out", out});
        EXPECT_EQ(result.exitCode, ExitUsage) << option;
        // Only the start of the message is compared, leaving the system's reason open. The name
        // matters: the final scene would exceed the limit too, but that failure would name the
        // --out file.
        EXPECT_EQ(result.err.rfind("kelvarin-cli: cannot write " + file + ": ", 0), 0u)
            << option << ": " << result.err;
        EXPECT_EQ(result.out, "") << option;
        EXPECT_FALSE(fs::exists(out)) << option;
        // The part written before the failure stays on disk, while the final scene is never
        // created.
        EXPECT_GT(fs::file_size(file), 0u) << option;
    }
}

}  // namespace
}  // namespace kelvarin
