// The atomic write makes the new file's bytes durable before it renames it over the old one: a
// crash between the two must find either the old file or the whole new one. The system's sync
// and rename calls are interposed here, in this program of its own, and forward to the real
// ones, recording what each was asked.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "storage/file_io.h"
#include "support/test_support.h"

namespace {

struct Call {
    std::string what;  // "sync" or "rename"
    std::string file;  // the file synced, or the file renamed
    ino_t inode = 0;
};

std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

ino_t InodeOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

ino_t InodeOf(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? info.st_ino : 0;
}

std::string NameOf(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    Calls().push_back({"sync", NameOf(fd), InodeOf(fd)});
    return Real<int (*)(int)>("fsync")(fd);
}

extern "C" int fdatasync(int fd) {
    Calls().push_back({"sync", NameOf(fd), InodeOf(fd)});
    return Real<int (*)(int)>("fdatasync")(fd);
}

extern "C" int rename(const char* from, const char* to) {
    Calls().push_back({"rename", from, InodeOf(from)});
    return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

namespace kelvarin::storage {
namespace {

TEST(DurableWriteTest, TheNewFileIsSyncedBeforeItIsRenamedOverTheOld) {
    testing::TemporaryFolder folder;
    const std::string target = folder.File("scene.kvrn");
    for (const char* content : {"first", "second, over the first"}) {
        Calls().clear();
        const std::string bytes = content;
        WriteFileAtomically(target, bytes.data(), bytes.size());
        EXPECT_EQ(testing::ReadBytes(target), testing::Bytes(bytes));

        // The one rename moves the new file, which one sync before it made durable.
        std::size_t renames = 0;
        std::size_t renameAt = 0;
        for (std::size_t n = 0; n < Calls().size(); ++n) {
            if (Calls()[n].what == "rename") {
                ++renames;
                renameAt = n;
            }
        }
        ASSERT_EQ(renames, 1u) << content;
        const Call& moved = Calls()[renameAt];
        EXPECT_NE(moved.file, target);
        EXPECT_EQ(moved.inode, InodeOf(target.c_str()));
        bool syncedBefore = false;
        for (std::size_t n = 0; n < renameAt; ++n) {
            syncedBefore =
                syncedBefore || (Calls()[n].what == "sync" && Calls()[n].inode == moved.inode &&
                                 Calls()[n].file == moved.file);
        }
        EXPECT_TRUE(syncedBefore) << content << ": the new file was not synced before the rename";
    }
}

}  // namespace
}  // namespace kelvarin::storage
