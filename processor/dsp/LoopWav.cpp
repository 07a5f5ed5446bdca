#include "LoopWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace quorvane
{

namespace
{
uint32_t readLe32(const uint8_t* p) noexcept
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool hasId(const uint8_t* p, const char* id) noexcept
{
    return std::memcmp(p, id, 4) == 0;
}

// Offset of the first sample byte: the reader trusts the header's sample count, so the bytes
// that really follow it are measured from here.
std::optional<size_t> findDataChunk(const uint8_t* bytes, size_t size) noexcept
{
    if (size < 12 || !(hasId(bytes, "RIFF") || hasId(bytes, "RF64")) || !hasId(bytes + 8, "WAVE"))
        return std::nullopt;
    size_t pos = 12;
    while (size - pos >= 8)
    {
        const uint64_t chunkSize = readLe32(bytes + pos + 4);
        if (hasId(bytes + pos, "data"))
            return pos + 8;
        const uint64_t next = (uint64_t)pos + 8 + chunkSize + (chunkSize & 1);
        if (next > size)
            return std::nullopt;
        pos = (size_t)next;
    }
    return std::nullopt;
}
// JUCE's float writer scales by 2^31 - 1 and truncates to the file's depth, while its reader divides by
// 2^31, so every save lowered loud positive samples by one step. Rounding at the reader's own scale
// writes a loop that was read from a file back bit for bit.
bool writeStereo(juce::AudioFormatWriter& writer, const float* const* source, int samples, int bits)
{
    if (writer.isFloatingPoint() || bits < 8 || bits > 24)
        return writer.writeFromFloatArrays(source, 2, samples);

    const double steps = std::ldexp(1.0, bits - 1);
    const int64_t alignment = int64_t(1) << (32 - bits); // the writer takes left-aligned 32-bit samples
    constexpr int chunk = 4096;
    std::vector<int> left(chunk), right(chunk);
    int* channels[3] = {left.data(), right.data(), nullptr};
    for (int start = 0; start < samples; start += chunk)
    {
        const int n = std::min(chunk, samples - start);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double x = source[ch][start + i];
                const double level =
                    std::isfinite(x) ? juce::jlimit(-steps, steps - 1.0, std::round(x * steps)) : 0.0;
                channels[ch][i] = (int)((int64_t)level * alignment);
            }
        if (!writer.write(const_cast<const int**>(channels), n))
            return false;
    }
    return true;
}
} // namespace

bool encodeLoopWav(const LoopData& loop, juce::OutputStream& out, int bitsPerSample)
{
    if (!(loop.sampleRate > 0.0 && std::isfinite(loop.sampleRate)))
        return false;

    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat format;
        auto* stream = new juce::MemoryOutputStream(bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream, loop.sampleRate, 2, bitsPerSample, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return false;
        }

        const int channels = loop.audio.getNumChannels();
        const int samples = loop.audio.getNumSamples();
        if (channels > 0 && samples > 0)
        {
            const float* source[2] = {loop.audio.getReadPointer(0),
                                      loop.audio.getReadPointer(std::min(1, channels - 1))};
            if (!writeStereo(*writer, source, samples, bitsPerSample))
                return false;
        }
    } // the writer completes the header when it goes

    return out.write(bytes.getData(), bytes.getSize());
}

bool decodeLoopWav(LoopData& loop, const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    const auto dataStart = findDataChunk(static_cast<const uint8_t*>(data), size);
    if (!dataStart)
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    if (reader == nullptr)
        return false;

    const auto length = reader->lengthInSamples;
    const double rate = reader->sampleRate;
    const auto channels = (int64_t)reader->numChannels;
    const auto bytesPerFrame = channels * (int64_t)(reader->bitsPerSample / 8);
    if (length <= 0 || channels <= 0 || bytesPerFrame <= 0 || !(rate > 0.0 && std::isfinite(rate)))
        return false;
    if ((double)length > maxLoopSeconds * rate)
        return false;
    if (length > (int64_t)(size - *dataStart) / bytesPerFrame || length > std::numeric_limits<int>::max())
        return false;

    juce::AudioBuffer<float> audio(2, (int)length);
    if (!reader->read(&audio, 0, (int)length, 0, true, channels > 1))
        return false;
    if (channels == 1)
        audio.copyFrom(1, 0, audio, 0, 0, (int)length);
    // A float WAV may hold NaN or infinity, which no later stage would ever recover from.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* samples = audio.getWritePointer(ch);
        for (int i = 0; i < (int)length; ++i)
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0f;
    }

    loop.audio = std::move(audio);
    loop.sampleRate = rate;
    return true;
}

} // namespace quorvane
