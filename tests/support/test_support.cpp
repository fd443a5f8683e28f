/*
 * Supplies the tests with scenes, files and conditions under which writes fail. Scenes are built
 * by SetGroup, which stores parameters through the pointers of ScalarParameters, and PlaceTaon,
 * which fills one slot; RandomScene combines both from a seed. TemporaryFolder and FileSizeLimit
 * change the system in their constructors and undo it in their destructors, so they have to live
 * as long as the code that needs them. RefusedWritePlaces holds a reference to its folder, which
 * must outlive it.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kelvarin::testing {

// The pointers lead into s, so writing through them changes the scene. Entry 0 is left alone and
// each group takes the next six: 1 to 6, 7 to 12 and 13 to 18. C of group 2 has n = 2 and lands in
// 1 + 6 + 2 = 9. The order of the values here has to match that of ScalarParameters, and g must be
// 1 to 3.
void SetGroup(Scene& s, int g, const GroupParameters& p) {
    auto scalars = ScalarParameters(s);
    const Extended values[6] = {p.A, p.B, p.C, p.D, p.F, p.G};
    for (int n = 0; n < 6; ++n) {
        *scalars[static_cast<std::size_t>(1 + 6 * (g - 1) + n)] = values[n];
    }
}

void SetAllGroups(Scene& s, const GroupParameters& p) {
    for (int g = 1; g <= 3; ++g) {
        SetGroup(s, g, p);
    }
}

void PlaceTaon(Scene& s, int i, Extended x, Extended y, Extended z, Extended v, Extended u,
               Extended w) {
    s.Present[i] = 1;
    SetTaon(s, i, {x, y, z, v, u, w});
}

GroupParameters ExampleParameters() {
    return {1, 1, 2, 3, 4, 5};
}

GroupParameters SquareParameters() {
    return {1, 2.718L, 5, 10, 20, 30};
}

Scene RandomScene(const RandomSceneOptions& o) {
    // One generator feeds every draw below, so the seed fixes the whole scene. The standard leaves
    // the results of the distributions and of shuffle to the library, so a scene repeats only with
    // the same one.
    std::mt19937_64 random(o.seed);
    // Centred on 0: a spread of 1.2 puts coordinates between -0.6 and 0.6, and the factor 0.1
    // keeps velocity components within 0.05 of rest.
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    Scene s;
    s.DT = 0.001L;
    SetGroup(s, 1, SquareParameters());
    if (o.drawnParameters) {
        // Captured by reference, so parameter draws advance the shared generator. With the same
        // seed, drawn parameters therefore also change the slots and positions.
        const auto draw = [&random] {
            return std::uniform_real_distribution<double>(0.0, 1.0)(random);
        };
        const GroupParameters first = DrawnParameters(draw);
        SetGroup(s, 1, first);
        SetGroup(s, 2, o.equalGroups ? first : DrawnParameters(draw));
        SetGroup(s, 3, o.equalGroups ? first : DrawnParameters(draw));
    } else if (o.equalGroups) {
        SetGroup(s, 2, SquareParameters());
        SetGroup(s, 3, SquareParameters());
    } else {
        SetGroup(s, 2, {0.7L, 2.5L, 4.5L, 9, 18, 27});
        SetGroup(s, 3, {1.3L, 3, 6, 11, 22, 33});
    }
    std::vector<int> slots;
    for (int i = 1; i <= MaxTaons; ++i) {
        slots.push_back(i);
    }
    if (!o.firstSlots) {
        std::shuffle(slots.begin(), slots.end(), random);
    }
    // Each slot is in the list once, so no taon overwrites another; count must not be above
    // MaxTaons.
    for (int n = 0; n < o.count; ++n) {
        PlaceTaon(s, slots[static_cast<std::size_t>(n)], o.spread * unit(random),
                  o.spread * unit(random), o.spread * unit(random), 0.1L * unit(random),
                  0.1L * unit(random), 0.1L * unit(random));
    }
    return s;
}

bool SameTaonState(const Scene& a, const Scene& b) {
    const auto sa = ScalarParameters(a);
    const auto sb = ScalarParameters(b);
    for (std::size_t n = 0; n < sa.size(); ++n) {
        if (!SameBits(*sa[n], *sb[n])) {
            return false;
        }
    }
    using Array = SlotArray<Extended> Scene::*;
    // Only arrays named in this table are compared, so a new per-slot array of Scene has to be
    // added here.
    static constexpr Array arrays[] = {&Scene::X,      &Scene::Y,      &Scene::Z,     &Scene::V,
                                       &Scene::U,      &Scene::W,      &Scene::NextX, &Scene::NextY,
                                       &Scene::NextZ,  &Scene::NextV,  &Scene::NextU, &Scene::NextW,
                                       &Scene::ShownX, &Scene::ShownY, &Scene::ShownZ};
    // Empty slots are compared as well: values left behind in a slot that is not present make the
    // states differ.
    for (int i = 1; i <= MaxTaons; ++i) {
        if (a.Present[i] != b.Present[i]) {
            return false;
        }
        for (Array array : arrays) {
            if (!SameBits((a.*array)[i], (b.*array)[i])) {
                return false;
            }
        }
    }
    return true;
}

// Follows the x87 layout in memory: eight bytes of significand, then two of sign and exponent. The
// bytes after these are padding. 1.0 is 0x8000000000000000 with 0x3FFF.
Extended FromBytes(std::uint64_t significand, std::uint16_t signAndExponent) {
    Extended value = 0;
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &signAndExponent, 2);
    return value;
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelvarin-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X characters, so it needs a string it may change,
    // and path_ is taken from it only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Without the owner's write and search rights the folder could not be emptied, so they are
    // added first. Errors go into a code because an exception leaving a destructor ends the
    // program.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// The limit is read first so that the hard limit is passed back unchanged. The signal is ignored
// before the limit drops, since by default it would end the process; the destructor goes the other
// way round, limit first.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    savedCurrent_ = limit.rlim_cur;
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = savedCurrent_;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, previousHandler_);
}

std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write fixture " + path);
    }
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RefusedWritePlaces::RefusedWritePlaces(const TemporaryFolder& folder, const std::string& tag)
    : folder_(folder) {
    namespace fs = std::filesystem;
    // The file inside shows later whether a refused write replaced or emptied the folder.
    fs::create_directory(folder.File("folder.kvrn"));
    WriteBytes(folder.File("folder.kvrn/inside"), Bytes("kept"));
    if (::mkfifo(folder.File("pipe.kvrn").c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    WriteBytes(folder.File("plain"), Bytes("kept"));
    fs::create_symlink(folder.File("missing/x.kvrn"), folder.File("dangling.kvrn"));
    // ExpectLeftAsTheyWere counts on the procfs and sysfs entries being the last two. The long
    // name has 256 bytes where Linux file systems commonly allow 255.
    places_ = {
        {folder.File("folder.kvrn"), "File access denied"},
        {folder.File("pipe.kvrn"), "File access denied"},
        {folder.File("missing/x.kvrn"), "File not found"},
        {folder.File("plain/x.kvrn"), "File not found"},
        // The link is followed to a folder that does not exist.
        {folder.File("dangling.kvrn"), "File not found"},
        {folder.File(std::string(256, 'n')), "Invalid filename"},
        {"/proc/" + tag + ".kvrn", "File not found"},
        {"/sys/" + tag + ".kvrn", "File access denied"},
    };
}

void RefusedWritePlaces::ExpectLeftAsTheyWere() const {
    namespace fs = std::filesystem;
    EXPECT_EQ(ReadBytes(folder_.File("folder.kvrn/inside")), Bytes("kept"));
    // Exactly one entry, so nothing was left behind next to "inside".
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.File("folder.kvrn")), {}), 1);
    EXPECT_TRUE(fs::is_fifo(folder_.File("pipe.kvrn")));
    EXPECT_FALSE(fs::exists(folder_.File("missing")));
    EXPECT_EQ(ReadBytes(folder_.File("plain")), Bytes("kept"));
    // is_symlink looks at the link itself while exists follows it; together they show that the
    // link is still there and that nothing was created at its target.
    EXPECT_TRUE(fs::is_symlink(folder_.File("dangling.kvrn")));
    EXPECT_FALSE(fs::exists(folder_.File("dangling.kvrn")));  // its target is still missing
    for (std::size_t n = places_.size() - 2; n < places_.size(); ++n) {
        EXPECT_FALSE(fs::exists(places_[n].path)) << places_[n].path;
    }
}

}  // namespace kelvarin::testing
