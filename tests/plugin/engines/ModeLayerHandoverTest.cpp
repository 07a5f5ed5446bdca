/*
 * Checks that the cube-driven mode layer is audible in the processor's output and that the dry
 * switch takes it out. Each render builds a fresh processor, sets the parameters, pushes the
 * scramble as twist commands and feeds a repeatable signal in blocks of 512. Two renders that
 * differ in one setting are then compared, exactly for "hiss" and by RMS for the modes.
 */
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoveCodes.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane
{
namespace
{

// A reproducible scramble whose STUDIO layer has TAPE on, the one stage that hears "hiss".
std::vector<int> scrambleWithTape()
{
    // The generator state runs on from one attempt to the next, so each attempt tries 12 new moves
    // on a fresh cube. The upper bits are used, and the remainder by 18 gives move codes 0 to 17.
    unsigned x = 777u;
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        std::vector<int> moves;
        CubeState cube;
        for (int i = 0; i < 12; ++i)
        {
            x = x * 1664525u + 1013904223u;
            moves.push_back((int)((x >> 16) % 18u));
            cube.twist(moveIndexToTwist(moves.back()));
        }
        if (deriveModeLayerConfig(cube, 0).stages[stageTape])
            return moves;
    }
    // An empty result means no attempt switched TAPE on; the test asserts against it first,
    // because "hiss" would then have nothing to act on.
    return {};
}

juce::AudioBuffer<float> renderStudio(float hiss, bool dry)
{
    test::ProcessorHarness h;
    h.set("fxMode", 0);
    h.set("intensity", 100);
    h.set("hiss", hiss);
    h.set("dry", dry ? 1 : 0);
    for (const int code : scrambleWithTape())
    {
        const auto t = moveIndexToTwist(code);
        h.processor->pushCommand({ProcessorCommand::twist, t.axis, t.layer, t.dir, 0, 0});
    }
    juce::AudioBuffer<float> out(2, 512 * 90);
    juce::AudioBuffer<float> block(2, 512);
    for (int pos = 0; pos + 512 <= out.getNumSamples(); pos += 512)
    {
        // Passing the position keeps the sine running on across block borders instead of
        // restarting it in every block.
        test::fillSine(block, 330.0, 48000.0, 0.2f, pos);
        h.process(block);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom(ch, pos, block, ch, 0, 512);
    }
    return out;
}

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return false;
    return true;
}

// The render hands "hiss" to the mode layer, and A/B Dry skips the layer altogether.
TEST(ModeLayerHandover, HissReachesTheLayerUnlessAbDryBypassesIt)
{
    ASSERT_FALSE(scrambleWithTape().empty());
    EXPECT_FALSE(identical(renderStudio(0.0f, false), renderStudio(100.0f, false)));
    EXPECT_TRUE(identical(renderStudio(0.0f, true), renderStudio(100.0f, true)));
}

class ModeLayerModes : public ::testing::TestWithParam<int>
{
};

// Every mode that runs the layer gives a scrambled cube a sound of its own, finite and within range.
TEST_P(ModeLayerModes, ScrambledCubeChangesTheSound)
{
    const int mode = GetParam();
    auto render = [mode](bool dry)
    {
        test::ProcessorHarness h;
        h.playHead.bpm = 300.0; // bars of 0.8 s, so the slice modes reach their second bar
        h.set("fxMode", mode);
        h.set("intensity", 100);
        h.set("dry", dry ? 1 : 0);
        for (const int code : {0, 4, 9, 13, 2, 7, 16, 11, 5, 14, 1, 8})
        {
            const auto t = moveIndexToTwist(code);
            h.processor->pushCommand({ProcessorCommand::twist, t.axis, t.layer, t.dir, 0, 0});
        }
        juce::AudioBuffer<float> out(2, 512 * 110);
        juce::AudioBuffer<float> block(2, 512);
        for (int pos = 0; pos < out.getNumSamples(); pos += 512)
        {
            // The position serves as the noise seed, so the wet and the dry render get the same
            // input and their difference comes from the layer.
            test::fillNoise(block, 0.2f, pos);
            h.process(block);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom(ch, pos, block, ch, 0, 512);
        }
        return out;
    };
    const auto wet = render(false);
    const auto dry = render(true);
    ASSERT_TRUE(test::allFinite(wet));
    EXPECT_LT(test::peak(wet, 0), 1.0f);
    juce::AudioBuffer<float> difference(wet);
    // Sample 40960 is about 0.85 s, beyond the 0.8 s bar; the 30 blocks from there reach exactly
    // to the end of the 110 rendered.
    const int late = 512 * 80; // past the first bar
    for (int ch = 0; ch < 2; ++ch)
        difference.addFrom(ch, 0, dry, ch, 0, dry.getNumSamples(), -1.0f);
    // Adding the dry render at gain -1 left only what the layer changed, which must reach a tenth
    // of the dry level.
    EXPECT_GT(test::rms(difference, 0, late, 512 * 30), 0.1f * test::rms(dry, 0, late, 512 * 30));
}

// The end of the range is exclusive, so this runs modes 0 to 6.
INSTANTIATE_TEST_SUITE_P(Modes, ModeLayerModes, ::testing::Range(0, 7));

} // namespace
} // namespace quorvane
