#include "VoxRig.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::VoxRig;

constexpr double rate = 48000.0;
// Only the effect under test is heard: no dry voice, no dynamics that move the level.
const juce::String effectOnly = juce::String(test::neutralChain) + ";c2=1;dry=0";

std::vector<float> impulse(double seconds, float level = 0.5f)
{
    std::vector<float> v((size_t)(seconds * rate), 0.0f);
    v[0] = level;
    return v;
}

int firstAbove(const std::vector<float>& v, float threshold, int from = 0)
{
    for (size_t i = (size_t)from; i < v.size(); ++i)
        if (std::abs(v[i]) > threshold)
            return (int)i;
    return -1;
}

float peakOf(const std::vector<float>& v, int from, int to)
{
    float p = 0.0f;
    for (int i = from; i < std::min(to, (int)v.size()); ++i)
        p = std::max(p, std::abs(v[(size_t)i]));
    return p;
}

TEST(VoxStages, EchoesLandOnTheirTimesAndSides)
{
    struct Case
    {
        const char* settings;
        double bpm;
        int expectedSample; // first repeat, both sides unless said otherwise
        int side;           // 0 both, 1 left only first, 2 wide slap (right inverted)
    };
    const Case cases[]{
        {"slaps=0:0.3:1", 120.0, 12000, 2}, // an eighth note at 120 BPM
        {"slaps=0:0.3", 60.0, 24000, 0},    // the default time follows the tempo
        {"slaps=25:0.3", 60.0, 1200, 0},    // a time in ms does not
        {"e16=0:0.5", 120.0, 6000, 0},      // a sixteenth: 0.125 s
        {"e16=0:0.5", 20.0, 18000, 0},      // below 40 BPM counts as 40: 0.375 s
        {"e16=0:0.5", 0.0, 18000, 0},
        {"pp=0.5:0.5:0.5:0", 120.0, 12000, 1}, // left first after a quarter of a second
        {"tape=100:0.3:0.5", 120.0, 4821, 0}   // 100 ms plus the wow 0.1 s in
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.settings << " at " << c.bpm);
        VoxRig rig(effectOnly + ";" + c.settings, rate);
        const auto [left, right] = rig.run(impulse(1.2), c.bpm);
        const int l = firstAbove(left, 1e-4f), r = firstAbove(right, 1e-4f);
        ASSERT_GE(l, 0);
        EXPECT_NEAR(l, c.expectedSample, 60);
        if (c.side == 1)
        {
            // The second repeat crosses to the right a period later.
            EXPECT_NEAR(r, 2 * c.expectedSample, 60);
            EXPECT_LT(peakOf(right, 0, r), 1e-6f);
        }
        else
        {
            EXPECT_EQ(l, r);
            const float sign = left[(size_t)l] * right[(size_t)r];
            EXPECT_EQ(sign < 0.0f, c.side == 2);
        }
    }
}

TEST(VoxStages, PingPongRepeatsAlternateAndDarken)
{
    VoxRig rig(effectOnly + ";pp=0.5:0.6:0.5:0", rate);
    const auto [left, right] = rig.run(impulse(1.2), 120.0);
    const float first = peakOf(left, 11900, 12600), second = peakOf(right, 23900, 24600),
                third = peakOf(left, 35900, 36600);
    EXPECT_GT(first, 0.01f);
    EXPECT_LT(peakOf(left, 23900, 24600), 1e-3f);
    EXPECT_LT(second, first);
    EXPECT_LT(third, second);
}

TEST(VoxStages, OutputSoftClipAndSpace)
{
    // The output stage: a level that the neutral chain hands on unchanged once the leveller has
    // settled on its target (the second compressor always adds its 4 dB make-up).
    struct Clip
    {
        float reaching, leaving;
    };
    for (const Clip c : {Clip{1.0f, 0.9212f}, Clip{0.5f, 0.5f}, Clip{0.7f, 0.7f}})
    {
        VoxRig rig(juce::String(test::neutralChain) +
                       ";c2=1;level=" + juce::String(20.0f * std::log10(c.reaching)),
                   rate);
        const std::vector<float> dc((size_t)(2.0 * rate), c.reaching / std::pow(10.0f, 4.0f / 20.0f));
        const auto [left, right] = rig.run(dc);
        EXPECT_NEAR(left.back(), c.leaving, 1e-3f) << c.reaching;
        EXPECT_NEAR(right.back(), c.leaving, 1e-3f) << c.reaching;
    }

    test::SungVoice voice;
    voice.notes = {{0.0, 1.0, 57.0}};
    const auto sung = voice.render(rate, 1.0);
    const juce::String all = juce::String(test::neutralChain) +
                             ";layers=12:0.3;double=0.5;chorus=0.4;slaps=60:0.2;e16=0.3:0.3;room=1:0.4";
    const auto render = [&](float space)
    {
        VoxRig rig(all, rate);
        return rig.run(sung, 120.0, space);
    };
    const auto dryAndLayers = [&]
    {
        VoxRig rig(juce::String(test::neutralChain) + ";layers=12:0.3", rate);
        return rig.run(sung, 120.0, 1.0f);
    }();
    EXPECT_EQ(render(3.0f).first, render(2.0f).first);
    EXPECT_EQ(render(0.0f).first, dryAndLayers.first);
    EXPECT_EQ(render(-1.0f).second, dryAndLayers.second);
    EXPECT_NE(render(1.0f).first, dryAndLayers.first);
}

TEST(VoxStages, DefaultsGiveTheProcessedVoiceOnBothSides)
{
    test::SungVoice voice;
    voice.notes = {{0.0, 0.5, 60.0, -1, 0, 0, 0, true}};
    VoxRig rig("tune=1", rate);
    const auto [left, right] = rig.run(voice.render(rate, 0.5));
    EXPECT_EQ(left, right);
    EXPECT_GT(peakOf(left, 0, (int)left.size()), 0.05f);

    // An empty call writes nothing and clears the meter.
    const int64_t clock = rig.engine->sampleClock;
    float untouched = 7.0f;
    rig.engine->process(left.data(), &untouched, &untouched, 0, 120.0, 1.0f);
    EXPECT_EQ(untouched, 7.0f);
    EXPECT_EQ(rig.engine->sampleClock, clock);
    EXPECT_EQ(rig.engine->gainReductionDb.load(), 0.0f);

    // Tune off stops the live rings.
    const uint32_t count = rig.tuner().liveCount.load();
    rig.set("tune=0");
    rig.run(voice.render(rate, 0.5));
    EXPECT_EQ(rig.tuner().liveCount.load(), count);
}

TEST(VoxStages, RoomWithoutASizeAtAnyRebuildAddsNothing)
{
    VoxRig rig(effectOnly + ";room=0:0.8", rate);
    auto [left, right] = rig.run(impulse(0.5));
    EXPECT_LT(peakOf(left, 0, (int)left.size()), 1e-7f);
    rig.set(effectOnly + ";room=1.5:0.8");
    std::tie(left, right) = rig.run(impulse(0.5));
    EXPECT_GT(peakOf(left, 0, (int)left.size()), 1e-3f);
}

TEST(VoxStages, LayersUseTheirFiltersAndOnlyThreeSound)
{
    // A 200 Hz tone an octave up at 400 Hz falls under the layer's 500 Hz low cut; an octave down does not.
    std::vector<float> tone((size_t)rate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.2f * (float)std::sin(6.283185307179586 * 200.0 * (double)i / rate);
    const auto level = [&](const char* layers, double hz)
    {
        VoxRig rig(juce::String(test::neutralChain) + ";c2=1;layers=" + layers, rate);
        const auto [left, right] = rig.run(tone);
        double re = 0.0, im = 0.0;
        for (int i = 24000; i < 24000 + 9600; ++i)
        {
            re += left[(size_t)i] * std::cos(6.283185307179586 * hz * i / rate);
            im += left[(size_t)i] * std::sin(6.283185307179586 * hz * i / rate);
        }
        return 2.0 * std::sqrt(re * re + im * im) / 9600.0;
    };
    const double up = level("12:1", 400.0), down = level("-12:1", 100.0);
    // 400 Hz lies below the 500 Hz corner (about -5 dB); a layer below the voice has no low cut.
    EXPECT_GT(down, 0.02);
    EXPECT_LT(up, 0.7 * down);

    VoxRig three(juce::String(test::neutralChain) + ";layers=7:0.3,5:0.3,-5:0.3", rate),
        four(juce::String(test::neutralChain) + ";layers=7:0.3,5:0.3,-5:0.3,3:0.9", rate);
    EXPECT_EQ(three.run(tone).first, four.run(tone).first);
}

} // namespace
} // namespace quorvane
