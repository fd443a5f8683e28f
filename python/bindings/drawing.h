// What kelvarin._render gives kelvarin._core: pictures and movies. They need Qt's drawing and
// FFmpeg's encoders, some 150 shared libraries that took `import kelvarin` most of its time, so
// they live in a module of their own that the first picture or movie loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "render/picture_settings.h"

namespace kelvarin::bindings {

/// A failure in kelvarin._render, carried across as data: each module has its own copy of the
/// core's exception types, which the other's catch would not match.
struct DrawingError {
    enum class Kind { None, File, Other };
    Kind kind = Kind::None;
    std::string message;
    std::string file;  // for Kind::File
    int errorNumber = 0;
};

/// A movie being encoded, frame after frame.
class MovieSink {
  public:
    virtual ~MovieSink() = default;
    virtual DrawingError Record(const Scene& scene) = 0;
    /// Completes the file; a failure has removed it.
    virtual DrawingError Finish() = 0;
};

/// The drawing module's functions; the size and angles are checked beforehand.
struct DrawingApi {
    DrawingError (*ensureGui)();
    DrawingError (*renderRgb)(const Scene& scene, int width, int height,
                              const render::ViewAngles& angles, std::vector<unsigned char>& rgb);
    DrawingError (*renderPng)(const Scene& scene, int width, int height,
                              const render::ViewAngles& angles, std::string& png);
    DrawingError (*checkVideoType)(const std::string& path);
    DrawingError (*startMovie)(const std::string& path, int width, int height,
                               const render::ViewAngles& angles, int framesPerSecond, bool lossless,
                               std::unique_ptr<MovieSink>& movie);
};

/// The name of the capsule kelvarin._render keeps its DrawingApi in.
inline constexpr const char* DrawingApiCapsule = "kelvarin._render._api";

/// kelvarin._render's functions, the module imported on the first call (with the interpreter
/// lock held). Raises ImportError through pybind11 when it cannot be loaded.
const DrawingApi& Drawing();

/// Throws the core's exception the error stands for (FileErrorIn, KelvarinError); nothing for
/// none.
void ThrowDrawingError(const DrawingError& error);

}  // namespace kelvarin::bindings
