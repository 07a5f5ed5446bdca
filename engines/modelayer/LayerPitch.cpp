/*
 * Delays the signal by a steadily changing amount so that it plays at another pitch, and mixes
 * that copy under the input. setBlock derives the speed ratio and phase step; process, called once
 * per sample, writes the ring and reads two taps half a window apart.
 */
#include "LayerPitch.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void LayerPitch::prepare(double sampleRate)
{
    rate = sampleRate;
    ring.prepare(2, ringSize);
    index = 0;
    phase = 0.0;
    phaseStep = (1.0 - ratio) / (0.07 * rate);
    for (auto& filter : lowPass)
        filter.setDesign(*juce::dsp::IIR::Coefficients<float>::makeLowPass(
            rate, std::min((float)(0.45 * rate), 6000.0f), 0.7071f));
    reset();
}

void LayerPitch::reset() noexcept
{
    for (auto& filter : lowPass)
        filter.reset();
}

void LayerPitch::setBlock(const ModeLayerConfig& config) noexcept
{
    if (!config.stages[stagePitch])
        return;
    ratio = (float)std::pow(2.0, config.pitchSemitones / 12.0);
    layerLevel = config.pitchLevel;
    phaseStep = (1.0 - ratio) / (0.07 * rate);
}

void LayerPitch::process(float& left, float& right, float level) noexcept
{
    // The ring is written even at rest, so the taps find recent audio when the level rises.
    const std::uint64_t w = index++;
    ring.at(0, w) = left;
    ring.at(1, w) = right;

    if (level <= 1.0e-4f)
        return;

    const double window = 0.07 * rate;
    // The delay grows by phaseStep x window = 1 - ratio per sample: 12 semitones down gives 0.5,
    // so a tap reads at half speed.
    phase += phaseStep;
    if (phase >= 1.0)
        phase -= 1.0;
    else if (phase < 0.0) // an upward ratio would otherwise walk the taps past the write position
        phase += 1.0;
    double second = phase + 0.5;
    if (second >= 1.0)
        second -= 1.0;
    const float m = level * layerLevel;
    // A tap is silent where its delay jumps by a window, while the other is at full gain; the
    // squares of the two gains add up to 1.
    const auto fadeA = (float)std::sin(3.141592653589793 * phase);
    const auto fadeB = (float)std::sin(3.141592653589793 * second);

    float* io[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch)
    {
        const float tapA = ring.readBack(ch, w, 3.0 + phase * window);
        const float tapB = ring.readBack(ch, w, 3.0 + second * window);
        const float y = lowPass[(size_t)ch].processSample(tapB * fadeB + tapA * fadeA);
        float& sample = *io[ch];
        sample = y * m * 1.1f + (1.0f - m) * sample;
    }
}

} // namespace quorvane
