#pragma once

// Helpers shared by the core tests: building scenes, comparing bit patterns, temporary folders.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "xmath/correctly_rounded.h"

namespace kelvarin::testing {

/// Sets the six parameters of group g (1..3).
void SetGroup(Scene& s, int g, const GroupParameters& p);

/// Gives all three groups the same parameters.
void SetAllGroups(Scene& s, const GroupParameters& p);

/// Puts a present taon in slot i at rest or moving; current, next-step and shown values agree.
void PlaceTaon(Scene& s, int i, Extended x, Extended y, Extended z, Extended v = 0, Extended u = 0,
               Extended w = 0);

/// The parameters of the worked example: A 1, B 1, C 2, D 3, F 4, G 5.
GroupParameters ExampleParameters();

/// The easy square's parameters: A 1, B 2.718, C 5, D 10, F 20, G 30.
GroupParameters SquareParameters();

/// A scene of `count` present taons spread over random slots (or the first `count` slots when
/// `firstSlots`), positions in a cube of side `spread`, small random velocities, DT 0.001.
/// With `equalGroups`, all groups share the easy square's parameters; otherwise each group
/// gets its own. With `drawnParameters`, the parameters are drawn instead (DrawnParameters),
/// one set for all groups or one per group.
struct RandomSceneOptions {
    unsigned seed = 1;
    int count = 20;
    bool firstSlots = false;
    bool equalGroups = true;
    Extended spread = 1.2L;
    bool drawnParameters = false;
};
Scene RandomScene(const RandomSceneOptions& options);

/// Parameters under which every term of the bracket decides the last bits of some pair's result
/// at the distances of a scene of spread about 1: each length parameter P log-uniform over
/// [0.3, 3], where its term x^((10 / x)(2.5 − x^20)), x = 1.029 r / P, is of the size of the
/// others; B near 1 or below (from 0.3) about half the time, where the core term counts; A
/// from 0.5 to 2, of either sign. `draw` gives numbers uniform in [0, 1).
template <typename Draw>
GroupParameters DrawnParameters(Draw draw);

template <typename Draw>
GroupParameters DrawnParameters(Draw draw) {
    const auto logUniform = [&draw](long double low, long double high) {
        return low * Exp(Ln(high / low) * static_cast<long double>(draw()));
    };
    GroupParameters p;
    const long double sign = draw() < 0.25 ? -1.0L : 1.0L;
    p.A = sign * logUniform(0.5L, 2.0L);
    p.B = draw() < 0.5 ? logUniform(0.3L, 1.1L) : logUniform(0.3L, 3.0L);
    p.C = logUniform(0.3L, 3.0L);
    p.D = logUniform(0.3L, 3.0L);
    p.F = logUniform(0.3L, 3.0L);
    p.G = logUniform(0.3L, 3.0L);
    return p;
}

/// True when every stored value and flag of the two states has the same bit pattern.
bool SameTaonState(const Scene& a, const Scene& b);

/// An extended value from its ten stored bytes (significand, then sign and exponent).
Extended FromBytes(std::uint64_t significand, std::uint16_t signAndExponent);

/// A fresh folder that is removed with everything in it when the object goes.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

/// Limits how large a file this process writes may grow while it lives, so a write fails
/// part-way (the size-limit signal is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    unsigned long savedCurrent_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

/// Places a scene write must refuse, each with the message it gives, set up in a folder: a folder,
/// a pipe, names under a missing folder and under a plain file, a dangling link, a name one byte
/// too long, and procfs and sysfs, which create no files even for the superuser.
class RefusedWritePlaces {
  public:
    struct Place {
        std::string path;
        const char* message;
    };

    /// `tag` names the files tried in /proc and /sys.
    RefusedWritePlaces(const TemporaryFolder& folder, const std::string& tag);

    const std::vector<Place>& places() const { return places_; }

    /// Checks (with EXPECT) that every place is as it was before the writes.
    void ExpectLeftAsTheyWere() const;

  private:
    const TemporaryFolder& folder_;
    std::vector<Place> places_;
};

/// Whole-file helpers for fixtures.
std::vector<unsigned char> Bytes(const std::string& text);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadBytes(const std::string& path);

}  // namespace kelvarin::testing
