/*
 * Checks the slice, muffle, vox and drums stages by switching on one at a time and rendering known
 * signals through it. Each render gets a fresh rig, so no filter, ring or fade state carries over
 * between renders. The configuration, and the controls where a test needs them, are set first; the
 * rig then overwrites the buffer in place. The result is compared with a copy of the input, a pair
 * of reference filters, a second render with other settings, or a value worked out by hand.
 */
#include "ModeLayerRig.h"
#include "support/Goertzel.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::configWith;
using test::firstDifference;
using test::ModeLayerRig;
using test::seconds;

// A beat is 60 / 120 * 48000 samples, which makes a bar 96000 and a sixteenth step 6000. These
// hold only for a rig left at its default rate and tempo.
constexpr int beat = 24000; // 120 BPM at 48 kHz
constexpr int bar = 4 * beat;
constexpr int sixteenth = beat / 4;
constexpr int edge = 144; // 3 ms

// The same seed gives the same samples, so two renders that start from separate calls can be
// compared bit for bit.
juce::AudioBuffer<float> noise(int length, juce::int64 seed = 5)
{
    juce::AudioBuffer<float> audio(2, length);
    test::fillNoise(audio, 0.4f, seed);
    return audio;
}

juce::AudioBuffer<float> sine(double hz, int length, float amplitude)
{
    juce::AudioBuffer<float> audio(2, length);
    test::fillSine(audio, hz, 48000.0, amplitude);
    return audio;
}

// ---- SLICE ----

ModeLayerConfig sliceWith(int move, bool offsetIsStep, int offset = 0)
{
    // Both patterns get the same steps, so the result does not depend on which one plays. With
    // offsetIsStep, step s carries offset s and so points at itself; otherwise all 16 steps share
    // the one offset.
    auto config = configWith({stageSlice});
    for (int pattern = 0; pattern < 2; ++pattern)
        for (int s = 0; s < 16; ++s)
        {
            config.sliceMoves[pattern][s] = (uint8_t)move;
            config.sliceOffsets[pattern][s] = (uint8_t)(offsetIsStep ? s : offset);
        }
    return config;
}

TEST(ModeLayerSlice, AllMovesZeroLeaveTheSignalUnchanged)
{
    ModeLayerRig rig;
    rig.engine->setConfig(sliceWith(0, true));
    const auto input = noise(3 * bar);
    // Rendering overwrites its buffer, so the input is kept apart for the comparison;
    // firstDifference gives -1 when no sample differs.
    auto output = input;
    rig.render(output);
    EXPECT_EQ(firstDifference(input, output), -1);
}

// Rearranging every step onto itself replays the previous bar exactly, away from the 3 ms step edges; until
// the ring holds a bar and 8 samples the stage passes the input.
TEST(ModeLayerSlice, RearrangeOntoItselfReplaysTheBarBefore)
{
    ModeLayerRig rig;
    rig.engine->setConfig(sliceWith(1, true));
    const auto input = noise(4 * bar);
    auto output = input;
    rig.render(output);

    EXPECT_EQ(firstDifference(input, output, 0, bar + 9), -1);
    // Starts one step into the second bar, because the stage takes over from the dry signal during
    // that bar's first step.
    for (int i = bar + sixteenth; i < output.getNumSamples(); ++i)
    {
        // A bar is a whole number of steps, so the remainder is the position within the step.
        // Positions 144 to 5856 of 6000 are compared; the rest belong to the edge fades.
        const int u = i % sixteenth;
        if (u < edge || sixteenth - u < edge)
            continue;
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i - bar)) << i;
    }
}

TEST(ModeLayerSlice, MuteSilencesTheStepButItsEdges)
{
    ModeLayerRig rig;
    rig.engine->setConfig(sliceWith(7, true));
    const auto input = noise(3 * bar);
    auto output = input;
    rig.render(output);
    // Only the third bar is examined, long after the ring has filled. Inside a step the output
    // must be exactly zero; at the edges the fade may only lower the input, never raise it.
    for (int i = 2 * bar; i < 3 * bar; ++i)
    {
        const int u = i % sixteenth;
        const float in = std::abs(input.getSample(0, i));
        const float out = std::abs(output.getSample(0, i));
        if (u >= edge && sixteenth - u >= edge)
            ASSERT_EQ(out, 0.0f) << i;
        else
            ASSERT_LE(out, in) << i;
    }
    EXPECT_GT(test::peak(output, 0, 2 * bar, edge / 2), 0.0f) << "the dry signal fades back at the edges";
}

// At 20 BPM a rearrange of step 15 from step 0 of the previous bar reaches further back than the ring
// holds; it takes the oldest sample still there.
TEST(ModeLayerSlice, ReadBeyondTheRingTakesItsOldestSample)
{
    ModeLayerRig rig(48000.0, 512, 20.0);
    rig.engine->setConfig(sliceWith(1, false, 0));
    // A beat at 20 BPM lasts 144000 samples, so a bar is 576000 and a step 36000. Step 15 asking
    // for step 0 of the bar before needs a delay of 576000 + 15 * 36000 = 1116000 samples, more
    // than the 1048574 expected below.
    const int slowBar = 4 * 144000;
    const int slowStep = slowBar / 16;
    const int oldest = (1 << 20) - 2;
    const auto input = noise(2 * slowBar);
    auto output = input;
    rig.render(output);
    const int stepStart = slowBar + 15 * slowStep;
    // The limited read still moves on with the output, so the whole step is the input at one fixed
    // delay. The margin of 200 samples clears the 144-sample edge fades.
    for (int i = stepStart + 200; i < stepStart + slowStep - 200; i += 7)
        ASSERT_EQ(output.getSample(0, i), input.getSample(0, i - oldest)) << i;
}

// ---- MUFFLE ----

struct MuffleCase
{
    float muffleHz;
    float intensity;
    float expectedCutoff;
};

class ModeLayerMuffle : public ::testing::TestWithParam<MuffleCase>
{
};

// The level of a tone at the expected cutoff matches two reference filters tuned there.
TEST_P(ModeLayerMuffle, CutoffFollowsFrequencyAndIntensity)
{
    const auto c = GetParam();
    ModeLayerRig rig;
    auto config = configWith({stageMuffle});
    config.muffleHz = c.muffleHz;
    config.muffleDepth = 1.0f;
    rig.engine->setConfig(config);
    rig.engine->setControls(c.intensity, 1.0f, false);
    // The tone lies above the cutoff, at 975 Hz for 650, where the low-pass slope turns a small
    // cutoff error into a clear change of level.
    const double probeHz = 1.5 * c.expectedCutoff;
    auto audio = sine(probeHz, seconds(1.0), 0.25f);
    auto reference = audio;
    rig.render(audio);

    juce::dsp::StateVariableTPTFilter<float> first, second;
    for (auto* f : {&first, &second})
    {
        f->prepare({48000.0, 512, 1});
        f->setCutoffFrequency(c.expectedCutoff);
    }
    // The two filters run in series with different resonances, and the gain of 1.12 is part of the
    // expected response.
    first.setResonance(1.0f);
    second.setResonance(0.7071f);
    for (int i = 0; i < reference.getNumSamples(); ++i)
        reference.setSample(
            0, i, 1.12f * second.processSample(0, first.processSample(0, reference.getSample(0, i))));

    // Only the second half of the one-second render is measured, after the start-up of the filters
    // has died away.
    const double measured = test::toneAmplitude(audio, 0, probeHz, 48000.0, seconds(0.5), seconds(0.5));
    const double expected = test::toneAmplitude(reference, 0, probeHz, 48000.0, seconds(0.5), seconds(0.5));
    EXPECT_NEAR(measured / expected, 1.0, 0.01);
}

// Intensity 100 leaves the 650 Hz setting as it is, intensity 0 raises it 3.5 times to 2275 Hz,
// and a setting of 120 Hz is held up at 200 Hz.
INSTANTIATE_TEST_SUITE_P(Cutoffs, ModeLayerMuffle,
                         ::testing::Values(MuffleCase{650.0f, 100.0f, 650.0f},
                                           MuffleCase{650.0f, 0.0f, 2275.0f},
                                           MuffleCase{120.0f, 100.0f, 200.0f}));

// ---- VOX ----

struct VoxDesignCase
{
    float drive;
    float sameAs;
    float differsFrom;
};

class ModeLayerVox : public ::testing::TestWithParam<VoxDesignCase>
{
};

juce::AudioBuffer<float> renderVox(float drive)
{
    ModeLayerRig rig;
    auto config = configWith({stageVox});
    config.voxDrive = drive;
    rig.engine->setConfig(config);
    auto audio = sine(220.0, seconds(0.3), 0.2f);
    rig.render(audio);
    return audio;
}

TEST_P(ModeLayerVox, DriveChoosesTheNearestBodyDesign)
{
    const auto c = GetParam();
    const auto rendered = renderVox(c.drive);
    EXPECT_EQ(firstDifference(rendered, renderVox(c.sameAs)), -1);
    EXPECT_NE(firstDifference(rendered, renderVox(c.differsFrom)), -1);
}

// Drives outside the designs take the end ones, so 0.5 renders as 1.0 and 3.0 as 1.7. The halfway
// value 1.25 goes to the lower neighbour, 1.2, while 1.26 already goes to 1.3.
INSTANTIATE_TEST_SUITE_P(Designs, ModeLayerVox,
                         ::testing::Values(VoxDesignCase{0.5f, 1.0f, 1.1f}, VoxDesignCase{3.0f, 1.7f, 1.6f},
                                           VoxDesignCase{1.26f, 1.3f, 1.2f},
                                           VoxDesignCase{1.25f, 1.2f, 1.3f}));

// ---- DRUMS ----

struct DrumScaleCase
{
    int treatment;
    int variant;
    bool intensityOnly; // false where the shelves follow the raw level as well
};

class ModeLayerDrumScale : public ::testing::TestWithParam<DrumScaleCase>
{
};

juce::AudioBuffer<float> renderDrums(int treatment, int variant, float level, float intensity)
{
    ModeLayerRig rig;
    auto config = configWith({stageDrums});
    config.drumLevels[treatment] = level;
    config.drumVariant = variant;
    rig.engine->setConfig(config);
    rig.engine->setControls(intensity, 1.0f, false);
    auto audio = noise(seconds(0.3));
    rig.render(audio);
    return audio;
}

// Intensity 100 scales every treatment by 1.6: level 0.5 there is level 0.8 at intensity 60, except where
// the shelves, which follow the raw level, take part.
TEST_P(ModeLayerDrumScale, IntensityHundredScalesTreatmentsByOnePointSix)
{
    const auto c = GetParam();
    const bool same = firstDifference(renderDrums(c.treatment, c.variant, 0.5f, 100.0f),
                                      renderDrums(c.treatment, c.variant, 0.8f, 60.0f)) == -1;
    // The check works both ways: bright and thick must differ, since their raw levels are 0.5 and
    // 0.8 although the scaled amounts agree.
    EXPECT_EQ(same, c.intensityOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Treatments, ModeLayerDrumScale,
    ::testing::Values(DrumScaleCase{LayerDrums::clip, 0, true}, DrumScaleCase{LayerDrums::distort, 0, true},
                      DrumScaleCase{LayerDrums::wide, 0, true}, DrumScaleCase{LayerDrums::morph, 0, true},
                      DrumScaleCase{LayerDrums::morph, 1, true}, DrumScaleCase{LayerDrums::morph, 2, true},
                      DrumScaleCase{LayerDrums::bright, 0, false},
                      DrumScaleCase{LayerDrums::thick, 0, false}));

struct ClipCase
{
    float input;
    float clipLevel;
    float expected;
};

class ModeLayerDrumClip : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(ModeLayerDrumClip, ClipScalesSmallValuesAndBendsLargeOnes)
{
    const auto c = GetParam();
    ModeLayerRig rig;
    auto config = configWith({stageDrums});
    config.drumLevels[LayerDrums::clip] = c.clipLevel;
    rig.engine->setConfig(config);
    rig.engine->setControls(60.0f, 1.0f, false); // amount = level
    juce::AudioBuffer<float> audio(2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(audio.getWritePointer(ch), c.input, audio.getNumSamples());
    rig.render(audio);
    // The input is constant, so any late sample would do; sample 4000 is about 83 ms in, after the
    // stage has faded in.
    EXPECT_NEAR(audio.getSample(0, 4000), c.expected, 1.0e-5f);
    EXPECT_NEAR(audio.getSample(1, 4000), c.expected, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ModeLayerDrumClip,
    ::testing::Values(ClipCase{0.2f, 0.1f, 0.2f * 1.9f * (0.95f - 0.015f)},      // 0.38 < 0.85: only scaled
                      ClipCase{-0.4f, 0.05f, -0.4f * 1.45f * (0.95f - 0.0075f)}, // 0.58
                      ClipCase{10.0f, 0.1f, 1.0f * (0.95f - 0.015f)},            // bent toward 1.0
                      ClipCase{-10.0f, 1.0f, -1.0f * (0.95f - 0.15f)}));

} // namespace
} // namespace quorvane
