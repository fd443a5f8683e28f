#pragma once

#include <string>
#include <vector>

#include "engine/extended.h"
#include "engine/scene.h"

namespace kelvarin::storage {

/// Name of the n-th file (n ≥ 1) of a trajectory: the base name itself for n = 1, else "-n"
/// put before the extension of the file name: "run.xyz", "run-2.xyz", "run-3.xyz"; a name
/// without an extension gets it at the end: "run", "run-2".
std::string TrajectoryFileName(const std::string& basePath, int n);

/// The columns of every frame of a trajectory.
inline constexpr const char* XyzProperties =
    "Properties=species:S:1:pos:R:3:vel:R:3:momenta:R:3:group:I:1:slot:I:1";

/// Records a run as an extended XYZ trajectory, as OVITO, VMD and ASE read it. Each frame is the
/// number of present taons, the line
///   Properties=species:S:1:pos:R:3:vel:R:3:momenta:R:3:group:I:1:slot:I:1 Step=<s> Time=<t>
/// and one line per present taon in slot order: the species X (an element symbol for every
/// reader, standing for no element, of mass 1), X Y Z, V U W as vel and again as momenta, with
/// 21 significant digits, so every extended value reads back exactly, the taon's group (1, 2
/// or 3) and its slot (1 to 100), which fixes the order the law sums in, so a scene rebuilt
/// from a frame steps as the recorded one did. The time is the shortest text that reads back
/// as exactly its value (FormatExact). Numbers always use '.' whatever the locale.
///
/// Every frame of one file lists the same taons. A frame whose present taons differ from those
/// of the frames before starts the next file (TrajectoryFileName), so no file mixes taon sets.
/// Each file is created anew, replacing a file of that name. Each frame reaches the file whole
/// before WriteFrame returns; a frame that fails to write is cut off again, so the frames
/// before it stay readable.
class XyzTrajectoryWriter {
  public:
    /// Creates the first file, the base name itself. Throws FileError.
    explicit XyzTrajectoryWriter(std::string basePath);
    ~XyzTrajectoryWriter();
    XyzTrajectoryWriter(const XyzTrajectoryWriter&) = delete;
    XyzTrajectoryWriter& operator=(const XyzTrajectoryWriter&) = delete;

    /// Appends one frame of the current positions and velocities at the given step and time,
    /// in a new file when the present taons changed. Throws FileError; after a failure the
    /// writer stays usable and its files keep the frames written before.
    void WriteFrame(const Scene& state, long long step, Extended time);

    /// The files created so far, in order; the last one takes the next frame.
    const std::vector<std::string>& Files() const { return files_; }

  private:
    void OpenFile(const std::string& path);

    std::string basePath_;
    std::vector<std::string> files_;
    int fd_ = -1;
    long long bytesWritten_ = 0;
    long long framesInFile_ = 0;
    std::vector<int> slotsInFile_;
};

}  // namespace kelvarin::storage
