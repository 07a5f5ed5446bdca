/*
 * Reads a media file back through FFmpeg and reports what it holds, so that tests can compare it
 * with what was meant to be written. The first video and the first audio stream are described from
 * their headers, then their packets are decoded in file order and each frame is reduced to times,
 * luma, centre colours or samples. Both decoders are flushed at the end, and only requested
 * pictures are kept as images.
 */
#include "Mp4ReadBack.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>

namespace quorvane::test
{

namespace
{

// A missing timestamp becomes 0.0, so callers cannot tell it from a real zero.
double seconds(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0.0 : (double)value * av_q2d(base);
}

// Owns its codec context and frees it on every way out. It is handed on by pointer or reference,
// because a copy would free the same context twice.
struct Decoder
{
    AVCodecContext* context = nullptr;
    ~Decoder() { avcodec_free_context(&context); }

    bool open(const AVStream* stream)
    {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
        if (context == nullptr || avcodec_parameters_to_context(context, stream->codecpar) < 0)
            return false;
        // Has to be set before the codec opens: the decoder needs the unit of packet timestamps,
        // for instance to correct them when it skips samples at the start of a sound track.
        context->pkt_timebase = stream->time_base;
        return avcodec_open2(context, codec, nullptr) >= 0;
    }
};

// A decoded 4:2:0 picture as RGB, each chroma sample shared by its 2 × 2 pixels.
juce::Image toRgb(const AVFrame* frame)
{
    juce::Image image(juce::Image::ARGB, frame->width, frame->height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < frame->height; ++y)
    {
        const auto* luma = frame->data[0] + y * frame->linesize[0];
        const auto* cb = frame->data[1] + (y / 2) * frame->linesize[1];
        const auto* cr = frame->data[2] + (y / 2) * frame->linesize[2];
        for (int x = 0; x < frame->width; ++x)
            pixels.setPixelColour(x, y, yuvToRgb709(luma[x], cb[x / 2], cr[x / 2]));
    }
    return image;
}

void takeVideoFrame(const AVFrame* frame, const AVStream* stream, Mp4Contents::Video& video,
                    const std::vector<int>& keepPictures)
{
    // The count of frames taken so far is this frame's index in output order, so it must be read
    // before the push_back below.
    const int index = (int)video.frameTimes.size();
    if (frame->format == AV_PIX_FMT_YUV420P &&
        std::find(keepPictures.begin(), keepPictures.end(), index) != keepPictures.end())
        video.pictures[index] = toRgb(frame);
    video.frameTimes.push_back(seconds(frame->best_effort_timestamp, stream->time_base));
    double sum = 0.0;
    for (int y = 0; y < frame->height; y += 8)
        for (int x = 0; x < frame->width; x += 8)
            sum += frame->data[0][y * frame->linesize[0] + x];
    // Divides by the number of samples taken, rounding up because the grid includes row and column
    // 0: a height of 20 reads rows 0, 8 and 16, and (20 + 7) / 8 = 3.
    video.meanLuma.push_back(sum / (double)(((frame->height + 7) / 8) * ((frame->width + 7) / 8)));
    const int cx = frame->width / 2, cy = frame->height / 2;
    video.centre.push_back({frame->data[0][cy * frame->linesize[0] + cx],
                            frame->data[1][(cy / 2) * frame->linesize[1] + cx / 2],
                            frame->data[2][(cy / 2) * frame->linesize[2] + cx / 2]});
}

// Expects planar float samples, one plane per channel, as FFmpeg's own AAC decoder delivers them.
// Mono is copied to both sides, so left and right keep the same length. Only the first frame sets
// the start time.
void takeAudioFrame(const AVFrame* frame, const AVStream* stream, Mp4Contents::Audio& audio)
{
    if (audio.left.empty())
        audio.firstSampleTime = seconds(frame->best_effort_timestamp, stream->time_base);
    const auto* l = reinterpret_cast<const float*>(frame->extended_data[0]);
    const auto* r =
        reinterpret_cast<const float*>(frame->extended_data[frame->ch_layout.nb_channels > 1 ? 1 : 0]);
    audio.left.insert(audio.left.end(), l, l + frame->nb_samples);
    audio.right.insert(audio.right.end(), r, r + frame->nb_samples);
}

} // namespace

Mp4Contents readMp4(const juce::File& file, const std::vector<int>& keepPictures)
{
    Mp4Contents out;
    AVFormatContext* format = nullptr;
    // On failure FFmpeg frees the format context itself, so nothing is left to close here. After a
    // successful open each return has to close it.
    if (avformat_open_input(&format, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(format, nullptr) < 0)
    {
        avformat_close_input(&format);
        return out;
    }
    out.opened = true;
    out.streams = (int)format->nb_streams;
    out.containerSeconds = format->duration == AV_NOPTS_VALUE ? 0.0 : (double)format->duration / AV_TIME_BASE;

    int videoIndex = -1, audioIndex = -1;
    Decoder videoDecoder, audioDecoder;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const auto* stream = format->streams[i];
        const auto* par = stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0)
        {
            videoIndex = (int)i;
            auto& v = out.video;
            v.present = true;
            v.isH264 = par->codec_id == AV_CODEC_ID_H264;
            v.isYuv420p = par->format == AV_PIX_FMT_YUV420P;
            v.width = par->width;
            v.height = par->height;
            v.sarNum = par->sample_aspect_ratio.num;
            v.sarDen = par->sample_aspect_ratio.den;
            v.rateNum = stream->avg_frame_rate.num;
            v.rateDen = stream->avg_frame_rate.den;
            v.bt709Limited = par->color_space == AVCOL_SPC_BT709 && par->color_range == AVCOL_RANGE_MPEG;
            v.streamSeconds = seconds(stream->duration, stream->time_base);
            videoDecoder.open(stream);
        }
        else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0)
        {
            audioIndex = (int)i;
            auto& a = out.audio;
            a.present = true;
            a.isAacLc = par->codec_id == AV_CODEC_ID_AAC && par->profile == FF_PROFILE_AAC_LOW;
            a.sampleRate = par->sample_rate;
            a.channels = par->ch_layout.nb_channels;
            a.streamSeconds = seconds(stream->duration, stream->time_base);
            audioDecoder.open(stream);
        }
    }

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet can yield no frame or several, so this reads until the decoder asks for more
    // input or reports its end. Other errors are counted for the stream and stop the reading.
    auto receiveAll = [&](Decoder& decoder, int index)
    {
        for (;;)
        {
            const int r = avcodec_receive_frame(decoder.context, frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            if (r < 0)
            {
                (index == videoIndex ? out.video.decodeErrors : out.audio.decodeErrors)++;
                return;
            }
            if (index == videoIndex)
                takeVideoFrame(frame, format->streams[index], out.video, keepPictures);
            else
                takeAudioFrame(frame, format->streams[index], out.audio);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0)
    {
        Decoder* decoder = packet->stream_index == videoIndex   ? &videoDecoder
                           : packet->stream_index == audioIndex ? &audioDecoder
                                                                : nullptr;
        if (decoder != nullptr && decoder->context != nullptr)
        {
            if (packet->stream_index == videoIndex)
                ++out.video.packets;
            if (avcodec_send_packet(decoder->context, packet) < 0)
                (packet->stream_index == videoIndex ? out.video.decodeErrors : out.audio.decodeErrors)++;
            receiveAll(*decoder, packet->stream_index);
        }
        av_packet_unref(packet);
    }
    for (auto [decoder, index] : {std::pair{&videoDecoder, videoIndex}, std::pair{&audioDecoder, audioIndex}})
        if (decoder->context != nullptr)
        {
            // A null packet starts draining. Without it, frames the decoder still holds back for
            // reordering or delay would be missing from the result.
            avcodec_send_packet(decoder->context, nullptr);
            receiveAll(*decoder, index);
        }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

// Expands limited range BT.709 to full range RGB. Luma 16 gives 0 and 235 gives 219 * 255 / 219 =
// 255, with 128 as neutral chroma. Strong colours can overshoot, so each channel is clamped: y 235
// with v 240 puts red near 456, which becomes 255.
juce::Colour yuvToRgb709(int y, int u, int v)
{
    const double yy = (y - 16) * 255.0 / 219.0;
    const double pb = (u - 128) * 255.0 / 224.0;
    const double pr = (v - 128) * 255.0 / 224.0;
    auto channel = [](double x) { return (juce::uint8)std::clamp((int)std::lround(x), 0, 255); };
    return juce::Colour(channel(yy + 1.5748 * pr), channel(yy - 0.1873 * pb - 0.4681 * pr),
                        channel(yy + 1.8556 * pb));
}

} // namespace quorvane::test
