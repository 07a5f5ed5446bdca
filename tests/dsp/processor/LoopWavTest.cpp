#include "processor/dsp/LoopWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>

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

    auto truncated = juce::MemoryBlock(goodBytes, good.getSize() - 100);

    // The data chunk's size field claims 2^31 bytes.
    juce::MemoryBlock hugeClaim(good);
    size_t dataChunk = 12;
    while (dataChunk + 4 < good.getSize() && std::memcmp(goodBytes + dataChunk, "data", 4) != 0)
        ++dataChunk;
    ASSERT_LT(dataChunk + 8, good.getSize());
    static_cast<uint8_t*>(hugeClaim.getData())[dataChunk + 7] = 0x80;

    const juce::MemoryBlock garbage("this is not a wav file at all, not even close", 45);
    const auto empty = writeWav(juce::AudioBuffer<float>(2, 0), 44100.0);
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
