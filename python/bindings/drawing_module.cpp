// kelvarin._render: the pictures and movies of kelvarin._core, on Qt's drawing and FFmpeg's
// encoders, loaded by the first picture or movie (see drawing.h).
#include <pybind11/pybind11.h>

#include <QByteArray>
#include <QImage>
#include <exception>

#include "drawing.h"
#include "engine/errors.h"
#include "render/render.h"
#include "render/video_recording.h"
#include "video/video_writer.h"

namespace kelvarin::bindings {

namespace {

// Runs the drawing; the core's exceptions come back as data.
template <typename Work>
DrawingError Guarded(Work work) {
    // Handlers are tried in order, so the file error stands first, where its path and error number
    // are still kept; the later ones keep the message alone.
    try {
        work();
        // An empty initializer leaves the kind at None, which the core reads as success.
        return {};
    } catch (const FileErrorIn& error) {
        return {DrawingError::Kind::File, error.what(), error.file(), error.errorNumber()};
    } catch (const KelvarinError& error) {
        return {DrawingError::Kind::Other, error.what(), {}, 0};
    } catch (const std::exception& error) {
        return {DrawingError::Kind::Other, error.what(), {}, 0};
    }
}

// The view and the options are built from the same size and must agree. Nothing is kept between
// calls, so a picture depends only on the arguments.
QImage Picture(const Scene& scene, int width, int height, const render::ViewAngles& angles) {
    const QSize size(width, height);
    view::ViewState view = render::StartView(size, angles);
    render::RenderOptions options;
    options.size = size;
    return render::Render(scene, view, options);
}

// Wraps a recording behind MovieSink, so the core encodes through virtual calls and needs neither
// Qt nor the encoder linked in. Its constructor may throw, and is therefore run inside Guarded by
// startMovie.
class VideoSink : public MovieSink {
  public:
    VideoSink(const std::string& path, int width, int height, const render::ViewAngles& angles,
              int framesPerSecond, bool lossless)
        : recording_(path, 1, render::RenderOptions{{width, height}}, angles, framesPerSecond,
                     lossless) {}
    DrawingError Record(const Scene& scene) override {
        // The first argument is the same 0 for each scene, so it tells the recording nothing about
        // the step; choosing which scenes to pass is the caller's part.
        return Guarded([&] { recording_.Record(0, scene); });
    }
    DrawingError Finish() override {
        return Guarded([&] { recording_.Finish(); });
    }

  private:
    render::VideoRecording recording_;
};

// The initializers must keep the order in which DrawingApi declares its members. The outer lambdas
// capture nothing, as only such lambdas convert to function pointers; the inner ones may capture
// by reference because Guarded runs them before it returns.
const DrawingApi Api = {
    .ensureGui = [] { return Guarded([] { render::EnsureGuiApplication(); }); },
    .renderRgb =
        [](const Scene& scene, int width, int height, const render::ViewAngles& angles,
           std::vector<unsigned char>& rgb) {
            return Guarded([&] {
                // The array is held in a local because both pointers given to assign point into
                // it. If drawing throws, rgb is left as it was.
                const QByteArray bytes = render::RgbBytes(Picture(scene, width, height, angles));
                rgb.assign(bytes.constData(), bytes.constData() + bytes.size());
            });
        },
    .renderPng =
        [](const Scene& scene, int width, int height, const render::ViewAngles& angles,
           std::string& png) {
            return Guarded([&] {
                // The length is passed because PNG data holds zero bytes: read as a C string it
                // would end after the 8-byte signature, at the first zero of the next chunk's
                // length.
                const QByteArray bytes = render::EncodePng(Picture(scene, width, height, angles));
                png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            });
        },
    .checkVideoType =
        [](const std::string& path) { return Guarded([&] { video::CheckVideoType(path); }); },
    .startMovie =
        [](const std::string& path, int width, int height, const render::ViewAngles& angles,
           int framesPerSecond, bool lossless, std::unique_ptr<MovieSink>& movie) {
            return Guarded([&] {
                // If the constructor throws, the assignment does not happen and movie keeps its
                // former value.
                movie = std::make_unique<VideoSink>(path, width, height, angles, framesPerSecond,
                                                    lossless);
            });
        },
};

}  // namespace

}  // namespace kelvarin::bindings

PYBIND11_MODULE(_render, m) {
    m.doc() = "Kelvarin's pictures and movies, loaded by the first of them";
    // The capsule stores both pointers without copying or owning them. That works because the
    // table and the name have static storage, and no destructor is needed.
    m.attr("_api") =
        pybind11::capsule(&kelvarin::bindings::Api, kelvarin::bindings::DrawingApiCapsule);
}
