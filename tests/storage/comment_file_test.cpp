/*
 * Checks how a scene's commentary is kept in a text file of its own: the file's name comes from
 * the scene's path, the text is split into lines, saved with CR LF between them and loaded back
 * with LF. Naming and splitting are tested as plain functions on tables of cases. The tests that
 * touch the disk share a fixture with a temporary folder and set up or compare raw bytes, so line
 * ends and encodings show exactly as stored. A comment file that cannot be opened loads as no
 * value, while a save that fails throws.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "storage/comment_file.h"
#include "support/test_support.h"

namespace kelvarin::storage {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::WriteBytes;

struct NameCase {
    const char* scene;
    const char* comment;
};

// The cut is a fixed count, not a search for a dot: "orbit.kvrn" loses "kvrn" but keeps its dot,
// hence the two dots in "orbit..txt". A name of fewer than four characters stays whole, and one of
// exactly four vanishes, leaving ".txt".
TEST(CommentFileNameOfTest, RemovesTheLastFourCharactersAndAppendsTxt) {
    const std::vector<NameCase> cases = {
        {"orbit.kvrn", "orbit..txt"},
        {"orbit.ab", "orbi.txt"},
        {"orbit", "o.txt"},
        {"abc", "abc.txt"},
        {"ThetraSpiral", "ThetraSp.txt"},
        {"a.kvrn", "a..txt"},
        {"a", "a.txt"},
        {"", ".txt"},
        {"abcd", ".txt"},
        {"/home/ann/scenes/orbit.kvrn", "/home/ann/scenes/orbit..txt"},
        {"C:\\Scenes\\orbit.kvrn", "C:\\Scenes\\orbit..txt"},
        {"/x/ab", "/.txt"},  // no folder is looked for either
        // Characters, not bytes: Cyrillic letters take two bytes, the clef four.
        {"\xD0\xBE\xD1\x80\xD0\xB1\xD0\xB8\xD1\x82\xD0\xB0.kvrn",
         "\xD0\xBE\xD1\x80\xD0\xB1\xD0\xB8\xD1\x82\xD0\xB0..txt"},
        {"orbit.\xD0\xBA\xD0\xB2\xD1\x80\xD0\xBD", "orbit..txt"},
        {"ab\xE2\x82\xAC\xF0\x9D\x84\x9E", ".txt"},
        {"x\xF0\x9D\x84\x9E"
         "abcd",
         "x\xF0\x9D\x84\x9E.txt"},
        {"\xCE\xB1\xCE\xB2\xCE\xB3",
         "\xCE\xB1\xCE\xB2\xCE\xB3.txt"},  // three characters stay whole
        // A byte that is not UTF-8 counts as one character.
        {"sc\xE9ne.kvrn", "sc\xE9ne..txt"},
        {"ab\xE9\xE9", ".txt"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(CommentFileNameOf(c.scene), c.comment) << "scene '" << c.scene << "'";
    }
}

// A CR directly before an LF forms one end with it; otherwise each CR or LF ends a line by itself.
// The result has one line more than there are ends, so an empty text gives one empty line rather
// than none.
TEST(SplitCommentLinesTest, TakesLfCrAndCrLfAsLineEnds) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(SplitCommentLines(""), Lines{""});
    EXPECT_EQ(SplitCommentLines("one"), Lines{"one"});
    EXPECT_EQ(SplitCommentLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitCommentLines("a\n\rb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(SplitCommentLines("a\r\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(SplitCommentLines("a\r\n"), (Lines{"a", ""}));
}

class CommentFileTest : public ::testing::Test {
  protected:
    std::string Scene() const { return folder_.File("orbit.kvrn"); }
    // Spelled out instead of computed with CommentFileNameOf, so a changed naming rule makes these
    // tests miss their file.
    std::string Comment() const { return folder_.File("orbit..txt"); }

    TemporaryFolder folder_;
};

TEST_F(CommentFileTest, AFileThatCannotBeOpenedIsAbsent) {
    EXPECT_EQ(LoadCommentText(Scene()), std::nullopt);
    // A folder of that name exists but cannot be read as a file, and gives the same missing value.
    std::filesystem::create_directory(Comment());
    EXPECT_EQ(LoadCommentText(Scene()), std::nullopt);
}

TEST_F(CommentFileTest, AnUnreadableFileIsAbsent) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "access rights do not bind the superuser";
    }
    WriteBytes(Comment(), Bytes("secret"));
    std::filesystem::permissions(Comment(), std::filesystem::perms::none);
    EXPECT_EQ(LoadCommentText(Scene()), std::nullopt);
}

struct LoadCase {
    std::string file;
    std::string text;
};

// A single byte that does not fit UTF-8 changes how the whole file is read: the lone E9 in the
// last case turns the earlier C3 A9 into two characters, which load as C3 83 C2 A9. An empty file
// loads as an empty text, which is not the missing value.
TEST_F(CommentFileTest, LoadsWithOneLineSeparatorAndDecodesTheFile) {
    const std::vector<LoadCase> cases = {
        {"", ""},
        {"No Comment", "No Comment"},
        {"a\r\nb", "a\nb"},
        {"a\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\r\n\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"last line ends\r\n", "last line ends\n"},
        {"\r\n", "\n"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC\r\n\xD0\xBF",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC\n\xD0\xBF"},
        {"\xEF\xBB\xBFwith mark", "with mark"},
        // Not UTF-8: the whole file is Latin-1.
        {"Gr\xFC\xDF"
         "e\r\n\xB0"
         "C",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\xC2\xB0"
         "C"},
        {"caf\xC3\xA9 \xE9", "caf\xC3\x83\xC2\xA9 \xC3\xA9"},
    };
    for (const LoadCase& c : cases) {
        WriteBytes(Comment(), Bytes(c.file));
        EXPECT_EQ(LoadCommentText(Scene()), c.text) << "file '" << c.file << "'";
    }
}

TEST_F(CommentFileTest, SavesLinesJoinedByCrLfWithNoEndAfterTheLast) {
    // Longer than what is saved next, so a save that overwrote without shortening would leave a
    // tail behind.
    WriteBytes(Comment(), Bytes("an older and much longer commentary\r\nof two lines"));
    SaveCommentText(Scene(), {"first", "", "dritte Zeile \xC3\xBC"});
    EXPECT_EQ(ReadBytes(Comment()), Bytes("first\r\n\r\ndritte Zeile \xC3\xBC"));

    SaveCommentText(Scene(), {"ends with an empty line", ""});
    EXPECT_EQ(ReadBytes(Comment()), Bytes("ends with an empty line\r\n"));

    SaveCommentText(Scene(), {});
    EXPECT_EQ(ReadBytes(Comment()), Bytes(""));
}

// Holds for texts that use LF alone; a CR in the text would come back as LF.
TEST_F(CommentFileTest, WhatIsSavedLoadsBackUnchanged) {
    for (const std::string text :
         {"", "one", "two\nlines", "trailing\n", "\n\nblank\n\n",
          "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n\xE2\x82\xAC"}) {
        SaveCommentText(Scene(), SplitCommentLines(text));
        EXPECT_EQ(LoadCommentText(Scene()), text);
    }
}

TEST_F(CommentFileTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
    const std::string missingFolderScene = folder_.File("no such folder/orbit.kvrn");
    try {
        SaveCommentText(missingFolderScene, {"x"});
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }

    // The comment file's name is taken by a folder: nothing can be written there.
    std::filesystem::create_directory(Comment());
    // The file inside shows afterwards that the folder was neither replaced nor cleared.
    WriteBytes(folder_.File("orbit..txt/inside"), Bytes("kept"));
    EXPECT_THROW(SaveCommentText(Scene(), {"x"}), FileError);
    EXPECT_EQ(ReadBytes(folder_.File("orbit..txt/inside")), Bytes("kept"));
}

}  // namespace
}  // namespace kelvarin::storage
