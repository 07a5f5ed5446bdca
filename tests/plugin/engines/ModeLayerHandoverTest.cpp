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

} // namespace
} // namespace quorvane
