#include "video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/errors.h"
#include "storage/file_io.h"

namespace kelvarin::video {

namespace {

constexpr int LargestSide = 16384;

// What a file's extension asks for, and how each kind is encoded.
//
// The usual kinds are 4:2:0 colour, the one every browser, slide program and phone plays. It
// keeps one colour for each 2 x 2 square of pixels, which would blend a taon's 2 x 2 block with
// the black around it wherever the block straddles squares: those movies are made at twice the
// picture's size, each of its pixels a square of its own. The lossless kinds keep the
// picture's pixels exactly, in RGB (4:4:4), which fewer players know.
struct Kind {
    const char* container;
    const char* codec;
    AVPixelFormat pixels;
    // Pixels of the movie per pixel of the picture, across and down.
    int scale;
    // Options of the encoder: a small file of good quality, encoded about as fast as a run
    // makes frames, or every pixel kept.
    std::vector<std::pair<const char*, const char*>> options;
};

Kind KindOf(const std::string& extension, bool lossless) {
    if (extension == ".mp4") {
        if (lossless) {
            return {"mp4", "libx264rgb", AV_PIX_FMT_RGB24, 1, {{"qp", "0"}, {"preset", "fast"}}};
        }
        // x264's quickest preset: a run's frames are mostly black, and the slower presets'
        // smaller files cost the run 2.5 times the time. Small bright blocks on black need
        // more than the usual quality to keep their colours within a few levels: the colour
        // planes get the finest quantizer H.264 allows beside the brightness (offset -12), and
        // small coefficients are rounded rather than dropped (dead zones 6 instead of 11 and
        // 21). One encoder thread: the recording's own, beside the engine's.
        return {"mp4",
                "libx264",
                AV_PIX_FMT_YUV420P,
                2,
                {{"crf", "12"},
                 {"preset", "ultrafast"},
                 {"threads", "1"},
                 {"x264-params", "chroma-qp-offset=-12:deadzone-inter=6:deadzone-intra=6"}}};
    }
    if (extension == ".webm") {
        if (lossless) {
            return {"webm",
                    "libvpx-vp9",
                    AV_PIX_FMT_GBRP,
                    1,
                    {{"lossless", "1"}, {"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}}};
        }
        // VP9's loop filter blurs small blocks at every lossy quality (a taon lost up to 30
        // levels even at crf 15), but its lossless mode on 4:2:0 is part of the profile every
        // player knows, and on frames that are mostly black it makes files as small as crf 30
        // did, at the realtime setting in half the time.
        return {"webm",
                "libvpx-vp9",
                AV_PIX_FMT_YUV420P,
                2,
                {{"lossless", "1"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}}};
    }
    return {nullptr, nullptr, AV_PIX_FMT_NONE, 1, {}};
}

// "Run.MP4" gives ".mp4"; a name without an extension gives an empty string, which KindOf does not
// know.
std::string LowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string AvMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

std::string SupportedVideoTypes() {
    return ".mp4 (H.264) or .webm (VP9)";
}

// Looks at the name alone and touches no file. Both values of `lossless` know the same extensions,
// so false serves for either.
void CheckVideoType(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (KindOf(extension, false).container == nullptr) {
        throw FileErrorIn(path,
                          "unknown video type '" + extension + "': use " + SupportedVideoTypes());
    }
}

struct VideoWriter::State {
    std::string path;
    VideoOptions options;
    int encodedWidth = 0;
    int encodedHeight = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;
    std::vector<std::uint8_t> scaled;  // the frame at the encoded size, RGB, when that is larger
    // Also the time stamp of the next frame.
    long long frames = 0;
    bool fileOpen = false;
    bool finished = false;

    ~State() { Release(); }

    // May run more than once, as it does when ~State follows Fail: each pointer is null after its
    // release. The stream belongs to `format` and goes with it, and the file is closed first
    // because its handle is stored there.
    void Release() {
        sws_freeContext(converter);
        converter = nullptr;
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (format != nullptr) {
            if (fileOpen) {
                avio_closep(&format->pb);
                fileOpen = false;
            }
            avformat_free_context(format);
            format = nullptr;
        }
    }

    // Gives up: the half-made file goes, the error names it.
    [[noreturn]] void Fail(const std::string& message, int errorNumber = 0) {
        // Leaves `format` null, which makes later calls of AddFrame and Finish throw.
        Release();
        ::unlink(path.c_str());
        throw FileErrorIn(path, message, errorNumber);
    }

    // A libav error: a system error in the program's words ("Disk full"), else the encoder's.
    [[noreturn]] void FailWith(int code, const char* doing) {
        // FFmpeg passes system errors as negated errno values, so -28 gives 28 here. Its own codes
        // are built from four characters and are far above 4096 once negated, so they get the
        // encoder's text instead.
        if (code < 0 && AVUNERROR(code) > 0 && AVUNERROR(code) < 4096) {
            Fail(storage::FileErrorMessage(AVUNERROR(code)),
                 storage::FileErrorKind(AVUNERROR(code)));
        }
        Fail(std::string(doing) + ": " + AvMessage(code));
    }

    // Sends one frame (or the end, nullptr) and writes every packet the encoder has ready.
    void Encode(AVFrame* input) {
        // The loop below empties the encoder after each send, so it has room for the next frame.
        int result = avcodec_send_frame(encoder, input);
        if (result < 0) {
            FailWith(result, "video encoder error");
        }
        while ((result = avcodec_receive_packet(encoder, packet)) == 0) {
            // The encoder counts in frames, while the container may have chosen another unit when
            // the header was written: at 25 frames per second, time 1 becomes 40 in a stream
            // counted in milliseconds.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same one serves the
            // next round.
            result = av_interleaved_write_frame(format, packet);
            if (result < 0) {
                FailWith(result, "cannot write the video");
            }
        }
        // EAGAIN means the encoder wants more input, which is normal while it holds frames back;
        // EOF means it is drained after the end was sent. Anything else is a real failure.
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            FailWith(result, "video encoder error");
        }
    }
};

VideoWriter::VideoWriter(const std::string& path, const VideoOptions& options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.options = options;
    const std::string extension = LowerExtension(path);
    const Kind kind = KindOf(extension, options.lossless);
    if (kind.container == nullptr) {
        throw FileErrorIn(path,
                          "unknown video type '" + extension + "': use " + SupportedVideoTypes());
    }
    if (options.width < 1 || options.height < 1 || options.width > LargestSide ||
        options.height > LargestSide) {
        throw FileErrorIn(path, "a video is 1 to " + std::to_string(LargestSide) +
                                    " pixels wide and high, not " + std::to_string(options.width) +
                                    " x " + std::to_string(options.height));
    }
    if (options.framesPerSecond < 1) {
        throw FileErrorIn(path, "a video has 1 frame per second or more, not " +
                                    std::to_string(options.framesPerSecond));
    }
    // 4:2:0 colour keeps one colour for each 2 x 2 square of pixels: at twice the picture's
    // size every such square is one pixel of the picture, so each pixel keeps its own colour,
    // whatever its place, and both sides are even.
    s.encodedWidth = options.width * kind.scale;
    s.encodedHeight = options.height * kind.scale;

    av_log_set_level(AV_LOG_ERROR);
    if (avformat_alloc_output_context2(&s.format, nullptr, kind.container, path.c_str()) < 0) {
        s.Fail("cannot make a " + std::string(kind.container) + " file");
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(kind.codec);
    if (codec == nullptr) {
        s.Fail(std::string("the encoder ") + kind.codec + " is missing from this FFmpeg");
    }
    s.stream = avformat_new_stream(s.format, nullptr);
    s.encoder = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.stream == nullptr || s.encoder == nullptr || s.frame == nullptr || s.packet == nullptr) {
        s.Fail("out of memory");
    }
    s.encoder->width = s.encodedWidth;
    s.encoder->height = s.encodedHeight;
    s.encoder->pix_fmt = kind.pixels;
    s.encoder->time_base = AVRational{1, options.framesPerSecond};
    s.encoder->framerate = AVRational{options.framesPerSecond, 1};
    s.encoder->gop_size = 2 * options.framesPerSecond;
    if (kind.pixels == AV_PIX_FMT_YUV420P) {
        // Said in the file, so that every player turns the colours back as they were made:
        // BT.709 in its usual limited range, each colour sample at the centre of its square.
        s.encoder->colorspace = AVCOL_SPC_BT709;
        s.encoder->color_range = AVCOL_RANGE_MPEG;
        s.encoder->color_primaries = AVCOL_PRI_BT709;
        s.encoder->color_trc = AVCOL_TRC_BT709;
        s.encoder->chroma_sample_location = AVCHROMA_LOC_CENTER;
    }
    // The same frames make the same file: no random identifiers, no date, no library version.
    s.format->flags |= AVFMT_FLAG_BITEXACT;
    // Every frame goes to the system as it is made, so a full disk is found at the frame it
    // strikes, not tens of kilobytes later.
    s.format->flush_packets = 1;
    s.encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        s.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* settings = nullptr;
    for (const auto& [key, value] : kind.options) {
        av_dict_set(&settings, key, value, 0);
    }
    int result = avcodec_open2(s.encoder, codec, &settings);
    av_dict_free(&settings);
    if (result < 0) {
        s.FailWith(result, "cannot start the video encoder");
    }
    if (avcodec_parameters_from_context(s.stream->codecpar, s.encoder) < 0) {
        s.Fail("cannot describe the video stream");
    }
    s.stream->time_base = s.encoder->time_base;
    s.stream->avg_frame_rate = s.encoder->framerate;

    result = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        // Nothing of ours is there to remove: the name may be someone else's file.
        const int number = AVUNERROR(result);
        s.Release();
        throw FileErrorIn(path, storage::FileErrorFor(number));
    }
    s.fileOpen = true;
    result = avformat_write_header(s.format, nullptr);
    if (result < 0) {
        s.FailWith(result, "cannot write the video");
    }

    s.frame->format = kind.pixels;
    s.frame->width = s.encodedWidth;
    s.frame->height = s.encodedHeight;
    if (av_frame_get_buffer(s.frame, 0) < 0) {
        s.Fail("out of memory");
    }
    if (kind.pixels != AV_PIX_FMT_RGB24) {
        // Point sampling: each colour sample is taken from its square, which is one pixel of
        // the picture, never blended with a neighbour's.
        s.converter = sws_getContext(s.encodedWidth, s.encodedHeight, AV_PIX_FMT_RGB24,
                                     s.encodedWidth, s.encodedHeight, kind.pixels,
                                     SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (s.converter == nullptr) {
            s.Fail("cannot convert the frames' colours");
        }
        if (kind.pixels == AV_PIX_FMT_YUV420P) {
            const int* rgb = sws_getCoefficients(SWS_CS_DEFAULT);
            const int* yuv = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(s.converter, rgb, 1, yuv, 0, 0, 1 << 16, 1 << 16);
        }
    }
    if (kind.scale > 1) {
        s.scaled.resize(static_cast<std::size_t>(s.encodedWidth) * 3 * s.encodedHeight);
    }
}

// A movie dropped before Finish leaves no partial file. After an error `format` is null and there
// is nothing left to do.
VideoWriter::~VideoWriter() {
    if (state_ && !state_->finished && state_->format != nullptr) {
        state_->Release();
        ::unlink(state_->path.c_str());
    }
}

void VideoWriter::AddFrame(const std::uint8_t* rgb, int stride) {
    State& s = *state_;
    if (s.finished || s.format == nullptr) {
        throw FileErrorIn(s.path, "the video is finished");
    }
    if (av_frame_make_writable(s.frame) < 0) {
        s.Fail("out of memory");
    }
    const std::uint8_t* picture = rgb;
    int pictureStride = stride;
    if (s.options.width != s.encodedWidth) {
        // Every pixel becomes a square of scale x scale.
        const int scale = s.encodedWidth / s.options.width;
        const std::size_t row = static_cast<std::size_t>(s.encodedWidth) * 3;
        for (int y = 0; y < s.options.height; ++y) {
            const std::uint8_t* from = rgb + static_cast<std::ptrdiff_t>(y) * stride;
            std::uint8_t* to = s.scaled.data() + static_cast<std::size_t>(y) * scale * row;
            for (int x = 0; x < s.options.width; ++x) {
                for (int copy = 0; copy < scale; ++copy) {
                    std::memcpy(to + (x * scale + copy) * 3, from + x * 3, 3);
                }
            }
            for (int copy = 1; copy < scale; ++copy) {
                std::memcpy(to + copy * row, to, row);
            }
        }
        picture = s.scaled.data();
        pictureStride = static_cast<int>(row);
    }
    if (s.converter == nullptr) {
        const std::size_t row = static_cast<std::size_t>(s.encodedWidth) * 3;
        for (int y = 0; y < s.encodedHeight; ++y) {
            std::memcpy(s.frame->data[0] + y * s.frame->linesize[0],
                        picture + static_cast<std::ptrdiff_t>(y) * pictureStride, row);
        }
    } else {
        const std::uint8_t* planes[1] = {picture};
        const int strides[1] = {pictureStride};
        sws_scale(s.converter, planes, strides, 0, s.encodedHeight, s.frame->data,
                  s.frame->linesize);
    }
    s.frame->pts = s.frames;
    s.Encode(s.frame);
    ++s.frames;
}

// A second call after success does nothing; a call after a failure throws, so a lost movie is not
// taken for a complete one.
void VideoWriter::Finish() {
    State& s = *state_;
    if (s.finished) {
        return;
    }
    if (s.format == nullptr) {
        throw FileErrorIn(s.path, "the video was given up after an error");
    }
    // Brings out the frames the encoder still holds; they must be in the file before the trailer
    // closes it off.
    s.Encode(nullptr);
    int result = av_write_trailer(s.format);
    if (result < 0) {
        s.FailWith(result, "cannot write the video");
    }
    // The last bytes reach the system here; a full disk may show only now.
    result = avio_closep(&s.format->pb);
    // Cleared even when closing failed, because the handle is gone either way and Release must not
    // close it again.
    s.fileOpen = false;
    if (result < 0) {
        s.FailWith(result, "cannot write the video");
    }
    // Tells the destructor to keep the file.
    s.finished = true;
    s.Release();
}

// Still valid after Finish or an error, since Release leaves the count and the path alone.
long long VideoWriter::frames() const {
    return state_->frames;
}

const std::string& VideoWriter::path() const {
    return state_->path;
}

}  // namespace kelvarin::video
