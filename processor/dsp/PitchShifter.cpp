#include "PitchShifter.h"

#include "SineSeries.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
constexpr double windowSeconds = 0.07;
constexpr double fadeSeconds = 0.03;
constexpr int numTaps = 4;
constexpr float tapSumScale = 0.8165f; // the four sin² windows sum to 2; this brings the taps near unity

double fractionalPart(double x) noexcept
{
    return x - std::floor(x);
}

} // namespace

void PitchShifter::prepare(double sampleRate)
{
    window = windowSeconds * sampleRate;

    // Room for the longest tap (window + 1) with margin, as a power of two so indices are masked.
    const int needed = 16 + (int)(0.14 * sampleRate);
    int length = 2;
    while (length < needed)
        length *= 2;
    mask = length - 1;
    for (auto& ring : rings)
        ring.assign((size_t)length, 0.0f);

    writeIndex = 0;
    phase = 0.0;
    fade = 0.0f;
    fadeStep = (float)(1.0 / (fadeSeconds * sampleRate));
}

void PitchShifter::process(juce::AudioBuffer<float>& buffer, int numSamples, int semitones) noexcept
{
    const int channels = std::min(buffer.getNumChannels(), 2);
    const int n = std::min(numSamples, buffer.getNumSamples());
    if (channels <= 0 || n <= 0 || rings[0].empty())
        return;

    float* data[2] = {buffer.getWritePointer(0), channels > 1 ? buffer.getWritePointer(1) : nullptr};

    if (semitones != 0)
        ratio = std::pow(2.0, semitones / 12.0);
    else if (fade <= 0.0f)
    {
        // Idle: keep recent audio ready for the next transposition, leave the buffer untouched.
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
                rings[(size_t)ch][(size_t)writeIndex] = data[ch][i];
            writeIndex = (writeIndex + 1) & mask;
        }
        return;
    }

    // Above unity the phase runs backwards, moving the taps towards the write position.
    const double increment = (1.0 - ratio) / window;
    for (int i = 0; i < n; ++i)
    {
        phase = fractionalPart(phase + increment);
        fade = semitones != 0 ? std::min(fade + fadeStep, 1.0f) : std::max(fade - fadeStep, 0.0f);

        // The taps' positions and windows are the same for both channels.
        int32_t index[numTaps];
        float frac[numTaps], weight[numTaps];
        for (int k = 0; k < numTaps; ++k)
        {
            const double p = fractionalPart(phase + k / (double)numTaps);
            const double position = writeIndex - (window * p + 1.0);
            const double whole = std::floor(position);
            index[k] = (int32_t)whole;
            frac[k] = (float)(position - whole);
            const double s = sinOfPiTimes(p);
            weight[k] = (float)(s * s);
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& ring = rings[(size_t)ch];
            const float x = data[ch][i];
            ring[(size_t)writeIndex] = x;

            float sum = 0.0f;
            for (int k = 0; k < numTaps; ++k)
            {
                const float f = frac[k];
                const float value =
                    f * ring[(size_t)((index[k] + 1) & mask)] + (1.0f - f) * ring[(size_t)(index[k] & mask)];
                sum += value * weight[k];
            }
            data[ch][i] = x + (tapSumScale * sum - x) * fade;
        }
        writeIndex = (writeIndex + 1) & mask;
    }
}

} // namespace quorvane
