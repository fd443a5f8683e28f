/*
 * Checks the binary scene record, a fixed block of bytes that holds 19 scalars, six arrays of
 * ten-byte numbers, one presence byte per slot and some reserved bytes. Packing turns a Scene into
 * a record and unpacking does the reverse, and the file functions store that record on disk.
 * Values are compared by their bits, because NaNs never compare equal and a conversion could alter
 * them unnoticed. The reserved bytes have no place in a Scene, so they survive only if the caller
 * passes the old record in again as the buffer. The file tests add which lengths are readable,
 * which error each failure gives, and that a failed write changes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "engine/errors.h"
#include "storage/scene_record.h"
#include "support/test_support.h"

namespace kelvarin::storage {
namespace {

using testing::FromBytes;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::WriteBytes;

// A record of random bytes with awkward patterns placed where they matter: a signalling and a
// quiet NaN, a denormal, a pseudo-denormal, presence bytes 0, 1, 2 and 255, reserved bytes set.
SceneRecord AwkwardRecord() {
    SceneRecord record;
    // The fixed seed gives the same bytes on every call, so tests can call this function again for
    // the expected value instead of keeping a copy.
    std::mt19937 random(42);
    for (auto& byte : record) {
        byte = static_cast<unsigned char>(random());
    }
    // Ten bytes are the stored size of a number; an Extended may take more in memory, and the rest
    // is padding that must not spill into the next field.
    auto put = [&](std::size_t offset, Extended value) {
        std::memcpy(&record[offset], &value, 10);
    };
    put(0, FromBytes(0xA000000000000000ULL, 0x7FFF));           // signalling NaN as DT
    put(10, FromBytes(0xC000000000000001ULL, 0xFFFF));          // quiet NaN with payload
    put(offsets::X, FromBytes(0x0000000000000001ULL, 0x0000));  // smallest denormal
    put(offsets::Y, FromBytes(0x8000000000000000ULL, 0x0000));  // pseudo-denormal
    // Gives 0, 1, 2, 255, 1, 2, 0, 255 for the first eight bytes. Index i belongs to slot i + 1,
    // so slot 3 holds 2 and slot 4 holds 255.
    for (int i = 0; i < 100; ++i) {
        record[offsets::Present + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(i % 4 == 3 ? 255 : i % 3);
    }
    return record;
}

// Slots count from 1 while bytes count from 0: W[100] lies 99 * 10 = 990 bytes into its array, and
// Present[100] lies at 6192 + 99 = 6291.
TEST(SceneRecordTest, KnownLayoutAndEncoding) {
    Scene s;
    s.DT = 120;
    s.G3 = -1;
    s.Present[100] = 1;
    s.X[1] = 1;
    s.W[100] = 2;
    SceneRecord record{};
    PackSceneRecord(s, record);

    // 120 is 1.875 * 2^6. The exponent is stored as 16383 + 6 = 0x4005 and the mantissa begins
    // with F0, with the lowest byte first.
    const unsigned char encoded120[10] = {0, 0, 0, 0, 0, 0, 0, 0xF0, 0x05, 0x40};
    EXPECT_EQ(std::memcmp(&record[0], encoded120, 10), 0);
    Extended g3 = 0, x1 = 0, w100 = 0;
    std::memcpy(&g3, &record[180], 10);
    std::memcpy(&x1, &record[192], 10);
    std::memcpy(&w100, &record[5192 + 990], 10);
    EXPECT_EQ(g3, -1.0L);
    EXPECT_EQ(x1, 1.0L);
    EXPECT_EQ(w100, 2.0L);
    EXPECT_EQ(record[6291], 1);
    EXPECT_EQ(record[6192], 0);
}

// Every field of the record at the offset the file format fixes, written here as plain numbers so
// that a wrong offset in the code cannot hide behind the same wrong offset in the test. Every
// value is distinct, so two fields swapped show too.
struct FieldAt {
    const char* name;
    std::size_t offset;
    SlotArray<Extended> Scene::*slots;  // null for the scalars
};
// Each array takes 100 * 10 bytes, so the offsets rise by 1000 and W ends at 6192, where the
// presence bytes begin.
const FieldAt RecordLayout[] = {
    {"X", 192, &Scene::X},  {"Y", 1192, &Scene::Y}, {"Z", 2192, &Scene::Z},
    {"V", 3192, &Scene::V}, {"U", 4192, &Scene::U}, {"W", 5192, &Scene::W},
};
constexpr std::size_t PresenceOffset = 6192;
// Field 0, slot 1 gives 1001.25 and field 5, slot 100 gives 6100.25. Slots stay below 1000, so no
// two fields overlap, and the quarter keeps these values apart from the scalars, which end in a
// half. All of them are exact in binary.
Extended SlotValue(std::size_t field, int slot) {
    return static_cast<Extended>(1000 * (field + 1) + static_cast<std::size_t>(slot)) + 0.25L;
}

TEST(SceneRecordTest, EveryFieldSitsAtItsOffsetBothWays) {
    Scene s;
    const auto scalars = ScalarParameters(s);
    for (std::size_t n = 0; n < scalars.size(); ++n) {
        *scalars[n] = static_cast<Extended>(n) + 0.5L;  // DT at 0, A1 at 10, ..., G3 at 180
    }
    for (std::size_t f = 0; f < std::size(RecordLayout); ++f) {
        for (int i = 1; i <= MaxTaons; ++i) {
            (s.*RecordLayout[f].slots)[i] = SlotValue(f, i);
        }
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        s.Present[i] = static_cast<std::uint8_t>(i);
    }

    SceneRecord record{};
    PackSceneRecord(s, record);
    // Starts as zeros like the packed record, so a byte written into a reserved place shows as a
    // difference.
    SceneRecord expected{};
    for (std::size_t n = 0; n < 19; ++n) {
        const Extended value = static_cast<Extended>(n) + 0.5L;
        std::memcpy(&expected[10 * n], &value, 10);
    }
    for (std::size_t f = 0; f < std::size(RecordLayout); ++f) {
        for (int i = 1; i <= MaxTaons; ++i) {
            const Extended value = SlotValue(f, i);
            std::memcpy(&expected[RecordLayout[f].offset + 10 * static_cast<std::size_t>(i - 1)],
                        &value, 10);
        }
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        expected[PresenceOffset + static_cast<std::size_t>(i - 1)] = static_cast<unsigned char>(i);
    }
    EXPECT_EQ(record, expected);

    // Unpacks the record built by hand, not the packed one, so an error made the same way in both
    // directions cannot cancel out.
    Scene unpacked;
    UnpackSceneRecord(expected, unpacked);
    const auto unpackedScalars = ScalarParameters(unpacked);
    for (std::size_t n = 0; n < unpackedScalars.size(); ++n) {
        EXPECT_TRUE(SameBits(*unpackedScalars[n], static_cast<Extended>(n) + 0.5L)) << n;
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        ASSERT_EQ(unpacked.Present[i], i);
        for (std::size_t f = 0; f < std::size(RecordLayout); ++f) {
            ASSERT_TRUE(SameBits((unpacked.*RecordLayout[f].slots)[i], SlotValue(f, i)))
                << RecordLayout[f].name << " of slot " << i;
        }
    }
}

TEST(SceneRecordTest, UnpackThenPackKeepsEveryByteIncludingReserved) {
    const SceneRecord original = AwkwardRecord();
    Scene s;
    UnpackSceneRecord(original, s);

    // Starts from the original because packing leaves the reserved bytes as it finds them; this is
    // how they pass through a load and a save.
    SceneRecord repacked = original;
    PackSceneRecord(s, repacked);
    EXPECT_EQ(repacked, original);

    // Into a fresh buffer the reserved bytes stay zero and everything else is carried over.
    SceneRecord fresh{};
    PackSceneRecord(s, fresh);
    SceneRecord expected = original;
    std::memset(&expected[offsets::ReservedAfterScalars], 0, 2);
    std::memset(&expected[offsets::ReservedAtEnd], 0, 4);
    EXPECT_EQ(fresh, expected);
    // The presence byte is carried as it is, not reduced to 0 or 1, and a value such as 255 still
    // counts as present.
    EXPECT_EQ(s.Present[3], 2);
    EXPECT_TRUE(s.IsPresent(4));
}

TEST(SceneRecordTest, UnpackFillsNextAndShownCopiesOfEverySlot) {
    Scene s;
    // Stale values set beforehand show that unpacking overwrites these copies rather than filling
    // only blank ones.
    s.NextX[7] = 99;
    s.ShownZ[50] = 99;
    UnpackSceneRecord(AwkwardRecord(), s);
    for (int i = 1; i <= MaxTaons; ++i) {
        ASSERT_TRUE(SameBits(s.NextX[i], s.X[i]) && SameBits(s.ShownX[i], s.X[i]));
        ASSERT_TRUE(SameBits(s.NextY[i], s.Y[i]) && SameBits(s.ShownY[i], s.Y[i]));
        ASSERT_TRUE(SameBits(s.NextZ[i], s.Z[i]) && SameBits(s.ShownZ[i], s.Z[i]));
        ASSERT_TRUE(SameBits(s.NextV[i], s.V[i]));
        ASSERT_TRUE(SameBits(s.NextU[i], s.U[i]));
        ASSERT_TRUE(SameBits(s.NextW[i], s.W[i]));
    }
    EXPECT_TRUE(SameBits(s.DT, FromBytes(0xA000000000000000ULL, 0x7FFF)));
}

TEST(SceneFileTest, WriteThenReadIsBitIdentical) {
    TemporaryFolder folder;
    Scene s;
    UnpackSceneRecord(AwkwardRecord(), s);
    // Has to be the full record, not a zeroed one: the scene supplies the fields, but the reserved
    // bytes in the file come from this buffer.
    SceneRecord record = AwkwardRecord();
    WriteSceneFile(folder.File("scene.kvrn"), s, record);

    EXPECT_EQ(ReadBytes(folder.File("scene.kvrn")).size(), SceneRecordSize);
    EXPECT_EQ(ReadSceneFile(folder.File("scene.kvrn")), AwkwardRecord());
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A file one byte short is refused, while four extra bytes at the end are ignored. The type of the
// error tells the cases apart: FileOpenError if the file did not open, another FileError if it
// opened but ended too early.
TEST(SceneFileTest, FileLengthDecidesWhetherItReads) {
    TemporaryFolder folder;
    const SceneRecord record = AwkwardRecord();
    std::vector<unsigned char> bytes(record.begin(), record.end());

    WriteBytes(folder.File("short.kvrn"),
               std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
    // Extends the same vector, so the short file has to be written before this.
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    WriteBytes(folder.File("long.kvrn"), bytes);
    WriteBytes(folder.File("empty.kvrn"), {});

    EXPECT_EQ(ReadSceneFile(folder.File("long.kvrn")), record);
    const struct {
        std::string name;
        const char* message;
        bool opens;
    } failures[] = {{"short.kvrn", "Read beyond end of file", true},
                    {"empty.kvrn", "Read beyond end of file", true},
                    {"missing.kvrn", "File not found", false},
                    {"no-folder/x.kvrn", "File not found", false},
                    {"", "File access denied", false}};  // the folder itself
    for (const auto& f : failures) {
        try {
            ReadSceneFile(folder.File(f.name));
            ADD_FAILURE() << f.name << " should not read";
        } catch (const FileOpenError& error) {
            EXPECT_FALSE(f.opens) << f.name;
            EXPECT_STREQ(error.what(), f.message) << f.name;
        } catch (const FileError& error) {
            EXPECT_TRUE(f.opens) << f.name;
            EXPECT_STREQ(error.what(), f.message) << f.name;
        }
    }
}

TEST(SceneFileTest, FailedWriteLeavesTheExistingFileIntact) {
    TemporaryFolder folder;
    const std::string path = folder.File("keep.kvrn");
    // Full length and unlike the zeroed record, so even a partial overwrite that kept the size
    // would show.
    const std::vector<unsigned char> old(SceneRecordSize, 0x5A);
    WriteBytes(path, old);

    Scene s;
    SceneRecord record{};
    {
        // The limit object lives only inside this block, so it is gone before the checks that
        // follow.
        testing::FileSizeLimit limit(1000);  // the write itself fails part-way
        EXPECT_THROW(WriteSceneFile(path, s, record), FileError);
    }
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The two failures differ in their message: a missing parent folder is "File not found", and a
// folder in the place of the file is "File access denied". The folder must still be there
// afterwards.
TEST(SceneFileTest, WriteIntoAMissingFolderOrOntoAFolderFails) {
    TemporaryFolder folder;
    Scene s;
    SceneRecord record{};
    try {
        WriteSceneFile(folder.File("nowhere/x.kvrn"), s, record);
        ADD_FAILURE() << "write into a missing folder";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    std::filesystem::create_directory(folder.File("sub.kvrn"));
    try {
        WriteSceneFile(folder.File("sub.kvrn"), s, record);
        ADD_FAILURE() << "write onto a folder";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("sub.kvrn")));
}

}  // namespace
}  // namespace kelvarin::storage
