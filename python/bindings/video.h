// A movie recorded over several calls of step and run.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "drawing.h"
#include "recorders.h"
#include "render/picture_settings.h"

namespace kelvarin::bindings {

namespace py = pybind11;

class PyVideo : public PyRecorder {
  public:
    /// Checks the size, the view, the frame rate and the file's kind now, not at a frame.
    PyVideo(py::handle path, py::handle every, py::handle width, py::handle height, py::handle view,
            int framesPerSecond, bool lossless);
    ~PyVideo() override;

    /// Finishes the movie; a failure raises OSError naming the file (which is then removed).
    void CloseForPython();

    long long Frames() const { return frames_; }

  protected:
    void Write(long long step, Extended time, const Scene& scene) override;
    void Finish() override;

  private:
    const DrawingApi* drawing_;
    int width_ = 0;
    int height_ = 0;
    render::ViewAngles angles_;
    bool lossless_;
    int rate_;
    std::unique_ptr<MovieSink> recording_;
    long long frames_ = 0;
};

}  // namespace kelvarin::bindings
