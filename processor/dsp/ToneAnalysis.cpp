/*
 * Measures how a signal's energy is spread over three bands. Each block is mixed to mono and run
 * through three filters, and the mean squares feed one-pole averages that share one step. The
 * filters and averages carry state between blocks, so prepare must come first and blocks must
 * arrive in order.
 */
#include "ToneAnalysis.h"

#include <cmath>

namespace quorvane
{

namespace
{
constexpr double butterworthQ = 0.70710678118654752;
constexpr double lowCornerHz = 110.0;
constexpr double midCentreHz = 320.0;
constexpr double midQ = 0.8;
constexpr double highCornerHz = 4000.0;
constexpr double smoothingSeconds = 2.0;
} // namespace

void ToneAnalysis::prepare(double sampleRate)
{
    designFilter(lowFilter,
                 IirCoefficients::makeLowPass(sampleRate, cornerBelowNyquist(lowCornerHz, sampleRate),
                                              (float)butterworthQ));
    designFilter(midFilter, IirCoefficients::makeBandPass(
                                sampleRate, cornerBelowNyquist(midCentreHz, sampleRate), (float)midQ));
    designFilter(highFilter,
                 IirCoefficients::makeHighPass(sampleRate, cornerBelowNyquist(highCornerHz, sampleRate),
                                               (float)butterworthQ));
    fullEnergy = lowEnergy = midEnergy = highEnergy = blockMeanSquare = 0.0;
    // No block has a negative length, so the first analyse call is sure to compute its step.
    smoothingCount = -1;
}

void ToneAnalysis::analyse(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept
{
    const int channels = buffer.getNumChannels();
    const int count = juce::jlimit(0, buffer.getNumSamples(), numSamples);
    const float* left = channels > 0 ? buffer.getReadPointer(0) : nullptr;
    const float* right = channels > 1 ? buffer.getReadPointer(1) : nullptr;

    double sumFull = 0.0, sumLow = 0.0, sumMid = 0.0, sumHigh = 0.0;
    if (left != nullptr)
        for (int i = 0; i < count; ++i)
        {
            // Halving the sum keeps identical channels at their own level; opposite-phase content
            // cancels and is not counted.
            const float x = right != nullptr ? 0.5f * (left[i] + right[i]) : left[i];
            const double l = lowFilter.processSample(x);
            const double m = midFilter.processSample(x);
            const double h = highFilter.processSample(x);
            sumFull += (double)x * (double)x;
            sumLow += l * l;
            sumMid += m * m;
            sumHigh += h * h;
        }

    // Avoids dividing by zero for an empty block, whose step is 0 as well, so the averages stay
    // put.
    const double n = (double)std::max(count, 1);
    // Left unsmoothed, so a reader can tell at once that the input went silent while the averages
    // are still decaying.
    blockMeanSquare = sumFull / n;
    if (count != smoothingCount || sampleRate != smoothingRate)
    {
        smoothingCount = count;
        smoothingRate = sampleRate;
        // Depends on the block length so that the decay per second does not: 480 samples at 48 kHz
        // give 1 - exp(-0.005), about 0.005. The exponential is recomputed only when length or
        // rate changes.
        smoothingStep = 1.0 - std::exp(-(double)count / (smoothingSeconds * sampleRate));
    }
    const double e = smoothingStep;
    fullEnergy += (blockMeanSquare - fullEnergy) * e;
    lowEnergy += (sumLow / n - lowEnergy) * e;
    midEnergy += (sumMid / n - midEnergy) * e;
    highEnergy += (sumHigh / n - highEnergy) * e;
}

} // namespace quorvane
