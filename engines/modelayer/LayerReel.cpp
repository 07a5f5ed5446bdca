#include "LayerReel.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void LayerReel::prepare(double sampleRate)
{
    rate = sampleRate;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto limit = (float)(0.45 * rate);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        lowPass5200[ch].setDesign(*Coefficients::makeLowPass(rate, std::min(limit, 5200.0f), 0.7071f));
        lowPass9000[ch].setDesign(*Coefficients::makeLowPass(rate, std::min(limit, 9000.0f), 0.7071f));
    }
    reset();
}

void LayerReel::reset() noexcept
{
    for (auto& filter : lowPass5200)
        filter.reset();
    for (auto& filter : lowPass9000)
        filter.reset();
}

void LayerReel::process(float& left, float& right, float level, double beat, double samplesPerBeat,
                        ReelRing& reel) noexcept
{
    const std::uint64_t p = reel.written;
    reel.ring.at(0, p) = left;
    reel.ring.at(1, p) = right;

    if (level <= 1.0e-4f)
        return;

    double inBar = std::fmod(beat, 4.0);
    if (inBar < 0.0)
        inBar += 4.0;
    const double D = inBar * samplesPerBeat; // samples since the bar began
    const double edge = std::min(std::min(D, 4.0 * samplesPerBeat - D) / (0.004 * rate), 1.0);
    const double back = 3.0 + D / 2.0;
    const float norm = 1.0f / std::tanh(1.9f);

    float* io[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = (size_t)ch;
        const float x = reel.ring.readBack(ch, p, back);
        float y = std::tanh(1.9f * x) * norm;
        y = lowPass5200[c].processSample(lowPass9000[c].processSample(y));
        float& sample = *io[ch];
        sample = sample + (y * (float)edge - sample) * level;
    }
}

} // namespace quorvane
