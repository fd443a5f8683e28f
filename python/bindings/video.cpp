// A movie recorded over several calls of step and run.
#include "video.h"

#include "engine/errors.h"
#include "pictures.h"
#include "python_errors.h"

namespace kelvarin::bindings {

PyVideo::PyVideo(py::handle path, py::handle every, py::handle width, py::handle height,
                 py::handle view, int framesPerSecond, bool lossless)
    : PyRecorder(path, every, "the video"),
      drawing_(&Drawing()),
      lossless_(lossless),
      rate_(framesPerSecond) {
    const PictureRequest request = PictureRequestOf(width, height, view);
    angles_ = request.angles;
    if (framesPerSecond < 1) {
        throw py::value_error("fps must be 1 or more (got " + std::to_string(framesPerSecond) +
                              ")");
    }
    width_ = request.width;
    height_ = request.height;
    // The file's kind is known by its name: an unknown one is refused now, not at a frame.
    if (const DrawingError error = drawing_->checkVideoType(path_);
        error.kind != DrawingError::Kind::None) {
        throw py::value_error(path_ + ": " + error.message);
    }
    // Fonts need a QGuiApplication; made here, in the caller's thread, not in a step.
    ThrowDrawingError(drawing_->ensureGui());
}

PyVideo::~PyVideo() {
    try {
        Finish();
    } catch (const KelvarinError&) {
        // The movie could not be completed; the writer has removed it.
    }
}

void PyVideo::CloseForPython() {
    try {
        Close();
    } catch (const FileErrorIn& error) {
        RaiseFileError(error, error.file());
    }
}

// Runs without the interpreter lock: the drawing module was loaded by the constructor.
void PyVideo::Write(long long, Extended, const Scene& scene) {
    if (!recording_) {
        ThrowDrawingError(
            drawing_->startMovie(path_, width_, height_, angles_, rate_, lossless_, recording_));
    }
    ThrowDrawingError(recording_->Record(scene));
    ++frames_;
}

void PyVideo::Finish() {
    // Finished or given up, the movie is done with: a failure has removed its file.
    if (recording_) {
        const std::unique_ptr<MovieSink> done = std::move(recording_);
        ThrowDrawingError(done->Finish());
    }
}

}  // namespace kelvarin::bindings
