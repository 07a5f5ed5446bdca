#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"
#include "support/AllocationGuard.h"
#include "support/Goertzel.h"
#include "support/MoreFxRig.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorProbe.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;
constexpr double rate = 48000.0;
constexpr int block = 512;

ProcessorCommand levelCommand(int bar, int level)
{
    return {ProcessorCommand::setLevel, 0, 1, 1, bar, level};
}

// A processor in MORE FX at full intensity, one silent block rendered so the mode change has configured the
// engines (a mode change re-derives the configuration and would undo an earlier level edit).
struct MoreFxProcessor
{
    explicit MoreFxProcessor(double sampleRate = rate) : h(sampleRate, block)
    {
        // As a state from before the output conditioning: the mode's own mix and gain reach the clip.
        test::ProcessorProbe::engineVersion(*h.processor).store(1);
        h.set("fxMode", 8);
        h.set("intensity", 100);
        juce::AudioBuffer<float> silent(2, block);
        silent.clear();
        h.process(silent);
    }
    void command(const ProcessorCommand& c) { h.processor->pushCommand(c); }
    void render(juce::AudioBuffer<float>& audio)
    {
        for (int offset = 0; offset < audio.getNumSamples(); offset += block)
        {
            const int n = std::min(block, audio.getNumSamples() - offset);
            juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, offset, n);
            h.process(view);
        }
    }
    ProcessorHarness h;
};

juce::AudioBuffer<float> busyInput(double sampleRate, double seconds)
{
    juce::AudioBuffer<float> b(2, (int)(sampleRate * seconds));
    test::fillNoise(b, 0.05f, 21);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            float x = b.getSample(ch, i) +
                      0.15f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 70.0 * i / sampleRate);
            if (i % (int)(sampleRate / 2) < (int)(0.004 * sampleRate))
                x *= 3.0f;
            b.setSample(ch, i, x);
        }
    return b;
}

// The processor's last stage before the output.
float softClip(float x)
{
    const float mag = std::abs(x);
    return mag > 0.79f ? std::copysign(0.79f + 0.2f * std::tanh((mag - 0.79f) / 0.2f), x) : x;
}

TEST(MoreFxMode, BlendsTheEngineWithTheDryInputByMixAndAppliesOut)
{
    struct Case
    {
        float mix, outDb;
        bool dry;
    };
    const Case cases[] = {{100, 0, false}, {0, 0, false},    {50, -6, false},
                          {70, 6, false},  {30, -18, false}, {100, 0, true}};
    for (const auto& c : cases)
    {
        MoreFxProcessor p;
        p.h.set("mix", c.mix);
        p.h.set("out", c.outDb);
        p.h.set("dry", c.dry ? 1 : 0);
        p.command(levelCommand(100 + mfxPan, 100));
        const auto input = busyInput(rate, 1.0);
        auto out = input;
        p.render(out);

        // The same engine alone, fed the processor's running beat position.
        test::MoreFxRig rig(rate, block);
        rig.idle((double)block / rate);
        rig.only(mfxPan);
        auto wet = input;
        rig.render(wet);

        const float m = c.mix / 100.0f;
        const float gain = std::pow(10.0f, c.outDb / 20.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const float dry = input.getSample(ch, i);
                const float expected =
                    softClip(c.dry ? dry : ((1.0f - m) * dry + m * wet.getSample(ch, i)) * gain);
                ASSERT_NEAR(out.getSample(ch, i), expected, 1.0e-6f)
                    << "mix " << c.mix << " out " << c.outDb << " dry " << c.dry << " at " << ch << ":" << i;
            }
        EXPECT_GT(test::differenceRms(wet, input, 0), 0.01f) << "the engine changes the sound";
    }
}

// Every slot, switched on alone by a level edit, changes the sound; switched off, the mode is transparent.
TEST(MoreFxMode, EachSlotsLevelEditIsHeard)
{
    // One twist away from solved: every effect has a derived parameter set (TIME gets its fills).
    CubeState cube;
    cube.twist(moveIndexToTwist(0));
    const auto derived = deriveMoreFxConfig(cube);
    constexpr double sampleRate = 24000.0;

    const auto renderWith = [&](int slot, const juce::AudioBuffer<float>& input)
    {
        MoreFxProcessor p(sampleRate);
        p.command({ProcessorCommand::twist, moveIndexToTwist(0).axis, moveIndexToTwist(0).layer,
                   moveIndexToTwist(0).dir, 0, 0});
        for (int bar = 0; bar < numMoreFxEffects; ++bar)
            p.command(levelCommand(100 + bar, bar == slot ? 100 : 0));
        auto out = input;
        p.render(out);
        return out;
    };
    for (int slot = 0; slot < numMoreFxEffects; ++slot)
    {
        // TIME may play only in odd bars, so it gets a second bar; CHOPS needs a bar of history.
        const double seconds = slot == mfxTime && derived.timeOddBarsOnly ? 4.5 : 2.5;
        const auto input = busyInput(sampleRate, seconds);
        const auto on = renderWith(slot, input);
        EXPECT_GT(test::differenceRms(on, input, 0), 2.0e-3f) << moreFxEffectNames[slot];
    }
    const auto input = busyInput(sampleRate, 2.5);
    const auto off = renderWith(-1, input);
    EXPECT_EQ(test::maxDifference(off, input, 0), 0.0f);
    EXPECT_EQ(test::maxDifference(off, input, 1), 0.0f);
}

// Mean amplitude at the harmonics of f0 over the amplitude halfway between them.
double combContrast(const juce::AudioBuffer<float>& out, double f0, int start, int length)
{
    double on = 0.0, off = 0.0;
    for (int n = 4; n * f0 < 1500.0; ++n)
    {
        on += test::toneAmplitude(out, 0, n * f0, rate, start, length);
        off += test::toneAmplitude(out, 0, (n + 0.5) * f0, rate, start, length);
    }
    return on / std::max(off, 1.0e-12);
}

TEST(MoreFxMode, TheDetectedKeyTunesTheEngine)
{
    struct Case
    {
        int key;
        double carrier;
    };
    for (const auto& c : {Case{0, 65.406}, Case{9, 110.0}})
    {
        MoreFxProcessor p;
        p.h.processor->getKeyDetectorOnMessageThread().detectedKey.store(c.key);
        p.command(levelCommand(100 + mfxRobot, 100));
        juce::AudioBuffer<float> audio(2, (int)rate);
        test::fillNoise(audio, 0.2f, 4);
        p.render(audio);
        EXPECT_GT(combContrast(audio, c.carrier, (int)(0.3 * rate), (int)(0.7 * rate)), 4.0) << c.key;
    }
}

TEST(MoreFxMode, RenderingAllocatesNothing)
{
    MoreFxProcessor p;
    p.command(levelCommand(100 + mfxRobot, 100));
    p.command(levelCommand(100 + mfxBlur, 80));
    p.command(levelCommand(100 + mfxResonate, 60));
    auto audio = busyInput(rate, 1.0);
    const test::AllocationGuard guard;
    p.render(audio);
    EXPECT_EQ(guard.allocationsOnThisThread(), 0u);
}

} // namespace
} // namespace quorvane
