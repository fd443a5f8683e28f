/*
 * Checks the test a run makes before it writes: CheckOutputs takes the named inputs and outputs
 * and throws if two of them are the same file or if an output cannot be written. The fixture
 * builds a folder with links and existing files, so one file can be reached under several names. A
 * clash gives OutputClash with the full message, and a place that refuses writing gives
 * FileErrorIn with the path and the reason. After the calls the tests compare the folder's entries
 * or contents, because a check must leave no trace whether it passes or throws.
 */
#include "storage/output_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "support/test_support.h"

namespace kelvarin::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::WriteBytes;

class OutputCheckTest : public ::testing::Test {
  protected:
    // Sets up the ways in which two names can mean one file: "hard.csv" shares its contents with
    // "old.csv", "link.xyz" points to a file that does not exist, and "alias" leads back to the
    // folder itself, so "alias/in.kvrn" is "in.kvrn".
    OutputCheckTest() {
        WriteBytes(folder.File("in.kvrn"), Bytes("scene"));
        WriteBytes(folder.File("old.csv"), Bytes("kept"));
        fs::create_hard_link(folder.File("old.csv"), folder.File("hard.csv"));
        fs::create_directory(folder.File("sub"));
        fs::create_symlink(folder.File("new.xyz"), folder.File("link.xyz"));  // not there yet
        fs::create_symlink(folder.path(), folder.File("alias"));
    }

    // Counts the top level only, without descending into "sub" or following "alias". A dangling
    // link counts as an entry, so the constructor leaves six.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
    }

    TemporaryFolder folder;
};

// Two outputs may never share a file, even if both are written whole; the flag only permits an
// output to take the place of an input. The message quotes the path as the earlier output spelled
// it, so "sub/../o.kvrn" is not shortened.
TEST_F(OutputCheckTest, ClashesAreRefusedNamingTheFileAndBothNames) {
    const std::string each = "; give each output a file of its own";
    const std::string own = "; give it a file of its own";
    const std::string in = folder.File("in.kvrn");
    const std::string e = folder.File("e.csv");
    const std::vector<InputFile> scene = {{"the scene file being run", in}};
    // The constructor makes no "vars.csv", so the clash with it has to be found between names that
    // do not exist yet.
    const std::vector<InputFile> sweep = {{"the base scene", in},
                                          {"the variations table", folder.File("vars.csv")}};
    const struct {
        const char* what;
        std::vector<InputFile> inputs;
        std::vector<OutputFile> outputs;
        std::string message;  // empty: accepted
    } cases[] = {
        {"one name twice",
         scene,
         {{"--energy", e}, {"--xyz", e}},
         "--energy and --xyz both name the file " + e + each},
        {"./a and a",
         scene,
         {{"--energy", e}, {"--xyz", (folder.path() / "." / "e.csv").string()}},
         "--energy and --xyz both name the file " + e + each},
        {"d/../a and a",
         scene,
         {{"--out", folder.File("sub/../o.kvrn"), true}, {"--energy", folder.File("o.kvrn")}},
         "--out and --energy both name the file " + folder.File("sub/../o.kvrn") + each},
        {"a folder reached through a link",
         scene,
         {{"xyz=", folder.File("alias/o.xyz")}, {"energy=", folder.File("o.xyz")}},
         "xyz= and energy= both name the file " + folder.File("alias/o.xyz") + each},
        {"a link to the other, whose target is not there yet",
         scene,
         {{"--energy", folder.File("link.xyz")}, {"--xyz", folder.File("new.xyz")}},
         "--energy and --xyz both name the file " + folder.File("link.xyz") + each},
        {"two hard links of one file",
         scene,
         {{"--energy", folder.File("old.csv")}, {"--xyz", folder.File("hard.csv")}},
         "--energy and --xyz both name the file " + folder.File("old.csv") + each},
        {"both written whole",
         scene,
         {{"--out", folder.File("o.kvrn"), true}, {"--save", folder.File("o.kvrn"), true}},
         "--out and --save both name the file " + folder.File("o.kvrn") + each},
        {"the third output against the first",
         scene,
         {{"a=", folder.File("a")}, {"b=", folder.File("b")}, {"c=", folder.File("a")}},
         "a= and c= both name the file " + folder.File("a") + each},
        {"an output that is the input",
         scene,
         {{"--out", folder.File("o.kvrn"), true}, {"--energy", in}},
         "--energy names the scene file being run, " + in + own},
        {"an output that reaches the input through a link",
         scene,
         {{"--xyz", folder.File("alias/in.kvrn")}},
         "--xyz names the scene file being run, " + in + own},
        {"an output that is the second input",
         sweep,
         {{"--out", folder.File("vars.csv")}},
         "--out names the variations table, " + folder.File("vars.csv") + own},
        {"an output that is the first input",
         sweep,
         {{"--out", in}},
         "--out names the base scene, " + in + own},
        {"an output written whole may replace the input", scene, {{"--out", in, true}}, ""},
        {"distinct outputs beside the input",
         scene,
         {{"--out", folder.File("o.kvrn"), true}, {"--energy", e}, {"--xyz", folder.File("x.xyz")}},
         ""},
        {"nothing to write", scene, {}, ""},
    };
    // Taken once before the loop, so a file left behind by one of the cases shows in the
    // comparison at the end.
    const std::size_t entries = Entries();
    for (const auto& c : cases) {
        if (c.message.empty()) {
            EXPECT_NO_THROW(CheckOutputs(c.inputs, c.outputs)) << c.what;
            continue;
        }
        try {
            CheckOutputs(c.inputs, c.outputs);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const OutputClash& error) {
            EXPECT_EQ(error.what(), c.message) << c.what;
        }
    }
    // Neither a clash nor a check that passed made a file.
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(ReadBytes(in), Bytes("scene"));
    // Both hard links share one content, so reading this name also shows that "old.csv" was not
    // emptied.
    EXPECT_EQ(ReadBytes(folder.File("hard.csv")), Bytes("kept"));
    EXPECT_FALSE(fs::exists(folder.File("new.xyz")));
}

TEST_F(OutputCheckTest, AnOutputThatCannotBeWrittenIsNamedWithTheSystemsReason) {
    // Built before the entries are counted, so whatever it adds to the folder belongs to the
    // starting count.
    const testing::RefusedWritePlaces refused(folder, "kelvarin-output-check");
    const std::string good = folder.File("good.csv");
    const std::size_t entries = Entries();
    // Each place is tried as an ordinary output and as one written whole, and must be refused with
    // the same message both ways.
    for (const bool replacedWhole : {false, true}) {
        for (const auto& place : refused.places()) {
            // The good output comes first: a check that made it while going down the list would
            // leave it behind.
            try {
                CheckOutputs({{"the scene file being run", folder.File("in.kvrn")}},
                             {{"--energy", good}, {"--out", place.path, replacedWhole}});
                ADD_FAILURE() << place.path << ": accepted";
            } catch (const FileErrorIn& error) {
                EXPECT_EQ(error.file(), place.path);
                EXPECT_STREQ(error.what(), place.message) << place.path;
            }
            EXPECT_FALSE(fs::exists(good)) << place.path;
        }
    }
    refused.ExpectLeftAsTheyWere();
    EXPECT_EQ(Entries(), entries);
}

// The error carries the empty name unchanged, together with the same message as a missing file.
TEST_F(OutputCheckTest, AnEmptyNameIsAFileNotFound) {
    try {
        CheckOutputs({}, {{"xyz=", ""}});
        ADD_FAILURE() << "accepted";
    } catch (const FileErrorIn& error) {
        EXPECT_EQ(error.file(), "");
        EXPECT_STREQ(error.what(), "File not found");
    }
}

// Trying an output must not cost anything: a name that was free is free again after the call, and
// a file that was there keeps its bytes instead of being truncated.
TEST_F(OutputCheckTest, ATriedNewFileIsRemovedAndAnExistingOneKept) {
    const std::string fresh = folder.File("fresh.csv");
    CheckOutputs({}, {{"--energy", fresh}, {"--xyz", folder.File("old.csv")}});
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(ReadBytes(folder.File("old.csv")), Bytes("kept"));
}

}  // namespace
}  // namespace kelvarin::storage
