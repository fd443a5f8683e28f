/*
 * Converts a scene to and from its fixed byte record and moves that record to and from disk.
 * Packing and unpacking walk the same offsets, so a change to one needs the same change in the
 * other. Reading a file yields only the record, which the caller unpacks afterwards, so a failed
 * read touches no scene.
 */
#include "storage/scene_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/errors.h"
#include "storage/file_io.h"

namespace kelvarin::storage {

namespace {

// Slots count from 1 but the stored arrays from 0: slot 3 of Y lies at 1192 + 10 * 2 = 1212.
std::size_t SlotOffset(std::size_t arrayOffset, int slot) {
    return arrayOffset + ExtendedBytes * static_cast<std::size_t>(slot - 1);
}

}  // namespace

void PackSceneRecord(const Scene& s, SceneRecord& record) {
    // The order of these pointers is the order in the file; 19 values of 10 bytes end at 190,
    // where the reserved bytes begin.
    const auto scalars = ScalarParameters(s);
    for (std::size_t n = 0; n < scalars.size(); ++n) {
        StoreExtendedBytes(*scalars[n], record.data() + offsets::Scalars + ExtendedBytes * n);
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        record[offsets::Present + static_cast<std::size_t>(i - 1)] = s.Present[i];
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        StoreExtendedBytes(s.X[i], record.data() + SlotOffset(offsets::X, i));
        StoreExtendedBytes(s.Y[i], record.data() + SlotOffset(offsets::Y, i));
        StoreExtendedBytes(s.Z[i], record.data() + SlotOffset(offsets::Z, i));
        StoreExtendedBytes(s.V[i], record.data() + SlotOffset(offsets::V, i));
        StoreExtendedBytes(s.U[i], record.data() + SlotOffset(offsets::U, i));
        StoreExtendedBytes(s.W[i], record.data() + SlotOffset(offsets::W, i));
    }
}

void UnpackSceneRecord(const SceneRecord& record, Scene& s) {
    const auto scalars = ScalarParameters(s);
    for (std::size_t n = 0; n < scalars.size(); ++n) {
        LoadExtendedBytes(record.data() + offsets::Scalars + ExtendedBytes * n, *scalars[n]);
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        s.Present[i] = record[offsets::Present + static_cast<std::size_t>(i - 1)];
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        TaonMotion m;
        LoadExtendedBytes(record.data() + SlotOffset(offsets::X, i), m.x);
        LoadExtendedBytes(record.data() + SlotOffset(offsets::Y, i), m.y);
        LoadExtendedBytes(record.data() + SlotOffset(offsets::Z, i), m.z);
        LoadExtendedBytes(record.data() + SlotOffset(offsets::V, i), m.v);
        LoadExtendedBytes(record.data() + SlotOffset(offsets::U, i), m.u);
        LoadExtendedBytes(record.data() + SlotOffset(offsets::W, i), m.w);
        // Loaded as one motion, so the slot's current, next-step and shown values agree; absent
        // slots go through here too.
        SetTaon(s, i, m);
    }
}

SceneRecord ReadSceneFile(const std::string& name) {
    const std::vector<unsigned char> bytes = ReadFilePrefix(name, SceneRecordSize);
    // Must come before the memcpy, which would otherwise read past the end of a short vector.
    if (bytes.size() < SceneRecordSize) {
        throw FileError("Read beyond end of file");
    }
    SceneRecord record;
    std::memcpy(record.data(), bytes.data(), SceneRecordSize);
    return record;
}

bool HoldsSceneRecord(const std::string& name) {
    std::vector<unsigned char> bytes;
    try {
        bytes = ReadFilePrefix(name, SceneRecordSize);
    } catch (const FileError&) {
        return false;  // missing, or not a file that reads
    }
    // The prefix stops at one record, so a longer file passes too, and a zero byte beyond the
    // record does not count.
    return bytes.size() == SceneRecordSize &&
           std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
}

void WriteSceneFile(const std::string& name, const Scene& state, SceneRecord& record) {
    // The caller's record supplies the reserved bytes, and it already holds the new state if the
    // write then throws.
    PackSceneRecord(state, record);
    WriteFileAtomically(name, record.data(), record.size());
}

}  // namespace kelvarin::storage
