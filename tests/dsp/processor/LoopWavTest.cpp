/*
 * Passes loops through encodeLoopWav and decodeLoopWav using memory blocks only, with no file on
 * disk. The bytes to decode come either from the encoder or from JUCE's own WAV writer, so the
 * decoder also meets input its counterpart did not make. The tests cover sample accuracy, mono
 * widened to two channels, refusal of unusable rates and damaged bytes, and repeated saves that
 * must stay bit-exact. A last test pins the text form JUCE gives a memory block.
 */
#include "processor/dsp/LoopWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace quorvane
{
namespace
{

juce::MemoryBlock writeWav(const juce::AudioBuffer<float>& audio, double rate, int bits = 16)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        new juce::MemoryOutputStream(bytes, false), rate, (unsigned)audio.getNumChannels(), bits, {}, 0));
    EXPECT_NE(writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return bytes;
}

// The first channel climbs towards 0.9 and the others fall towards -0.5, so swapped channels or a
// flipped sign show up. Of 1000 samples, sample 500 is 0.45 on the left and -0.25 on the right.
juce::AudioBuffer<float> ramp(int channels, int samples)
{
    juce::AudioBuffer<float> b(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample(ch, i, (ch == 0 ? 0.9f : -0.5f) * (float)i / (float)samples);
    return b;
}

juce::MemoryBlock encode(const LoopData& loop)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(encodeLoopWav(loop, out, 16));
    return out.getMemoryBlock();
}

TEST(LoopWav, SixteenBitStereoRoundTripKeepsRateAndSamples)
{
    auto loop = makeLoopData();
    loop->audio = ramp(2, 1000);
    loop->sampleRate = 48000.0;
    const auto bytes = encode(*loop);
    EXPECT_GE(bytes.getSize(), 1000u * 4u); // 16-bit stereo frames after the header

    auto back = makeLoopData();
    ASSERT_TRUE(decodeLoopWav(*back, bytes.getData(), bytes.getSize()));
    EXPECT_DOUBLE_EQ(back->sampleRate, 48000.0);
    ASSERT_EQ(back->audio.getNumChannels(), 2);
    ASSERT_EQ(back->audio.getNumSamples(), 1000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            EXPECT_NEAR(back->audio.getSample(ch, i), loop->audio.getSample(ch, i), 1.0 / 32767.0);
}

TEST(LoopWav, MonoLoopsAndMonoFilesFillBothChannels)
{
    // The rate stays as makeLoopData left it, and encode() expects success, so a new loop must
    // already carry a usable rate.
    auto mono = makeLoopData();
    mono->audio = ramp(1, 300);
    const auto fromMonoLoop = encode(*mono);
    const auto fromMonoFile = writeWav(ramp(1, 300), 44100.0);

    for (const auto* bytes : {&fromMonoLoop, &fromMonoFile})
    {
        auto back = makeLoopData();
        ASSERT_TRUE(decodeLoopWav(*back, bytes->getData(), bytes->getSize()));
        ASSERT_EQ(back->audio.getNumChannels(), 2);
        for (int i = 0; i < 300; ++i)
        {
            EXPECT_NEAR(back->audio.getSample(0, i), 0.9f * (float)i / 300.0f, 1.0 / 32767.0);
            // Compared exactly, unlike the line before: the second channel has to be a copy of the
            // first, with no rounding of its own.
            EXPECT_EQ(back->audio.getSample(1, i), back->audio.getSample(0, i));
        }
    }
}

TEST(LoopWav, EncodingNeedsAUsableRate)
{
    auto loop = makeLoopData();
    loop->audio = ramp(2, 10);
    for (double rate : {0.0, -44100.0, std::nan("")})
    {
        loop->sampleRate = rate;
        juce::MemoryOutputStream out;
        EXPECT_FALSE(encodeLoopWav(*loop, out, 16)) << rate;
    }
}

// Every refused WAV leaves the loop it was decoded into as it was.
TEST(LoopWav, RefusesBytesThatAreNoUsableLoop)
{
    const auto good = writeWav(ramp(2, 1000), 44100.0);
    const auto* goodBytes = static_cast<const uint8_t*>(good.getData());

    // The header still announces 1000 frames of 4 bytes, but the last 100 bytes of the file are
    // gone.
    auto truncated = juce::MemoryBlock(goodBytes, good.getSize() - 100);

    // The data chunk's size field claims 2^31 bytes.
    juce::MemoryBlock hugeClaim(good);
    // Skips the 12 bytes of RIFF tag, size and WAVE tag, then looks byte by byte for the chunk, so
    // the test does not depend on which chunks the writer puts before it.
    size_t dataChunk = 12;
    while (dataChunk + 4 < good.getSize() && std::memcmp(goodBytes + dataChunk, "data", 4) != 0)
        ++dataChunk;
    ASSERT_LT(dataChunk + 8, good.getSize());
    // The size follows the four-letter tag in little-endian order, so offset 7 is its highest
    // byte. 4,000 is 0x00000FA0 and becomes 0x80000FA0, which is also negative if read as a signed
    // 32-bit number.
    static_cast<uint8_t*>(hugeClaim.getData())[dataChunk + 7] = 0x80;

    const juce::MemoryBlock garbage("this is not a wav file at all, not even close", 45);
    const auto empty = writeWav(juce::AudioBuffer<float>(2, 0), 44100.0);
    // At 8 Hz the limit is reached with very few samples: 4800 / 8 is exactly 600 seconds and
    // still accepted, while one sample more makes 600.125 seconds and is refused.
    const auto tenMinutes = writeWav(ramp(1, 4800), 8.0);
    const auto overTenMinutes = writeWav(ramp(1, 4801), 8.0);

    const struct
    {
        const char* name;
        const juce::MemoryBlock& bytes;
        bool accepted;
    } cases[] = {{"good", good, true},
                 {"truncated", truncated, false},
                 {"huge claim", hugeClaim, false},
                 {"garbage", garbage, false},
                 {"no samples", empty, false},
                 {"ten minutes", tenMinutes, true},
                 {"over ten minutes", overTenMinutes, false}};

    for (const auto& c : cases)
    {
        auto loop = makeLoopData();
        // Seven samples at 22,050 Hz match none of the files above, so a refused decode that had
        // already resized the audio or stored the rate would be noticed below.
        loop->audio.setSize(2, 7);
        loop->audio.clear();
        loop->sampleRate = 22050.0;
        EXPECT_EQ(decodeLoopWav(*loop, c.bytes.getData(), c.bytes.getSize()), c.accepted) << c.name;
        if (!c.accepted)
        {
            EXPECT_EQ(loop->audio.getNumSamples(), 7) << c.name;
            EXPECT_DOUBLE_EQ(loop->sampleRate, 22050.0) << c.name;
        }
    }

    auto loop = makeLoopData();
    EXPECT_FALSE(decodeLoopWav(*loop, nullptr, 0));
}

// A stereo PCM file whose samples are the given integer levels, written as they are (not through floats).
juce::MemoryBlock pcmWav(const std::vector<int>& levels, int bits)
{
    // JUCE's integer writers expect samples aligned to the top of 32 bits, so a 24-bit level of 1
    // becomes 256 and a 16-bit one 65,536. The product is formed in 64 bits, and the lowest 16-bit
    // level, -32768, lands exactly on the smallest int.
    std::vector<int> aligned;
    for (int level : levels)
        aligned.push_back((int)((int64_t)level * (int64_t(1) << (32 - bits))));
    std::vector<int> reversed(aligned.rbegin(), aligned.rend());
    // The null entry ends the channel list for the writer. The right channel is the left one
    // reversed, so the two differ.
    const int* channels[3] = {aligned.data(), reversed.data(), nullptr};
    juce::MemoryBlock bytes;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(bytes, false), 44100.0, 2, bits, {}, 0));
    EXPECT_NE(writer, nullptr);
    if (writer != nullptr)
    {
        EXPECT_TRUE(writer->write(channels, (int)levels.size()));
    }
    // Destroying the writer completes the header and closes the stream, so the block is finished
    // before it is returned.
    writer.reset();
    return bytes;
}

// Read and written again at its depth, a file comes back byte for byte, however often it is saved.
TEST(LoopWav, AFileReadAndWrittenAgainKeepsEveryBit)
{
    for (const int bits : {16, 24})
    {
        const int full = 1 << (bits - 1);
        // Covers zero, its neighbours, both ends of the range and values around half scale. The
        // last product needs 64 bits: at 24 bits, 8388608 * 19232 is far beyond an int.
        std::vector<int> levels = {
            0, 1, -1, full - 1, -full, full / 2, -full / 2 - 1, (int)((long long)full * 19232 / 32768)};
        // The remainder keeps the factor within -499 to 499, so no level leaves the range: at 16
        // bits the largest possible is 499 * 65 + 1 = 32436.
        for (int i = 0; i < 200; ++i)
            levels.push_back(((i * 7919) % 999 - 499) * (full / 500) + i % 2); // both signs, odd and even
        const auto original = pcmWav(levels, bits);

        auto bytes = original;
        // Each save starts from the bytes of the one before but is compared with the original, so
        // an error that grows by one step per save cannot hide. The comparison includes the
        // header.
        for (int save = 1; save <= 5; ++save)
        {
            auto loop = makeLoopData();
            ASSERT_TRUE(decodeLoopWav(*loop, bytes.getData(), bytes.getSize()));
            juce::MemoryOutputStream out;
            ASSERT_TRUE(encodeLoopWav(*loop, out, bits));
            bytes = out.getMemoryBlock();
            ASSERT_EQ(bytes, original) << bits << " bits, save " << save;
        }
    }
}

TEST(LoopWav, SamplesThatAreNoNumbersReadAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    juce::AudioBuffer<float> audio(2, 6);
    // Written at 32 bits, which JUCE stores as floating point, so the non-finite values and 1.5
    // reach the decoder unchanged. 1.5 must come back unclipped.
    const float left[] = {0.25f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.5f, 1.5f};
    for (int i = 0; i < 6; ++i)
    {
        audio.setSample(0, i, left[i]);
        // Reversed, the bad values sit at samples 2 to 4 instead of 1 to 3. At sample 1 only the
        // left is silenced, at sample 4 only the right, so one channel's bad value must not mute
        // the other.
        audio.setSample(1, i, left[5 - i]);
    }
    const auto bytes = writeWav(audio, 44100.0, 32);

    auto loop = makeLoopData();
    ASSERT_TRUE(decodeLoopWav(*loop, bytes.getData(), bytes.getSize()));
    const float expected[] = {0.25f, 0.0f, 0.0f, 0.0f, -0.5f, 1.5f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(loop->audio.getSample(0, i), expected[i]) << i;
        EXPECT_EQ(loop->audio.getSample(1, i), expected[5 - i]) << i;
    }
}

// The text is the byte count, a dot, then one character per six bits. Standard Base64 would write
// the first block as AQID, so the two forms cannot be exchanged, and text stored in one cannot be
// read as the other.
TEST(LoopWav, MemoryBlockTextFormIsJucesOwnAlphabet)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(juce::MemoryBlock(bytes, 3).toBase64Encoding(), "3.AHv.");
    EXPECT_EQ(juce::MemoryBlock("abc", 3).toBase64Encoding(), "3.gI1X");

    juce::MemoryBlock back;
    ASSERT_TRUE(back.fromBase64Encoding("3.AHv."));
    EXPECT_EQ(back, juce::MemoryBlock(bytes, 3));
    ASSERT_TRUE(back.fromBase64Encoding("3.gI1X"));
    EXPECT_EQ(back.toString(), "abc");
}

} // namespace
} // namespace quorvane
