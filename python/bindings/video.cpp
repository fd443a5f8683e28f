// A movie recorded over several calls of step and run.
#include "video.h"

#include "engine/errors.h"
#include "pictures.h"
#include "python_errors.h"
#include "video/video_writer.h"

namespace kelvarin::bindings {

PyVideo::PyVideo(py::handle path, py::handle every, py::handle width, py::handle height,
                 py::handle view, int framesPerSecond, bool lossless)
    : PyRecorder(path, every, "the video"), lossless_(lossless), rate_(framesPerSecond) {
    const PictureRequest request = PictureRequestOf(width, height, view);
    angles_ = request.angles;
    if (framesPerSecond < 1) {
        throw py::value_error("fps must be 1 or more (got " + std::to_string(framesPerSecond) +
                              ")");
    }
    picture_.size = request.size;
    // The file's kind is known by its name: an unknown one is refused now, not at a frame.
    try {
        video::CheckVideoType(path_);
    } catch (const FileErrorIn& error) {
        throw py::value_error(path_ + ": " + error.what());
    }
    // Fonts need a QGuiApplication; made here, in the caller's thread, not in a step.
    render::EnsureGuiApplication();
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

void PyVideo::Write(long long, Extended, const Scene& scene) {
    if (!recording_) {
        recording_ =
            std::make_unique<render::VideoRecording>(path_, 1, picture_, angles_, rate_, lossless_);
    }
    recording_->Record(0, scene);
    ++frames_;
}

void PyVideo::Finish() {
    // Finished or given up, the movie is done with: a failure has removed its file.
    if (recording_) {
        const std::unique_ptr<render::VideoRecording> done = std::move(recording_);
        done->Finish();
    }
}

}  // namespace kelvarin::bindings
