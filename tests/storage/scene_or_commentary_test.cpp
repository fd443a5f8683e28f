// Telling a scene from a commentary, and start file names kept byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/comment_file.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "support/test_support.h"

namespace kelvarin::storage {
namespace {

using testing::Bytes;
using testing::TemporaryFolder;
using testing::WriteBytes;

TEST(CommentFileIsTheSceneTest, OnlyANameEndingInTxtOrALinkReachesTheSceneItself) {
    const struct {
        const char* name;
        bool itself;
    } cases[] = {
        {"/s/hazard.txt", true},
        {"/s/.txt", true},
        {".txt", true},
        {"/s/orbit.kvrn", false},
        {"/s/hazard.txt ", false},
        {"/s/hazard.TXT", false},
        {"/s/hazard.tx", false},
        {"txt", false},
        {"/s/hazard.txt.kvrn", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommentFileIsTheScene(c.name), c.itself) << c.name;
    }
    // A comment file name that is a link to the scene file reaches the scene itself.
    TemporaryFolder folder;
    WriteBytes(folder.File("orbit.kvrn"), Bytes("scene"));
    std::filesystem::create_symlink(folder.File("orbit.kvrn"), folder.File("orbit..txt"));
    EXPECT_TRUE(CommentFileIsTheScene(folder.File("orbit.kvrn")));
    EXPECT_FALSE(CommentFileIsTheScene(folder.File("other.kvrn")));
}

TEST(HoldsSceneRecordTest, ARecordLongFileWithAZeroByteInItHoldsAScene) {
    TemporaryFolder folder;
    const std::string file = folder.File("x..txt");
    auto withZeroAt = [](std::size_t size, std::size_t at) {
        std::vector<unsigned char> bytes(size, 'a');
        if (at < size) {
            bytes[at] = 0;
        }
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        bool scene;
    } cases[] = {
        {"one byte short", withZeroAt(SceneRecordSize - 1, 0), false},
        {"exactly a record", withZeroAt(SceneRecordSize, 0), true},
        {"zero as the record's last byte", withZeroAt(SceneRecordSize, SceneRecordSize - 1), true},
        {"zero just after the record", withZeroAt(SceneRecordSize + 1, SceneRecordSize), false},
        {"a long text", withZeroAt(3 * SceneRecordSize, 3 * SceneRecordSize), false},
        {"text of a record's length", withZeroAt(SceneRecordSize, SceneRecordSize), false},
    };
    for (const auto& c : cases) {
        WriteBytes(file, c.bytes);
        EXPECT_EQ(HoldsSceneRecord(file), c.scene) << c.what;
    }
    // A scene file as written, even one with no taon, holds one.
    SceneRecord record{};
    WriteSceneFile(file, Scene{}, record);
    EXPECT_TRUE(HoldsSceneRecord(file));
    // Nothing there, a folder and a pipe hold none, and reading them never waits.
    EXPECT_FALSE(HoldsSceneRecord(folder.File("missing")));
    EXPECT_FALSE(HoldsSceneRecord(folder.path().string()));
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(HoldsSceneRecord(folder.File("pipe")));
}

TEST(StartFileTest, ANameEndingInSpacesIsKeptWhole) {
    TemporaryFolder folder;
    const StartFile startFile(folder.File("kelvarin/Start.-kvn-"));
    for (const std::string name : {"/scenes/orbit.kvrn ", "/scenes/orbit.kvrn  \t ", " /a b/ c "}) {
        startFile.Write(name);
        EXPECT_EQ(testing::ReadBytes(startFile.path()), Bytes(name));
        EXPECT_EQ(startFile.ReadFirstLine(), name);
        EXPECT_EQ(startFile.Read().name, name);
        // Followed by a line end, the spaces before it still belong to the name.
        WriteBytes(startFile.path(), Bytes(name + "\r\nmore"));
        EXPECT_EQ(startFile.Read().name, name);
    }
}

}  // namespace
}  // namespace kelvarin::storage
