#include "render/video_recording.h"

namespace kelvarin::render {

VideoRecording::VideoRecording(const std::string& path, long long every,
                               const RenderOptions& picture, const ViewAngles& angles,
                               int framesPerSecond, bool lossless)
    : writer_(path, {picture.size.width(), picture.size.height(), framesPerSecond, lossless}),
      every_(every),
      picture_(picture),
      view_(StartView(picture.size, angles)) {}

void VideoRecording::Record(long long step, const Scene& scene) {
    if (step % every_ != 0) {
        return;
    }
    // Every frame is drawn into the same picture and bytes: fresh memory for each would cost
    // more than the drawing itself.
    RenderInto(image_, scene, view_, picture_);
    CopyRgbBytes(image_, rgb_);
    writer_.AddFrame(reinterpret_cast<const std::uint8_t*>(rgb_.constData()), image_.width() * 3);
}

void VideoRecording::Finish() {
    writer_.Finish();
}

}  // namespace kelvarin::render
