#include "VoxEngine.h"

#include <algorithm>

namespace quorvane::vox
{

void VoxEngine::prepare(double sampleRate, int blockSize)
{
    juce::ignoreUnused(blockSize);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    prepared = true;
}

void VoxEngine::ensureScratch(int numSamples)
{
    juce::ignoreUnused(numSamples);
}

void VoxEngine::process(const float* monoIn, float* outLeft, float* outRight, int numSamples, double bpm,
                        float intensityScale) noexcept
{
    juce::ignoreUnused(bpm, intensityScale);
    std::copy(monoIn, monoIn + numSamples, outLeft);
    std::copy(monoIn, monoIn + numSamples, outRight);
}

} // namespace quorvane::vox
