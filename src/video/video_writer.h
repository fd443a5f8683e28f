#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelvarin::video {

/// What a movie is made of besides its frames.
struct VideoOptions {
    int width = 0;
    int height = 0;
    int framesPerSecond = 30;
    /// Every frame kept exactly (RGB, no loss) instead of the usual 4:2:0 colour at a quality
    /// that makes small files; players that know only 4:2:0 may not show such a file.
    bool lossless = false;
};

/// The extensions a movie may have, for messages: ".mp4 (H.264) or .webm (VP9)".
std::string SupportedVideoTypes();

/// Throws FileErrorIn unless the name ends in an extension a movie may have. Makes nothing.
void CheckVideoType(const std::string& path);

/// Writes a movie frame by frame, at a constant frame rate: MP4 with H.264 for a name ending
/// in .mp4, WebM with VP9 for .webm. Sizes of any parity: where 4:2:0 colour needs an even
/// size, the last column or row is repeated once, so the picture keeps every pixel.
///
/// The file is complete once Finish returns. A writer that fails (a full disk, an encoder
/// error) or is destroyed unfinished removes its file, so no broken movie is left behind.
/// Errors are FileErrorIn naming the file.
class VideoWriter {
  public:
    /// Creates the file. Throws FileErrorIn for an unknown extension, a size below 1 or above
    /// 16384, a frame rate below 1, or a file that cannot be made.
    VideoWriter(const std::string& path, const VideoOptions& options);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    /// Adds one frame of width × height RGB pixels, 3 bytes each, rows `stride` bytes apart.
    void AddFrame(const std::uint8_t* rgb, int stride);

    /// Flushes the encoder and writes the file's index. Nothing may be added after it.
    void Finish();

    long long frames() const;
    const std::string& path() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelvarin::video
