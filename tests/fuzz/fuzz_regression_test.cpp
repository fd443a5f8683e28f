// Every stored fuzz input (the seeds and each input that once broke a reader) replayed through
// the same entry as the fuzz programs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_entries.h"

namespace kelvarin::fuzz {
namespace {

using Entry = void (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;
    Entry entry;
};

// Each name is also the folder under corpus and regressions that holds the target's inputs; a name
// without a matching folder is skipped without failing.
constexpr Target Targets[] = {{"scene_record", SceneRecordInput},
                              {"number_text", NumberTextInput},
                              {"start_file", StartFileInput},
                              {"comment_file", CommentFileInput},
                              {"history_file", HistoryFileInput}};

TEST(FuzzRegressionTest, EveryStoredInputKeepsEveryProperty) {
    int replayed = 0;
    for (const Target& target : Targets) {
        for (const char* kind : {"corpus", "regressions"}) {
            const std::filesystem::path folder =
                std::filesystem::path(KELVARIN_FUZZ_INPUTS) / kind / target.name;
            // directory_iterator throws on a missing folder, so a target without stored inputs of
            // this kind is passed over.
            if (!std::filesystem::is_directory(folder)) {
                continue;
            }
            for (const auto& file : std::filesystem::directory_iterator(folder)) {
                // Binary mode and streambuf iterators keep each byte, white space and line ends
                // included.
                std::ifstream in(file.path(), std::ios::binary);
                const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                      std::istreambuf_iterator<char>());
                EXPECT_NO_THROW(target.entry(bytes.data(), bytes.size())) << file.path();
                ++replayed;
            }
        }
    }
    // If KELVARIN_FUZZ_INPUTS pointed nowhere, the loops would skip every folder; this count makes
    // that a failure instead of an empty pass.
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace kelvarin::fuzz
