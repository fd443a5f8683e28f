/*
 * Checks the small file that remembers the last scene: its first line holds the scene's name. The
 * default path is worked out from environment variables, which a helper sets and restores so that
 * tests do not affect each other. Read creates a missing file and reports how it found things,
 * ReadFirstLine only looks and changes nothing, and Write replaces the content with the name
 * alone. Read and Write throw FileError when the path cannot be used, while ReadFirstLine then
 * gives no value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "storage/start_file.h"
#include "support/test_support.h"

namespace kelvarin::storage {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::WriteBytes;

/// Sets an environment variable for one test and restores it afterwards.
class ScopedVariable {
  public:
    // Keeps the name as a bare pointer, so it must outlive the object; the tests pass literals.
    // The old value is copied before Set runs, because changing the environment can invalidate the
    // pointer that getenv returned.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    // A variable that was not set before is removed again, not left empty; the optional keeps
    // these two states apart.
    ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
    // A copy would restore the variable a second time, perhaps after another object had set it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Null means that the variable is removed, which lets a test ask for the unset case.
    void Set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultStartFilePathTest, LiesInTheUsersConfigurationFolder) {
    {
        // The inner block restores both variables before the fallback cases set them anew.
        ScopedVariable config("XDG_CONFIG_HOME", "/tmp/config home");
        ScopedVariable home("HOME", "/home/ann");
        EXPECT_EQ(DefaultStartFilePath(), "/tmp/config home/kelvarin/Start.-kvn-");
    }
    // Unset, empty or relative: the default beside the home folder.
    for (const char* config : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedVariable configHome("XDG_CONFIG_HOME", config);
        ScopedVariable home("HOME", "/home/ann");
        EXPECT_EQ(DefaultStartFilePath(), "/home/ann/.config/kelvarin/Start.-kvn-");
    }
}

TEST(StartFileTest, AMissingStartFileIsCreatedEmptyWithItsFolder) {
    TemporaryFolder folder;
    // Must come before DefaultStartFilePath is called, which looks at the environment at that
    // moment.
    ScopedVariable config("XDG_CONFIG_HOME", folder.path().c_str());
    const StartFile startFile(DefaultStartFilePath());
    const std::string expected = folder.File("kelvarin/Start.-kvn-");
    ASSERT_EQ(startFile.path(), expected);

    // The first Read creates the folder and the file but still answers Missing; only the next one
    // finds a file and answers Empty.
    EXPECT_EQ(startFile.Read().outcome, StartFileOutcome::Missing);
    EXPECT_EQ(ReadBytes(expected), Bytes(""));

    const StartFileReading reading = startFile.Read();
    EXPECT_EQ(reading.outcome, StartFileOutcome::Empty);
    EXPECT_EQ(reading.name, "");
}

struct ReadCase {
    std::string file;
    StartFileOutcome outcome;
    std::string name;
};

// The line ends at the first LF, and a CR just before it is dropped. What follows is ignored, so
// "\nsecond line" is Empty although the file has text.
TEST(StartFileTest, TheFirstLineNamesTheLastScene) {
    const std::vector<ReadCase> cases = {
        {"", StartFileOutcome::Empty, ""},
        {"\n", StartFileOutcome::Empty, ""},
        {"\r\n", StartFileOutcome::Empty, ""},
        {"\nsecond line", StartFileOutcome::Empty, ""},
        {"/x/y.kvrn", StartFileOutcome::Named, "/x/y.kvrn"},
        {"/x/y.kvrn\nmore\nlines", StartFileOutcome::Named, "/x/y.kvrn"},
        {"C:\\x\\y.kvrn\r\nmore\r\nlines", StartFileOutcome::Named, "C:\\x\\y.kvrn"},
        {"/scenes/my orbit \xC3\xBC.kvrn\n", StartFileOutcome::Named,
         "/scenes/my orbit \xC3\xBC.kvrn"},
        {"/x/a\rb.kvrn\n", StartFileOutcome::Named, "/x/a\rb.kvrn"},  // a lone CR ends no line
    };
    TemporaryFolder folder;
    const StartFile startFile(folder.File("Start.-kvn-"));
    for (const ReadCase& c : cases) {
        WriteBytes(startFile.path(), Bytes(c.file));
        const StartFileReading reading = startFile.Read();
        EXPECT_EQ(reading.outcome, c.outcome) << "file '" << c.file << "'";
        EXPECT_EQ(reading.name, c.name) << "file '" << c.file << "'";
        // An empty first line gives an empty string here, not the missing value, which stands for
        // a file that cannot be read.
        EXPECT_EQ(startFile.ReadFirstLine(), c.name);
        EXPECT_EQ(ReadBytes(startFile.path()), Bytes(c.file));
    }
}

// Unlike Read, this leaves even the parent folder uncreated.
TEST(StartFileTest, ReadingTheFirstLineCreatesNothing) {
    TemporaryFolder folder;
    const StartFile startFile(folder.File("kelvarin/Start.-kvn-"));
    EXPECT_EQ(startFile.ReadFirstLine(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder.File("kelvarin")));
}

// Write makes the missing folder itself and adds no line end. The second name is shorter than the
// first, so a leftover tail would show.
TEST(StartFileTest, WritesTheNameAloneAndThenHoldsIt) {
    TemporaryFolder folder;
    const StartFile startFile(folder.File("kelvarin/Start.-kvn-"));
    startFile.Write("/scenes/orbit.kvrn");
    EXPECT_EQ(ReadBytes(startFile.path()), Bytes("/scenes/orbit.kvrn"));

    startFile.Write("/s/a.kvrn");
    EXPECT_EQ(ReadBytes(startFile.path()), Bytes("/s/a.kvrn"));
    const StartFileReading reading = startFile.Read();
    EXPECT_EQ(reading.outcome, StartFileOutcome::Named);
    EXPECT_EQ(reading.name, "/s/a.kvrn");
}

TEST(StartFileTest, AFailedWriteKeepsTheFile) {
    TemporaryFolder folder;
    // A folder holds the start file's name: it can be neither replaced nor emptied.
    const StartFile startFile(folder.File("Start.-kvn-"));
    std::filesystem::create_directory(startFile.path());
    // Content in the folder lets the test see that the failed write removed nothing.
    WriteBytes(folder.File("Start.-kvn-/inside"), Bytes("kept"));
    EXPECT_THROW(startFile.Write("/new.kvrn"), FileError);
    EXPECT_EQ(ReadBytes(folder.File("Start.-kvn-/inside")), Bytes("kept"));
}

// A plain file stands where a parent folder is needed, so Read cannot create the path and throws
// instead of answering Missing.
TEST(StartFileTest, AStartFileThatCannotBeCreatedIsReported) {
    TemporaryFolder folder;
    WriteBytes(folder.File("plain file"), Bytes("x"));
    const StartFile underAFile(folder.File("plain file/kelvarin/Start.-kvn-"));
    try {
        underAFile.Read();
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    EXPECT_EQ(ReadBytes(folder.File("plain file")), Bytes("x"));
}

// Something that exists but does not open must not be taken for a missing file, since Read would
// then try to create it. Read reports the failure, whereas ReadFirstLine gives the same missing
// value as for an absent file.
TEST(StartFileTest, AnExistingStartFileThatDoesNotOpenIsReportedNotEmptied) {
    TemporaryFolder folder;
    const StartFile startFile(folder.File("Start.-kvn-"));
    std::filesystem::create_directory(startFile.path());
    WriteBytes(folder.File("Start.-kvn-/inside"), Bytes("kept"));
    try {
        startFile.Read();
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_EQ(startFile.ReadFirstLine(), std::nullopt);
    EXPECT_EQ(ReadBytes(folder.File("Start.-kvn-/inside")), Bytes("kept"));
}

}  // namespace
}  // namespace kelvarin::storage
