#pragma once

// Reads a movie back with FFmpeg's own decoders, for the tests of the programs that write them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace kelvarin::video {

struct Decoded {
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVChromaLocation chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
    std::string codec;
    // Rows follow each other without padding, so pixel (x, y) starts at byte (y × width + x) × 3.
    std::vector<std::vector<std::uint8_t>> frames;  // RGB, width × height
};

// Reads a movie back with FFmpeg's own decoders, every frame as RGB.
inline Decoded Decode(const std::string& path) {
    Decoded out;
    AVFormatContext* format = nullptr;
    // A file that does not open or decode gives no frames, which every caller checks.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        return out;
    }
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams < 1) {
        avformat_close_input(&format);
        return out;
    }
    const AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    out.codec = codec->name;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    if (avcodec_open2(decoder, codec, nullptr) != 0) {
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        return out;
    }
    out.colorspace = stream->codecpar->color_space;
    out.range = stream->codecpar->color_range;
    out.chromaLocation = stream->codecpar->chroma_location;
    out.width = decoder->width;
    out.height = decoder->height;
    out.framesPerSecond = av_q2d(stream->avg_frame_rate);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* converter = nullptr;
    const auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            converter = sws_getCachedContext(
                converter, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                frame->width, frame->height, AV_PIX_FMT_RGB24,
                SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
            // The colours as the file says they were made, as a player turns them back; an
            // untagged file gets swscale's own (BT.601, limited range).
            if (frame->colorspace != AVCOL_SPC_UNSPECIFIED && frame->colorspace != AVCOL_SPC_RGB) {
                sws_setColorspaceDetails(converter, sws_getCoefficients(frame->colorspace),
                                         frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                         sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                         1 << 16);
            }
            std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height *
                                          3);
            std::uint8_t* planes[1] = {rgb.data()};
            const int strides[1] = {frame->width * 3};
            sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
            out.frames.push_back(std::move(rgb));
        }
    };
    while (av_read_frame(format, packet) == 0) {
        avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        take();
    }
    avcodec_send_packet(decoder, nullptr);
    take();
    sws_freeContext(converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return out;
}

}  // namespace kelvarin::video
