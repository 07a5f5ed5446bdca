// Stages of the 10-effect engine that save work while their effect is off must sound exactly as if they had
// kept working, also once the effect comes back.
#include "engines/cubefx/CrushFold.h"
#include "engines/cubefx/PeakCompressor.h"
#include "engines/cubefx/PressureStage.h"
#include "engines/cubefx/StereoBiquad.h"
#include "processor/dsp/FdnReverb.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace quorvane::cubefx
{
namespace
{

constexpr double rate = 48000.0;

// Compared as bit patterns, so that a signed zero or a NaN payload counts too.
std::uint32_t bits(float x)
{
    // Copying the bytes is the defined way to read a float's representation; a pointer cast would
    // break the aliasing rules.
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

std::vector<float> noise(int n, float level, unsigned seed)
{
    // A fixed seed makes the signal the same on each run of a build, so a failing sample can be
    // found again.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-level, level);
    std::vector<float> v((size_t)n);
    for (auto& x : v)
        x = d(random);
    return v;
}

TEST(CubeFxRestingStages, PeakCompressorMatchesJuceCompressorBitForBit)
{
    struct Case
    {
        double sampleRate;
        float attackMs, releaseMs;
        // Both lists of a case must have the same length, because one index taken from the size of
        // the ratios reads both.
        std::vector<float> thresholdsDb, ratios; // one per chunk, in turn
    };
    // One case keeps its settings, one moves between three far apart, and one has no attack time
    // at all and a threshold that shifts by a single decibel.
    const Case cases[] = {
        {48000.0, 2.0f, 90.0f, {-8.0f}, {1.5f}},
        {44100.0, 2.0f, 90.0f, {-48.0f, -20.0f, -8.0f}, {20.0f, 7.0f, 1.5f}},
        {96000.0, 0.0f, 5.0f, {-30.0f, -31.0f}, {4.0f, 4.0f}},
    };
    for (const auto& c : cases)
    {
        juce::dsp::Compressor<float> reference;
        reference.prepare({c.sampleRate, 64, 2});
        reference.setAttack(c.attackMs);
        reference.setRelease(c.releaseMs);
        PeakCompressor ours;
        ours.prepare(c.sampleRate);
        ours.setAttack(c.attackMs);
        ours.setRelease(c.releaseMs);

        const auto signal = noise(4096, 1.5f, 7);
        for (int chunk = 0; chunk < 64; ++chunk)
        {
            // With three settings, chunk 4 takes index 1: threshold -20 dB and ratio 7. The
            // settings change between chunks while the envelopes carry on, so state kept from the
            // old setting would show.
            const size_t setting = (size_t)chunk % c.ratios.size();
            reference.setThreshold(c.thresholdsDb[setting]);
            reference.setRatio(c.ratios[setting]);
            ours.setThreshold(c.thresholdsDb[setting]);
            ours.setRatio(c.ratios[setting]);
            for (int i = 0; i < 64; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // Quiet and loud stretches, so that the gain both rests at 1 and compresses.
                    const float x = signal[(size_t)(chunk * 64 + i) % signal.size()] *
                                    (chunk % 8 < 3 ? 0.01f : 1.0f) * (ch == 0 ? 1.0f : -0.5f);
                    // Both sides run in step, and the first mismatch ends the test, so the
                    // reported chunk is where they parted rather than a later consequence.
                    ASSERT_EQ(bits(reference.processSample(ch, x)), bits(ours.processSample(ch, x)))
                        << c.sampleRate << " Hz, chunk " << chunk;
                }
        }
    }
}

// PRESSURE as it ran before it could rest: compressor, room and mix on every chunk.
class ReferencePressure
{
public:
    ReferencePressure()
    {
        comp.prepare({rate, 256, 2});
        comp.setAttack(2.0f);
        comp.setRelease(90.0f);
        room.prepare(rate, 0.5, 6000.0, 0.114f);
        for (auto* r : {&drive, &makeup, &roomSend, &on, &dry})
            prepareRamp(*r, rate);
    }
    // For a = 0.6 and ic = 1: v is capped at 1, drive 5.2, makeup 3.2 / 2.8 = 1.143, room send
    // 0.54, dry 0.12, ratio 20 and threshold -32 dB. The five gains glide unless immediate is set;
    // ratio and threshold jump.
    void setTargets(double a, double ic, bool immediate)
    {
        const double v = std::min(1.6 * a + (ic > 0.95 ? 1.0 : 0.0), 1.0);
        setRamp(drive, 1.0 + 7.0 * a, immediate);
        setRamp(makeup, ((2.0 * a + 2.0) / (3.0 * a + 1.0) - 1.0) * v + 1.0, immediate);
        setRamp(roomSend, 0.9 * a, immediate);
        setRamp(on, a > 0.0 ? 1.0 : 0.0, immediate);
        // The dry gain is not continuous at zero: just above it the target is 0.3, at zero it is
        // 1, because the stage then has to pass its input unchanged.
        setRamp(dry, a > 0.0 ? 0.3 * (1.0 - a) : 1.0, immediate);
        comp.setRatio((float)(18.5 * v + 1.5));
        comp.setThreshold((float)(-8.0 - 40.0 * a));
    }
    // Advances the ramp, so it must be called once per frame, not per channel. The caller applies
    // the drive before handing the samples to process.
    float nextDrive() { return drive.getNextValue(); }
    void process(float* const lower[2], float* const driven[2], float* const wet[2], int n, double a)
    {
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                driven[ch][i] = comp.processSample(ch, driven[ch][i]);
        // The room works in place on its own copy, because the compressed signal is still needed
        // for the mix at the end.
        for (int ch = 0; ch < 2; ++ch)
            std::copy(driven[ch], driven[ch] + n, wet[ch]);
        // Counts the samples since the amount was last above zero. The limit is 0.6 * 48000 =
        // 28800, so with chunks of 128 the room still runs for 224 chunks and stops on the 225th.
        idle = a > 0.0 ? 0 : idle + n;
        if (idle < (int64_t)(0.6 * rate))
        {
            room.process(wet[0], wet[1], n);
            cleared = false;
        }
        else
        {
            // Cleared once on entering the rest, so the room starts empty when the effect comes
            // back.
            if (!cleared)
                room.clear();
            cleared = true;
            // The wet buffers hold the compressed signal at this point and would otherwise be
            // mixed in as if it were the room.
            for (int ch = 0; ch < 2; ++ch)
                std::fill(wet[ch], wet[ch] + n, 0.0f);
        }
        // Each ramp moves once per frame, outside the channel loop, so left and right get the same
        // gains.
        for (int i = 0; i < n; ++i)
        {
            const float send = roomSend.getNextValue();
            const float gain = makeup.getNextValue();
            const float onGain = on.getNextValue();
            const float dryGain = dry.getNextValue();
            for (int ch = 0; ch < 2; ++ch)
                lower[ch][i] = (send * wet[ch][i] + gain * driven[ch][i]) * onGain + dryGain * lower[ch][i];
        }
    }

private:
    Ramp drive, makeup, roomSend, on, dry;
    juce::dsp::Compressor<float> comp;
    FdnReverb room;
    // Starts at the limit and already cleared, so a stage that is off from the beginning never
    // runs its room.
    int64_t idle = (int64_t)(0.6 * rate);
    bool cleared = true;
};

TEST(CubeFxRestingStages, PressureOffForLongThenOnRendersAsIfItHadNeverRested)
{
    // On, off long enough for the room to run out (the stage rests), on again; signed zeros included.
    struct Span
    {
        double amount;
        int chunks;
    };
    // 400 chunks off are 51200 samples, well past the 28800 after which the room stops. The later
    // 30 chunks are only 3840, so there the effect returns while the room is still sounding.
    const Span spans[] = {{0.6, 40}, {0.0, 400}, {0.3, 60}, {0.0, 30}, {0.8, 20}};
    constexpr int n = 128;
    const juce::ScopedNoDenormals noDenormals;

    PressureStage stage;
    stage.prepare(rate, n);
    ReferencePressure reference;
    stage.setTargets(0.0, 1.0, true);
    reference.setTargets(0.0, 1.0, true);

    juce::AudioBuffer<float> buffers[2][3]; // [ours, reference][lower, driven, room]
    for (auto& set : buffers)
        for (auto& b : set)
            b.setSize(2, n);
    // Repeats after 97 chunks, a length that matches none of the spans, so each span meets the
    // signal at a different place.
    const auto signal = noise(n * 97, 0.8f, 3);
    int chunk = 0;
    for (const auto& span : spans)
        for (int c = 0; c < span.chunks; ++c, ++chunk)
        {
            // Targets come first, then one drive value per frame, then process with the same
            // amount: the order in which both stages advance their ramps.
            stage.setTargets(span.amount, 1.0, false);
            reference.setTargets(span.amount, 1.0, false);
            for (int i = 0; i < n; ++i)
            {
                // Each side uses its own drive value, so a drive ramp that moved wrongly while
                // resting would show in the output too.
                const float dOurs = stage.nextDrive();
                const float dRef = reference.nextDrive();
                for (int ch = 0; ch < 2; ++ch)
                {
                    float y = signal[(size_t)(chunk * n + i) % signal.size()] * (ch == 0 ? 1.0f : -0.7f);
                    // Five frames of each chunk are zero, positive on the left and negative on the
                    // right, because a shortcut that skips an addition can change the sign of a
                    // zero.
                    if (i % 31 == 0)
                        y = (ch == 0 ? 0.0f : -0.0f);
                    for (int k = 0; k < 2; ++k)
                    {
                        buffers[k][0].setSample(ch, i, y);
                        buffers[k][1].setSample(ch, i, std::tanh(3.0f * (k == 0 ? dOurs : dRef) * y));
                    }
                }
            }
            stage.process(buffers[0][0].getArrayOfWritePointers(), buffers[0][1].getArrayOfWritePointers(),
                          buffers[0][2].getArrayOfWritePointers(), n, span.amount);
            reference.process(buffers[1][0].getArrayOfWritePointers(),
                              buffers[1][1].getArrayOfWritePointers(),
                              buffers[1][2].getArrayOfWritePointers(), n, span.amount);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(buffers[0][0].getSample(ch, i)), bits(buffers[1][0].getSample(ch, i)))
                        << "chunk " << chunk << ", channel " << ch << ", sample " << i;
        }
}

TEST(CubeFxRestingStages, FoldAtZeroGivesItsDryPartBitForBit)
{
    // The sine's zero can only matter where the dry part is a zero itself: signed zeros and tiny values.
    const float ys[] = {0.0f, -0.0f, 1.0e-39f, -1.0e-39f, 1.0e-30f, -0.25f, 0.7f, -3.0f, 1000.0f};
    const float drives[] = {0.06f, 1.03f};
    const float dries[] = {1.0f, 0.4f};
    for (const float drive : drives)
        for (const float dryGain : dries)
            for (const float y : ys)
            {
                // A new stage for each combination, so that no sample held by the crusher carries
                // over from the last one.
                CrushFold ours;
                ours.prepare(rate);
                ours.setTargets(0.0, 0.0, 1.0, 1.0, true);
                auto frame = ours.next();
                // Drive and dry gain are set by hand while the wet gain stays at 0, which covers
                // values other than those the targets above lead to.
                frame.foldDrive = drive;
                frame.foldDry = dryGain;
                ASSERT_EQ(frame.foldWet, 0.0f);
                // CRUSH at 0 holds every sample at 16 bits and passes it on with a wet gain of 0.
                const float held = std::round(y * 32768.0f) / 32768.0f;
                const float x = frame.crushGain * held * frame.crushWet + y * frame.crushDry;
                constexpr float foldScale = 17.0f * 3.14159265f * 0.5f;
                // With a wet gain of 0 the sine term is a signed zero. Adding it leaves a nonzero
                // dry part alone, but -0 plus -0 stays -0 while -0 plus +0 becomes +0, so the sign
                // of the sine can matter there.
                const float expected =
                    std::sin(x * frame.foldDrive * foldScale) * 0.7f * frame.foldWet + x * frame.foldDry;
                EXPECT_EQ(bits(ours.process(0, y, frame)), bits(expected))
                    << y << " drive " << drive << " dry " << dryGain;
            }
}

TEST(CubeFxRestingStages, AVoiceBandThatRestsGivesPositiveZerosAndKeepsResting)
{
    // The engine skips a resting band on a silent bus and uses +0 for it: what running it gives.
    const BiquadCoefficients designs[] = {
        bilinearLowPass(40.0, rate, butterworthQ),    bilinearHighPass(40.0, rate, butterworthQ),
        bilinearLowPass(2000.0, rate, butterworthQ),  bilinearHighPass(2000.0, rate, butterworthQ),
        bilinearLowPass(20000.0, rate, butterworthQ), bilinearHighPass(20000.0, rate, butterworthQ),
    };
    for (const auto& design : designs)
    {
        StereoLinkwitzRiley band;
        band.setCoefficients(design);
        ASSERT_TRUE(band.restsOnZeros()) << design.b0;
        // Comparing with 0u demands a positive zero. A -0 would pass an ordinary comparison yet
        // differ from the +0 used in place of a skipped band.
        for (int i = 0; i < 4096; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(bits(band.process(ch, 0.0f)), 0u) << design.b0 << " sample " << i;
        EXPECT_TRUE(band.restsOnZeros());

        // Anything else sets it ringing; a signed zero fed in may leave a -0 in its state.
        band.process(1, 1.0e-3f);
        // Only the second channel was fed, so the answer has to take both channels' state into
        // account.
        EXPECT_FALSE(band.restsOnZeros());
        band.reset();
        EXPECT_TRUE(band.restsOnZeros());
    }
    // The two values are equal as floats and differ in the sign bit alone. The temporary vectors
    // live until the end of the statement, so the pointers stay valid during the call.
    EXPECT_TRUE(allPositiveZeros(std::vector<float>(64, 0.0f).data(), 64));
    EXPECT_FALSE(allPositiveZeros(std::vector<float>(64, -0.0f).data(), 64));
}

} // namespace
} // namespace quorvane::cubefx
