// The state after N steps of each example and of a few generated scenes, as SHA-256 of its scene
// record, against the committed table golden_states.txt. Every machine must compute the same
// bits: the engine uses only basic IEEE operations and its own correctly rounded Ln and Exp.
//
// After a deliberate change of the engine's results, rewrite the table with
//   KELVARIN_WRITE_GOLDEN=1 build/tests/golden_test
// and say in the commit why the results changed.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "storage/scene_record.h"
#include "support/test_support.h"

namespace kelvarin {
namespace {

using testing::PlaceTaon;
using testing::SetGroup;
using testing::SquareParameters;

std::string Sha256Hex(const storage::SceneRecord& record) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(record.data(), record.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    std::ostringstream hex;
    for (unsigned int n = 0; n < length; ++n) {
        static const char digits[] = "0123456789abcdef";
        hex << digits[digest[n] >> 4] << digits[digest[n] & 15];
    }
    return hex.str();
}

Scene Example(const std::string& name) {
    Scene s;
    storage::UnpackSceneRecord(
        storage::ReadSceneFile(std::string(KELVARIN_EXAMPLES) + "/" + name + ".kvrn"), s);
    return s;
}

// 30 taons on a lattice of spacing 0.4, each moved off it by a few hundredths and given a small
// velocity. The offsets come from a fixed integer sequence and exact divisions, so the scene
// does not depend on any library's random distributions.
// A number from a fixed integer sequence, uniform in [0, 1), exact.
class Sequence {
  public:
    explicit Sequence(std::uint32_t seed) : state_(seed) {}
    Extended operator()() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<Extended>(state_ >> 8) / 16777216.0L;
    }

  private:
    std::uint32_t state_;
};

// The lattice below with parameters drawn where every term of the bracket decides the last bits
// of some pairs (testing::DrawnParameters), the same for all groups or one set per group.
Scene DrawnLattice(bool distinctGroups, std::uint32_t seed);

Scene Lattice(bool distinctGroups) {
    Scene s;
    s.DT = 0.001L;
    SetGroup(s, 1, SquareParameters());
    SetGroup(s, 2,
             distinctGroups ? GroupParameters{0.7L, 2.5L, 4.5L, 9, 18, 27} : SquareParameters());
    SetGroup(s, 3, distinctGroups ? GroupParameters{1.3L, 3, 6, 11, 22, 33} : SquareParameters());
    Sequence sequence(12345);
    const auto offset = [&sequence](Extended scale) { return scale * (sequence() - 0.5L); };
    const int slots[30] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                           51, 52, 53, 54, 55, 56, 57, 58, 59, 81, 82, 83, 84, 85, 86};
    for (int n = 0; n < 30; ++n) {
        const Extended x = 0.4L * (n % 4) + offset(0.06L);
        const Extended y = 0.4L * ((n / 4) % 4) + offset(0.06L);
        const Extended z = 0.4L * (n / 16) + offset(0.06L);
        PlaceTaon(s, slots[n], x, y, z, offset(0.2L), offset(0.2L), offset(0.2L));
    }
    return s;
}

Scene DrawnLattice(bool distinctGroups, std::uint32_t seed) {
    Scene s = Lattice(false);
    Sequence sequence(seed);
    const GroupParameters first = testing::DrawnParameters(sequence);
    SetGroup(s, 1, first);
    SetGroup(s, 2, distinctGroups ? testing::DrawnParameters(sequence) : first);
    SetGroup(s, 3, distinctGroups ? testing::DrawnParameters(sequence) : first);
    return s;
}

struct GoldenCase {
    std::string name;
    std::function<Scene()> scene;
    int steps;
    bool cool;
};

const GoldenCase Cases[] = {
    {"easy-square", [] { return Example("easy-square"); }, 1000, false},
    {"stable-cluster", [] { return Example("stable-cluster"); }, 1000, false},
    {"stable-cluster-cooled", [] { return Example("stable-cluster"); }, 1000, true},
    {"two-groups", [] { return Example("two-groups"); }, 1000, false},
    {"lattice-one-group", [] { return Lattice(false); }, 200, false},
    {"lattice-one-group-cooled", [] { return Lattice(false); }, 200, true},
    {"lattice-three-groups", [] { return Lattice(true); }, 200, false},
    {"lattice-three-groups-cooled", [] { return Lattice(true); }, 200, true},
    {"drawn-one-group", [] { return DrawnLattice(false, 1); }, 200, false},
    {"drawn-one-group-b-below-1", [] { return DrawnLattice(false, 2); }, 200, false},
    {"drawn-three-groups", [] { return DrawnLattice(true, 3); }, 200, false},
    {"drawn-three-groups-cooled", [] { return DrawnLattice(true, 4); }, 200, true},
};

std::map<std::string, std::string> ReadTable() {
    std::map<std::string, std::string> table;
    std::ifstream in(KELVARIN_GOLDEN_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name, steps, cool, hash;
        fields >> name >> steps >> cool >> hash;
        table[name + " " + steps + " " + cool] = hash;
    }
    return table;
}

std::string Key(const GoldenCase& c) {
    return c.name + " " + std::to_string(c.steps) + " " + (c.cool ? "cool" : "free");
}

std::string HashAfterSteps(const GoldenCase& c, int threads) {
    Scene s = c.scene();
    StepEngine engine(threads);
    const Extended factor = CoolFactor(c.cool);
    for (int n = 0; n < c.steps; ++n) {
        engine.AdvanceStep(s, factor);
    }
    storage::SceneRecord record{};
    storage::PackSceneRecord(s, record);
    return Sha256Hex(record);
}

TEST(GoldenStateTest, EveryMachineComputesTheCommittedStates) {
    const bool write = std::getenv("KELVARIN_WRITE_GOLDEN") != nullptr;
    const std::map<std::string, std::string> table = ReadTable();
    std::ostringstream written;
    written << "# scene steps cooling sha256-of-the-scene-record-after-the-steps\n";
    for (const GoldenCase& c : Cases) {
        const std::string oneThread = HashAfterSteps(c, 1);
        EXPECT_EQ(HashAfterSteps(c, 2), oneThread) << c.name << ": two threads differ from one";
        EXPECT_EQ(HashAfterSteps(c, 0), oneThread)
            << c.name << ": the engine's own worker counts differ from one thread";
        written << Key(c) << " " << oneThread << "\n";
        if (!write) {
            const auto found = table.find(Key(c));
            ASSERT_NE(found, table.end()) << Key(c) << " is not in " << KELVARIN_GOLDEN_TABLE;
            EXPECT_EQ(oneThread, found->second) << Key(c);
        }
    }
    if (write) {
        std::ofstream(KELVARIN_GOLDEN_TABLE) << written.str();
    }
}

}  // namespace
}  // namespace kelvarin
