/*
 * Checks a pitch shifter that works in place on audio buffers, by feeding it noise, sines and an
 * impulse and examining the samples that come back. Each test prepares its own shifter before use,
 * and the audio tests pass their buffers through one chunking helper, so the shifter's state
 * carries from chunk to chunk. The expectations cover exact pass-through at zero semitones, the
 * fades into and out of transposition, the reach of the delay taps, channel independence and the
 * ring size per sample rate.
 */
#include "processor/dsp/PitchShifter.h"
#include "support/Goertzel.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

constexpr double rate = 44100.0;

// Runs the shifter over the buffer in chunks of the given size.
void run(PitchShifter& shifter, juce::AudioBuffer<float>& buffer, int semitones, int chunk = 256,
         int from = 0, int to = -1)
{
    // A negative end means the whole buffer. Explicit bounds let a test change the semitones at an
    // exact sample while the shifter keeps its state.
    const int end = to < 0 ? buffer.getNumSamples() : to;
    for (int offset = from; offset < end; offset += chunk)
    {
        // The last chunk may be shorter: 20000 samples in chunks of 333 end with one of 20.
        const int n = std::min(chunk, end - offset);
        // The view refers to the caller's samples rather than copying them, so processing it
        // changes the buffer itself.
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, n);
        shifter.process(view, n, semitones);
    }
}

TEST(PitchShifter, ZeroSemitonesFromTheStartIsBitExact)
{
    PitchShifter shifter;
    shifter.prepare(rate);
    juce::AudioBuffer<float> input(2, 20000);
    test::fillNoise(input, 0.9f, 7);
    juce::AudioBuffer<float> output(input);
    run(shifter, output, 0, 333);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << ch << ":" << i;
}

TEST(PitchShifter, TwelveSemitonesMovesASineUpAnOctave)
{
    PitchShifter shifter;
    shifter.prepare(rate);
    juce::AudioBuffer<float> buffer(2, 44100);
    test::fillSine(buffer, 440.0, rate, 0.5f);
    run(shifter, buffer, 12);
    // Measuring starts at 200 ms, later than the 1323-sample fade and the 3087-sample window
    // together, so the start-up is left out.
    const int start = 8820, length = 11025;
    for (int ch = 0; ch < 2; ++ch)
    {
        // The grains put the shifted tone on lines a window rate apart, so look for it in a band.
        const double octave = test::strongestTone(buffer, ch, 840.0, 920.0, rate, start, length);
        const double original = test::strongestTone(buffer, ch, 420.0, 460.0, rate, start, length);
        EXPECT_GT(octave, 0.2); // input 0.5; the taps partly cancel
        EXPECT_LT(original, 0.1 * octave);
    }
}

TEST(PitchShifter, TranspositionFadesInOverThirtyMilliseconds)
{
    PitchShifter shifter;
    shifter.prepare(rate);
    juce::AudioBuffer<float> buffer(1, 4410);
    test::fillSine(buffer, 1000.0, rate, 0.5f);
    run(shifter, buffer, 12, 64);
    // The unshifted tone is (1 - fade) of the output: nearly all in the first 10 ms, none after 30 ms.
    const double early = test::toneAmplitude(buffer, 0, 1000.0, rate, 0, 441);
    // Samples 661 to 1101 span about 15 to 25 ms. A linear fade would leave a third of 0.5 on
    // average, about 0.17, hence the 0.1 floor below. The 441 samples hold ten whole cycles of
    // 1000 Hz.
    const double middle = test::toneAmplitude(buffer, 0, 1000.0, rate, 661, 441);
    // 1330 lies just past the end of the fade at 1323.
    const double late = test::toneAmplitude(buffer, 0, 1000.0, rate, 1330, 1323);
    EXPECT_GT(early, 0.35);
    EXPECT_LT(middle, early);
    EXPECT_GT(middle, 0.1);
    EXPECT_LT(late, 0.05);
}

TEST(PitchShifter, ReturningToZeroFadesOutThenPassesBitExact)
{
    PitchShifter shifter;
    shifter.prepare(rate);
    juce::AudioBuffer<float> input(2, 12000);
    test::fillSine(input, 300.0, rate, 0.5f);
    juce::AudioBuffer<float> output(input);
    run(shifter, output, 5, 128, 0, 6000);
    // The same shifter goes on without a reset, so its fade-out starts at sample 6000.
    run(shifter, output, 0, 128, 6000, 12000);

    const int fadeSamples = (int)std::ceil(0.03 * rate);
    int differing = 0;
    for (int i = 6000; i < 6000 + fadeSamples - 1; ++i)
        differing += output.getSample(0, i) != input.getSample(0, i) ? 1 : 0;
    // Of the 1322 samples compared, at least 1304 must differ, which leaves room for a few chance
    // matches.
    EXPECT_GT(differing, fadeSamples - 20) << "the +5 signal should still be heard while it fades";
    // The very first sample must still differ, which rules out an abrupt switch to the input.
    EXPECT_GT(std::abs(output.getSample(0, 6000) - input.getSample(0, 6000)), 1e-3f);

    // Once faded out the shifter only records again; whole chunks after the fade pass exactly.
    const int exactFrom = 6000 + (fadeSamples / 128 + 2) * 128;
    // With 1323 fade samples, exactFrom is 6000 + (10 + 2) * 128 = 7536. The fade ends inside the
    // chunk that stops at 7408, and one more chunk is left as margin.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = exactFrom; i < 12000; ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << ch << ":" << i;
}

TEST(PitchShifter, MonoBufferIsProcessedAsOneChannel)
{
    PitchShifter mono, stereo;
    mono.prepare(rate);
    stereo.prepare(rate);
    juce::AudioBuffer<float> one(1, 8000), two(2, 8000);
    test::fillNoise(one, 0.5f, 3);
    two.copyFrom(0, 0, one, 0, 0, 8000);
    two.clear(1, 0, 8000);
    run(mono, one, -7, 100);
    run(stereo, two, -7, 100);
    // The right channel of the stereo run is silent, so equality also shows that it does not
    // affect the left.
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ(one.getSample(0, i), two.getSample(0, i)) << i;
}

TEST(PitchShifter, TapsReachOneToWindowPlusOneSamplesBack)
{
    PitchShifter shifter;
    shifter.prepare(rate);
    // By sample 6000 the 1323-sample fade is long over.
    const int impulseAt = 6000;
    const int window = (int)(0.07 * rate);
    juce::AudioBuffer<float> buffer(2, impulseAt + 3 * window);
    buffer.clear();
    buffer.setSample(0, impulseAt, 1.0f);
    run(shifter, buffer, -3, 97);

    // Fully faded in: the output holds the taps only, never the current input sample.
    EXPECT_EQ(buffer.getSample(0, impulseAt), 0.0f);
    EXPECT_GT(test::peak(buffer, 0, impulseAt + 1, window + 1), 0.0f);
    // With a window of 3087 samples, the taps must sound somewhere in 6001 to 9088 and be silent
    // from 9090 on.
    EXPECT_EQ(test::peak(buffer, 0, impulseAt + window + 3, buffer.getNumSamples() - impulseAt - window - 3),
              0.0f);
    // The impulse went into the left channel only, so nothing may leak into the right.
    EXPECT_EQ(test::peak(buffer, 1), 0.0f);
}

struct RingCase
{
    double rate;
    int length;
};

class PitchShifterRing : public ::testing::TestWithParam<RingCase>
{
};

TEST_P(PitchShifterRing, RingIsTheNextPowerOfTwoAboveTwiceTheWindow)
{
    PitchShifter shifter;
    shifter.prepare(GetParam().rate);
    EXPECT_EQ(shifter.ringLength(), GetParam().length);
}

// At 44100 Hz the 70 ms window is 3087 samples, twice that is 6174, and the next power of two is
// 8192. At 96000 Hz, 13440 gives 16384.
INSTANTIATE_TEST_SUITE_P(Rates, PitchShifterRing,
                         ::testing::Values(RingCase{44100.0, 8192}, RingCase{48000.0, 8192},
                                           RingCase{96000.0, 16384}, RingCase{192000.0, 32768}));

} // namespace
} // namespace quorvane
