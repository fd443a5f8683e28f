#pragma once

// A movie of a run: the view's picture of every K-th step, as the renderer draws it, encoded
// frame by frame. The runner and the Python module share it.

#include <memory>
#include <string>

#include "engine/scene.h"
#include "render/render.h"
#include "video/video_writer.h"

namespace kelvarin::render {

class VideoRecording {
  public:
    /// Creates the movie file (see video::VideoWriter); `every` steps make a frame. Throws
    /// FileErrorIn.
    VideoRecording(const std::string& path, long long every, const RenderOptions& picture,
                   const ViewAngles& angles, int framesPerSecond, bool lossless);

    /// Adds the state after `step` steps as a frame when the step is due. Throws FileErrorIn;
    /// the movie is then removed.
    void Record(long long step, const Scene& scene);

    /// Completes the file. Throws FileErrorIn; the movie is then removed.
    void Finish();

    long long frames() const { return writer_.frames(); }
    const std::string& path() const { return writer_.path(); }

  private:
    video::VideoWriter writer_;
    long long every_;
    RenderOptions picture_;
    view::ViewState view_;
    QImage image_;
    QByteArray rgb_;
};

}  // namespace kelvarin::render
