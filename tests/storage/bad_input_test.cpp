// Names and files that are not what a scene, start or comment file should be: pipes, devices,
// symbolic links, names the system cannot take, and places that refuse every write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "storage/comment_file.h"
#include "storage/file_io.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "support/test_support.h"

namespace kelvarin::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::WriteBytes;

// How a file operation ended: "done", the message of a file that could not be opened marked
// "open: ", or the message of any other file error.
std::string Outcome(const std::function<void()>& operation) {
    // Only the two file error types become text. Another exception passes through, and
    // OutcomeWithoutWaiting hands it on through its future.
    try {
        operation();
        return "done";
    } catch (const FileOpenError& error) {
        return std::string("open: ") + error.what();
    } catch (const FileError& error) {
        return error.what();
    }
}

// Runs a read that must not wait for a writer of a pipe. Should it wait, a writer comes and goes
// on every pipe of the folder, which ends the read, and the test fails instead of hanging.
std::string OutcomeWithoutWaiting(const fs::path& folder, const std::function<void()>& read) {
    // The lambda holds its own copy of the read. A future from std::async waits for its task when
    // destroyed, so giving up after the timeout without ending the read would still hang here.
    auto outcome = std::async(std::launch::async, [read] { return Outcome(read); });
    if (outcome.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "the read waits for a writer";
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_fifo()) {
                // O_NONBLOCK makes opening a pipe for writing fail at once when nobody has it open
                // for reading, so a pipe that no read is stuck on is passed over instead of
                // blocking this loop. Closing the writer straight away gives the waiting read its
                // end of file.
                const int writer = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) {
                    ::close(writer);
                }
            }
        }
    }
    return outcome.get();
}

std::size_t EntriesIn(const fs::path& folder) {
    // Counts the folder's direct entries, hidden ones included, so a temporary file left behind by
    // a write shows up as one too many.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

Scene SomeScene() {
    Scene s = testing::RandomScene({.seed = 3, .count = 4});
    s.DT = 0.002L;
    return s;
}

TEST(BadFileTest, APipeOrDeviceIsRefusedWithoutWaiting) {
    TemporaryFolder folder;
    const std::string pipe = folder.File("pipe.kvrn");
    // The owner may read and write the pipe, so the refusals expected below come from its kind and
    // not from its permissions.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // "pipe.kvrn" has the comment file "pipe..txt"; make that a pipe too.
    ASSERT_EQ(::mkfifo(folder.File("pipe..txt").c_str(), 0600), 0);

    const struct {
        const char* what;
        std::string path;
        std::function<void(const std::string&)> read;
        std::string expected;
    } cases[] = {
        {"scene", pipe, [](const std::string& p) { ReadSceneFile(p); }, "open: File access denied"},
        {"scene", "/dev/null", [](const std::string& p) { ReadSceneFile(p); },
         "open: File access denied"},
        {"start file", pipe, [](const std::string& p) { StartFile(p).Read(); },
         "open: File access denied"},
        {"start file line", pipe,
         [](const std::string& p) {
             // A start file that cannot be used counts here as one without a first line. The throw
             // turns an unexpected line into an outcome other than "done".
             if (StartFile(p).ReadFirstLine()) {
                 throw FileError("read a line");
             }
         },
         "done"},
        {"comment", pipe,
         [](const std::string& p) {
             if (LoadCommentText(p)) {
                 throw FileError("loaded a commentary");
             }
         },
         "done"},
    };
    for (const auto& c : cases) {
        // Capturing c by reference is enough although the read runs on another thread, because
        // OutcomeWithoutWaiting collects the result before it returns.
        EXPECT_EQ(OutcomeWithoutWaiting(folder.path(), [&c] { c.read(c.path); }), c.expected)
            << c.what;
    }
    // Nothing replaced or emptied the pipes.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_fifo(folder.File("pipe..txt")));
    EXPECT_EQ(EntriesIn(folder.path()), 2u);
}

// The system's calls take a name only up to its first NUL, so a longer std::string would quietly
// reach the file named by its front part. Loading a commentary reports this as having none, while
// the other three operations throw.
TEST(BadFileTest, ANameHoldingANulByteIsInvalidAndReachesNoOtherFile) {
    TemporaryFolder folder;
    const std::string scene = folder.File("a.kvrn");
    SceneRecord record{};
    WriteSceneFile(scene, SomeScene(), record);
    const std::vector<unsigned char> sceneBytes = ReadBytes(scene);
    // Cut at the NUL, both names below, and the comment file name "a.kvrn\0j.txt", would be the
    // scene file itself.
    const std::string withNul = scene + std::string(1, '\0') + "junk";

    EXPECT_EQ(Outcome([&] { ReadSceneFile(withNul); }), "open: Invalid filename");
    // An empty scene differs from the one stored, so a write that reached the scene file would
    // change the bytes compared below.
    EXPECT_EQ(Outcome([&] { WriteSceneFile(withNul, Scene{}, record); }), "Invalid filename");
    EXPECT_FALSE(LoadCommentText(withNul).has_value());
    EXPECT_EQ(Outcome([&] { SaveCommentText(withNul, {"would overwrite the scene"}); }),
              "Invalid filename");

    // The bytes show an overwrite of the scene; the count shows a file newly made under a
    // shortened name.
    EXPECT_EQ(ReadBytes(scene), sceneBytes);
    EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(BadFileTest, AWriteThatIsRefusedLeavesEverythingAsItWas) {
    TemporaryFolder folder;
    const testing::RefusedWritePlaces refused(folder, "kelvarin-bad-input");
    // Counted once the refused places are set up, so that whatever they add to the folder is in
    // the number and only leftovers of the writes can change it.
    const std::size_t entries = EntriesIn(folder.path());
    for (const auto& place : refused.places()) {
        SceneRecord record{};
        EXPECT_EQ(Outcome([&] { WriteSceneFile(place.path, SomeScene(), record); }), place.message)
            << place.path;
    }
    refused.ExpectLeftAsTheyWere();
    EXPECT_EQ(EntriesIn(folder.path()), entries);
}

TEST(BadFileTest, TheLongestNameAFolderTakesIsWrittenAndRead) {
    // 255 bytes; the temporary file beside it must not be longer.
    TemporaryFolder folder;
    // 250 letters and the 5 bytes of ".kvrn". A temporary name made by adding even one character
    // to this would be refused by a file system with the usual limit of 255.
    const std::string name = folder.File(std::string(250, 'n') + ".kvrn");
    SceneRecord record{};
    WriteSceneFile(name, SomeScene(), record);
    EXPECT_EQ(ReadSceneFile(name), record);
    EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(BadFileTest, AWriteThroughASymbolicLinkReplacesTheFileItNames) {
    TemporaryFolder folder;
    fs::create_directory(folder.File("real"));
    const std::string real = folder.File("real/scene.kvrn");
    // The filler has the size of a whole record, so an old file left in place would fail the
    // comparison with the record written, not the check of its length.
    WriteBytes(real, std::vector<unsigned char>(SceneRecordSize, 0x11));
    // A relative target is resolved from the folder holding the link, not from the working
    // directory. The second link is absolute and leads to the first, so both steps must be
    // followed.
    fs::create_symlink("real/scene.kvrn", folder.File("relative.kvrn"));
    fs::create_symlink(folder.File("relative.kvrn"), folder.File("chain.kvrn"));
    // A link to a file not yet there, in a folder that is: the write creates the file.
    fs::create_symlink("real/new.kvrn", folder.File("ahead.kvrn"));

    for (const char* link : {"relative.kvrn", "chain.kvrn", "ahead.kvrn"}) {
        Scene scene = SomeScene();
        // Makes successive writes to one file differ: "relative.kvrn" gives 13 and "chain.kvrn"
        // 10, and both end in scene.kvrn. "ahead.kvrn" gives 10 as well, but writes new.kvrn.
        scene.A1 = static_cast<Extended>(std::string(link).size());
        SceneRecord record{};
        WriteSceneFile(folder.File(link), scene, record);
        // Renaming a finished file onto the link's own name would turn the link into a plain file
        // and leave its target old.
        EXPECT_TRUE(fs::is_symlink(folder.File(link))) << link;
        EXPECT_EQ(ReadSceneFile(folder.File(link)), record) << link;
    }
    EXPECT_EQ(EntriesIn(folder.File("real")), 2u);  // scene.kvrn and new.kvrn, nothing else

    // The start file kept behind a link, as a dotfile manager keeps it.
    fs::create_symlink("real/Start.-kvn-", folder.File("Start.-kvn-"));
    StartFile(folder.File("Start.-kvn-")).Write("/s/a.kvrn");
    EXPECT_TRUE(fs::is_symlink(folder.File("Start.-kvn-")));
    EXPECT_EQ(ReadBytes(folder.File("real/Start.-kvn-")), Bytes("/s/a.kvrn"));
}

TEST(BadFileTest, AFileWithoutWriteAccessIsNotReplaced) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "access rights do not bind the superuser";
    }
    TemporaryFolder folder;
    const std::string locked = folder.File("locked.kvrn");
    const std::vector<unsigned char> old(SceneRecordSize, 0x22);
    WriteBytes(locked, old);
    // Only the file is read-only; its folder still accepts new entries and renames. The system
    // would therefore allow replacing the file by a rename, and the refusal has to come from
    // looking at the file's own rights.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    SceneRecord record{};
    EXPECT_EQ(Outcome([&] { WriteSceneFile(locked, SomeScene(), record); }), "File access denied");
    EXPECT_EQ(ReadBytes(locked), old);
    EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(BadFileTest, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheUsualOnes) {
    TemporaryFolder folder;
    // The mask belongs to the whole process. Fixing it at 022 makes the result for a new file
    // independent of the user's setting: 0666 without 022 is 0644.
    const mode_t savedMask = ::umask(022);
    for (const mode_t mode :
         {mode_t{0600}, mode_t{0640}, mode_t{0664}, mode_t{0755}, mode_t{0604}}) {
        const std::string name = folder.File("kept-" + std::to_string(mode) + ".kvrn");
        WriteBytes(name, std::vector<unsigned char>(SceneRecordSize, 0x33));
        // chmod is not subject to the mask. Created under it, a file could not get 0664, as the
        // group's write bit would be dropped and leave 0644; a replacement that relied on creation
        // alone would lose the bit in the same way.
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
        SceneRecord record{};
        WriteSceneFile(name, SomeScene(), record);
        struct stat info {};
        ASSERT_EQ(::stat(name.c_str(), &info), 0);
        // Drops the file type bits from st_mode and keeps the permissions with the set-id and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadSceneFile(name), record);
    }
    SceneRecord record{};
    WriteSceneFile(folder.File("new.kvrn"), SomeScene(), record);
    ::umask(savedMask);
    struct stat info {};
    ASSERT_EQ(::stat(folder.File("new.kvrn").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t{0644});
}

TEST(BadFileTest, AFileErrorCarriesTheSystemsErrorNumber) {
    TemporaryFolder folder;
    // Five bytes, less than a scene record: the file opens and reads without a system error, so
    // the error expected for it carries number 0.
    WriteBytes(folder.File("short.kvrn"), Bytes("short"));
    fs::create_directory(folder.File("folder.kvrn"));
    const struct {
        const char* name;
        std::function<void()> attempt;
        // The numbers follow the program's own grouping: a folder in place of a file is EACCES for
        // reading and writing alike, and a path leading through a plain file is ENOENT, where
        // Linux itself has EISDIR and ENOTDIR.
        int errorNumber;
    } cases[] = {
        {"a missing file read", [&] { ReadSceneFile(folder.File("missing.kvrn")); }, ENOENT},
        {"a folder read", [&] { ReadSceneFile(folder.File("folder.kvrn")); }, EACCES},
        {"a short file read", [&] { ReadSceneFile(folder.File("short.kvrn")); }, 0},
        {"a write into a missing folder",
         [&] {
             SceneRecord record{};
             WriteSceneFile(folder.File("missing/x.kvrn"), SomeScene(), record);
         },
         ENOENT},
        {"a write onto a folder",
         [&] {
             SceneRecord record{};
             WriteSceneFile(folder.File("folder.kvrn"), SomeScene(), record);
         },
         EACCES},
        {"a write under a plain file",
         [&] {
             SceneRecord record{};
             WriteSceneFile(folder.File("short.kvrn/x.kvrn"), SomeScene(), record);
         },
         ENOENT},
    };
    for (const auto& c : cases) {
        try {
            c.attempt();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.errorNumber(), c.errorNumber) << c.name << ": " << error.what();
            // With number 0 there is no system error to derive the text from, so only the number
            // is checked.
            if (c.errorNumber != 0) {
                EXPECT_EQ(error.what(), FileErrorMessage(c.errorNumber)) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace kelvarin::storage
