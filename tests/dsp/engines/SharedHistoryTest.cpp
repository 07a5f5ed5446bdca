#include "CubeFxRig.h"
#include "support/MoreFxRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace quorvane
{
namespace
{

constexpr double rate = 48000.0;

juce::AudioBuffer<float> noise(int samples, int seed)
{
    juce::AudioBuffer<float> b(2, samples);
    test::fillNoise(b, 0.3f, seed);
    return b;
}

void expectIdentical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << "channel " << ch << " sample " << i;
}

// The 10-effect engine and MORE FX keep their input history in one storage (only one runs in any mode).
// Each, run after both were prepared, renders bit for bit what it renders with a history of its own.
TEST(SharedHistory, EachEngineRendersAsWithItsOwnHistory)
{
    for (const double sampleRate : {rate, 96000.0, 32000.0}) // the MORE FX ring is larger, equal, smaller
    {
        SCOPED_TRACE(sampleRate);
        SampleRing storage;
        storage.prepare(2, (uint32_t)std::max<int64_t>(cubefx::HistoryRing::size,
                                                       morefx::HistoryRing::sizeFor(sampleRate)));

        test::CubeFxRig ownCube(sampleRate, 256), sharedCube(sampleRate, 256);
        test::MoreFxRig ownMore(sampleRate, 256), sharedMore(sampleRate, 256);
        sharedCube.engine->shareHistory(&storage);
        sharedMore.engine.shareHistory(&storage);
        for (auto* rig : {&ownCube, &sharedCube})
        {
            rig->configure(test::allEffects(80));
            rig->settle();
        }
        for (auto* rig : {&ownMore, &sharedMore})
        {
            rig->engine.prepare(sampleRate, 256);
            rig->only(mfxTime, 100,
                      [](MoreFxConfig& c)
                      { std::fill(std::begin(c.timeFills), std::end(c.timeFills), (uint8_t)3); });
        }

        const auto input = noise(12000, 5);
        expectIdentical(ownCube.render(input), sharedCube.render(input));

        juce::AudioBuffer<float> a(input), b(input);
        ownMore.render(a);
        sharedMore.render(b);
        expectIdentical(a, b);
    }
}

} // namespace
} // namespace quorvane
