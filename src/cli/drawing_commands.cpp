// kelvarin-cli-draw's part of the commands that draw: the picture of `render` and the movie of
// `run --video`.

#include "drawing_commands.h"

#include <memory>

#include "engine/errors.h"
#include "history_commands.h"
#include "render/render.h"
#include "render/video_recording.h"
#include "run_command.h"
#include "runner_files.h"
#include "storage/file_io.h"
#include "storage/output_check.h"
#include "storage/scene_record.h"

namespace kelvarin::cli {

namespace {

// Fits render::VideoRecording to the RunMovie interface, so that Run and Replay can record a movie
// through a MovieStarter without naming any drawing type.
class VideoMovie : public RunMovie {
  public:
    VideoMovie(const std::string& path, long long every, const PictureOptions& picture,
               int framesPerSecond, bool lossless)
        : recording_(path, every, render::RenderOptions{{picture.width, picture.height}},
                     picture.view, framesPerSecond, lossless) {}
    void Record(long long step, const Scene& scene) override { recording_.Record(step, scene); }
    void Finish() override { recording_.Finish(); }

  private:
    render::VideoRecording recording_;
};

// Reads the scene, draws it and encodes the PNG in memory before WriteFileAtomically is called, so
// a scene that cannot be read or drawn fails before the output is written.
int Picture(const PictureOptions& options) {
    // The picture must not take the place of the scene it shows.
    try {
        storage::CheckOutputs({{"the scene file being drawn", options.input}},
                              {{"--png", options.png, false}});
    } catch (const FileErrorIn& error) {
        // The message names the file the error carries, not simply options.png.
        throw FileError(CannotWrite(error.file(), error.what()));
    }
    Scene state;
    storage::UnpackSceneRecord(ReadScene(options.input), state);

    const QSize size(options.width, options.height);
    view::ViewState view = render::StartView(size, options.view);
    render::RenderOptions picture;
    picture.size = size;
    const QByteArray png = render::EncodePng(render::Render(state, view, picture));
    try {
        storage::WriteFileAtomically(options.png, png.constData(),
                                     static_cast<std::size_t>(png.size()));
    } catch (const FileError& error) {
        throw FileError(CannotWrite(options.png, error.what()));
    }
    return 0;
}

}  // namespace

// The argument vector goes unused because this program carries out the command itself. The command
// must be one for which DrawsPictures holds: after render and replay are ruled out, std::get
// throws std::bad_variant_access for anything but RunOptions.
int RunDrawingCommand(char**, const Command& command) {
    if (const auto* picture = std::get_if<PictureOptions>(&command)) {
        return Picture(*picture);
    }
    // Nothing is opened here. The movie is created when Run or Replay calls the starter, which
    // lets them finish their own checks first.
    const MovieStarter startMovie = [](const std::string& path, long long every,
                                       const PictureOptions& picture, int framesPerSecond,
                                       bool lossless) -> std::unique_ptr<RunMovie> {
        return std::make_unique<VideoMovie>(path, every, picture, framesPerSecond, lossless);
    };
    if (const auto* replay = std::get_if<ReplayOptions>(&command)) {
        return Replay(*replay, startMovie);
    }
    return Run(std::get<RunOptions>(command), startMovie);
}

}  // namespace kelvarin::cli
