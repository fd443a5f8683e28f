#include "render/video_recording.h"

namespace kelvarin::render {

VideoRecording::VideoRecording(const std::string& path, long long every,
                               const RenderOptions& picture, const ViewAngles& angles,
                               int framesPerSecond, bool lossless)
    : writer_(path, {picture.size.width(), picture.size.height(), framesPerSecond, lossless}),
      every_(every),
      picture_(picture),
      view_(StartView(picture.size, angles)) {
    encoder_ = std::thread([this] { Encode(); });
}

VideoRecording::~VideoRecording() {
    // The frames still waiting would only be thrown away with the file the writer removes.
    StopEncoding();
}

void VideoRecording::Record(long long step, const Scene& scene) {
    if (step % every_ == 0) {
        Draw(scene, view_, picture_);
    }
}

void VideoRecording::RecordFrame(const Scene& scene, view::ViewState view, RenderOptions picture) {
    picture.size = picture_.size;
    Draw(scene, view, picture);
}

void VideoRecording::Draw(const Scene& scene, view::ViewState& view, const RenderOptions& picture) {
    if (!encoder_.joinable()) {
        // Finished or failed: the writer refuses the frame with its reason.
        RenderInto(drawn_[0], scene, view, picture);
        CopyRgbBytes(drawn_[0], rgb_);
        writer_.AddFrame(reinterpret_cast<const std::uint8_t*>(rgb_.constData()),
                         drawn_[0].width() * 3);
        ++frames_;
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ < Slots || failure_; });
    if (failure_) {
        ThrowFailure(lock);
    }
    const int slot = (first_ + waiting_) % Slots;
    lock.unlock();
    // The encoder reads only the slots it was handed: this one is the caller's to draw into.
    RenderInto(drawn_[slot], scene, view, picture);
    lock.lock();
    ++waiting_;
    ++frames_;
    changed_.notify_all();
}

void VideoRecording::Finish() {
    if (encoder_.joinable()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_ == 0 || failure_; });
        if (failure_) {
            ThrowFailure(lock);
        }
        lock.unlock();
        StopEncoding();
    }
    writer_.Finish();
}

void VideoRecording::Encode() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ > 0 || stopping_; });
        if (stopping_) {
            return;
        }
        const QImage& image = drawn_[first_];
        lock.unlock();
        try {
            CopyRgbBytes(image, rgb_);
            writer_.AddFrame(reinterpret_cast<const std::uint8_t*>(rgb_.constData()),
                             image.width() * 3);
        } catch (...) {
            // The writer has removed the file; the caller hears of it at its next call.
            lock.lock();
            failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        lock.lock();
        first_ = (first_ + 1) % Slots;
        --waiting_;
        changed_.notify_all();
    }
}

void VideoRecording::StopEncoding() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (encoder_.joinable()) {
        encoder_.join();
    }
}

void VideoRecording::ThrowFailure(std::unique_lock<std::mutex>& lock) {
    const std::exception_ptr failure = failure_;
    failure_ = nullptr;
    lock.unlock();
    // The encoder has ended; later calls meet the failed writer itself.
    encoder_.join();
    std::rethrow_exception(failure);
}

}  // namespace kelvarin::render
