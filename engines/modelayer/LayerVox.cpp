#include "LayerVox.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
constexpr double twoPi = 2.0 * 3.141592653589793;
}

void LayerVox::prepare(double sampleRate, int blockSize)
{
    rate = sampleRate;
    chorusStep = 0.31 / rate;
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)std::max(blockSize, 1), 2};
    const float resonances[4] = {1.1f, 0.55f, 0.9f, 0.6f};
    for (size_t i = 0; i < lowPass.size(); ++i)
    {
        lowPass[i].setType(juce::dsp::StateVariableTPTFilterType::lowpass);
        lowPass[i].prepare(spec);
        lowPass[i].setResonance(resonances[i]);
    }
    highPass.setType(juce::dsp::StateVariableTPTFilterType::highpass);
    highPass.prepare(spec);
    highPass.setResonance(0.7071f);

    for (int i = 0; i < numPeakDesigns; ++i)
        peakDesigns[(size_t)i] =
            juce::dsp::IIR::Coefficients<float>::makePeakFilter(rate, 220.0f, 0.8f, 1.0f + 0.1f * (float)i);
    for (auto& filter : peak)
        filter.setDesign(*peakDesigns[3]);

    ring.prepare(1, ringSize);
    index = 0;
    cachedToneHz = cachedLowHz = cachedDrive = -1.0f;
    reset();
}

void LayerVox::reset() noexcept
{
    highPass.reset();
    for (auto& filter : lowPass)
        filter.reset();
    for (auto& filter : peak)
        filter.reset();
}

int LayerVox::peakDesignFor(float drive) noexcept
{
    // Tenths above 1.0, halves rounded down so that a tie takes the lower factor.
    const double tenths = ((double)drive - 1.0) * 10.0;
    return std::clamp((int)std::ceil(tenths - 0.5), 0, numPeakDesigns - 1);
}

void LayerVox::setBlock(const ModeLayerConfig& config) noexcept
{
    darkening = (float)std::exp(-twoPi * config.voxToneHz / rate);
    driveGain = 3.0f * config.voxAmount + 1.0f;
    driveNorm = 1.0f / std::tanh(driveGain);
    chorusSend = 0.35f * config.voxMix;
    if (!config.stages[stageVox])
        return;

    if (config.voxToneHz != cachedToneHz)
    {
        cachedToneHz = config.voxToneHz;
        const float cutoff = std::min(cachedToneHz, (float)(0.45 * rate));
        for (auto& filter : lowPass)
            filter.setCutoffFrequency(cutoff);
    }
    if (config.voxLowHz != cachedLowHz)
    {
        cachedLowHz = config.voxLowHz;
        highPass.setCutoffFrequency(std::min(cachedLowHz, (float)(0.45 * rate)));
    }
    if (config.voxDrive != cachedDrive)
    {
        cachedDrive = config.voxDrive;
        for (auto& filter : peak)
            filter.setDesign(*peakDesigns[(size_t)peakDesignFor(cachedDrive)]);
    }
}

void LayerVox::process(float& left, float& right, float level) noexcept
{
    const std::uint64_t r = index++;
    ring.at(0, r) = (left + right) * 0.5f;

    if (level <= 1.0e-4f)
        return;

    const float norm = driveNorm;
    float wet[2];
    const float in[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch)
    {
        float x = highPass.processSample(ch, in[ch]);
        x = peak[(size_t)ch].processSample(x);
        x = std::tanh(driveGain * x) * norm;
        const float y1 = lowPass[1].processSample(ch, lowPass[0].processSample(ch, x));
        const float y2 = lowPass[3].processSample(ch, lowPass[2].processSample(ch, y1));
        wet[ch] = 0.012f * y1 + y2;
    }

    chorusPhase += chorusStep;
    if (chorusPhase > 1.0)
        chorusPhase -= 1.0;
    const float c = ring.readBack(0, r, (0.003 * std::sin(twoPi * chorusPhase) + 0.012) * rate);
    s1 = c * (1.0f - darkening) + darkening * s1;
    s2 = darkening * s2 + (1.0f - darkening) * s1;
    const float d = chorusSend * s2;

    left = left + ((wet[0] + d) * 1.25f - left) * level;
    right = right + ((wet[1] - d) * 1.25f - right) * level;
}

} // namespace quorvane
