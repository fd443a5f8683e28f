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
    const QImage image = Render(scene, view_, picture_);
    const QByteArray rgb = RgbBytes(image);
    writer_.AddFrame(reinterpret_cast<const std::uint8_t*>(rgb.constData()), image.width() * 3);
}

void VideoRecording::Finish() {
    writer_.Finish();
}

}  // namespace kelvarin::render
