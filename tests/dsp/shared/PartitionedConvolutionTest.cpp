#include "processor/dsp/PartitionedConvolution.h"
#include "engines/modelayer/LayerReverbBus.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace quorvane
{
namespace
{

// A stereo response with energy from the first tap on (so the direct head and every level are heard):
// decaying noise, different per channel, `length` samples.
juce::AudioBuffer<float> decayingNoise(int length, double rate, int predelay = 0)
{
    juce::AudioBuffer<float> response(2, length);
    response.clear();
    juce::Random random(99);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = predelay; i < length; ++i)
            response.setSample(ch, i,
                               (random.nextFloat() * 2.0f - 1.0f) *
                                   (float)std::exp(-6.9 * (i - predelay) / (0.4 * rate)));
    return response;
}

enum class Signal
{
    impulse,
    noiseBurst,
    sine
};

// Test input: a lone impulse, a short noise burst, or a sine that starts and stops, each followed by
// silence long enough for the whole tail.
juce::AudioBuffer<float> input(Signal signal, int length, double rate)
{
    juce::AudioBuffer<float> audio(2, length);
    audio.clear();
    if (signal == Signal::impulse)
    {
        test::fillImpulse(audio, 37, 1.0f);
        return audio;
    }
    const int span = signal == Signal::noiseBurst ? 1500 : 4000;
    juce::AudioBuffer<float> burst(2, span);
    if (signal == Signal::noiseBurst)
        test::fillNoise(burst, 0.5f, 3);
    else
        test::fillSine(burst, 997.0, rate, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom(ch, 100, burst, ch, 0, span);
    return audio;
}

// The convolution in double precision, the direct way (only the non-zero inputs cost anything).
std::vector<std::vector<double>> directConvolution(const juce::AudioBuffer<float>& x,
                                                   const juce::AudioBuffer<float>& h)
{
    std::vector<std::vector<double>> y((size_t)x.getNumChannels(),
                                       std::vector<double>((size_t)x.getNumSamples()));
    for (int ch = 0; ch < x.getNumChannels(); ++ch)
    {
        const float* in = x.getReadPointer(ch);
        const float* taps = h.getReadPointer(ch);
        auto& out = y[(size_t)ch];
        for (int i = 0; i < x.getNumSamples(); ++i)
        {
            if (in[i] == 0.0f)
                continue;
            const int last = std::min(h.getNumSamples(), x.getNumSamples() - i);
            for (int k = 0; k < last; ++k)
                out[(size_t)(i + k)] += (double)in[i] * (double)taps[k];
        }
    }
    return y;
}

// Error of `actual` against the reference, in dB relative to the reference's RMS; the worse channel.
double errorDb(const juce::AudioBuffer<float>& actual, const std::vector<std::vector<double>>& reference)
{
    double worst = -400.0;
    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
    {
        double signal = 0.0, error = 0.0;
        for (int i = 0; i < actual.getNumSamples(); ++i)
        {
            const double r = reference[(size_t)ch][(size_t)i];
            const double e = (double)actual.getSample(ch, i) - r;
            signal += r * r;
            error += e * e;
        }
        worst = std::max(worst, 10.0 * std::log10(std::max(error, 1.0e-300) / std::max(signal, 1.0e-300)));
    }
    return worst;
}

void convolveInBlocks(PartitionedConvolution& convolution, juce::AudioBuffer<float>& audio, int block)
{
    for (int pos = 0; pos < audio.getNumSamples(); pos += block)
    {
        const int n = std::min(block, audio.getNumSamples() - pos);
        float* channels[2] = {audio.getWritePointer(0, pos), audio.getWritePointer(1, pos)};
        convolution.process(channels, 2, n);
    }
}

constexpr int hostBlocks[] = {1, 7, 32, 100, 512, 4096};

struct Case
{
    double rate;
    Signal signal;
};

void PrintTo(const Case& c, std::ostream* os)
{
    static const char* const names[] = {"impulse", "noise burst", "sine"};
    *os << names[(int)c.signal] << " at " << c.rate << " Hz";
}

class PartitionedConvolutionAccuracy : public ::testing::TestWithParam<Case>
{
};

// Every level of the partitioning (the response is long enough for the largest partitions) against a
// direct convolution, at every host block size; and the block size never changes a single output bit.
TEST_P(PartitionedConvolutionAccuracy, EqualsDirectConvolutionAtEveryHostBlockSize)
{
    const auto c = GetParam();
    const auto response = decayingNoise((int)(0.6 * c.rate), c.rate);
    const auto dry = input(c.signal, response.getNumSamples() + 6000, c.rate);
    const auto reference = directConvolution(dry, response);

    PartitionedConvolution convolution;
    convolution.prepare(response);
    juce::AudioBuffer<float> first;
    for (const int block : hostBlocks)
    {
        convolution.reset();
        auto wet = dry;
        convolveInBlocks(convolution, wet, block);
        EXPECT_LT(errorDb(wet, reference), -100.0) << "block " << block;
        if (first.getNumSamples() == 0)
            first = wet;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < wet.getNumSamples(); ++i)
                ASSERT_EQ(wet.getSample(ch, i), first.getSample(ch, i)) << "block " << block << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndSignals, PartitionedConvolutionAccuracy,
                         ::testing::Values(Case{44100.0, Signal::impulse}, Case{44100.0, Signal::noiseBurst},
                                           Case{44100.0, Signal::sine}, Case{48000.0, Signal::impulse},
                                           Case{48000.0, Signal::noiseBurst}, Case{48000.0, Signal::sine}));

// Responses that end inside the head or inside a level, and one whose start is a long run of zeros (the
// levels it covers are skipped).
TEST(PartitionedConvolution, ShortAndPreDelayedResponsesAreExact)
{
    struct Shape
    {
        int length, predelay;
    };
    for (const Shape shape : {Shape{1, 0}, Shape{20, 0}, Shape{33, 0}, Shape{700, 0}, Shape{5000, 0},
                              Shape{9000, 1440}, Shape{20000, 4500}})
    {
        const auto response = decayingNoise(shape.length, 48000.0, shape.predelay);
        const auto dry = input(Signal::noiseBurst, shape.length + 3000, 48000.0);
        const auto reference = directConvolution(dry, response);
        PartitionedConvolution convolution;
        convolution.prepare(response);
        for (const int block : {7, 512})
        {
            convolution.reset();
            auto wet = dry;
            convolveInBlocks(convolution, wet, block);
            EXPECT_LT(errorDb(wet, reference), -100.0) << shape.length << " taps, block " << block;
        }
    }
}

// The reverb bus's own response, 4.2 s and its pre-delay at 48 kHz, at 32-sample blocks.
TEST(PartitionedConvolution, FullLengthReverbResponseEqualsDirectConvolution)
{
    LayerReverbBus bus;
    bus.prepare(48000.0, 32);
    const auto& response = bus.impulseResponse();
    ASSERT_EQ(response.getNumSamples(), 1440 + 201600);

    for (const Signal signal : {Signal::impulse, Signal::noiseBurst})
    {
        auto dry = input(signal, response.getNumSamples() + 2000, 48000.0);
        if (signal == Signal::noiseBurst)
            for (int ch = 0; ch < 2; ++ch)
                dry.clear(ch, 164, dry.getNumSamples() - 164); // 64 samples of noise keep the reference quick
        const auto reference = directConvolution(dry, response);
        PartitionedConvolution convolution;
        convolution.prepare(response);
        auto wet = dry;
        convolveInBlocks(convolution, wet, 32);
        EXPECT_LT(errorDb(wet, reference), -100.0);
    }
}

// The previous reverb (JUCE's partitioned convolution) and this one on the same response and input.
TEST(PartitionedConvolution, MatchesJuceConvolutionOnTheReverbResponse)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    LayerReverbBus bus;
    bus.prepare(rate, block);
    auto response = bus.impulseResponse();
    const int length = response.getNumSamples();

    juce::dsp::ConvolutionMessageQueue queue;
    juce::dsp::Convolution juceConvolution{juce::dsp::Convolution::NonUniform{512}, queue};
    const juce::dsp::ProcessSpec spec{rate, (juce::uint32)block, 2};
    juceConvolution.prepare(spec);
    juceConvolution.loadImpulseResponse(juce::AudioBuffer<float>(response), rate,
                                        juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                        juce::dsp::Convolution::Normalise::no);
    juceConvolution.prepare(spec); // installs the loaded response at once
    juceConvolution.reset();
    ASSERT_EQ(juceConvolution.getCurrentIRSize(), length);

    PartitionedConvolution convolution;
    convolution.prepare(response);

    juce::AudioBuffer<float> ours(2, (int)(1.5 * rate) / block * block);
    test::fillNoise(ours, 0.3f, 5);
    auto theirs = ours;
    convolveInBlocks(convolution, ours, block);
    for (int pos = 0; pos < theirs.getNumSamples(); pos += block)
    {
        juce::dsp::AudioBlock<float> audio(theirs.getArrayOfWritePointers(), 2, (size_t)pos, (size_t)block);
        juceConvolution.process(juce::dsp::ProcessContextReplacing<float>(audio));
    }
    std::vector<std::vector<double>> reference(2);
    for (int ch = 0; ch < 2; ++ch)
        reference[(size_t)ch].assign(theirs.getReadPointer(ch),
                                     theirs.getReadPointer(ch) + theirs.getNumSamples());
    EXPECT_LT(errorDb(ours, reference), -100.0);
}

TEST(PartitionedConvolution, ResetForgetsEverythingHeard)
{
    const auto response = decayingNoise(30000, 48000.0);
    PartitionedConvolution used, fresh;
    used.prepare(response);
    fresh.prepare(response);

    juce::AudioBuffer<float> noise(2, 20000);
    test::fillNoise(noise, 0.5f, 8);
    convolveInBlocks(used, noise, 100);
    used.reset();

    auto a = input(Signal::impulse, 40000, 48000.0);
    auto b = a;
    convolveInBlocks(used, a, 64);
    convolveInBlocks(fresh, b, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << i;
}

// After exact silence as long as its memory, the state is as clean as after reset: the bus relies on it to
// stop the reverb without clearing it on the audio thread.
TEST(PartitionedConvolution, SilenceAsLongAsItsMemoryLeavesNoTrace)
{
    LayerReverbBus bus;
    bus.prepare(44100.0, 64);
    PartitionedConvolution convolution;
    convolution.prepare(bus.impulseResponse());
    EXPECT_LE(convolution.memoryLength(), (int)(4.6 * 44100.0));

    juce::AudioBuffer<float> audio(2, 30000 + convolution.memoryLength());
    test::fillNoise(audio, 0.5f, 4);
    for (int ch = 0; ch < 2; ++ch)
        audio.clear(ch, 30000, convolution.memoryLength());
    convolveInBlocks(convolution, audio, 64);

    PartitionedConvolution fresh;
    fresh.prepare(bus.impulseResponse());
    auto a = input(Signal::noiseBurst, 20000, 44100.0);
    auto b = a;
    convolveInBlocks(convolution, a, 64);
    convolveInBlocks(fresh, b, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR(a.getSample(ch, i), b.getSample(ch, i), 1.0e-7f) << i;
}

// Convolutions of one response share its transform: each keeps its own response when another is prepared
// again with a different one or destroyed, and a response one tap apart gets a transform of its own.
TEST(PartitionedConvolution, SharedTransformsOutliveTheirFirstOwnerAndNeverMixResponses)
{
    const auto response = decayingNoise(5000, 48000.0);
    auto other = response;
    other.setSample(1, 4500, other.getSample(1, 4500) + 0.25f); // in a late level
    const auto dry = input(Signal::noiseBurst, 6000, 48000.0);

    auto first = std::make_unique<PartitionedConvolution>();
    PartitionedConvolution same, different;
    first->prepare(response);
    same.prepare(response);
    different.prepare(other);
    first->prepare(other);
    first.reset();

    auto a = dry;
    auto b = dry;
    convolveInBlocks(same, a, 64);
    convolveInBlocks(different, b, 64);
    EXPECT_LT(errorDb(a, directConvolution(dry, response)), -100.0);
    EXPECT_LT(errorDb(b, directConvolution(dry, other)), -100.0);
}

// Reverb buses at one rate hold one response, which outlives the bus that made it; another rate gets its own.
TEST(PartitionedConvolution, BusesAtOneRateShareTheirResponseBeyondItsFirstOwner)
{
    auto first = std::make_unique<LayerReverbBus>();
    first->prepare(48000.0, 64);
    const juce::AudioBuffer<float> made(first->impulseResponse());

    LayerReverbBus second, other;
    second.prepare(48000.0, 32);
    other.prepare(44100.0, 64);
    EXPECT_EQ(&second.impulseResponse(), &first->impulseResponse());
    EXPECT_NE(&other.impulseResponse(), &second.impulseResponse());
    EXPECT_EQ(other.builtImpulseLength(), 1323 + 185220);

    first->prepare(44100.0, 64); // the first owner moves to the other rate, then goes
    EXPECT_EQ(&first->impulseResponse(), &other.impulseResponse());
    first.reset();

    const auto& kept = second.impulseResponse();
    ASSERT_EQ(kept.getNumSamples(), made.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < made.getNumSamples(); ++i)
            ASSERT_EQ(kept.getSample(ch, i), made.getSample(ch, i)) << ch << " " << i;
    LayerReverbBus later;
    later.prepare(48000.0, 64);
    EXPECT_EQ(&later.impulseResponse(), &kept);
}

TEST(PartitionedConvolution, ProcessNeverAllocates)
{
    const auto response = decayingNoise(48000, 48000.0);
    PartitionedConvolution convolution;
    convolution.prepare(response);
    juce::AudioBuffer<float> audio(2, 96000);
    test::fillNoise(audio, 0.3f, 6);
    test::AllocationGuard guard;
    int pos = 0;
    for (const int block : {1, 7, 32, 100, 512, 4096, 31, 4096})
        for (int repeat = 0; repeat < 4 && pos + block <= audio.getNumSamples(); ++repeat, pos += block)
        {
            float* channels[2] = {audio.getWritePointer(0, pos), audio.getWritePointer(1, pos)};
            convolution.process(channels, 2, block);
        }
    convolution.reset();
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
} // namespace quorvane
