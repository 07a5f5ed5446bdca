/*
 * Keeps three gliding split points and redesigns twelve crossover filters from them. update limits
 * the targets, moves each point towards its own, and then refreshes only the filter groups whose
 * point moved. The slice voice filters share coefficients with the main bands, so both stay on the
 * same edges.
 */
#include "BandSplit.h"

#include <algorithm>
#include <cmath>

namespace quorvane::cubefx
{

namespace
{
constexpr double maxUpperHz = 20000.0;
constexpr double maxUpperFraction = 0.45;
constexpr double minLowerHz = 20.0;
constexpr double octaveSeconds = 0.04;
constexpr double snapOctaves = 0.003;

// Limits the move to a frequency ratio per chunk: 512 samples at 48 kHz allow a factor of about
// 1.2, so 1000 Hz can reach roughly 831 to 1203 Hz. A current value of -1, before the first
// update, jumps straight to the target. The target must be above zero, since the ratio is taken in
// octaves.
double glide(double current, double target, int glideLength, double sampleRate) noexcept
{
    if (current <= 0.0 || glideLength == 0)
        return target;
    const double g = std::pow(2.0, glideLength / (octaveSeconds * sampleRate));
    const double value = std::clamp(target, current / g, current * g);
    // Within 0.003 octave, about 0.2 percent, the target is taken exactly, which spares another
    // redesign for the remainder.
    return std::abs(std::log2(value / target)) < snapOctaves ? target : value;
}
} // namespace

void BandSplit::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (auto* f : {&lowerLp, &upperHp, &lowerHp, &upperLp, &bottomLp, &topHp, &stutterLp, &stutterHp,
                    &sprayHp, &sprayLp, &freezeHp, &freezeLp})
        f->setCoefficients({});
    // No real split point equals -1, so the next update redesigns all three groups for the new
    // sample rate even if the points themselves have not moved.
    designedCentreHz = designedUpperHz = designedLowerHz = -1.0;
}

void BandSplit::reset() noexcept
{
    for (auto* f : {&lowerLp, &upperHp, &lowerHp, &upperLp, &bottomLp, &topHp, &stutterLp, &stutterHp,
                    &sprayHp, &sprayLp, &freezeHp, &freezeLp})
        f->reset();
}

void BandSplit::update(double splitHz, double upOctaves, double downOctaves, int glideLength) noexcept
{
    // A split of 1000 Hz with 1 octave up and 2 down aims at 2000 and 250 Hz. The upper limit is
    // 20 kHz at 48 kHz, but 19845 Hz at 44.1 kHz, where the 0.45 fraction is smaller.
    const double upperTarget =
        std::min(std::min(splitHz * std::pow(2.0, upOctaves), maxUpperHz), maxUpperFraction * sampleRate);
    const double lowerTarget = std::max(splitHz / std::pow(2.0, downOctaves), minLowerHz);

    centreHz = glide(centreHz, splitHz, glideLength, sampleRate);
    upperHz = glide(upperHz, upperTarget, glideLength, sampleRate);
    lowerHz = glide(lowerHz, lowerTarget, glideLength, sampleRate);

    if (centreHz != designedCentreHz)
    {
        const auto lp = bilinearLowPass(centreHz, sampleRate, butterworthQ);
        const auto hp = bilinearHighPass(centreHz, sampleRate, butterworthQ);
        lowerLp.setCoefficients(lp);
        upperHp.setCoefficients(hp);
        stutterLp.setCoefficients(lp);
        sprayHp.setCoefficients(hp);
        freezeHp.setCoefficients(hp);
        designedCentreHz = centreHz;
    }
    if (upperHz != designedUpperHz)
    {
        const auto lp = bilinearLowPass(upperHz, sampleRate, butterworthQ);
        upperLp.setCoefficients(lp);
        topHp.setCoefficients(bilinearHighPass(upperHz, sampleRate, butterworthQ));
        sprayLp.setCoefficients(lp);
        freezeLp.setCoefficients(lp);
        designedUpperHz = upperHz;
    }
    if (lowerHz != designedLowerHz)
    {
        const auto hp = bilinearHighPass(lowerHz, sampleRate, butterworthQ);
        lowerHp.setCoefficients(hp);
        bottomLp.setCoefficients(bilinearLowPass(lowerHz, sampleRate, butterworthQ));
        stutterHp.setCoefficients(hp);
        designedLowerHz = lowerHz;
    }
}

} // namespace quorvane::cubefx
