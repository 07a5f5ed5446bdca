/*
 * Encodes images and stereo float sound to H.264 and AAC and interleaves both into one MP4 through
 * FFmpeg. The constructor opens the encoders and the file. After that addFrame converts an image
 * to YUV and drains the video encoder, while addAudio passes sound through a FIFO that cuts it
 * into AAC frames. Both streams share one packet and one muxer, so calls must not overlap. finish
 * flushes leftover sound, both encoders and the trailer, in that order, then moves the temporary
 * file to its final name. close releases everything and deletes whatever temporary file is left.
 */
#include "VideoWriter.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorvane::viz
{

namespace
{

namespace text
{
const char* const unavailable = "Video encoding isn't available on this computer.";
const char* const cantCreate = "Couldn't create the video file.";
const char* const noH264 = "H.264 encoder not available.";
const char* const videoFormat = "Video format not supported by the encoder.";
const char* const noAac = "AAC encoder not available.";
const char* const audioFormat = "Audio format not supported by the encoder.";
const char* const cantStart = "Couldn't start writing the video.";
const char* const noEncoder = "Couldn't start the video encoder.";
const char* const outOfMemory = "Out of memory.";
const char* const frameFailed = "Couldn't add a video frame.";
const char* const audioFailed = "Couldn't add audio.";
const char* const notFinished = "The video didn't finish writing.";
} // namespace text

// Sound is taken as being at this rate already; nothing here resamples it.
constexpr int audioRate = 48000;
constexpr int audioBitRate = 192000;
constexpr int videoBitRate = 10000000;
// Counted in frames: at 30 fps a key frame comes at least every two seconds, which bounds how far
// a player must decode after a seek.
constexpr int keyFrameInterval = 60;

// Moves the finished file into place only while its name is free. A hard link fails on an existing name;
// where the file system has no hard links, a rename after a check is the best there is.
bool renameWithoutReplacing(const juce::File& from, const juce::File& to)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* destination = to.getFullPathName().toRawUTF8();
    // After the link both names refer to the same file, so dropping the source name completes the
    // move without copying data.
    if (::link(source, destination) == 0)
    {
        ::unlink(source);
        return true;
    }
    // errno has to be read before exists() runs, as that call may change it. An existing target
    // must stop here because rename would silently replace it.
    if (errno == EEXIST || to.exists())
        return false;
    return std::rename(source, destination) == 0;
}

// A hidden, not yet existing name beside the target, reserved by creating the file exclusively.
juce::File reserveTemporarySibling(const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto name = "." + target.getFileNameWithoutExtension() + "-" +
                          juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()) + ".part";
        const auto candidate = folder.getChildFile(name);
        // O_EXCL makes the call fail when the name exists, so two writers can't end up sharing one
        // temporary file.
        const int fd =
            ::open(candidate.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            return candidate;
        }
        // Only a name collision is worth another random name; a missing folder or a denied
        // permission would fail the same way again.
        if (errno != EEXIST)
            break;
    }
    // The empty File is the failure mark that open() tests for.
    return {};
}

// Full-range RGB to BT.709 limited-range Y'CbCr, in 8.8 fixed point.
constexpr int yR = 47, yG = 157, yB = 16;
constexpr int uR = -26, uG = -87, uB = 113; // each row sums to 0, so greys stay neutral
constexpr int vR = 112, vG = -102, vB = -10;

// Two rows of full-width pixels (byte order B, G, R, A) into two luma rows and one row of each chroma plane.
void convertRowPair(const uint8_t* top, const uint8_t* bottom, uint8_t* lumaTop, uint8_t* lumaBottom,
                    uint8_t* cb, uint8_t* cr, int width) noexcept
{
    for (int x = 0; x < width; ++x)
    {
        // The weights add up to 220, so white gives 16 + ((220 * 255 + 128) >> 8) = 16 + 219 = 235
        // and black gives 16, the two ends of limited-range luma. The 128 rounds to nearest.
        lumaTop[x] =
            (uint8_t)(16 + ((yR * top[4 * x + 2] + yG * top[4 * x + 1] + yB * top[4 * x] + 128) >> 8));
        lumaBottom[x] =
            (uint8_t)(16 +
                      ((yR * bottom[4 * x + 2] + yG * bottom[4 * x + 1] + yB * bottom[4 * x] + 128) >> 8));
    }
    for (int c = 0; c < width / 2; ++c)
    {
        // One chroma sample covers a block of two by two pixels, so each step moves on eight
        // bytes, and i + 4 is the right-hand neighbour.
        const int i = 8 * c;
        const int b = top[i] + top[i + 4] + bottom[i] + bottom[i + 4];
        const int g = top[i + 1] + top[i + 5] + bottom[i + 1] + bottom[i + 5];
        const int r = top[i + 2] + top[i + 6] + bottom[i + 2] + bottom[i + 6];
        // r, g and b are sums of four pixels, so the shift is 10 instead of 8: two more bits
        // divide by four. A pure red block has r = 1020, and cr becomes 128 + ((112 * 1020 + 512)
        // >> 10) = 240.
        cb[c] = (uint8_t)(128 + ((uR * r + uG * g + uB * b + 512) >> 10));
        cr[c] = (uint8_t)(128 + ((vR * r + vG * g + vB * b + 512) >> 10));
    }
}

// Writes the image into the frame's planes (even width and height). Rows past the image's last repeat it;
// columns past its width are black.
void convertToYuv420(const juce::Image::BitmapData& pixels, AVFrame& frame, std::vector<uint8_t>& paddedRows)
{
    const int width = frame.width, height = frame.height;
    const bool fullWidth = pixels.width >= width;
    // Room for two rows of four bytes per pixel, zeroed again for each image so that the columns
    // the image doesn't fill stay black.
    if (!fullWidth)
        paddedRows.assign((size_t)width * 8, 0);
    auto rowBytes = [&](int y, int slot) -> const uint8_t*
    {
        const auto* line = pixels.getLinePointer(std::min(y, pixels.height - 1));
        if (fullWidth)
            return line;
        // convertRowPair reads both rows at once, so each needs its own slot; with a single slot
        // the second copy would overwrite the first.
        auto* padded = paddedRows.data() + (size_t)slot * (size_t)width * 4;
        std::memcpy(padded, line, (size_t)pixels.width * 4);
        return padded;
    };
    // Steps use linesize rather than width because FFmpeg may pad its rows for alignment. The
    // chroma planes have half as many rows, hence y / 2.
    for (int y = 0; y + 1 < height; y += 2)
        convertRowPair(rowBytes(y, 0), rowBytes(y + 1, 1),
                       frame.data[0] + (size_t)y * (size_t)frame.linesize[0],
                       frame.data[0] + (size_t)(y + 1) * (size_t)frame.linesize[0],
                       frame.data[1] + (size_t)(y / 2) * (size_t)frame.linesize[1],
                       frame.data[2] + (size_t)(y / 2) * (size_t)frame.linesize[2], width);
}

// A non-null format marks the writer as open. A failed addFrame or addAudio leaves it open, and
// the cleanup then falls to finish, abort or the destructor.
class FfmpegWriter final : public VideoWriter
{
public:
    FfmpegWriter(const juce::File& file, const WriterOptions& options)
        : width(options.width), height(options.height), fps(options.fps), target(file),
          audioEncoderName(options.audioEncoder)
    {
        // Failures reach the user as texts; FFmpeg's own console chatter has no reader.
        static const bool quiet = []
        {
            // The level is global to the process; the static initialiser sets it once, when the
            // first writer is built.
            av_log_set_level(AV_LOG_QUIET);
            return true;
        }();
        juce::ignoreUnused(quiet);
        for (const auto& encoder : options.videoEncoders)
        {
            // A failed attempt leaves contexts, a stream or a temporary file behind, so each
            // encoder starts from a cleared state. If all fail, the text of the last one tried
            // remains.
            error.clear();
            close();
            if (open(encoder))
                return;
        }
        // Clears format after the last failed attempt, so isOpen() answers false. The error is
        // still empty here only when the list of encoders was empty.
        close();
        if (error.isEmpty())
            error = text::noEncoder;
    }

    ~FfmpegWriter() override { close(); }

    bool isOpen() const noexcept { return format != nullptr; }

    bool addFrame(const juce::Image& image) override
    {
        if (!isOpen())
            return false;
        if (!image.isValid())
            return fail(text::frameFailed);

        // The row conversion reads four bytes per pixel, which JUCE's RGB and single-channel
        // images don't have.
        const auto source =
            image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat(juce::Image::ARGB);
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own buffer before the pixels are overwritten.
        if (av_frame_make_writable(videoFrame) < 0)
            return fail(text::outOfMemory);
        {
            const juce::Image::BitmapData pixels(source, juce::Image::BitmapData::readOnly);
            convertToYuv420(pixels, *videoFrame, paddedRows);
        }
        // Timestamps count frames in units of 1 / fps: at 30 fps the frame with pts 90 is shown at
        // three seconds.
        videoFrame->pts = framesWritten++;
        // Draining after each send keeps the encoder ready to accept the next frame. No packet
        // coming out yet is normal, as encoders hold frames back.
        if (avcodec_send_frame(video, videoFrame) < 0 || !drain(video, videoStream, false))
            return fail(text::frameFailed);
        return true;
    }

    bool addAudio(const float* left, const float* right, int numSamples) override
    {
        if (!isOpen())
            return false;
        if (numSamples <= 0)
            return true;
        if (right == nullptr)
            right = left;

        scratchLeft.resize((size_t)numSamples);
        scratchRight.resize((size_t)numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            // The detour through 16 bits gives the encoder exactly the values of a 16-bit
            // recording: 0.5 becomes 16384 / 32768 = 0.5, 1.0 becomes 32767 / 32768, and NaN
            // becomes silence.
            scratchLeft[(size_t)i] = (float)toPcm16(left[i]) / 32768.0f;
            scratchRight[(size_t)i] = (float)toPcm16(right[i]) / 32768.0f;
        }
        // The FIFO holds planar samples, so it takes one pointer per channel. It grows when full,
        // which makes a short write a memory failure.
        void* planes[2] = {scratchLeft.data(), scratchRight.data()};
        if (av_audio_fifo_write(fifo, planes, numSamples) < numSamples)
            return fail(text::outOfMemory);
        samplesWritten += numSamples;

        // The encoder takes frames of a fixed size. With a frame_size of 1024, 2500 samples give
        // two frames and leave 452 in the FIFO for the next call or for flushAudio.
        while (av_audio_fifo_size(fifo) >= audio->frame_size)
            if (!encodeAudio(audio->frame_size))
                return fail(text::audioFailed);
        return true;
    }

    bool finish() override
    {
        if (!isOpen())
            return false;
        // Sound alone doesn't make a video: without a single frame the file is abandoned.
        if (framesWritten == 0)
        {
            fail(text::notFinished);
            close();
            return false;
        }

        // The order matters: leftover sound must go in before the null frame, after which an
        // encoder accepts no more input, and the trailer needs every packet written. The chain
        // stops at the first failure.
        bool ok = flushAudio();
        ok = ok && avcodec_send_frame(video, nullptr) >= 0 && drain(video, videoStream, true);
        ok = ok && avcodec_send_frame(audio, nullptr) >= 0 && drain(audio, audioStream, true);
        ok = ok && av_write_trailer(format) >= 0;
        // Closing flushes the buffered bytes, so a late write error still counts as a failure. It
        // also nulls pb, which keeps close() from closing it twice.
        ok = ok && avio_closep(&format->pb) >= 0;
        if (!ok)
        {
            fail(text::notFinished);
            close();
            return false;
        }
        // Must come before close(), which deletes the temporary file. After a successful move that
        // path no longer exists; after a failed one close() removes the leftover.
        const bool placed = renameWithoutReplacing(temporary, target);
        close();
        if (!placed)
            return fail(text::cantCreate);
        return true;
    }

    void abort() override { close(); }

    juce::String getError() const override { return error; }

private:
    // Keeps the first text of a writing failure.
    bool fail(const char* message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }

    // For the opening steps: replaces the text instead of keeping the first one.
    bool setUp(const char* message)
    {
        error = message;
        return false;
    }

    // Returns false with whatever was set up so far still in place; the constructor's close()
    // releases it.
    bool open(const juce::String& encoderName)
    {
        if (avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr) < 0 || format == nullptr)
            return setUp(text::unavailable);

        temporary = reserveTemporarySibling(target);
        if (temporary == juce::File() ||
            avio_open(&format->pb, temporary.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) < 0)
            return setUp(text::cantCreate);

        if (!openVideo(encoderName))
            return false;
        if (!openAudio())
            return false;

        // Needs both streams to be complete. The muxer may choose other time bases for them here,
        // which is why drain() rescales each packet.
        if (avformat_write_header(format, nullptr) < 0)
            return setUp(text::cantStart);
        return true;
    }

    bool openVideo(const juce::String& encoderName)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName.toRawUTF8());
        // The id check refuses a name that belongs to an encoder for another format. The
        // conditions run left to right, so nothing is allocated for an unsuitable codec.
        if (codec == nullptr || codec->id != AV_CODEC_ID_H264 ||
            (videoStream = avformat_new_stream(format, nullptr)) == nullptr ||
            (video = avcodec_alloc_context3(codec)) == nullptr)
            return setUp(text::noH264);

        video->width = width;
        video->height = height;
        video->time_base = {1, fps};
        video->framerate = {fps, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->bit_rate = videoBitRate;
        video->gop_size = keyFrameInterval;
        video->sample_aspect_ratio = {1, 1};
        // These tags tell players how to turn the picture back into RGB and must agree with the
        // constants used by convertRowPair, or the colours shift.
        video->color_range = AVCOL_RANGE_MPEG;
        video->colorspace = AVCOL_SPC_BT709;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        // Half the hardware threads, leaving the rest to other work; hardware_concurrency may
        // report 0, which still gives one thread.
        video->thread_count = (int)std::max(1u, std::thread::hardware_concurrency() / 2);
        // MP4 stores the codec parameters once in its header rather than in the stream. The flag
        // only works when set before avcodec_open2.
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The result is ignored, so an encoder without such an option still opens.
        av_opt_set(video->priv_data, "preset", "veryfast", 0);

        if (avcodec_open2(video, codec, nullptr) < 0 ||
            avcodec_parameters_from_context(videoStream->codecpar, video) < 0)
            return setUp(text::videoFormat);
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = {fps, 1};
        videoStream->sample_aspect_ratio = {1, 1};

        videoFrame = av_frame_alloc();
        if (videoFrame == nullptr)
            return setUp(text::outOfMemory);
        videoFrame->format = video->pix_fmt;
        videoFrame->width = width;
        videoFrame->height = height;
        // Sizes the planes from the format, width and height set just above.
        if (av_frame_get_buffer(videoFrame, 0) < 0)
            return setUp(text::outOfMemory);

        packet = av_packet_alloc();
        return packet != nullptr || setUp(text::outOfMemory);
    }

    bool openAudio()
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(audioEncoderName.toRawUTF8());
        if (codec == nullptr || codec->id != AV_CODEC_ID_AAC ||
            (audioStream = avformat_new_stream(format, nullptr)) == nullptr ||
            (audio = avcodec_alloc_context3(codec)) == nullptr)
            return setUp(text::noAac);

        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = audioRate;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->bit_rate = audioBitRate;
        audio->profile = FF_PROFILE_AAC_LOW;
        audio->time_base = {1, audioRate};
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The frame size is known only once the encoder is open. Zero has to be refused, because
        // the loop in addAudio would then never end.
        if (avcodec_open2(audio, codec, nullptr) < 0 ||
            avcodec_parameters_from_context(audioStream->codecpar, audio) < 0 || audio->frame_size <= 0)
            return setUp(text::audioFormat);
        audioStream->time_base = audio->time_base;

        fifo = av_audio_fifo_alloc(audio->sample_fmt, 2, audio->frame_size * 4);
        audioFrame = av_frame_alloc();
        if (fifo == nullptr || audioFrame == nullptr)
            return setUp(text::outOfMemory);
        audioFrame->format = audio->sample_fmt;
        audioFrame->sample_rate = audioRate;
        // The buffer is allocated for a full frame, so encodeAudio may later lower nb_samples but
        // never exceed this size.
        audioFrame->nb_samples = audio->frame_size;
        if (av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout) < 0 ||
            av_frame_get_buffer(audioFrame, 0) < 0)
            return setUp(text::outOfMemory);
        return true;
    }

    // Sends count samples from the FIFO to the encoder; count must be between 1 and frame_size.
    bool encodeAudio(int count)
    {
        if (av_frame_make_writable(audioFrame) < 0)
            return false;
        audioFrame->nb_samples = count;
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(audioFrame->data), count) < count)
            return false;
        // Counted in samples at 48 kHz, starting at zero like the video's pts, which keeps both
        // streams aligned. With frames of 1024 the third one starts at 2048.
        audioFrame->pts = audioSamplesEncoded;
        audioSamplesEncoded += count;
        return avcodec_send_frame(audio, audioFrame) >= 0 && drain(audio, audioStream, false);
    }

    // The last sound shorter than one AAC frame: as it is when the encoder takes a short last frame,
    // else padded with silence.
    bool flushAudio()
    {
        const int left = av_audio_fifo_size(fifo);
        if (left <= 0)
            return true;
        if ((audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0)
            return encodeAudio(left);
        // With 452 samples left of a 1024 frame, 572 zeros are added. Should that write fall
        // short, the read in encodeAudio fails and reports it.
        std::vector<float> silence((size_t)(audio->frame_size - left), 0.0f);
        void* planes[2] = {silence.data(), silence.data()};
        av_audio_fifo_write(fifo, planes, (int)silence.size());
        return encodeAudio(audio->frame_size);
    }

    // Writes every packet the encoder has ready. While finishing, an exit request of the calling thread
    // stops the drain between packets.
    bool drain(AVCodecContext* codec, AVStream* stream, bool finishing)
    {
        for (;;)
        {
            if (finishing && juce::Thread::currentThreadShouldExit())
                return false;
            const int received = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, and EOF that it is fully drained after
            // the null frame; neither is an error.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            // x264's packets carry no duration; without one players show a wrong length.
            if (packet->duration <= 0)
                packet->duration = codec == video ? 1 : audio->frame_size;
            // Converts from encoder ticks to the stream's own: if the muxer chose 1/15360, a pts
            // of 1 at 30 fps becomes 512.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same one can serve
            // the next round and the other stream.
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }

    // May run repeatedly and on a half-opened writer: each pointer is null afterwards. The error
    // text is kept so that getError still answers.
    void close()
    {
        av_frame_free(&videoFrame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        if (fifo != nullptr)
            av_audio_fifo_free(fifo);
        fifo = nullptr;
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr)
        {
            // avformat_free_context doesn't close the output, so it is closed first.
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
        // The streams belonged to the format context and were freed with it.
        videoStream = audioStream = nullptr;
        if (temporary != juce::File())
            temporary.deleteFile();
        temporary = juce::File();
        audioSamplesEncoded = 0;
    }

    const int width, height, fps;
    const juce::File target;
    const juce::String audioEncoderName;
    juce::File temporary;
    // Doubles as the next frame's pts and as finish's check that there is a picture at all.
    std::int64_t framesWritten = 0;
    std::int64_t samplesWritten = 0;
    std::int64_t audioSamplesEncoded = 0;
    juce::String error;

    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    AVAudioFifo* fifo = nullptr;
    // Members rather than locals, so that repeated calls reuse the memory.
    std::vector<float> scratchLeft, scratchRight;
    std::vector<uint8_t> paddedRows;
};

} // namespace

std::int16_t toPcm16(float x) noexcept
{
    if (!std::isfinite(x))
        return 0;
    const double scaled = (double)x * 32767.0;
    // Checked before rounding, so the result fits a long on every platform. An input of 2.0 scales
    // to 65534 and is clamped to 32767, while 70000.0 scales past 32 bits and becomes 0.
    if (scaled > (double)std::numeric_limits<std::int32_t>::max() ||
        scaled < (double)std::numeric_limits<std::int32_t>::min())
        return 0;
    const auto rounded = (long)std::lround(scaled);
    return (std::int16_t)std::clamp(rounded, -32768L, 32767L);
}

std::unique_ptr<VideoWriter> createWriter(const juce::File& file, juce::String& errorText)
{
    return createWriter(file, errorText, WriterOptions{});
}

std::unique_ptr<VideoWriter> createWriter(const juce::File& file, juce::String& errorText,
                                          const WriterOptions& options)
{
    auto writer = std::make_unique<FfmpegWriter>(file, options);
    if (writer->isOpen())
        return writer;
    // The text is copied out before the failed writer is destroyed on return; on success errorText
    // stays untouched.
    errorText = writer->getError();
    return nullptr;
}

} // namespace quorvane::viz
