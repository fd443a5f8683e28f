#pragma once

// A movie of a run: the view's picture of every K-th step, as the renderer draws it, encoded
// frame by frame. The runner and the Python module share it.

#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/scene.h"
#include "render/render.h"
#include "video/video_writer.h"

namespace kelvarin::render {

/// Frames are drawn on the caller's thread (text needs it) and encoded on a thread of the
/// recording's own, while the run goes on: a step leaves part of the processor idle while its
/// workers wait for each other. At most a few drawn frames wait for the encoder; Record waits
/// when they are all taken.
class VideoRecording {
  public:
    /// Creates the movie file (see video::VideoWriter); `every` steps make a frame. Throws
    /// FileErrorIn.
    VideoRecording(const std::string& path, long long every, const RenderOptions& picture,
                   const ViewAngles& angles, int framesPerSecond, bool lossless);
    /// An unfinished movie is given up: the frames still waiting are dropped, the file removed.
    ~VideoRecording();
    VideoRecording(const VideoRecording&) = delete;
    VideoRecording& operator=(const VideoRecording&) = delete;

    /// Adds the state after `step` steps as a frame when the step is due. Throws FileErrorIn,
    /// also for an earlier frame that failed to encode; the movie is then removed.
    void Record(long long step, const Scene& scene);

    /// Adds the scene as a frame now, drawn with this view and these options (at the movie's
    /// size): for a window whose view turns while it records. Throws as Record.
    void RecordFrame(const Scene& scene, view::ViewState view, RenderOptions picture);

    /// Encodes the frames still waiting and completes the file. Throws FileErrorIn; the movie
    /// is then removed.
    void Finish();

    /// The frames recorded so far, encoded or waiting to be.
    long long frames() const { return frames_; }
    const std::string& path() const { return writer_.path(); }

  private:
    static constexpr int Slots = 3;

    void Draw(const Scene& scene, view::ViewState& view, const RenderOptions& picture);
    void Encode();
    void StopEncoding();
    void ThrowFailure(std::unique_lock<std::mutex>& lock);

    video::VideoWriter writer_;
    long long every_;
    RenderOptions picture_;
    view::ViewState view_;
    long long frames_ = 0;

    // Every frame is drawn into one of the same few pictures, and copied into the same bytes:
    // fresh memory for each would cost more than the drawing itself. The slots from `first_`
    // on, `waiting_` of them round the ring, are the encoder's; the others the caller's.
    std::array<QImage, Slots> drawn_;
    QByteArray rgb_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int first_ = 0;
    int waiting_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;  // an encoding error not yet thrown to the caller
    std::thread encoder_;         // none once stopped: the caller then encodes itself
};

}  // namespace kelvarin::render
