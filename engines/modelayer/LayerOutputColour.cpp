/*
 * Shapes the mode layer's output in place with two opposed shelves and a high-pass per channel,
 * then a mid/side width. prepare sets the rate and forces a redesign, setBlock turns the
 * configuration and level into filter designs and a width target, and process applies them, so
 * setBlock has to follow prepare and come before the block it shapes.
 */
#include "LayerOutputColour.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void LayerOutputColour::prepare(double sampleRate)
{
    rate = sampleRate;
    width.reset((int)std::floor(0.05 * rate));
    width.setCurrentAndTargetValue(1.0f);
    // With colour off setBlock computes 0 dB and 20 Hz, which differ from these values, so even
    // then it designs the filters for the new rate.
    tiltDb = -100.0f;
    cutHz = -1.0f;
    reset();
}

void LayerOutputColour::reset() noexcept
{
    for (auto& ch : channels)
    {
        ch.lowShelf.reset();
        ch.highShelf.reset();
        ch.highPass.reset();
    }
}

void LayerOutputColour::setBlock(const ModeLayerConfig& config, float lvl) noexcept
{
    float tilt = 0.0f;
    float cut = 20.0f;
    if (config.colourOn)
    {
        tilt = std::round(lvl * config.tiltDb * 4.0f) / 4.0f; // nearest quarter dB, halves away from zero
        cut = config.lowCutHz;
    }
    if (tilt != tiltDb || cut != cutHz)
    {
        tiltDb = tilt;
        cutHz = cut;
        for (auto& ch : channels)
        {
            designLayerBiquad(ch.lowShelf, layerLowShelf, rate, 250.0, 0.7, -tilt / 2.0);
            designLayerBiquad(ch.highShelf, layerHighShelf, rate, 2500.0, 0.7, tilt / 2.0);
            designLayerBiquad(ch.highPass, layerHighPass, rate, cut, 0.7, 0.0);
        }
    }
    width.setTargetValue(config.colourOn ? (config.width - 1.0f) * lvl + 1.0f : 1.0f);
}

void LayerOutputColour::process(juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    // A flat tilt, a cut of 20 Hz or less and a settled width of 1 pass the audio unchanged,
    // high-pass included.
    if (tiltDb == 0.0f && cutHz <= 20.0f && !width.isSmoothing() && width.getCurrentValue() == 1.0f)
        return;

    const int numChannels = std::min(buffer.getNumChannels(), 2);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& c = channels[(size_t)ch];
        float* data = buffer.getWritePointer(ch, start);
        for (int k = 0; k < numSamples; ++k)
            data[k] = c.highPass.process(c.highShelf.process(c.lowShelf.process(data[k])));
    }

    if (numChannels < 2)
    {
        width.skip(numSamples);
        return;
    }
    float* left = buffer.getWritePointer(0, start);
    float* right = buffer.getWritePointer(1, start);
    for (int k = 0; k < numSamples; ++k)
    {
        const float w = width.getNextValue();
        const float mid = (left[k] + right[k]) * 0.5f;
        // Left 1, right 0 and w 2 give mid 0.5 and side 1, so 1.5 and -0.5; w 0 gives mono.
        const float side = (left[k] - right[k]) * 0.5f * w;
        left[k] = mid + side;
        right[k] = mid - side;
    }
}

} // namespace quorvane
