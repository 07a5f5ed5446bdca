/*
 * Measures how strong a tone is in a stretch of audio by correlating the windowed samples with a
 * cosine and a sine; a band is searched by repeating this per frequency.
 */
#include "Goertzel.h"

#include <algorithm>
#include <cmath>

namespace quorvane::test
{

double toneAmplitude(const juce::AudioBuffer<float>& buffer, int channel, double frequency, double sampleRate,
                     int start, int length)
{
    const double pi = juce::MathConstants<double>::pi;
    const double w = 2.0 * pi * frequency / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // The half-sample offset keeps the window symmetric: length 4 gives about 0.15, 0.85,
        // 0.85, 0.15.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * (i + 0.5) / length);
        const double x = buffer.getSample(channel, start + i) * hann;
        re += x * std::cos(w * i);
        im -= x * std::sin(w * i);
        windowSum += hann;
    }
    // A sine of amplitude A sums to about A * windowSum / 2, hence the factor 2.
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

} // namespace quorvane::test

namespace quorvane::test
{

double strongestTone(const juce::AudioBuffer<float>& buffer, int channel, double lowHz, double highHz,
                     double sampleRate, int start, int length)
{
    double best = 0.0;
    for (double f = lowHz; f <= highHz; f += 1.0)
        best = std::max(best, toneAmplitude(buffer, channel, f, sampleRate, start, length));
    return best;
}

} // namespace quorvane::test
